// riff.cpp — memory files over a caller's bytes, and the chunk walk of RIFF data.
//
// Every offset is a 64-bit sum of 32-bit values, so no size in the file can wrap a bound
// check; a chunk is followed only once its header and its whole size lie inside its parent.
#include "platform/riff.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr uint32_t CHUNK_HEAD_BYTES = 8;  // id and size
constexpr uint32_t FORM_BYTES = 4;        // the form type of "RIFF" and "LIST"
constexpr uint32_t FIND_FLAGS = RIFF_FIND_CHUNK | RIFF_FIND_RIFF | RIFF_FIND_LIST;

constexpr const char* RESULT_NAMES[] = {
    "ok",
    "invalid argument",
    "not offered by this platform",
    "chunk not found",
    "truncated or lying size",
};
static_assert(std::size(RESULT_NAMES) == RIFF_RESULT_COUNT);

std::string& last_error() {
  static auto* const made = new std::string;
  return *made;
}

uint32_t fail(uint32_t result, std::string why) {
  last_error() = std::move(why);
  return result;
}

// The four characters of a code, printable, for messages.
std::string code_text(uint32_t code) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(code >> (8 * i));
    if (c >= 0x20 && c < 0x7f) text[i] = static_cast<char>(c);
  }
  return text;
}

