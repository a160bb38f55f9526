// riff.h — memory-file I/O for RIFF data: open a byte buffer as a file, descend into chunks,
// read, ascend, close.
//
// The sound player reads each WAVE resource through these calls, the way it would on the
// host's own platform:
//
//   RiffOpenInfo info = {};
//   info.io_procedure = RIFF_IO_MEMORY;                  // "MEM ": the file is the buffer
//   info.buffer = bytes;  info.buffer_bytes = size;
//   RiffFile* file = riff_open(&info, RIFF_READWRITE | RIFF_ALLOCBUF);   // null: info.error
//   RiffChunk wave = {};  wave.form = fourcc("WAVE");
//   riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF);  // 0 on success
//   RiffChunk fmt = {};   fmt.id = fourcc("fmt ");
//   riff_descend(file, &fmt, &wave, RIFF_FIND_CHUNK);    // now at the first byte of its data
//   riff_read(file, &format, 16);                        // bytes read, -1 on bad arguments
//   riff_ascend(file, &fmt);                             // past the chunk and its pad byte
//   riff_close(file);
//
// A RIFF file is a tree of chunks; every chunk is word-aligned, so a chunk of odd size is
// followed by one pad byte:
//
//   OFFSET SIZE FIELD
//   0      4    chunk id, four characters ("RIFF", "LIST", "fmt ", "data", ...)
//   4      4    size of what follows, little-endian, not counting the pad byte
//   8      4    "RIFF" and "LIST" only: the form or list type ("WAVE", "INFO", ...)
//   8/12   ...  the chunk's data, then a pad byte when the size is odd
//
// Nothing in the bytes is trusted. A chunk header that does not fit in what remains of its
// parent (or of the file, at the top level), or a chunk whose size runs past the end of its
// parent, fails the descent with RIFF_ERR_TRUNCATED rather than being followed; reads stop at
// the end of the buffer. The one allowance: the pad byte of a chunk that ends its parent may be
// missing. riff_last_error() then says which chunk, where, and what was wrong.
//
// The file reads the caller's bytes in place and never writes them; the buffer must outlive
// the file. Read-write and allocated-buffer modes are accepted for the callers that ask for
// them and change nothing here, since the file offers no writes.
#pragma once

#include <cstdint>

#include "platform/api.h"

// A four-character code as it lies in the file: the first character in the low byte.
constexpr uint32_t fourcc(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

inline constexpr uint32_t RIFF_IO_MEMORY = fourcc("MEM ");  // the only I/O procedure here

// riff_open modes.
enum : uint32_t {
  RIFF_READ = 0x00000,       // read only
  RIFF_WRITE = 0x00001,      // write only: refused, the file offers no writes
  RIFF_READWRITE = 0x00002,  // read and write
  RIFF_ALLOCBUF = 0x10000,   // the file owns its buffer
};

// riff_descend search flags (at most one).
enum : uint32_t {
  RIFF_FIND_CHUNK = 0x10,  // the next chunk whose id is chunk->id
  RIFF_FIND_RIFF = 0x20,   // the next "RIFF" chunk whose form is chunk->form
  RIFF_FIND_LIST = 0x40,   // the next "LIST" chunk whose list type is chunk->form
};

// Results of riff_open (in RiffOpenInfo::error), riff_descend, riff_ascend and riff_close.
enum RiffResult : uint32_t {
  RIFF_OK = 0,
  RIFF_ERR_INVALID,      // a null or malformed argument
  RIFF_ERR_UNSUPPORTED,  // an I/O procedure or mode this platform does not offer
  RIFF_ERR_NOT_FOUND,    // no such chunk before the end of the parent
  RIFF_ERR_TRUNCATED,    // a chunk header or size runs past its parent or the file
  RIFF_RESULT_COUNT
};

// The open descriptor. Fields the caller does not use stay zero.
struct RiffOpenInfo {
  uint32_t flags;         // out: the mode the file was opened with
  uint32_t io_procedure;  // RIFF_IO_MEMORY
  uint32_t error;         // out: RiffResult when riff_open returns null
  const void* buffer;     // the memory file's bytes
  uint32_t buffer_bytes;  // their number
  uint32_t reserved[4];   // zero
};

// One chunk, as riff_descend finds it.
struct RiffChunk {
  uint32_t id;           // chunk id; in: the id to find with RIFF_FIND_CHUNK
  uint32_t size;         // bytes after the size field, pad byte not counted (form type included)
  uint32_t form;         // "RIFF"/"LIST": form or list type; in: the one to find
  uint32_t data_offset;  // file offset of the byte after the size field
  uint32_t flags;        // 0
};

struct RiffFile;  // opaque

// Opens a memory file over info->buffer. Null on failure, with info->error set.
PLATFORM_API RiffFile* riff_open(RiffOpenInfo* info, uint32_t mode);

// Searches from the current position, within `parent` (or the whole file when null), for the
// chunk that `flags` asks for, or takes the next chunk when flags is 0. On success fills
// *chunk and leaves the position at the chunk's data (after the form type for RIFF and LIST).
// On failure the position is where the search started.
PLATFORM_API uint32_t riff_descend(RiffFile* file, RiffChunk* chunk, const RiffChunk* parent,
                                   uint32_t flags);

// Moves past the end of `chunk` and its pad byte. The pad is skipped only where it exists: a
// chunk that ends its parent without one leaves the position at the parent's end, never in the
// next chunk of the grandparent.
PLATFORM_API uint32_t riff_ascend(RiffFile* file, const RiffChunk* chunk);

// Copies up to `bytes` bytes from the current position; returns how many (0 at the end of the
// file), or -1 for a null file or destination or a negative count.
PLATFORM_API int32_t riff_read(RiffFile* file, void* out, int32_t bytes);

// Closes the file; RIFF_ERR_INVALID for null.
PLATFORM_API uint32_t riff_close(RiffFile* file);

// What the last failed call of this interface found wrong, e.g.
// "chunk 'data' at offset 36 claims 4000 bytes, 1200 remain"; "" when none has failed.
PLATFORM_API const char* riff_last_error();

// A short name of a result ("chunk not found").
PLATFORM_API const char* riff_result_name(uint32_t result);
