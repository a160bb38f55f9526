// radio_altimeter_test.cpp — "Radio_Altimeter" and "Radio_Alt_Switch" through the stand-in
// host: the indications, the decision-height knob, the power switch, and the spoken callouts
// as the platform's sound trace and WAV sink record them.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/calibration.h"
#include "platform/sound_device.h"
#include "platform/trace.h"
#include "tests/instr/instr_test.h"

namespace {

using namespace instr_test;

constexpr double FT_PER_M = 3.28084;
double metres(double ft) { return ft / FT_PER_M; }
// Vertical speed in the variable's unit, m/s × 256.
double vs_unit(double ft_per_min) { return ft_per_min / 60.0 / FT_PER_M * 256.0; }

// Radio_Altimeter tree: dial, OFF flag, height pointer, decision-height pointer, bezel, lamp,
// knob.
enum : std::size_t { RA_DIAL, RA_OFF_FLAG, RA_HEIGHT, RA_DH_POINTER, RA_BEZEL, RA_LAMP,
                     RA_KNOB, RA_ELEMENTS };

constexpr uint64_t FRAMES_PER_UPDATE = 2450;  // 44 100 Hz / 18 updates a second

// Every play of a library's sound so far: (update, WAVE id).
std::vector<std::pair<uint64_t, uint32_t>> plays() {
  std::vector<std::pair<uint64_t, uint32_t>> out;
  for (const TraceEntry& e : trace_entries()) {
    if (e.op == TRACE_PLAY && e.module == "Orvik_Instr") out.emplace_back(e.update, e.resource);
  }
  return out;
}

std::vector<uint32_t> plays_at(uint64_t update) {
  std::vector<uint32_t> out;
  for (const auto& [u, id] : plays()) {
    if (u == update) out.push_back(id);
  }
  return out;
}

class RadioAltimeter : public Instr {
 protected:
  void SetUp() override {
    audio_reset();
    trace_clear();
    panel.vars().set(755, 28.0);
    panel.vars().set_int(279, 0);
  }
  void TearDown() override { panel.set_update_model(nullptr); }
};

// ------------------------------------------------------------------------------------------------
// Indications and the switch
// ------------------------------------------------------------------------------------------------

TEST_F(RadioAltimeter, IndicationsFollowTheSwitchAndTheSupply) {
  host::Gauge& ra = install("Radio_Altimeter");
  host::Gauge& power = install("Radio_Alt_Switch");
  panel.vars().set(614, metres(500));
  panel.vars().set(616, 1.0);
  panel.update();
  ASSERT_EQ(ra.drawn().size(), RA_ELEMENTS);
  EXPECT_EQ(drawn(ra, RA_HEIGHT).value_x, metres(500));
  EXPECT_EQ(picture(ra, RA_OFF_FLAG), -1);
  EXPECT_EQ(picture(ra, RA_LAMP), 40) << "decision-height alert";
  EXPECT_EQ(picture(power, 1), 230) << "lever up: on";

  panel.vars().set_int(279, 1);
  panel.vars().set(616, 0.0);
  panel.update();
  EXPECT_EQ(picture(ra, RA_OFF_FLAG), 50) << "supply lost";
  EXPECT_EQ(picture(ra, RA_LAMP), -1);

  // Off: the pointer drops to 0, the flag shows, the lamp stays dark whatever the alert.
  panel.vars().set_int(279, 0);
  panel.vars().set(616, 1.0);
  ASSERT_TRUE(panel.mouse(power, 50, 50).handler_called);
  panel.update();
  EXPECT_EQ(drawn(ra, RA_HEIGHT).value_x, 0.0);
  EXPECT_EQ(picture(ra, RA_OFF_FLAG), 50);
  EXPECT_EQ(picture(ra, RA_LAMP), -1);
  EXPECT_EQ(picture(power, 1), -1) << "lever down: nothing over the plate";

  panel.mouse(power, 50, 50);
  panel.update();
  EXPECT_EQ(picture(ra, RA_OFF_FLAG), -1);
  EXPECT_EQ(drawn(ra, RA_HEIGHT).value_x, metres(500));
}

// Each click plays the switch's click, WAVE 80, once.
TEST_F(RadioAltimeter, SwitchClicks) {
  host::Gauge& power = install("Radio_Alt_Switch");
  panel.update();
  panel.mouse(power, 50, 50);
  panel.update();
  panel.mouse(power, 50, 50);
  panel.update();
  const std::vector<std::pair<uint64_t, uint32_t>> want = {{2, 80}, {3, 80}};
  EXPECT_EQ(plays(), want);
}

struct KnobCase {
  const char* name;
  double dh_ft;
  std::optional<uint32_t> up, down;  // parameter sent, or nothing
};

const KnobCase knob_cases[] = {
    // name             DH (ft)  up     down
    {"at_0", 0, 1, std::nullopt},
    {"below_300", 100, 1, 1},
    {"at_300", 300, 0, 0},
    {"at_1000", 1000, 0, 0},
    {"at_2500", 2500, std::nullopt, 0},
};

class DecisionHeightKnob : public RadioAltimeter, public testing::WithParamInterface<KnobCase> {};

// The halves step the decision height between 0 and 2 500 ft, finer (parameter 1) below 300 ft.
TEST_P(DecisionHeightKnob, SendsItsStepWithinTheRange) {
  const KnobCase& c = GetParam();
  host::Gauge& ra = install("Radio_Altimeter");
  panel.vars().set(615, metres(c.dh_ft));
  panel.mouse(ra, 40, 260, MOUSE_CLICK | MOUSE_REPEAT);
  panel.mouse(ra, 15, 260, MOUSE_CLICK | MOUSE_REPEAT);
  std::vector<host::SentEvent> want;
  if (c.up) want.push_back({0x10311, *c.up});
  if (c.down) want.push_back({0x10312, *c.down});
  EXPECT_EQ(panel.events(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecisionHeightKnob, testing::ValuesIn(knob_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The knob turns 20 times as far as the decision-height pointer, through the height pointer's
// own table: at the 300 ft row exactly 20 × that row's angle.
TEST_F(RadioAltimeter, KnobTurnsTwentyTimesThePointer) {
  host::Gauge& ra = install("Radio_Altimeter");
  const auto* pointer = reinterpret_cast<const NeedleElement*>(ra.elements().at(RA_HEIGHT));
  ASSERT_EQ(pointer->point_count, 11u);
  panel.vars().set(615, 91.4399970739201);
  panel.update();
  EXPECT_EQ(drawn(ra, RA_KNOB).angle_deg, 20.0 * pointer->calibration[3].angle);
  EXPECT_EQ(drawn(ra, RA_DH_POINTER).angle_deg, pointer->calibration[3].angle);

  panel.vars().set(615, metres(700));
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(ra, RA_KNOB).angle_deg, 20.0 * drawn(ra, RA_DH_POINTER).angle_deg);
}

// ------------------------------------------------------------------------------------------------
// Callout rules: each case holds the aircraft at one height with a steady vertical speed until
// the filter has settled, then moves it to a second height in one update.
// ------------------------------------------------------------------------------------------------

struct CalloutCase {
  const char* name;
  double from_ft, to_ft;
  double fpm;             // vertical speed, held throughout
  std::vector<uint32_t> spoken;  // WAVE ids played in the moving update
  double dh_ft = 0;
  double volts = 28;
  bool switched_off = false;
  const char* parameters = "s1";
};

const CalloutCase callout_cases[] = {
    {"descending_through_1000", 1010, 995, -600, {100}},
    {"touching_100_descending", 105, 100, -600, {150}},
    {"through_500_and_400_only_500", 510, 390, -2000, {110}},
    {"through_2500", 2600, 2450, -1000, {90}},
    {"climbing_through_1000", 990, 1010, 600, {}},
    {"slow_through_100", 105, 95, -30, {}},
    {"slow_through_40_speaks", 45, 35, -30, {170}},
    {"at_limit_through_10", 12, 8, -10.001, {200}},
    {"level_at_100", 100, 100, 0, {}},
    {"decision_height_wins_the_200_row", 205, 195, -600, {210}, 200},
    {"decision_height_off_the_table", 255, 245, -600, {210}, 250},
    {"decision_height_before_the_300_row", 305, 295, -600, {210}, 298},
    {"supply_under_20", 1010, 995, -600, {}, 0, 19.9},
    {"supply_at_20", 1010, 995, -600, {100}, 0, 20},
    {"switched_off", 1010, 995, -600, {}, 0, 28, true},
    {"not_armed_s0", 1010, 995, -600, {}, 0, 28, false, "s0"},
};

class Callouts : public RadioAltimeter, public testing::WithParamInterface<CalloutCase> {};

TEST_P(Callouts, SpeakByTheRules) {
  const CalloutCase& c = GetParam();
  panel.install(instr, "Radio_Altimeter", std::string(c.parameters));
  if (c.switched_off) {
    host::Gauge& power = install("Radio_Alt_Switch");
    panel.mouse(power, 50, 50);
  }
  panel.vars().set(615, metres(c.dh_ft));
  panel.vars().set(755, c.volts);
  panel.vars().set(65, vs_unit(c.fpm));
  panel.vars().set(614, metres(c.from_ft));
  panel.update(150);
  panel.vars().set(614, metres(c.to_ft));
  panel.update();
  EXPECT_EQ(plays_at(panel.update_count()), c.spoken);
  EXPECT_EQ(plays().size(), c.spoken.size() + (c.switched_off ? 1 : 0)) << "nothing before";

  // At the next update the height is below every threshold it passed: silent.
  panel.vars().set(614, metres(c.to_ft - 1));
  panel.update();
  EXPECT_TRUE(plays_at(panel.update_count()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Callouts, testing::ValuesIn(callout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A callout still sounding when the aircraft passes its height again is not restarted; once it
// has ended it speaks again.
TEST_F(RadioAltimeter, CalloutStillPlayingIsNotRestarted) {
  panel.install(instr, "Radio_Altimeter", std::string("s1"));
  panel.vars().set(65, vs_unit(-600));
  panel.vars().set(614, metres(105));
  panel.update(150);
  const auto pass_100_ft = [&] {
    panel.vars().set(614, metres(95));
    panel.update();
    panel.vars().set(614, metres(105));
    panel.update();
  };
  pass_100_ft();
  pass_100_ft();  // about 0.1 s later: the 0.76 s recording still sounds
  EXPECT_EQ(plays().size(), 1u);
  panel.update(30);
  pass_100_ft();
  EXPECT_EQ(plays().size(), 2u);
  for (const auto& [update, id] : plays()) EXPECT_EQ(id, 150u) << "update " << update;
}

// Without "s" followed directly by the integer 1 nothing is armed: no sound device, no sound.
TEST_F(RadioAltimeter, OnlyS1ArmsTheCallouts) {
  const std::optional<std::string> parameters[] = {std::nullopt, "", "s0", "s12", "#s1",
                                                   "x/s1", "S1", "s", "s 1"};
  for (const auto& p : parameters) {
    host::Gauge& ra = panel.install(instr, "Radio_Altimeter", p);
    EXPECT_EQ(audio_live_objects().devices, 0u) << p.value_or("(none)");
    panel.vars().set(65, vs_unit(-600));
    panel.vars().set(614, metres(1010));
    panel.update(100);
    panel.vars().set(614, metres(995));
    panel.update();
    panel.remove(ra);
  }
  EXPECT_TRUE(plays().empty());
  for (const char* armed : {"s1", "s01", "gain=3 s1"}) {
    host::Gauge& ra = panel.install(instr, "Radio_Altimeter", std::string(armed));
    EXPECT_EQ(audio_live_objects().devices, 1u) << armed;
    EXPECT_EQ(audio_live_objects().buffers, 13u) << armed;
    panel.remove(ra);
    EXPECT_EQ(audio_live_objects().devices, 0u) << armed;
  }
}

// A failed load stops the loading (the decision height, 2 500 and 1 000 ft loaded; 500 ft
// failed) and silences every sound of the library, the switch's click too; the indications go
// on, and taking the gauges down still frees what was made.
TEST_F(RadioAltimeter, FailedLoadSilencesTheLibrary) {
  audio_fail_next(AUDIO_STEP_BUFFER_CREATE, 3);
  host::Gauge& ra = panel.install(instr, "Radio_Altimeter", std::string("s1"));
  EXPECT_EQ(audio_live_objects().buffers, 3u);
  host::Gauge& power = install("Radio_Alt_Switch");
  panel.vars().set(65, vs_unit(-600));
  panel.vars().set(614, metres(2510));
  panel.update(100);
  panel.vars().set(614, metres(2490));
  panel.update();
  panel.mouse(power, 50, 50);
  panel.mouse(power, 50, 50);
  panel.update();
  EXPECT_TRUE(plays().empty());
  EXPECT_EQ(drawn(ra, RA_HEIGHT).value_x, metres(2490));
  panel.remove(ra);
  panel.remove(power);
  EXPECT_EQ(audio_live_objects().devices, 0u);
  EXPECT_EQ(audio_live_objects().buffers, 0u);
}

// Installed twice (in two panel windows) the gauge shares one set of sounds: the second copy
// leaks nothing, removing either leaves the other speaking, removing both frees everything.
// The same for the switch.
TEST_F(RadioAltimeter, InstalledTwiceSharesItsSounds) {
  host::Gauge& first = panel.install(instr, "Radio_Altimeter", std::string("s1"));
  host::Gauge& second = panel.install(instr, "Radio_Altimeter", std::string("s1"));
  host::Gauge& switch_a = install("Radio_Alt_Switch");
  host::Gauge& switch_b = install("Radio_Alt_Switch");
  EXPECT_EQ(audio_live_objects().devices, 2u);
  EXPECT_EQ(audio_live_objects().buffers, 14u);

  panel.remove(first);
  panel.remove(switch_a);
  EXPECT_EQ(audio_live_objects().devices, 2u);
  EXPECT_EQ(audio_live_objects().buffers, 14u);
  panel.vars().set(65, vs_unit(-600));
  panel.vars().set(614, metres(1010));
  panel.update(100);
  panel.vars().set(614, metres(995));
  panel.update();
  panel.mouse(switch_b, 50, 50);
  panel.mouse(switch_b, 50, 50);
  panel.update();
  const std::vector<std::pair<uint64_t, uint32_t>> want = {{101, 100}, {102, 80}, {102, 80}};
  EXPECT_EQ(plays(), want);

  panel.remove(second);
  panel.remove(switch_b);
  EXPECT_EQ(audio_live_objects().devices, 0u);
  EXPECT_EQ(audio_live_objects().buffers, 0u);
}

// ------------------------------------------------------------------------------------------------
// End to end: a scripted approach from 2 601 ft to the ground at 2 700 ft/min with the decision
// height at 200 ft, the heights and vertical speed changing at every update.
// ------------------------------------------------------------------------------------------------

std::vector<int16_t> wav_samples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < 44) return {};
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

TEST_F(RadioAltimeter, ScriptedApproachSpeaksEveryCalloutOnce) {
  const auto wav = std::filesystem::temp_directory_path() /
                   ("orvik_ra_approach_" + std::to_string(getpid()) + ".wav");
  ASSERT_EQ(audio_select_sink(("wav:" + wav.string()).c_str()), AUDIO_OK);

  constexpr double START_FT = 2601, FT_PER_UPDATE = 2.5;  // 2 700 ft/min, never on a threshold
  const auto height_ft = [&](uint64_t update) {
    return std::max(0.0, START_FT - FT_PER_UPDATE * static_cast<double>(update - 1));
  };
  panel.set_update_model([&] {
    const uint64_t u = panel.update_count() + 1;  // the update about to run
    const bool flying = height_ft(u) > 0.0;
    panel.vars().set(614, metres(height_ft(u)));
    panel.vars().set(65, vs_unit(flying ? -2700.0 : 0.0));
  });
  panel.vars().set(615, metres(200));
  panel.install(instr, "Radio_Altimeter", std::string("s1"));
  panel.update(1100);
  panel.set_update_model(nullptr);
  ASSERT_EQ(audio_select_sink("none"), AUDIO_OK);

  // The update at which the height first reaches each threshold, by the script.
  const auto reaching = [&](double ft) {
    uint64_t u = 2;
    while (metres(height_ft(u)) > metres(ft)) ++u;
    return u;
  };
  const std::vector<std::pair<uint64_t, uint32_t>> want = {
      {reaching(2500), 90}, {reaching(1000), 100}, {reaching(500), 110},
      {reaching(400), 120}, {reaching(300), 130},  {reaching(200), 210},
      {reaching(100), 150}, {reaching(50), 160},   {reaching(40), 170},
      {reaching(30), 180},  {reaching(20), 190},   {reaching(10), 200},
  };
  EXPECT_EQ(plays(), want) << "no 200 ft callout: the decision height won its update";

  // The mix: silence before the first callout, sound from each callout's update on.
  const std::vector<int16_t> samples = wav_samples(wav);
  ASSERT_EQ(samples.size(), 1100 * FRAMES_PER_UPDATE);
  const auto sounding = [&](uint64_t from, uint64_t to) {
    return std::count_if(samples.begin() + static_cast<long>(from),
                         samples.begin() + static_cast<long>(to),
                         [](int16_t s) { return s != 0; });
  };
  const uint64_t first = (want.front().first - 1) * FRAMES_PER_UPDATE;
  EXPECT_EQ(sounding(0, first), 0);
  for (const auto& [update, id] : want) {
    const uint64_t start = (update - 1) * FRAMES_PER_UPDATE;
    EXPECT_GT(sounding(start, start + FRAMES_PER_UPDATE), 0) << "WAVE " << id;
  }
  std::filesystem::remove(wav);
}

}  // namespace
