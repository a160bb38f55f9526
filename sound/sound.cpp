// sound.cpp — the sound player's operations over the platform's resources, memory files and
// sound device.
//
// A WAVE resource is a RIFF file of form "WAVE" holding a "fmt " chunk (mono PCM) and a "data"
// chunk; other chunks, such as a "LIST" of text before "fmt " or after "data", are skipped.
// Loading walks it through a memory file over the resource bytes, stages the samples here and
// copies them into a new buffer of the gauge's device.
//
// Where a step fails after a device or buffer was made, that object is released before the
// variable goes to none: a dropped object would outlive its gauge, as no later release could
// reach it.
#include "sound/sound.h"

#include <cstring>

#include "platform/resources.h"
#include "platform/riff.h"
#include "platform/sound_device.h"
#include "platform/window.h"

int32_t sound_available = 1;

namespace {

// Buffer description flags of every sound: volume, pan and frequency control, and global
// focus, so that a sound is heard while another window has the focus.
constexpr uint32_t SOUND_BUFFER_FLAGS = AUDIO_BUFFER_CTRL_FREQUENCY | AUDIO_BUFFER_CTRL_PAN |
                                        AUDIO_BUFFER_CTRL_VOLUME | AUDIO_BUFFER_GLOBAL_FOCUS;
static_assert(SOUND_BUFFER_FLAGS == 0x80E0);

constexpr int32_t WAVE_FORMAT_BYTES = 18;  // the "fmt " record read from each resource
static_assert(sizeof(WaveFormat) == WAVE_FORMAT_BYTES);

// Room for the longest path this platform gives for the running executable, so that the name
// at its end is never cut off.
constexpr uint32_t PATH_CHARS = 4096;

// The samples of the sound being loaded, between the memory file and the buffer. Loading
// happens at NOTIFY_INSTALL, one sound at a time, so one staging area serves every gauge.
unsigned char sound_staging[SOUND_MAX_BYTES];

uint32_t sound_fail() {
  sound_available = 0;
  return 0;
}

// Reads the wave format and the samples of an open WAVE memory file into `format` and
// sound_staging; the number of sample bytes, or 0.
uint32_t sound_read_wave(RiffFile* file, WaveFormat* format) {
  RiffChunk wave = {};
  wave.form = fourcc("WAVE");
  if (riff_descend(file, &wave, nullptr, RIFF_FIND_RIFF) != RIFF_OK) return 0;
  RiffChunk fmt = {};
  fmt.id = fourcc("fmt ");
  if (riff_descend(file, &fmt, &wave, RIFF_FIND_CHUNK) != RIFF_OK) return 0;
  // A plain PCM "fmt " chunk has 16 bytes, without the extra-size word: read what the chunk
  // holds and leave the rest of the record zero, rather than reading into the next chunk.
  const int32_t format_bytes = fmt.size < static_cast<uint32_t>(WAVE_FORMAT_BYTES)
                                   ? static_cast<int32_t>(fmt.size)
                                   : WAVE_FORMAT_BYTES;
  *format = {};
  if (riff_read(file, format, format_bytes) != format_bytes) return 0;
  if (riff_ascend(file, &fmt) != RIFF_OK) return 0;
  RiffChunk data = {};
  data.id = fourcc("data");
  if (riff_descend(file, &data, &wave, RIFF_FIND_CHUNK) != RIFF_OK) return 0;
  if (data.size == 0 || data.size > SOUND_MAX_BYTES) return 0;
  const auto sample_bytes = static_cast<int32_t>(data.size);
  if (riff_read(file, sound_staging, sample_bytes) != sample_bytes) return 0;
  return data.size;
}

// Copies the staged samples into the buffer and sets its play position to 0.
bool sound_fill_buffer(AudioBuffer* buffer, uint32_t bytes) {
  void* part1 = nullptr;
  void* part2 = nullptr;
  uint32_t bytes1 = 0;
  uint32_t bytes2 = 0;
  if (audio_buffer_lock(buffer, 0, bytes, &part1, &bytes1, &part2, &bytes2, 0) != AUDIO_OK)
    return false;
  std::memcpy(part1, sound_staging, bytes1);
  if (part2 != nullptr) std::memcpy(part2, sound_staging + bytes1, bytes2);
  if (audio_buffer_unlock(buffer, part1, bytes1, part2, bytes2) != AUDIO_OK) return false;
  return audio_buffer_set_position(buffer, 0) == AUDIO_OK;
}

// A buffer call failed: the module goes silent and the buffer is released.
uint32_t sound_fail_buffer(SoundBuffer* buffer) {
  if (*buffer != nullptr) audio_buffer_release(*buffer);
  *buffer = nullptr;
  return sound_fail();
}

}  // namespace

