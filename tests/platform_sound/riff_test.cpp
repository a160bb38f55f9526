// The memory-file RIFF reader: the walk a WAVE resource takes (RIFF "WAVE", "fmt ", read,
// ascend, "data", read) over well-formed files of every layout and over a table of damaged
// ones, and the bounds of opening and reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/riff.h"

namespace {

// ------------------------------------------------------------------------------------------------
// Building RIFF bytes
// ------------------------------------------------------------------------------------------------

std::string le32(uint32_t v) {
  // Shifting puts the low byte first whatever the byte order of the host: 11025 is 0x2B11 and
  // becomes 11 2B 00 00.
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// A chunk with its true size and its pad byte.
std::string chunk(const std::string& id, const std::string& body) {
  // The size field leaves out both the 8-byte header and the pad byte. A body of "abcde" gives
  // size 5 but takes 8 + 5 + 1 = 14 bytes.
  return id + le32(static_cast<uint32_t>(body.size())) + body +
         (body.size() % 2 ? std::string(1, '\0') : std::string());
}

// A chunk header that claims `size` bytes, followed by whatever the file really holds.
std::string lying(const std::string& id, uint32_t size, const std::string& body) {
  // No pad byte is added here, even for an odd body. That makes this the way to build a chunk
  // without its padding as well as one with a false size.
  return id + le32(size) + body;
}

std::string riff(const std::string& form, const std::string& body) {
  // The RIFF size counts the four bytes of the form as well as the body, but not the 8 bytes of
  // "RIFF" and the size itself.
  return "RIFF" + le32(static_cast<uint32_t>(4 + body.size())) + form + body;
}

// A 16-byte PCM format: 8-bit mono 11025 Hz.
const std::string FMT = chunk("fmt ", std::string("\x01\x00\x01\x00", 4) + le32(11025) +
                                          le32(11025) + std::string("\x01\x00\x08\x00", 4));
const std::string SAMPLES = "abcde";  // odd: a pad byte follows the data chunk
const std::string DATA = chunk("data", SAMPLES);
// A LIST begins with a form of its own, which its size includes: 4 bytes of "INFO" plus a 20-byte
// comment chunk make a size of 24.
const std::string LIST = chunk("LIST", "INFO" + chunk("ICMT", "made by hand"));

// ------------------------------------------------------------------------------------------------
// The walk of a WAVE resource
// ------------------------------------------------------------------------------------------------

enum Step { OPEN, FIND_WAVE, FIND_FMT, READ_FMT, ASCEND_FMT, FIND_DATA, READ_DATA, DONE };
// Indexed by Step, so the order here must follow the enum. The names are used only in failure
// messages.
const char* const STEP_NAMES[] = {"open",     "RIFF WAVE",   "fmt",       "read fmt",
                                  "ascend fmt", "data",      "read data", "done"};

// What one walk got to. The format and the samples stay empty unless the data chunk was found, so
// a failed walk cannot hand on a half-read format.
struct Walk {
  Step reached = OPEN;     // the step that failed, or DONE
  uint32_t result = 0;     // its RiffResult
  std::string format;      // the first 16 bytes of "fmt "
  std::string samples;     // the data chunk
};

// Runs the steps in order and stops at the first that fails. The caller compares the step and its
// result with what the bytes should give, so one function serves both the well-formed and the
// damaged files.
Walk walk(const std::string& bytes) {
  Walk w;
  RiffOpenInfo info = {};
  info.io_procedure = RIFF_IO_MEMORY;
  info.buffer = bytes.data();
  info.buffer_bytes = static_cast<uint32_t>(bytes.size());
  RiffFile* file = riff_open(&info, RIFF_READWRITE | RIFF_ALLOCBUF);
  // With no file there is no step to record: reached keeps its initial OPEN, and the reason comes
  // from the error that the open left in info.
  if (file == nullptr) {
    w.result = info.error;
    return w;
  }
  // Records the step before reporting success or failure. As && stops at the first false, the last
  // step recorded is the one that failed.
  auto step = [&](Step s, uint32_t result) {
    w.reached = s;
    w.result = result;
    return result == RIFF_OK;
  };
  RiffChunk wave = {};
  wave.form = fourcc("WAVE");
  RiffChunk fmt = {};
  fmt.id = fourcc("fmt ");
  RiffChunk data = {};
  data.id = fourcc("data");
  char format[16] = {};
  if (step(FIND_WAVE, riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF)) &&
      step(FIND_FMT, riff_descend(file, &fmt, &wave, RIFF_FIND_CHUNK)) &&
      step(READ_FMT, riff_read(file, format, 16) == 16 ? RIFF_OK : RIFF_ERR_TRUNCATED) &&
      step(ASCEND_FMT, riff_ascend(file, &fmt)) &&
      step(FIND_DATA, riff_descend(file, &data, &wave, RIFF_FIND_CHUNK))) {
    w.format.assign(format, 16);
    // The size in the file is used for an allocation only after the descent has accepted it. A
    // claim such as 0xFFFFFFF8 is refused at FIND_DATA and never gets here.
    w.samples.resize(data.size);
    const auto n = static_cast<int32_t>(data.size);
    if (step(READ_DATA, riff_read(file, w.samples.data(), n) == n ? RIFF_OK : RIFF_ERR_TRUNCATED))
      w.reached = DONE;
  }
  // Reached after a failed walk too, so each file that was opened is closed, and closing has to
  // work from any position.
  EXPECT_EQ(riff_close(file), RIFF_OK);
  return w;
}

TEST(RiffWalk, EveryLayoutOfAWaveFileGivesTheSameFormatAndSamples) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"fmt then data", riff("WAVE", FMT + DATA)},
      {"LIST between WAVE and fmt", riff("WAVE", LIST + FMT + DATA)},
      {"LIST after data", riff("WAVE", FMT + DATA + LIST)},
      {"LIST between fmt and data", riff("WAVE", FMT + LIST + DATA)},
      {"odd-sized LIST, padded", riff("WAVE", chunk("LIST", "INFOodd") + FMT + DATA)},
      {"unknown chunk before fmt", riff("WAVE", chunk("fact", "1234") + FMT + DATA)},
      // A last odd chunk whose pad byte the writer left out: its bytes are all there.
      {"final pad byte missing", riff("WAVE", FMT + lying("data", 5, SAMPLES))},
      {"bytes after the RIFF chunk", riff("WAVE", FMT + DATA) + "trailing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk w = walk(c.bytes);
    EXPECT_EQ(w.reached, DONE) << STEP_NAMES[w.reached] << ": " << riff_last_error();
    // Skips the 8 bytes of id and size in FMT, leaving the 16 bytes of the body that the walk
    // reads.
    EXPECT_EQ(w.format, FMT.substr(8, 16));
    EXPECT_EQ(w.samples, SAMPLES);
  }
}

