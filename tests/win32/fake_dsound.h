// fake_dsound.h — what the test's own DirectSound (fake_dsound.cpp, built as dsound.dll)
// records, and how a test program reads it.
//
// The recording DirectSound stands in for the system's when its dsound.dll lies beside the
// program and Wine is told to prefer it (WINEDLLOVERRIDES=dsound=n). A gauge library that
// imports DSOUND.dll then reaches it, and every call it makes is kept in order:
//
//   HMODULE dsound = GetModuleHandleA("dsound.dll");
//   auto log = reinterpret_cast<FakeDsoundLogFn>(GetProcAddress(dsound, "fake_dsound_log"));
//   uint32_t count = 0;
//   const FakeDsoundCall* calls = log ? log(&count) : nullptr;   // null: the system's DirectSound
//
// Nothing is mixed or played: buffers keep their samples, Play marks them playing until Stop.
// With ORVIK_FAKE_DSOUND_REFUSE=1 in the environment DirectSoundCreate fails with
// DSERR_NODRIVER, as on a machine without a sound device.
#pragma once

#include <cstdint>

enum FakeDsoundOp : uint32_t {
  FAKE_DS_CREATE = 1,         // DirectSoundCreate; result = the HRESULT
  FAKE_DS_COOPERATIVE_LEVEL,  // window = the HWND, value = the level
  FAKE_DS_CREATE_BUFFER,      // buffer made; value = buffer bytes, format = its wave format
  FAKE_DS_LOCK,               // value = bytes locked
  FAKE_DS_UNLOCK,             // value = bytes written back
  FAKE_DS_SET_POSITION,       // value = the new position
  FAKE_DS_PLAY,               // value = the play flags
  FAKE_DS_STOP,
  FAKE_DS_SET_VOLUME,         // value = hundredths of a decibel (signed)
  FAKE_DS_RELEASE_BUFFER,
  FAKE_DS_RELEASE_DEVICE,
};

struct FakeDsoundCall {
  uint32_t op;       // FakeDsoundOp
  uint32_t buffer;   // the buffer's serial number (from 1), 0 for device calls
  uint32_t value;
  uint32_t window;   // FAKE_DS_COOPERATIVE_LEVEL
  uint32_t result;   // FAKE_DS_CREATE
  uint16_t format_tag, channels;     // FAKE_DS_CREATE_BUFFER
  uint32_t samples_per_s;
  uint16_t bits_per_sample, block_align;
  uint32_t checksum;                 // FAKE_DS_UNLOCK: FNV-1a of the buffer's whole samples
};

using FakeDsoundLogFn = const FakeDsoundCall*(__cdecl*)(uint32_t* count);
