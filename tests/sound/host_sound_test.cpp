// A sounding gauge run by the stand-in host: the sound it plays at an update is in the trace
// with that update's number, and in the WAV sink from that update's time on, for as long as
// the recording lasts; taking the gauge down releases its device and buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "platform/sound_device.h"
#include "platform/trace.h"

namespace {

constexpr uint32_t PROBE_TRIGGER_TOKEN = 900;  // Sound_Probe plays when this turns to 1.0
constexpr uint64_t FRAMES_PER_UPDATE = 2450;   // 44100 Hz / 18 updates a second
constexpr uint64_t PROBE_FRAMES = 1103 * 4;    // WAVE 1: 1103 samples at 11025 Hz

std::vector<int16_t> wav_samples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < 44) return {};
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

TEST(HostSound, AGaugesSoundPlayedAtAnUpdateIsTracedAndHeardFromThatUpdatesTime) {
  audio_reset();
  trace_clear();
  const auto wav = std::filesystem::temp_directory_path() /
                   ("orvik_host_sound_" + std::to_string(getpid()) + ".wav");
  {
    host::PanelHost panel;
    ASSERT_EQ(audio_select_sink(("wav:" + wav.string()).c_str()), AUDIO_OK);
    host::Module& probe = panel.load(PROBE_LIBRARY);
    host::Gauge& gauge = panel.install(probe, "Sound_Probe");
    EXPECT_EQ(audio_live_objects().buffers, 1u);

    panel.update(4);
    panel.vars().set(PROBE_TRIGGER_TOKEN, 1.0);
    panel.update();  // the fifth update plays the sound
    panel.update(5);

    std::vector<TraceEntry> plays;
    for (const TraceEntry& e : trace_entries())
      if (e.op == TRACE_PLAY) plays.push_back(e);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].update, 5u);
    EXPECT_EQ(plays[0].module, "sound_probe");
    EXPECT_EQ(plays[0].resource, 1u);

    panel.remove(gauge);
    EXPECT_EQ(audio_live_objects().devices, 0u);
    EXPECT_EQ(audio_live_objects().buffers, 0u);
  }
  ASSERT_EQ(audio_select_sink("none"), AUDIO_OK);

  const std::vector<int16_t> samples = wav_samples(wav);
  ASSERT_EQ(samples.size(), 10 * FRAMES_PER_UPDATE);
  const uint64_t start = 4 * FRAMES_PER_UPDATE;  // four updates ran before it
  const auto sounding = [&](uint64_t from, uint64_t to) {
    return std::count_if(samples.begin() + from, samples.begin() + to,
                         [](int16_t s) { return s != 0; });
  };
  EXPECT_EQ(sounding(0, start), 0);
  EXPECT_NE(samples[start], 0);
  EXPECT_NE(samples[start + PROBE_FRAMES - 1], 0);
  EXPECT_GT(sounding(start, start + PROBE_FRAMES), static_cast<long>(PROBE_FRAMES * 9 / 10));
  EXPECT_EQ(sounding(start + PROBE_FRAMES, samples.size()), 0);
  std::filesystem::remove(wav);
}

}  // namespace