uint32_t read_word(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

namespace {

// A chunk the file has descended into and not yet ascended from, with the end of the parent it
// was found in: ascending stops there, so a missing pad byte at the end of the parent is never
// stepped over into the next chunk of the grandparent.
struct OpenChunk {
  uint32_t id;
  uint32_t data_offset;
  uint64_t end;         // of its data
  uint64_t parent_end;  // of its parent's data, or of the file
};

// Nesting deeper than this forgets the outermost chunks, which then ascend bounded by the file.
constexpr uint32_t OPEN_CHUNKS = 16;

}  // namespace

struct RiffFile {
  const unsigned char* bytes;     // the caller's buffer
  uint64_t size;                  // its length
  uint64_t position;              // next byte to read
  uint32_t mode;                  // as opened
  uint32_t open_count;            // entries of `open` in use, innermost last
  OpenChunk open[OPEN_CHUNKS];    // the chunks descended into, outermost first
};

namespace {

// Records a chunk just descended into. Chunks on record that do not hold it were left without
// an ascent (the caller moved on to a sibling) and are forgotten.
void note_descent(RiffFile* file, const RiffChunk& chunk, uint64_t parent_end) {
  const uint64_t head = uint64_t{chunk.data_offset} - CHUNK_HEAD_BYTES;
  while (file->open_count > 0) {
    const OpenChunk& outer = file->open[file->open_count - 1];
    if (head >= outer.data_offset && head < outer.end) break;
    --file->open_count;
  }
  if (file->open_count == OPEN_CHUNKS) {
    std::copy(file->open + 1, file->open + OPEN_CHUNKS, file->open);
    --file->open_count;
  }
  file->open[file->open_count++] = {chunk.id, chunk.data_offset,
                                    uint64_t{chunk.data_offset} + chunk.size, parent_end};
}

// Where the ascent from `chunk` may go at most: the end of the parent it was found in, or the
// end of the file for a chunk the file has no record of. The record and those inside it are
// dropped.
uint64_t ascent_limit(RiffFile* file, const RiffChunk& chunk) {
  for (uint32_t i = file->open_count; i-- > 0;) {
    const OpenChunk& open = file->open[i];
    if (open.id == chunk.id && open.data_offset == chunk.data_offset) {
      file->open_count = i;
      return open.parent_end;
    }
  }
  return file->size;
}

}  // namespace

RiffFile* riff_open(RiffOpenInfo* info, uint32_t mode) {
  if (info == nullptr) {
    fail(RIFF_ERR_INVALID, "riff_open: no open descriptor");
    return nullptr;
  }
  auto refuse = [info](uint32_t result, std::string why) -> RiffFile* {
    info->error = fail(result, std::move(why));
    return nullptr;
  };
  if (info->io_procedure != RIFF_IO_MEMORY)
    return refuse(RIFF_ERR_UNSUPPORTED, "riff_open: I/O procedure '" +
                                            code_text(info->io_procedure) +
                                            "' is not offered; only 'MEM ' memory files");
  if ((mode & ~(RIFF_READWRITE | RIFF_WRITE | RIFF_ALLOCBUF)) != 0 ||
      (mode & (RIFF_READWRITE | RIFF_WRITE)) == (RIFF_READWRITE | RIFF_WRITE))
    return refuse(RIFF_ERR_INVALID, "riff_open: mode " + std::to_string(mode) +
                                        " is not read, read-write or write, with or without "
                                        "the allocated-buffer bit");
  if ((mode & RIFF_WRITE) != 0)
    return refuse(RIFF_ERR_UNSUPPORTED, "riff_open: write-only memory files are not offered");
  if (info->buffer == nullptr)
    return refuse(RIFF_ERR_INVALID, "riff_open: memory file without a buffer");

  info->error = RIFF_OK;
  info->flags = mode;
  return new RiffFile{static_cast<const unsigned char*>(info->buffer), info->buffer_bytes, 0, mode,
                      0, {}};
}

uint32_t riff_descend(RiffFile* file, RiffChunk* chunk, const RiffChunk* parent, uint32_t flags) {
  if (file == nullptr || chunk == nullptr)
    return fail(RIFF_ERR_INVALID, "riff_descend: no file or no chunk record");
  if ((flags & ~FIND_FLAGS) != 0 || std::popcount(flags) > 1)
    return fail(RIFF_ERR_INVALID,
                "riff_descend: flags must be one of find-chunk, find-RIFF, "
                "find-LIST, or none");

  // The search runs from the current position to the end of the parent's data.
  uint64_t end = file->size;
  if (parent != nullptr) {
    end = uint64_t{parent->data_offset} + parent->size;
    if (end > file->size)
      return fail(RIFF_ERR_TRUNCATED, "riff_descend: parent chunk '" + code_text(parent->id) +
                                          "' runs past the end of the file");
  }
  const uint64_t start = file->position;
  if (parent != nullptr && (start < parent->data_offset || start > end))
    return fail(RIFF_ERR_INVALID, "riff_descend: the position is outside the parent chunk '" +
                                      code_text(parent->id) + "'");

  uint64_t at = start;
  while (at < end) {
    if (end - at < CHUNK_HEAD_BYTES)
      return fail(RIFF_ERR_TRUNCATED, "riff_descend: chunk header at offset " + std::to_string(at) +
                                          " is cut short (" + std::to_string(end - at) +
                                          " of 8 bytes)");
    const uint32_t id = read_word(file->bytes + at);
    const uint32_t size = read_word(file->bytes + at + 4);
    const uint64_t data = at + CHUNK_HEAD_BYTES;
    if (size > end - data)
      return fail(RIFF_ERR_TRUNCATED, "riff_descend: chunk '" + code_text(id) + "' at offset " +
                                          std::to_string(at) + " claims " + std::to_string(size) +
                                          " bytes, " + std::to_string(end - data) + " remain");
    const bool has_form = id == fourcc("RIFF") || id == fourcc("LIST");
    if (has_form && size < FORM_BYTES)
      return fail(RIFF_ERR_TRUNCATED, "riff_descend: chunk '" + code_text(id) + "' at offset " +
                                          std::to_string(at) + " is too small for its form type");
    const uint32_t form = has_form ? read_word(file->bytes + data) : 0;

    bool wanted = true;
    if (flags == RIFF_FIND_CHUNK) wanted = id == chunk->id;
    if (flags == RIFF_FIND_RIFF) wanted = id == fourcc("RIFF") && form == chunk->form;
    if (flags == RIFF_FIND_LIST) wanted = id == fourcc("LIST") && form == chunk->form;
    if (wanted) {
      *chunk = {id, size, form, static_cast<uint32_t>(data), 0};
      file->position = data + (has_form ? FORM_BYTES : 0);
      note_descent(file, *chunk, end);
      return RIFF_OK;
    }
    at = std::min(data + size + (size & 1), end);
  }

  std::string wanted = "the next chunk";
  if (flags == RIFF_FIND_CHUNK) wanted = "chunk '" + code_text(chunk->id) + "'";
  if (flags == RIFF_FIND_RIFF) wanted = "RIFF form '" + code_text(chunk->form) + "'";
  if (flags == RIFF_FIND_LIST) wanted = "LIST '" + code_text(chunk->form) + "'";
  return fail(RIFF_ERR_NOT_FOUND, "riff_descend: no " + wanted + " between offsets " +
                                      std::to_string(start) + " and " + std::to_string(end));
}

uint32_t riff_ascend(RiffFile* file, const RiffChunk* chunk) {
  if (file == nullptr || chunk == nullptr)
    return fail(RIFF_ERR_INVALID, "riff_ascend: no file or no chunk record");
  const uint64_t end = uint64_t{chunk->data_offset} + chunk->size;
  if (end > file->size)
    return fail(RIFF_ERR_TRUNCATED,
                "riff_ascend: chunk '" + code_text(chunk->id) + "' runs past the end of the file");
  // The pad byte is skipped only where it lies inside the chunk's parent.
  file->position = std::min(end + (chunk->size & 1), ascent_limit(file, *chunk));
  return RIFF_OK;
}

int32_t riff_read(RiffFile* file, void* out, int32_t bytes) {
  if (file == nullptr || out == nullptr || bytes < 0) {
    fail(RIFF_ERR_INVALID, "riff_read: no file, no destination or a negative count");
    return -1;
  }
  const uint64_t count =
      std::min<uint64_t>(static_cast<uint64_t>(bytes), file->size - file->position);
  std::memcpy(out, file->bytes + file->position, count);
  file->position += count;
  return static_cast<int32_t>(count);
}

uint32_t riff_close(RiffFile* file) {
  if (file == nullptr) return fail(RIFF_ERR_INVALID, "riff_close: no file");
  delete file;
  return RIFF_OK;
}

const char* riff_last_error() { return last_error().c_str(); }

const char* riff_result_name(uint32_t result) {
  return result < RIFF_RESULT_COUNT ? RESULT_NAMES[result] : "unknown result";
}
