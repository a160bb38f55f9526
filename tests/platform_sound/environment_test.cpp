// ORVIK_SOUND_SINK and ORVIK_TRACE choose the sink and the trace file of a process that never
// asks for them itself: set before the first sound call, they are what the platform uses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sound_device.h"
#include "platform/trace.h"

namespace {

// A file that cannot be opened reads as an empty string, so a sink or trace that was never written
// shows up in the size and text checks below.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundEnvironment, SinkAndTraceFileComeFromTheEnvironment) {
  // The process id keeps test processes running at the same time from writing to each other's
  // files.
  const auto base = std::filesystem::temp_directory_path() /
                    ("orvik_sound_environment_" + std::to_string(getpid()));
  const std::string wav = base.string() + ".wav";
  const std::string trace = base.string() + ".trace";
  ASSERT_EQ(setenv("ORVIK_SOUND_SINK", ("wav:" + wav).c_str(), 1), 0);
  ASSERT_EQ(setenv("ORVIK_TRACE", trace.c_str(), 1), 0);

  AudioDevice* device = nullptr;
  ASSERT_EQ(audio_device_create(&device), AUDIO_OK);
  EXPECT_EQ(std::string(audio_sink()), "wav:" + wav);
  ASSERT_EQ(audio_device_bind(device, 1, AUDIO_LEVEL_NORMAL), AUDIO_OK);
  const WaveFormat format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  // Four bytes are two 16-bit samples, the same amount that the lock below asks for.
  const AudioBufferDesc desc = {AUDIO_BUFFER_DESC_SIZE, 0, 4, 0, &format, {}};
  AudioBuffer* buffer = nullptr;
  ASSERT_EQ(audio_buffer_create(device, &desc, &buffer), AUDIO_OK);
  void* samples = nullptr;
  uint32_t bytes = 0;
  ASSERT_EQ(audio_buffer_lock(buffer, 0, 4, &samples, &bytes, nullptr, nullptr, 0), AUDIO_OK);
  const int16_t two[2] = {1000, 1000};
  std::memcpy(samples, two, sizeof two);
  ASSERT_EQ(audio_buffer_unlock(buffer, samples, bytes, nullptr, 0), AUDIO_OK);
  ASSERT_EQ(audio_buffer_play(buffer, 0), AUDIO_OK);
  // One update is 1/18 s, or 2450 frames at 44100 Hz. Two samples at 22050 Hz last only 4 frames,
  // so the buffer also ends within this tick and the trace gets its "end" line.
  audio_update_tick(1);
  // The buffer is not released by hand: releasing its device does that, and it accounts for the
  // "buffer-release" line expected below.
  ASSERT_EQ(audio_device_release(device), AUDIO_OK);

  const std::string out = read_file(wav);
  // A 44-byte header, then 2450 mono frames of 2 bytes each.
  ASSERT_EQ(out.size(), 44u + 2 * 2450);
  int16_t first = 0;
  std::memcpy(&first, out.data() + 44, 2);
  EXPECT_EQ(first, 1000);

  const std::string lines = read_file(trace);
  for (const char* op : {"sink", "device-create", "device-bind", "buffer-create", "play", "end",
                         "buffer-release", "device-release"})
    EXPECT_NE(lines.find(std::string(" ") + op), std::string::npos) << op << " in\n" << lines;
  EXPECT_NE(lines.find("update 1 t="), std::string::npos) << lines;
  std::filesystem::remove(wav);
  std::filesystem::remove(trace);
}

}  // namespace