// Each case damages one thing and names both the step and the code expected. NOT_FOUND stands for
// a chunk that is absent from an otherwise readable range, TRUNCATED for a header or size that
// runs past what is there.
TEST(RiffWalk, DamagedFilesFailAtTheStepThatMeetsTheDamage) {
  const std::string wave_body = FMT + DATA;
  struct Case {
    const char* name;
    std::string bytes;
    Step fails_at;
    uint32_t result;
  };
  // Some cases sit on a boundary. The empty string still has a non-null pointer, so it opens and
  // fails only at the search. Data of size 6 with "x" after the RIFF chunk has its sixth byte in
  // the buffer but outside the parent, so the parent must be the bound. And 0xFFFFFFF8 plus an
  // 8-byte header wraps to 0 in 32 bits, so an end computed that way would look small enough.
  const Case cases[] = {
      {"empty", "", FIND_WAVE, RIFF_ERR_NOT_FOUND},
      {"header cut short", std::string("RIFF\x10\x00", 6), FIND_WAVE, RIFF_ERR_TRUNCATED},
      {"RIFF size past the end", lying("RIFF", 1000, "WAVE" + wave_body), FIND_WAVE,
       RIFF_ERR_TRUNCATED},
      {"RIFF too small for its form", lying("RIFF", 2, "WA"), FIND_WAVE, RIFF_ERR_TRUNCATED},
      {"other form", riff("AVI ", wave_body), FIND_WAVE, RIFF_ERR_NOT_FOUND},
      {"not RIFF at all", "RIFX" + le32(static_cast<uint32_t>(4 + wave_body.size())) + "WAVE" +
                              wave_body,
       FIND_WAVE, RIFF_ERR_NOT_FOUND},
      {"no fmt", riff("WAVE", DATA), FIND_FMT, RIFF_ERR_NOT_FOUND},
      {"fmt only outside the RIFF chunk", riff("WAVE", DATA) + FMT, FIND_FMT,
       RIFF_ERR_NOT_FOUND},
      {"LIST before fmt claims too much", riff("WAVE", lying("LIST", 5000, "INFO") + FMT + DATA),
       FIND_FMT, RIFF_ERR_TRUNCATED},
      {"fmt cut short", riff("WAVE", lying("fmt ", 16, std::string("\x01\x00\x01\x00", 4))),
       FIND_FMT, RIFF_ERR_TRUNCATED},
      {"no data", riff("WAVE", FMT + LIST), FIND_DATA, RIFF_ERR_NOT_FOUND},
      {"data claims more than the file", riff("WAVE", FMT + lying("data", 5000, SAMPLES)),
       FIND_DATA, RIFF_ERR_TRUNCATED},
      {"data claims more than its RIFF chunk",
       riff("WAVE", FMT + lying("data", 6, SAMPLES)) + "x", FIND_DATA, RIFF_ERR_TRUNCATED},
      {"data header cut short", riff("WAVE", FMT + "data\x05"), FIND_DATA, RIFF_ERR_TRUNCATED},
      {"data size near 4 GiB", riff("WAVE", FMT + lying("data", 0xFFFFFFF8u, SAMPLES)),
       FIND_DATA, RIFF_ERR_TRUNCATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk w = walk(c.bytes);
    EXPECT_EQ(w.reached, c.fails_at) << STEP_NAMES[w.reached];
    EXPECT_EQ(w.result, c.result) << riff_result_name(w.result) << ": " << riff_last_error();
  }
}

TEST(RiffWalk, AFailedDescentSaysWhichChunkWhereAndWhy) {
  const std::string bytes = riff("WAVE", FMT + lying("data", 5000, SAMPLES));
  ASSERT_EQ(walk(bytes).reached, FIND_DATA);
  // The offset is that of the chunk's header: 12 bytes of RIFF header and form plus 24 bytes of
  // FMT give 36. The 5 bytes that remain are counted from behind the data chunk's own header.
  EXPECT_STREQ(riff_last_error(), "riff_descend: chunk 'data' at offset 36 claims 5000 bytes, "
                                  "5 remain");
}

// ------------------------------------------------------------------------------------------------
// Positions, reads and opening
// ------------------------------------------------------------------------------------------------

TEST(RiffFileTest, DescendAscendAndReadKeepToTheChunksAndTheBuffer) {
  // The layout the numbers below rely on: "odd " at 12 with its body at 20 and its pad byte at 23,
  // "fmt " at 24, the end of the RIFF chunk at 48, then "tail" up to 52.
  const std::string bytes = riff("WAVE", chunk("odd ", "xyz") + FMT) + "tail";
  RiffOpenInfo info = {};
  info.io_procedure = RIFF_IO_MEMORY;
  info.buffer = bytes.data();
  info.buffer_bytes = static_cast<uint32_t>(bytes.size());
  RiffFile* file = riff_open(&info, RIFF_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.flags, RIFF_READ);

  RiffChunk wave = {};
  wave.form = fourcc("WAVE");
  ASSERT_EQ(riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF), RIFF_OK);
  EXPECT_EQ(wave.id, fourcc("RIFF"));
  // The size is taken as it stands in the file, so it still includes the form: 52 - 8 - 4 = 40.
  EXPECT_EQ(wave.size, bytes.size() - 8 - 4);
  // The data offset points at the form and not behind it, so data_offset + size is the end of the
  // chunk: 8 + 40 = 48.
  EXPECT_EQ(wave.data_offset, 8u);

  RiffChunk odd = {};  // no flag: the next chunk, whatever it is
  ASSERT_EQ(riff_descend(file, &odd, &wave, 0), RIFF_OK);
  EXPECT_EQ(odd.id, fourcc("odd "));
  EXPECT_EQ(odd.size, 3u);
  EXPECT_EQ(odd.data_offset, 20u);
  char buffer[8] = {};
  EXPECT_EQ(riff_read(file, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "xyz");

  ASSERT_EQ(riff_ascend(file, &odd), RIFF_OK);  // past the pad byte

  // A failed search leaves the position where it started: the next chunk is still there.
  RiffChunk missing = {};
  missing.id = fourcc("data");
  EXPECT_EQ(riff_descend(file, &missing, &wave, RIFF_FIND_CHUNK), RIFF_ERR_NOT_FOUND);
  RiffChunk next = {};
  ASSERT_EQ(riff_descend(file, &next, &wave, 0), RIFF_OK);
  EXPECT_EQ(next.id, fourcc("fmt "));
  // Only 2 of the 16 format bytes are read, which leaves the position in the middle of the chunk.
  // The ascent out of the RIFF chunk below must therefore go by the chunk's recorded offset and
  // size, not by the current position.
  EXPECT_EQ(riff_read(file, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), std::string("\x01\x00", 2));

  // Reads are bounded by the buffer, not by the chunk: the last bytes, then nothing.
  ASSERT_EQ(riff_ascend(file, &wave), RIFF_OK);
  // Asking for more than is left is no error: the call returns the 4 bytes there are. At the end
  // it returns 0, which differs from the -1 for bad arguments.
  EXPECT_EQ(riff_read(file, buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(riff_read(file, buffer, 8), 0);
  EXPECT_EQ(riff_read(file, buffer, -1), -1);
  EXPECT_EQ(riff_read(file, nullptr, 1), -1);
  EXPECT_EQ(riff_read(nullptr, buffer, 1), -1);

  // A descent searches for one kind of chunk, so two search flags together are refused.
  EXPECT_EQ(riff_descend(file, &odd, &wave, RIFF_FIND_CHUNK | RIFF_FIND_LIST), RIFF_ERR_INVALID);
  EXPECT_EQ(riff_close(file), RIFF_OK);
  EXPECT_EQ(riff_close(nullptr), RIFF_ERR_INVALID);
}

// A chunk that ends its parent without its pad byte: the ascent stops at the parent's end, so
// the chunk after the parent is read from its first byte, not from its second.
TEST(RiffFileTest, AscentPastAChunkWithoutItsPadByteStaysInsideTheParent) {
  // Takes the string by reference because info.buffer points into it. A by-value parameter would
  // be destroyed on return and leave that pointer dangling while the file is still in use.
  auto open = [](const std::string& bytes) {
    RiffOpenInfo info = {};
    info.io_procedure = RIFF_IO_MEMORY;
    info.buffer = bytes.data();
    info.buffer_bytes = static_cast<uint32_t>(bytes.size());
    return riff_open(&info, RIFF_READ);
  };

  {
    SCOPED_TRACE("the data chunk ends the first of two RIFF forms");
    // 12 bytes of header and form, 24 of FMT and 13 of data without a pad byte make 49, so the
    // second form starts at an odd offset.
    const std::string first = riff("WAVE", FMT + lying("data", 5, SAMPLES));
    const std::string bytes = first + riff("WAVE", FMT + DATA);
    RiffFile* file = open(bytes);
    ASSERT_NE(file, nullptr);
    RiffChunk wave = {};
    wave.form = fourcc("WAVE");
    RiffChunk data = {};
    data.id = fourcc("data");
    ASSERT_EQ(riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF), RIFF_OK);
    ASSERT_EQ(riff_descend(file, &data, &wave, RIFF_FIND_CHUNK), RIFF_OK);
    // The data begins at 44 and ends at 49, and rounding up for a pad byte would give 50. The
    // parent also ends at 49, so the ascent must stop there.
    ASSERT_EQ(riff_ascend(file, &data), RIFF_OK);
    RiffChunk next = {};
    // With neither a parent nor a flag this takes whatever header stands at the position. From 50
    // it would read "IFF" and the start of the size as an id.
    ASSERT_EQ(riff_descend(file, &next, nullptr, 0), RIFF_OK) << riff_last_error();
    EXPECT_EQ(next.id, fourcc("RIFF"));
    EXPECT_EQ(next.form, fourcc("WAVE"));
    // The second form's header is at 49, so its data offset is 57.
    EXPECT_EQ(next.data_offset, first.size() + 8);
    EXPECT_EQ(riff_close(file), RIFF_OK);
  }
  {
    SCOPED_TRACE("the comment ends its LIST");
    const std::string info_list = "INFO" + lying("ICMT", 3, "abc");  // 15 bytes, the LIST padded
    // The LIST starts at 12, its comment's text fills 32 to 34, and the LIST's own pad byte is at
    // 35, outside its 15 bytes. FMT follows at 36.
    const std::string bytes =
        riff("WAVE", lying("LIST", 15, info_list) + std::string(1, '\0') + FMT + DATA);
    RiffFile* file = open(bytes);
    ASSERT_NE(file, nullptr);
    RiffChunk wave = {};
    wave.form = fourcc("WAVE");
    RiffChunk list = {};
    list.form = fourcc("INFO");
    RiffChunk comment = {};
    ASSERT_EQ(riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF), RIFF_OK);
    ASSERT_EQ(riff_descend(file, &list, &wave, RIFF_FIND_LIST), RIFF_OK);
    ASSERT_EQ(riff_descend(file, &comment, &list, 0), RIFF_OK);
    // Stops at 35, the end of the LIST. Counting a pad byte for the comment would take the LIST's
    // pad byte and leave the position outside the parent.
    ASSERT_EQ(riff_ascend(file, &comment), RIFF_OK);
    // Still inside the LIST, at its end: nothing more in it.
    RiffChunk more = {};
    EXPECT_EQ(riff_descend(file, &more, &list, 0), RIFF_ERR_NOT_FOUND) << riff_last_error();
    // Here a pad byte is due and lies inside the RIFF chunk, so this ascent goes from 35 to 36 and
    // the next descent finds "fmt ".
    ASSERT_EQ(riff_ascend(file, &list), RIFF_OK);
    RiffChunk fmt = {};
    ASSERT_EQ(riff_descend(file, &fmt, &wave, 0), RIFF_OK);
    EXPECT_EQ(fmt.id, fourcc("fmt "));
    EXPECT_EQ(riff_close(file), RIFF_OK);
  }
}

TEST(RiffFileTest, OpenRefusesWhatItCannotServe) {
  const char bytes[4] = {};
  struct Case {
    const char* name;
    uint32_t io_procedure;
    const void* buffer;
    uint32_t mode;
    uint32_t error;
  };
  // Each case has one thing wrong, so the code tells which check refused it: UNSUPPORTED for a
  // request that is meaningful but not served, INVALID for one that is malformed.
  const Case cases[] = {
      {"disk file", fourcc("DOS "), bytes, RIFF_READ, RIFF_ERR_UNSUPPORTED},
      {"no I/O procedure", 0, bytes, RIFF_READ, RIFF_ERR_UNSUPPORTED},
      {"no buffer", RIFF_IO_MEMORY, nullptr, RIFF_READWRITE | RIFF_ALLOCBUF, RIFF_ERR_INVALID},
      {"write only", RIFF_IO_MEMORY, bytes, RIFF_WRITE, RIFF_ERR_UNSUPPORTED},
      {"unknown mode bits", RIFF_IO_MEMORY, bytes, 0x100, RIFF_ERR_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RiffOpenInfo info = {};
    info.io_procedure = c.io_procedure;
    info.buffer = c.buffer;
    info.buffer_bytes = sizeof bytes;
    EXPECT_EQ(riff_open(&info, c.mode), nullptr);
    // The open returns only a pointer, so the code has to travel back through info.
    EXPECT_EQ(info.error, c.error) << riff_last_error();
    EXPECT_NE(std::string(riff_last_error()), "");
  }
  // Without an info there is nowhere to put an error code, and the null return is the only answer.
  EXPECT_EQ(riff_open(nullptr, RIFF_READ), nullptr);
}

}  // namespace
