// sound_device.cpp — the sound device on DirectSound.
//
// An AudioDevice is the IDirectSound object of the default device, an AudioBuffer one of its
// secondary buffers (IDirectSoundBuffer); the handles are the interface pointers themselves.
// The cooperative levels, buffer flags, lock, play and status bits of platform/sound_device.h
// are DirectSound's own values, and the wave format and buffer description have its layouts,
// so each call passes them on and turns the HRESULT into an AudioResult. Mixing, resampling
// and the output device are DirectSound's; the clock and sinks of the stand-in have no part
// here, and the trace is not kept.
//
// A failed call silences the library's sounds for the rest of the session (the sound player
// clears its module's sound flag), which a pilot would otherwise only notice as a cockpit that
// never clicks. So the first failure of each library is told once through the system's debug
// output (OutputDebugString, read by any debug viewer), naming the library and why:
//   Orvik_Engine.dll: cockpit sounds are off: audio_device_bind: no main window of the simulator ...
// It costs nothing while sounds work and is never repeated.
#include "platform/sound_device.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstdio>

static_assert(AUDIO_LEVEL_NORMAL == DSSCL_NORMAL && AUDIO_LEVEL_PRIORITY == DSSCL_PRIORITY &&
              AUDIO_LEVEL_EXCLUSIVE == DSSCL_EXCLUSIVE &&
              AUDIO_LEVEL_WRITE_PRIMARY == DSSCL_WRITEPRIMARY);
static_assert(AUDIO_BUFFER_STATIC == DSBCAPS_STATIC &&
              AUDIO_BUFFER_CTRL_FREQUENCY == DSBCAPS_CTRLFREQUENCY &&
              AUDIO_BUFFER_CTRL_PAN == DSBCAPS_CTRLPAN &&
              AUDIO_BUFFER_CTRL_VOLUME == DSBCAPS_CTRLVOLUME &&
              AUDIO_BUFFER_STICKY_FOCUS == DSBCAPS_STICKYFOCUS &&
              AUDIO_BUFFER_GLOBAL_FOCUS == DSBCAPS_GLOBALFOCUS);
static_assert(AUDIO_LOCK_ENTIRE_BUFFER == DSBLOCK_ENTIREBUFFER);
static_assert(AUDIO_PLAY_LOOPING == DSBPLAY_LOOPING);
static_assert(AUDIO_STATUS_PLAYING == DSBSTATUS_PLAYING &&
              AUDIO_STATUS_LOOPING == DSBSTATUS_LOOPING);
static_assert(AUDIO_VOLUME_MIN == DSBVOLUME_MIN && AUDIO_VOLUME_MAX == DSBVOLUME_MAX);
static_assert(sizeof(WaveFormat) == sizeof(WAVEFORMATEX));
static_assert(sizeof(DSBUFFERDESC) == AUDIO_BUFFER_DESC_SIZE);

namespace {

char audio_error[160] = "";
bool silence_reported = false;

// The file name of this library (the DLL the platform layer is linked into), without folder.
void own_file_name(char* out, DWORD capacity) {
  HMODULE self = nullptr;
  char path[MAX_PATH] = "";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&own_file_name), &self) == 0 ||
      GetModuleFileNameA(self, path, sizeof path) == 0) {
    std::snprintf(out, capacity, "a gauge library");
    return;
  }
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  std::snprintf(out, capacity, "%s", name);
}

// Tells the debug output, once per library, that its sounds are off and why (audio_error).
void report_silence() {
  if (silence_reported) return;
  silence_reported = true;
  char library[MAX_PATH];
  own_file_name(library, sizeof library);
  char text[MAX_PATH + sizeof audio_error + 48];
  std::snprintf(text, sizeof text, "%s: cockpit sounds are off: %s\n", library, audio_error);
  OutputDebugStringA(text);
}

IDirectSound* device_of(AudioDevice* device) { return reinterpret_cast<IDirectSound*>(device); }
IDirectSoundBuffer* buffer_of(AudioBuffer* buffer) {
  return reinterpret_cast<IDirectSoundBuffer*>(buffer);
}

