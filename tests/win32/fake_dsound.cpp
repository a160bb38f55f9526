// fake_dsound.cpp — a recording DirectSound, built as dsound.dll for the tests (see
// fake_dsound.h). It implements the interfaces the platform layer calls, keeps every call in
// a fixed log and hands the log to the test program through fake_dsound_log.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/win32/fake_dsound.h"

namespace {

// Plays the part of the system DirectSound: DirectSoundCreate hands out a Device, and the Device
// makes Buffer objects once SetCooperativeLevel has given it a window. Methods that change state
// go through record, which appends to one log shared by the device and its buffers, so entries
// from different objects stand in one call order. Simple queries and refused requests mostly leave
// no entry. Sample memory belongs to each Buffer and lives until its last Release, while the log
// is static and outlives them all.
constexpr uint32_t LOG_CAPACITY = 4096;
FakeDsoundCall calls[LOG_CAPACITY];
uint32_t call_count = 0;
uint32_t next_buffer = 1;

// Once the log is full, further calls land in the static spare entry: the first 4096 are kept,
// call_count stops there, and the reference returned is still valid for callers that fill in more
// fields. Clearing the entry matters because the spare one is reused.
FakeDsoundCall& record(FakeDsoundOp op, uint32_t buffer = 0, uint32_t value = 0) {
  static FakeDsoundCall overflow;
  FakeDsoundCall& c = call_count < LOG_CAPACITY ? calls[call_count++] : overflow;
  c = {};
  c.op = op;
  c.buffer = buffer;
  c.value = value;
  return c;
}

// 32-bit FNV-1a: xor first, then multiply, with unsigned wrap-around. The single byte "a" gives
// 0xE40C292C, and a count of 0 gives the starting value.
uint32_t fnv1a(const unsigned char* bytes, uint32_t count) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

class Buffer final : public IDirectSoundBuffer {
 public:
  // The format is copied, so the caller's structure may go away afterwards. The allocation uses
  // the parameter bytes, not bytes_, because bytes_ is declared later and is not yet set at that
  // point. Zeroed memory makes the checksum of a partly written buffer repeatable.
  Buffer(uint32_t serial, const WAVEFORMATEX& format, uint32_t bytes)
      : serial_(serial), format_(format), samples_(static_cast<unsigned char*>(std::calloc(bytes, 1))),
        bytes_(bytes) {}
  bool made() const { return samples_ != nullptr; }

  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is held in a local because the object is gone by the time it is returned.
    const ULONG left = --refs_;
    if (left == 0) {
      record(FAKE_DS_RELEASE_BUFFER, serial_);
      std::free(samples_);
      delete this;
    }
    return left;
  }
  STDMETHODIMP GetCaps(LPDSBCAPS) override { return DSERR_UNSUPPORTED; }
  // Time does not move the cursors: both report the last SetCurrentPosition, even while playing.
  STDMETHODIMP GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    if (play != nullptr) *play = position_;
    if (write != nullptr) *write = position_;
    return DS_OK;
  }
  STDMETHODIMP GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    if (format != nullptr && size >= sizeof format_) *format = format_;
    if (written != nullptr) *written = sizeof format_;
    return DS_OK;
  }
  STDMETHODIMP GetVolume(LPLONG volume) override {
    if (volume != nullptr) *volume = volume_;
    return DS_OK;
  }
  STDMETHODIMP GetPan(LPLONG pan) override {
    if (pan != nullptr) *pan = 0;
    return DS_OK;
  }
  STDMETHODIMP GetFrequency(LPDWORD rate) override {
    if (rate != nullptr) *rate = format_.nSamplesPerSec;
    return DS_OK;
  }
  STDMETHODIMP GetStatus(LPDWORD status) override {
    if (status != nullptr) *status = playing_ ? DSBSTATUS_PLAYING : 0;
    return DS_OK;
  }
  STDMETHODIMP Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override {
    return DSERR_ALREADYINITIALIZED;
  }
  STDMETHODIMP Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                    LPDWORD bytes2, DWORD flags) override {
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
      offset = 0;
      bytes = bytes_;
    }
    // Testing offset first keeps bytes_ - offset from wrapping below zero. With 1000 bytes, offset
    // 600 and length 500 fail because 500 > 400. A region past the end is refused, not wrapped to
    // the start, so the second part is always empty.
    if (part1 == nullptr || bytes1 == nullptr || offset > bytes_ || bytes > bytes_ - offset)
      return DSERR_INVALIDPARAM;
    record(FAKE_DS_LOCK, serial_, bytes);
    *part1 = samples_ + offset;
    *bytes1 = bytes;
    if (part2 != nullptr) *part2 = nullptr;
    if (bytes2 != nullptr) *bytes2 = 0;
    return DS_OK;
  }
  STDMETHODIMP Play(DWORD, DWORD, DWORD flags) override {
    record(FAKE_DS_PLAY, serial_, flags);
    playing_ = true;
    return DS_OK;
  }
  STDMETHODIMP SetCurrentPosition(DWORD position) override {
    record(FAKE_DS_SET_POSITION, serial_, position);
    position_ = position;
    return DS_OK;
  }
  STDMETHODIMP SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
  STDMETHODIMP SetVolume(LONG volume) override {
    // A negative volume is stored modulo 2^32: -600 becomes 4294966696, and the reader casts it
    // back to a signed type.
    record(FAKE_DS_SET_VOLUME, serial_, static_cast<uint32_t>(volume));
    volume_ = volume;
    return DS_OK;
  }
  STDMETHODIMP SetPan(LONG) override { return DS_OK; }
  STDMETHODIMP SetFrequency(DWORD) override { return DS_OK; }
  STDMETHODIMP Stop() override {
    record(FAKE_DS_STOP, serial_);
    playing_ = false;
    return DS_OK;
  }
  STDMETHODIMP Unlock(LPVOID, DWORD bytes1, LPVOID, DWORD) override {
    // The checksum covers the whole buffer, not just the bytes1 written, so each entry describes
    // the full contents at that moment.
    record(FAKE_DS_UNLOCK, serial_, bytes1).checksum = fnv1a(samples_, bytes_);
    return DS_OK;
  }
  STDMETHODIMP Restore() override { return DS_OK; }

 private:
  // Starts at 1 for the reference that the creator receives.
  ULONG refs_ = 1;
  uint32_t serial_;
  WAVEFORMATEX format_;
  unsigned char* samples_;
  uint32_t bytes_;
  DWORD position_ = 0;
  LONG volume_ = 0;
  bool playing_ = false;
};