// The simulator names its main window's class after its generation, which its executable's
// name tells: "MSCFSMAIN" when the fourth character is '2' or the first is 'C', else
// "FS98MAIN". The name is taken without directory and extension; a name shorter than four
// characters has no fourth character.
uintptr_t find_sim_window() {
  char path[PATH_CHARS];
  const uint32_t length = executable_file_name(path, sizeof path);
  uint32_t start = 0;
  for (uint32_t i = 0; i < length; ++i)
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  uint32_t end = length;
  for (uint32_t i = length; i > start; --i)
    if (path[i - 1] == '.') {
      end = i - 1;
      break;
    }
  const char* name = path + start;
  const uint32_t name_chars = end - start;
  const bool mscfs = (name_chars >= 4 && name[3] == '2') || (name_chars >= 1 && name[0] == 'C');
  return window_find(mscfs ? "MSCFSMAIN" : "FS98MAIN");
}

uint32_t sound_create_device(uintptr_t window, SoundDevice* device) {
  if (device == nullptr) return 0;
  *device = nullptr;
  AudioDevice* made = nullptr;
  if (audio_device_create(&made) != AUDIO_OK) return sound_fail();
  if (audio_device_bind(made, window, AUDIO_LEVEL_NORMAL) != AUDIO_OK) {
    audio_device_release(made);
    return sound_fail();
  }
  *device = made;
  return 1;
}

uint32_t sound_load_wave(SoundDevice* device, SoundBuffer* buffer, uint16_t id, uintptr_t module) {
  if (sound_available == 0 || device == nullptr || buffer == nullptr) return 0;
  *buffer = nullptr;

  const ResourceHandle found = resource_find(module, id, "WAVE");
  if (found == nullptr) return sound_fail();
  const void* loaded = resource_load(module, found);
  if (loaded == nullptr) return sound_fail();
  const void* bytes = resource_lock(loaded);
  if (bytes == nullptr) return sound_fail();
  const uint32_t size = resource_size(module, found);
  if (size == 0) return sound_fail();

  RiffOpenInfo info = {};
  info.io_procedure = RIFF_IO_MEMORY;
  info.buffer = bytes;
  info.buffer_bytes = size;
  RiffFile* file = riff_open(&info, RIFF_READWRITE | RIFF_ALLOCBUF);
  if (file == nullptr) return sound_fail();
  WaveFormat format;
  const uint32_t sample_bytes = sound_read_wave(file, &format);
  riff_close(file);
  if (sample_bytes == 0) return sound_fail();

  AudioBufferDesc desc = {};
  desc.size = AUDIO_BUFFER_DESC_SIZE;
  desc.flags = SOUND_BUFFER_FLAGS;
  desc.buffer_bytes = sample_bytes;
  desc.format = &format;
  AudioBuffer* made = nullptr;
  if (audio_buffer_create(*device, &desc, &made) != AUDIO_OK) return sound_fail();
  *buffer = made;
  audio_buffer_name(made, id);
  if (!sound_fill_buffer(made, sample_bytes)) return sound_fail_buffer(buffer);
  return sample_bytes;
}

uint32_t sound_play(SoundBuffer* buffer, uint32_t flags) {
  if (sound_available == 0 || buffer == nullptr) return 0;
  if (audio_buffer_play(*buffer, flags) != AUDIO_OK) return sound_fail_buffer(buffer);
  return 1;
}

uint32_t sound_is_playing(SoundBuffer* buffer) {
  if (sound_available == 0 || buffer == nullptr) return 0;
  uint32_t status = 0;
  if (audio_buffer_status(*buffer, &status) != AUDIO_OK) return sound_fail_buffer(buffer);
  return (status & AUDIO_STATUS_PLAYING) != 0 ? 1 : 0;
}

uint32_t sound_set_volume(SoundBuffer* buffer, int32_t volume) {
  if (sound_available == 0 || buffer == nullptr) return 0;
  if (audio_buffer_set_volume(*buffer, volume) != AUDIO_OK) return sound_fail_buffer(buffer);
  return 1;
}

void sound_release_buffer(SoundBuffer* buffer) {
  if (buffer == nullptr || *buffer == nullptr) return;
  audio_buffer_release(*buffer);
  *buffer = nullptr;
}

void sound_release_device(SoundDevice* device) {
  if (device == nullptr || *device == nullptr) return;
  audio_device_release(*device);
  *device = nullptr;
}