int32_t audio_fail(const char* call, HRESULT hr) {
  std::snprintf(audio_error, sizeof audio_error, "%s failed with 0x%08lx (DirectSound refused)",
                call, static_cast<unsigned long>(hr));
  report_silence();
  switch (hr) {
    case DSERR_NODRIVER: return AUDIO_ERR_NO_DRIVER;
    case DSERR_BADFORMAT: return AUDIO_ERR_BAD_FORMAT;
    case DSERR_UNINITIALIZED: return AUDIO_ERR_NOT_BOUND;
    case DSERR_CONTROLUNAVAIL: return AUDIO_ERR_NO_CONTROL;
    default: return AUDIO_ERR_INVALID;
  }
}

int32_t audio_result(const char* call, HRESULT hr) {
  return SUCCEEDED(hr) ? AUDIO_OK : audio_fail(call, hr);
}

int32_t audio_invalid(const char* what) {
  std::snprintf(audio_error, sizeof audio_error, "%s", what);
  report_silence();
  return AUDIO_ERR_INVALID;
}

}  // namespace

int32_t audio_device_create(AudioDevice** device) {
  if (device == nullptr) return audio_invalid("audio_device_create: no handle variable");
  *device = nullptr;
  IDirectSound* made = nullptr;
  const HRESULT hr = DirectSoundCreate(nullptr, &made, nullptr);
  if (FAILED(hr)) return audio_fail("DirectSoundCreate", hr);
  *device = reinterpret_cast<AudioDevice*>(made);
  return AUDIO_OK;
}

int32_t audio_device_bind(AudioDevice* device, uintptr_t window, uint32_t level) {
  if (device == nullptr) return audio_invalid("audio_device_bind: no device");
  if (window == 0) return audio_invalid(AUDIO_NO_WINDOW_TEXT);
  return audio_result("IDirectSound::SetCooperativeLevel",
                      device_of(device)->SetCooperativeLevel(reinterpret_cast<HWND>(window),
                                                             level));
}

int32_t audio_device_release(AudioDevice* device) {
  if (device == nullptr) return audio_invalid("audio_device_release: no device");
  device_of(device)->Release();
  return AUDIO_OK;
}

int32_t audio_buffer_create(AudioDevice* device, const AudioBufferDesc* desc,
                            AudioBuffer** buffer) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_create: no handle variable");
  *buffer = nullptr;
  if (device == nullptr || desc == nullptr || desc->format == nullptr)
    return audio_invalid("audio_buffer_create: no device, description or format");
  WAVEFORMATEX format = {};
  format.wFormatTag = desc->format->format_tag;
  format.nChannels = desc->format->channels;
  format.nSamplesPerSec = desc->format->samples_per_s;
  format.nAvgBytesPerSec = desc->format->avg_bytes_per_s;
  format.nBlockAlign = desc->format->block_align;
  format.wBitsPerSample = desc->format->bits_per_sample;
  format.cbSize = 0;  // PCM: no format-specific bytes follow
  DSBUFFERDESC made_desc = {};
  made_desc.dwSize = sizeof made_desc;
  made_desc.dwFlags = desc->flags;
  made_desc.dwBufferBytes = desc->buffer_bytes;
  made_desc.lpwfxFormat = &format;
  IDirectSoundBuffer* made = nullptr;
  const HRESULT hr = device_of(device)->CreateSoundBuffer(&made_desc, &made, nullptr);
  if (FAILED(hr)) return audio_fail("IDirectSound::CreateSoundBuffer", hr);
  *buffer = reinterpret_cast<AudioBuffer*>(made);
  return AUDIO_OK;
}

// Resource names are kept only by the stand-in's trace.
int32_t audio_buffer_name(AudioBuffer* buffer, uint32_t /*resource_id*/) {
  return buffer != nullptr ? AUDIO_OK : audio_invalid("audio_buffer_name: no buffer");
}