class Device final : public IDirectSound {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      record(FAKE_DS_RELEASE_DEVICE);
      delete this;
    }
    return left;
  }
  STDMETHODIMP CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER out,
                                 IUnknown*) override {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // A successful SetCooperativeLevel has to come first.
    if (window_ == nullptr) return DSERR_UNINITIALIZED;
    if (desc == nullptr || desc->lpwfxFormat == nullptr || desc->dwBufferBytes == 0)
      return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *desc->lpwfxFormat;
    auto* made = new (std::nothrow) Buffer(next_buffer, format, desc->dwBufferBytes);
    if (made == nullptr || !made->made()) {
      // Deleting directly, not through Release, keeps a release entry out of the log for a buffer
      // that never had a create entry. Its samples_ is null here, so there is nothing to free.
      delete made;
      return DSERR_OUTOFMEMORY;
    }
    // The serial advances only after success, so failed attempts leave no gap in the numbers.
    FakeDsoundCall& c = record(FAKE_DS_CREATE_BUFFER, next_buffer++, desc->dwBufferBytes);
    c.format_tag = format.wFormatTag;
    c.channels = format.nChannels;
    c.samples_per_s = format.nSamplesPerSec;
    c.bits_per_sample = format.wBitsPerSample;
    c.block_align = format.nBlockAlign;
    *out = made;
    return DS_OK;
  }
  STDMETHODIMP GetCaps(LPDSCAPS) override { return DSERR_UNSUPPORTED; }
  STDMETHODIMP DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override {
    return DSERR_UNSUPPORTED;
  }
  STDMETHODIMP SetCooperativeLevel(HWND window, DWORD level) override {
    // Logged before the null check, so a refused window shows up too. Window handles have 32
    // significant bits even in 64-bit programs, so the cast loses nothing.
    FakeDsoundCall& c = record(FAKE_DS_COOPERATIVE_LEVEL, 0, level);
    c.window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    if (window == nullptr) return DSERR_INVALIDPARAM;
    window_ = window;
    return DS_OK;
  }
  STDMETHODIMP Compact() override { return DS_OK; }
  STDMETHODIMP GetSpeakerConfig(LPDWORD config) override {
    if (config != nullptr) *config = DSSPEAKER_STEREO;
    return DS_OK;
  }
  STDMETHODIMP SetSpeakerConfig(DWORD) override { return DS_OK; }
  STDMETHODIMP Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

 private:
  ULONG refs_ = 1;
  HWND window_ = nullptr;
};

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI DirectSoundCreate(LPCGUID, LPDIRECTSOUND* out, LPUNKNOWN) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  char refuse[8] = "";
  const HRESULT hr = GetEnvironmentVariableA("ORVIK_FAKE_DSOUND_REFUSE", refuse, sizeof refuse) > 0 &&
                             refuse[0] == '1'
                         ? DSERR_NODRIVER
                         : DS_OK;
  if (hr == DS_OK) {
    *out = new (std::nothrow) Device;
    if (*out == nullptr) return DSERR_OUTOFMEMORY;
  }
  // A refusal is logged with its HRESULT, but a null out pointer or a failed allocation returns
  // earlier, without an entry.
  record(FAKE_DS_CREATE).result = static_cast<uint32_t>(hr);
  return hr;
}

// The pointer is to the live array and stays the same, while the count is a snapshot: ask again
// after further calls.
__declspec(dllexport) const FakeDsoundCall* __cdecl fake_dsound_log(uint32_t* count) {
  if (count != nullptr) *count = call_count;
  return calls;
}

}  // extern "C"
