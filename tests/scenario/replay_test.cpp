// A flight on the live session recorded, replayed update for update, caught when the recording
// is changed, and turned into a scenario that passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "render/panel_config.h"
#include "scenario/replay.h"
#include "scenario/runner.h"
#include "scenario/scenario.h"
#include "serve/presets.h"
#include "serve/recorder.h"
#include "serve/session.h"

namespace {

using nlohmann::json;

const std::filesystem::path PANEL = ORVIK_SOURCE_DIR "/resources/panel/orvik.panel";

// The centre of the first control of `gauge` in the session's description.
json press_on(const json& described, const std::string& gauge, std::size_t control = 0) {
  for (const json& g : described["gauges"]) {
    if (g["name"] != gauge) continue;
    std::size_t seen = 0;
    for (const json& a : g["areas"]) {
      if (!a["child"].get<bool>() || seen++ != control) continue;
      return {{"gauge", g["id"]}, {"x", a["x"].get<int>() + a["w"].get<int>() / 2},
              {"y", a["y"].get<int>() + a["h"].get<int>() / 2}, {"action", "press"}};
    }
  }
  ADD_FAILURE() << "no control of " << gauge;
  return {};
}

// Flies a minute's worth of a pilot on the page: the overhead opened, a generator switched off,
// a variable and a failure set, the altimeter knob held, a lever dragged, a preset.
std::string record_flight() {
  std::ostringstream out;
  serve::PanelSession session(render::read_panel_config(PANEL), ORVIK_PLUGIN_DIR,
                              serve::default_presets(), [](const std::string&) {});
  serve::Recorder recorder(out);
  session.set_recorder(&recorder);
  const json described = session.describe();
  session.advance(17);
  session.set_window({{"window", 250}, {"shown", true}});
  session.advance(3);
  session.mouse(press_on(described, "Generator_Left"));
  session.mouse({{"gauge", press_on(described, "Generator_Left")["gauge"]}, {"action", "release"}});
  session.advance(10);
  session.set_var({{"token", 61}, {"value", 152.5}});
  session.set_sim({{"speed", 2.0}});
  json knob = press_on(described, "Altimeter", 1);
  session.mouse(knob);
  for (int i = 0; i < 20; ++i) {  // the page confirms the held button, however slow the machine
    session.mouse({{"gauge", knob["gauge"]}, {"action", "hold"}});
    session.advance(1);
  }
  session.mouse({{"gauge", knob["gauge"]}, {"action", "release"}});
  json lever = press_on(described, "Throttle_Quadrant");
  session.mouse(lever);
  lever["action"] = "drag";
  lever["y"] = 120;
  session.mouse(lever);
  session.mouse({{"gauge", lever["gauge"]}, {"action", "release"}});
  session.advance(15);
  session.apply_preset({{"name", "cruise"}});
  session.advance(20);
  session.set_recorder(nullptr);
  recorder.finish(session.update_count());
  return out.str();
}

class Replay : public testing::Test {
 protected:
  static void SetUpTestSuite() { recorded_ = new std::string(record_flight()); }
  static void TearDownTestSuite() { delete recorded_; }
  static std::string* recorded_;
};
std::string* Replay::recorded_ = nullptr;

TEST_F(Replay, FliesTheRecordedFlightAgainUpdateForUpdate) {
  std::string why;
  const auto rec = scenario::parse_recording("flight.rec", *recorded_, &why);
  ASSERT_TRUE(rec) << why;
  EXPECT_EQ(rec->inputs.size(), 11u);
  EXPECT_EQ(rec->digests.size(), rec->end_update - 1);  // one after every update but the first
  const scenario::ReplayResult r = scenario::replay(*rec, ORVIK_PLUGIN_DIR, {});
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.differences.empty()) << r.differences.front();
  EXPECT_EQ(r.updates, rec->end_update);
  EXPECT_EQ(r.inputs, 11u);
}

TEST_F(Replay, NamesTheFirstUpdateWhereAChangedRecordingDiffers) {
  // The variable set at update 31 was 152.5; the recording says 150 now.
  std::string text = *recorded_;
  const std::string from = "\"token\":61,\"value\":152.5";
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "\"token\":61,\"value\":150.0");
  std::string why;
  const auto rec = scenario::parse_recording("flight.rec", text, &why);
  ASSERT_TRUE(rec) << why;
  const scenario::ReplayResult r = scenario::replay(*rec, ORVIK_PLUGIN_DIR, {});
  ASSERT_FALSE(r.differences.empty());
  EXPECT_EQ(r.differences.front(), "update 32: the variables, the pictures differ");
  const std::string all = [&] {
    std::string s;
    for (const std::string& d : r.differences) s += d + "\n";
    return s;
  }();
  // The aircraft flies on from the two airspeeds: the first second's observation names it.
  EXPECT_NE(all.find("update 36: variable 61 was "), std::string::npos) << all;
}

TEST_F(Replay, ARecordingBecomesAScenarioThatPasses) {
  std::string why;
  const auto rec = scenario::parse_recording("flight.rec", *recorded_, &why);
  ASSERT_TRUE(rec) << why;
  const std::filesystem::path out = std::filesystem::path(testing::TempDir()) / "flight.json";
  ASSERT_TRUE(scenario::write_scenario_of(*rec, "flight.rec", out, &why)) << why;
  const scenario::ReadResult read = scenario::read_scenario(out);
  ASSERT_TRUE(read.scenario) << read.errors.front();
  scenario::RunOptions options;
  options.plugins = ORVIK_PLUGIN_DIR;
  options.default_panel = PANEL;
  options.note = [](const std::string&) {};
  const scenario::RunResult r = scenario::run(*read.scenario, options);
  std::string failed;
  for (const scenario::Outcome& o : r.outcomes) {
    if (!o.held) failed += scenario::failure_text(r, o) + "\n";
  }
  EXPECT_TRUE(r.passed) << failed;
  EXPECT_GT(r.outcomes.size(), 100u);  // every variable at the start and the end, and each change
}

TEST(RecordingReader, NamesTheLineOfAFault) {
  const struct {
    const char* text;
    const char* why;
  } CASES[] = {
      {"{\"recording\": \"other\"}\n", "r.rec:1: not a recording of orvik-serve --record (version 1)"},
      {"", "r.rec: an empty recording"},
      {"{\"recording\": \"orvik-serve\", \"version\": 1, \"update\": 1, \"panel\": \"\", \"gauges\": []}\n"
       "{\"update\": 3, \"input\": \"mouse\"}\n{\"u\": 2}\n",
       "r.rec:2: an input needs its update, kind and request"},
      {"{\"recording\": \"orvik-serve\", \"version\": 1, \"update\": 1, \"panel\": \"\", \"gauges\": []}\n"
       "{\"u\": 2\n{\"u\": 3}\n",
       "r.rec:2: not a JSON line: "},
  };
  for (const auto& c : CASES) {
    std::string why;
    EXPECT_FALSE(scenario::parse_recording("r.rec", c.text, &why));
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << why;
  }
}

}  // namespace
