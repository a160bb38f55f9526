// The memory-file RIFF reader under any bytes: the walk the sound player takes through a WAVE
// resource, and a walk of the whole chunk tree. Every chunk found lies inside its parent, every
// ascent stays inside the parent, reads stay inside the buffer, and a failure says what it met.
#include <cstring>
#include <vector>

#include "platform/riff.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Bounds {
  uint64_t begin, end;  // a parent's data, or the whole file
};

RiffFile* open_memory(const uint8_t* data, size_t size) {
  RiffOpenInfo info = {};
  info.io_procedure = RIFF_IO_MEMORY;
  // A file must have a buffer even when it is empty.
  static const uint8_t none = 0;
  info.buffer = size != 0 ? static_cast<const void*>(data) : &none;
  info.buffer_bytes = static_cast<uint32_t>(size);
  RiffFile* file = riff_open(&info, RIFF_READWRITE | RIFF_ALLOCBUF);
  FUZZ_CHECK(file != nullptr, "open failed: %s", riff_last_error());
  return file;
}

void check_failure(uint32_t result) {
  FUZZ_CHECK(result < RIFF_RESULT_COUNT, "result %u", result);
  if (result != RIFF_OK)
    FUZZ_CHECK(std::strlen(riff_last_error()) != 0, "result %u without a message", result);
}

void check_inside(const RiffChunk& chunk, const Bounds& parent) {
  FUZZ_CHECK(chunk.data_offset >= parent.begin + 8, "chunk at %u before its parent's data at %llu",
             chunk.data_offset, static_cast<unsigned long long>(parent.begin));
  FUZZ_CHECK(uint64_t{chunk.data_offset} + chunk.size <= parent.end,
             "chunk at %u of %u bytes past its parent's end %llu", chunk.data_offset, chunk.size,
             static_cast<unsigned long long>(parent.end));
}

// The sound player's walk: RIFF "WAVE", "fmt ", its 16 bytes, "data", its samples.
void wave_walk(const uint8_t* data, size_t size) {
  RiffFile* file = open_memory(data, size);
  RiffChunk wave = {};
  wave.form = fourcc("WAVE");
  uint32_t result = riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF);
  check_failure(result);
  if (result == RIFF_OK) {
    check_inside(wave, {0, size});
    const Bounds in_wave{wave.data_offset - 8u, uint64_t{wave.data_offset} + wave.size};
    RiffChunk fmt = {};
    fmt.id = fourcc("fmt ");
    result = riff_descend(file, &fmt, &wave, RIFF_FIND_CHUNK);
    check_failure(result);
    if (result == RIFF_OK) {
      check_inside(fmt, in_wave);
      FUZZ_CHECK(fmt.id == fourcc("fmt "), "found 0x%08x for fmt", fmt.id);
      uint8_t format[16];
      const int32_t got = riff_read(file, format, sizeof format);
      FUZZ_CHECK(got >= 0 && got <= 16, "read %d of 16", got);
      if (got > 0)
        FUZZ_CHECK(std::memcmp(format, data + fmt.data_offset, static_cast<size_t>(got)) == 0,
                   "fmt bytes differ from the file's");
      check_failure(riff_ascend(file, &fmt));
      RiffChunk samples = {};
      samples.id = fourcc("data");
      result = riff_descend(file, &samples, &wave, RIFF_FIND_CHUNK);
      check_failure(result);
      if (result == RIFF_OK) {
        check_inside(samples, in_wave);
        std::vector<uint8_t> bytes(samples.size + 1);  // never empty: a read needs somewhere
        const int32_t n = riff_read(file, bytes.data(), static_cast<int32_t>(samples.size));
        FUZZ_CHECK(n == static_cast<int32_t>(samples.size), "data read %d of %u", n, samples.size);
        FUZZ_CHECK(samples.size == 0 ||
                       std::memcmp(bytes.data(), data + samples.data_offset, samples.size) == 0,
                   "data bytes differ from the file's");
      }
    }
  }
  FUZZ_CHECK(riff_close(file) == RIFF_OK, "close");
}

// Every chunk of the tree, depth first: descend with no search flag, recurse into RIFF and LIST
// chunks, ascend. Each chunk starts where the one before it ended, after its pad byte when the
// pad lies inside the parent; a walk that reaches the parent's end finds nothing more there.
void tree_walk(RiffFile* file, const RiffChunk* parent, const Bounds& bounds, uint64_t first_at,
               int depth, int& chunks) {
  uint64_t expected_at = first_at;
  while (chunks < 256) {
    RiffChunk chunk = {};
    const uint32_t result = riff_descend(file, &chunk, parent, 0);
    check_failure(result);
    if (result != RIFF_OK) {
      FUZZ_CHECK(result == RIFF_ERR_NOT_FOUND || result == RIFF_ERR_TRUNCATED,
                 "descent from %llu in a parent ending at %llu: %s",
                 static_cast<unsigned long long>(expected_at),
                 static_cast<unsigned long long>(bounds.end), riff_last_error());
      return;
    }
    ++chunks;
    check_inside(chunk, bounds);
    FUZZ_CHECK(chunk.data_offset - 8u == expected_at, "chunk at %u, the last one ended at %llu",
               chunk.data_offset - 8u, static_cast<unsigned long long>(expected_at));
    const bool has_form = chunk.id == fourcc("RIFF") || chunk.id == fourcc("LIST");
    if (has_form && depth < 8)
      tree_walk(file, &chunk, {chunk.data_offset - 8u, uint64_t{chunk.data_offset} + chunk.size},
                chunk.data_offset + 4u, depth + 1, chunks);
    FUZZ_CHECK(riff_ascend(file, &chunk) == RIFF_OK, "ascend: %s", riff_last_error());
    expected_at = uint64_t{chunk.data_offset} + chunk.size + (chunk.size & 1);
    if (expected_at > bounds.end) expected_at = bounds.end;
  }
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  wave_walk(data, size);
  RiffFile* file = open_memory(data, size);
  int chunks = 0;
  tree_walk(file, nullptr, {0, size}, 0, 0, chunks);
  riff_close(file);
  return 0;
}
