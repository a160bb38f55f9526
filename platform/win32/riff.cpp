// riff.cpp — memory-file RIFF reading on Windows' multimedia file I/O.
//
// A RiffFile is the system's HMMIO; the open descriptor, chunk record, modes and search flags
// of platform/riff.h are those of the multimedia file interface, so each call passes them on
// field by field and turns the system's error code into a RiffResult. The system's reads stop
// at the end of the memory file, so a chunk that claims more bytes than the file holds reads
// short, and the caller, which asks for exactly the chunk's size, sees the shortfall.
#include "platform/riff.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

// The platform's modes and flags are the system's own values.
static_assert(RIFF_IO_MEMORY == FOURCC_MEM);
static_assert(RIFF_READ == MMIO_READ && RIFF_WRITE == MMIO_WRITE &&
              RIFF_READWRITE == MMIO_READWRITE && RIFF_ALLOCBUF == MMIO_ALLOCBUF);
static_assert(RIFF_FIND_CHUNK == MMIO_FINDCHUNK && RIFF_FIND_RIFF == MMIO_FINDRIFF &&
              RIFF_FIND_LIST == MMIO_FINDLIST);
static_assert(sizeof(RiffChunk) == sizeof(MMCKINFO));

namespace {

char riff_error[160] = "";

HMMIO handle_of(RiffFile* file) { return reinterpret_cast<HMMIO>(file); }

uint32_t riff_result(UINT code) {
  switch (code) {
    case MMSYSERR_NOERROR: return RIFF_OK;
    case MMIOERR_CHUNKNOTFOUND: return RIFF_ERR_NOT_FOUND;
    case MMIOERR_CANNOTREAD:
    case MMIOERR_CANNOTSEEK: return RIFF_ERR_TRUNCATED;
    case MMIOERR_INVALIDFILE:
    case MMIOERR_CANNOTOPEN: return RIFF_ERR_UNSUPPORTED;
    default: return RIFF_ERR_INVALID;
  }
}

uint32_t riff_fail(const char* call, UINT code) {
  std::snprintf(riff_error, sizeof riff_error, "%s failed with multimedia error %u", call, code);
  return riff_result(code);
}

MMCKINFO chunk_in(const RiffChunk& chunk) {
  MMCKINFO info = {};
  info.ckid = chunk.id;
  info.cksize = chunk.size;
  info.fccType = chunk.form;
  info.dwDataOffset = chunk.data_offset;
  info.dwFlags = chunk.flags;
  return info;
}

}  // namespace

RiffFile* riff_open(RiffOpenInfo* info, uint32_t mode) {
  if (info == nullptr) return nullptr;
  if (info->io_procedure != RIFF_IO_MEMORY || info->buffer == nullptr || info->buffer_bytes == 0) {
    info->error = RIFF_ERR_INVALID;
    std::snprintf(riff_error, sizeof riff_error, "a memory file needs \"MEM \" and its bytes");
    return nullptr;
  }
  MMIOINFO open = {};
  open.fccIOProc = FOURCC_MEM;
  // The system takes a writable pointer for a read-write file; nothing here writes through it.
  open.pchBuffer = static_cast<HPSTR>(const_cast<void*>(info->buffer));
  open.cchBuffer = static_cast<LONG>(info->buffer_bytes);
  HMMIO file = mmioOpenA(nullptr, &open, mode);
  if (file == nullptr) {
    info->error = riff_fail("mmioOpen", open.wErrorRet);
    return nullptr;
  }
  info->flags = open.dwFlags;
  info->error = RIFF_OK;
  return reinterpret_cast<RiffFile*>(file);
}

uint32_t riff_descend(RiffFile* file, RiffChunk* chunk, const RiffChunk* parent, uint32_t flags) {
  if (file == nullptr || chunk == nullptr) return riff_fail("mmioDescend", MMSYSERR_INVALPARAM);
  MMCKINFO found = chunk_in(*chunk);
  MMCKINFO outer = parent != nullptr ? chunk_in(*parent) : MMCKINFO{};
  const MMRESULT result =
      mmioDescend(handle_of(file), &found, parent != nullptr ? &outer : nullptr, flags);
  if (result != MMSYSERR_NOERROR) return riff_fail("mmioDescend", result);
  chunk->id = found.ckid;
  chunk->size = found.cksize;
  chunk->form = found.fccType;
  chunk->data_offset = found.dwDataOffset;
  chunk->flags = found.dwFlags;
  return RIFF_OK;
}

uint32_t riff_ascend(RiffFile* file, const RiffChunk* chunk) {
  if (file == nullptr || chunk == nullptr) return riff_fail("mmioAscend", MMSYSERR_INVALPARAM);
  MMCKINFO info = chunk_in(*chunk);
  const MMRESULT result = mmioAscend(handle_of(file), &info, 0);
  return result == MMSYSERR_NOERROR ? RIFF_OK : riff_fail("mmioAscend", result);
}

int32_t riff_read(RiffFile* file, void* out, int32_t bytes) {
  if (file == nullptr || out == nullptr || bytes < 0) return -1;
  return mmioRead(handle_of(file), static_cast<HPSTR>(out), bytes);
}

uint32_t riff_close(RiffFile* file) {
  if (file == nullptr) return RIFF_ERR_INVALID;
  const MMRESULT result = mmioClose(handle_of(file), 0);
  return result == MMSYSERR_NOERROR ? RIFF_OK : riff_fail("mmioClose", result);
}

const char* riff_last_error() { return riff_error; }

const char* riff_result_name(uint32_t result) {
  switch (result) {
    case RIFF_OK: return "ok";
    case RIFF_ERR_INVALID: return "invalid argument";
    case RIFF_ERR_UNSUPPORTED: return "unsupported";
    case RIFF_ERR_NOT_FOUND: return "chunk not found";
    case RIFF_ERR_TRUNCATED: return "truncated";
    default: return "unknown result";
  }
}