int32_t audio_buffer_lock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1,
                          uint32_t* bytes1, void** part2, uint32_t* bytes2, uint32_t flags) {
  if (buffer == nullptr || part1 == nullptr || bytes1 == nullptr)
    return audio_invalid("audio_buffer_lock: no buffer or first part");
  DWORD got1 = 0;
  DWORD got2 = 0;
  void* p2 = nullptr;
  const HRESULT hr = buffer_of(buffer)->Lock(offset, bytes, part1, &got1, &p2, &got2, flags);
  if (FAILED(hr)) return audio_fail("IDirectSoundBuffer::Lock", hr);
  *bytes1 = got1;
  if (part2 != nullptr) *part2 = p2;
  if (bytes2 != nullptr) *bytes2 = got2;
  return AUDIO_OK;
}

int32_t audio_buffer_unlock(AudioBuffer* buffer, void* part1, uint32_t bytes1, void* part2,
                            uint32_t bytes2) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_unlock: no buffer");
  return audio_result("IDirectSoundBuffer::Unlock",
                      buffer_of(buffer)->Unlock(part1, bytes1, part2, bytes2));
}

int32_t audio_buffer_set_position(AudioBuffer* buffer, uint32_t position) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_set_position: no buffer");
  return audio_result("IDirectSoundBuffer::SetCurrentPosition",
                      buffer_of(buffer)->SetCurrentPosition(position));
}

int32_t audio_buffer_position(AudioBuffer* buffer, uint32_t* position) {
  if (buffer == nullptr || position == nullptr)
    return audio_invalid("audio_buffer_position: no buffer or result");
  DWORD play = 0;
  DWORD write = 0;
  const HRESULT hr = buffer_of(buffer)->GetCurrentPosition(&play, &write);
  if (FAILED(hr)) return audio_fail("IDirectSoundBuffer::GetCurrentPosition", hr);
  *position = play;
  return AUDIO_OK;
}

int32_t audio_buffer_play(AudioBuffer* buffer, uint32_t flags) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_play: no buffer");
  return audio_result("IDirectSoundBuffer::Play", buffer_of(buffer)->Play(0, 0, flags));
}

int32_t audio_buffer_stop(AudioBuffer* buffer) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_stop: no buffer");
  return audio_result("IDirectSoundBuffer::Stop", buffer_of(buffer)->Stop());
}

int32_t audio_buffer_status(AudioBuffer* buffer, uint32_t* status) {
  if (buffer == nullptr || status == nullptr)
    return audio_invalid("audio_buffer_status: no buffer or result");
  DWORD got = 0;
  const HRESULT hr = buffer_of(buffer)->GetStatus(&got);
  if (FAILED(hr)) return audio_fail("IDirectSoundBuffer::GetStatus", hr);
  *status = got;
  return AUDIO_OK;
}

int32_t audio_buffer_set_volume(AudioBuffer* buffer, int32_t volume) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_set_volume: no buffer");
  return audio_result("IDirectSoundBuffer::SetVolume", buffer_of(buffer)->SetVolume(volume));
}

int32_t audio_buffer_volume(AudioBuffer* buffer, int32_t* volume) {
  if (buffer == nullptr || volume == nullptr)
    return audio_invalid("audio_buffer_volume: no buffer or result");
  LONG got = 0;
  const HRESULT hr = buffer_of(buffer)->GetVolume(&got);
  if (FAILED(hr)) return audio_fail("IDirectSoundBuffer::GetVolume", hr);
  *volume = got;
  return AUDIO_OK;
}

int32_t audio_buffer_release(AudioBuffer* buffer) {
  if (buffer == nullptr) return audio_invalid("audio_buffer_release: no buffer");
  buffer_of(buffer)->Release();
  return AUDIO_OK;
}

const char* audio_last_error() { return audio_error; }

const char* audio_result_name(int32_t result) {
  switch (result) {
    case AUDIO_OK: return "ok";
    case AUDIO_ERR_INVALID: return "invalid argument";
    case AUDIO_ERR_NO_DRIVER: return "no sound driver";
    case AUDIO_ERR_BAD_FORMAT: return "bad format";
    case AUDIO_ERR_NOT_BOUND: return "device not bound to a window";
    case AUDIO_ERR_NO_CONTROL: return "no such control";
    case AUDIO_ERR_LOCKED: return "locked";
    default: return "unknown result";
  }
}
