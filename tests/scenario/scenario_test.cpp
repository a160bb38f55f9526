// The scenario reader's errors (file, line, field), the runner's pilot actions and checks on the
// default panel, and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scenario/report.h"
#include "scenario/runner.h"
#include "scenario/scenario.h"

namespace {

// Feeds scenario texts, most of them inline JSON, to the reader and flies the good ones on the
// default panel. The reader tests compare error texts and parsed fields with what was written.
// Most runner tests go through run_text, which parses and runs in one call, and failures turns the
// outcomes that did not hold into one string to compare or to print. Two tables drive the
// parameterized tests, one row per fault. The times in the expected texts follow from 18 updates
// to the second.
const std::filesystem::path PANEL = ORVIK_SOURCE_DIR "/resources/panel/orvik.panel";

// Builds a new set of options on each call, so a test can change its own copy, as the one that
// asks for pictures does. The note callback takes its text and drops it.
scenario::RunOptions options() {
  scenario::RunOptions o;
  o.plugins = ORVIK_PLUGIN_DIR;
  o.default_panel = PANEL;
  o.note = [](const std::string&) {};
  return o;
}

// It returns a value, so it can use only EXPECT: ASSERT needs a function that returns void. A text
// that does not parse is recorded as a failure and then gives back a default result.
scenario::RunResult run_text(const std::string& text) {
  scenario::ReadResult read = scenario::parse_scenario("t.json", text);
  // The message after the check is evaluated only when the check fails, which is exactly when
  // front() has an error to return; on an empty list it would be undefined.
  EXPECT_TRUE(read.errors.empty()) << read.errors.front();
  if (!read.scenario) return {};
  return scenario::run(*read.scenario, options());
}

// Keeps the order of the outcomes and ends each line with a newline, the last one too. A run in
// which every outcome held gives an empty string.
std::string failures(const scenario::RunResult& r) {
  std::string out;
  for (const scenario::Outcome& o : r.outcomes) {
    if (!o.held) out += scenario::failure_text(r, o) + "\n";
  }
  return out;
}

// ------------------------------------------------------------------------------------------------
// Reading
// ------------------------------------------------------------------------------------------------

struct BadFile {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in its table.
  const char* name;
  const char* text;
  const char* error;  // the first error, whole
};

const BadFile BAD_FILES[] = {
    {"malformed_json", "{\n  \"steps\": [\n    {\"at\": 1,}\n  ]\n}",
     "f.json:3: the JSON is malformed: syntax error while parsing object key - unexpected '}'; "
     "expected string literal"},
    {"no_steps", "{\"title\": \"x\"}", "f.json:1: a scenario needs \"steps\", a list of steps"},
    {"unknown_top_field", "{\n\"stpes\": []}",
     "f.json:2: stpes: unknown field (known here: title, panel, start, plot, steps)"},
    {"unknown_variable_name",
     "{\"steps\": [\n {\"expect\":\n   {\"var\": \"airsped\", \"min\": 1}}]}",
     "f.json:3: steps[0].expect.var: no variable named \"airsped\""},
    {"two_actions", "{\"steps\": [\n\n {\"click\": \"A\", \"set\": {\"61\": 1}}]}",
     "f.json:3: steps[0]: does both \"click\" and \"set\"; one step does one thing"},
    {"wait_without_limit",
     "{\"steps\": [{\"wait\": {\"until\": {\"var\": 61, \"min\": 1}}}]}",
     "f.json:1: steps[0].wait: needs one limit: \"limit\" (updates) or \"limit_s\" (seconds)"},
    {"fraction_outside_travel",
     "{\"steps\": [\n {\"drag\": {\"gauge\": \"Throttle_Quadrant\",\n   \"to\": 1.5}}]}",
     "f.json:3: steps[0].drag.to: must be a fraction of the lever's travel, 0 .. 1"},
    {"event_id_not_a_number", "{\"steps\": [{\"expect\": {\"event\": \"0x10g\"}}]}",
     "f.json:1: steps[0].expect.event: '0x10g' is not a whole number"},
    {"range_upside_down",
     "{\"steps\": [\n{\"expect\": [{\"var\": 61, \"min\": 1},\n {\"var\": 61, \"min\": 5, \"max\": 2}]}]}",
     "f.json:3: steps[0].expect[1]: min is above max"},
    {"integer_value_malformed", "{\"start\": {\"variables\": {\n\"5\": \"int x\"}}, \"steps\": [{\"mark\": \"a\"}]}",
     "f.json:2: start.variables.5: 'int x' is neither a number nor \"int N\""},
    {"unknown_aircraft_failure",
     "{\"steps\": [\n {\"fail\": {\"aircraft\": \"engine_3\", \"active\": true}}]}",
     "f.json:2: steps[0].fail.aircraft: no aircraft failure \"engine_3\" (there are engine_1, engine_2)"},
    {"step_does_nothing", "{\"steps\": [{\"at\": 4}]}",
     "f.json:1: steps[0]: does nothing (click, hold, drag, knob, mouse, set, fail, show, preset, "
     "wait, expect or mark)"},
};

// The plain tests below share this suite name without clashing: gtest puts the instantiation's
// prefix in front of the parameterized one, as in BadFiles/ScenarioReader.
class ScenarioReader : public testing::TestWithParam<BadFile> {};

TEST_P(ScenarioReader, NamesFileLineAndField) {
  const scenario::ReadResult r = scenario::parse_scenario("f.json", GetParam().text);
  // For every row the reader must hold back the scenario altogether, not hand over the part it
  // understood.
  EXPECT_FALSE(r.scenario.has_value());
  ASSERT_FALSE(r.errors.empty());
  // Compares only as many characters as the expected text has, so a message that continues after
  // it still passes. A shorter message fails, because substr stops at its end. Later errors in the
  // list are not looked at.
  EXPECT_EQ(r.errors.front().substr(0, std::string(GetParam().error).size()), GetParam().error)
      << r.errors.front();
}

INSTANTIATE_TEST_SUITE_P(BadFiles, ScenarioReader, testing::ValuesIn(BAD_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioReader, ReadsEveryKindOfStepWithItsTiming) {
  // The text comes from the string, so dir/f.json need not exist. Its folder matters because the
  // panel path is resolved against it: p.panel becomes dir/p.panel.
  const scenario::ReadResult r = scenario::parse_scenario("dir/f.json", R"({
    // comments are allowed
    "title": "All of it",
    "panel": "p.panel",
    "start": {"preset": "cruise", "variables": {"airspeed": 150, "5": "int 1"}},
    "plot": [761, "airspeed"],
    "steps": [
      {"at": 18, "click": {"gauge": "Altimeter", "control": "Altimeter setting: up"}},
      {"at_s": 2, "hold": {"gauge": "Altimeter", "control": "row 2", "updates": 20}},
      {"after": 3, "drag": {"gauge": "Throttle_Quadrant", "control": "Power lever 1", "to": 0.5}},
      {"after_s": 0.5, "knob": {"gauge": "HSI", "control": "Course knob: turn left", "clicks": 4}},
      {"set": {"0x3d": 120}},
      {"fail": {"key": 2, "active": true}},
      {"preset": "approach"},
      {"wait": {"until": {"var": 61, "max": 100}, "limit_s": 1.5}},
      {"expect": [{"lit": {"gauge": "Annunciator", "element": 3}}, {"no_event": 65563},
                  {"sound": 430, "since": "start"}, {"picture": "HSI", "changed": true},
                  {"var": 61, "equals": 120, "within": 0.5}]},
      {"mouse": {"gauge": "Throttle_Quadrant", "action": "press", "x": 40, "y": 100},
       "mark": "lever held"}
    ]})");
  // Must stop the test on a reading error, because the next line dereferences the optional
  // scenario.
  ASSERT_TRUE(r.errors.empty()) << r.errors.front();
  const scenario::Scenario& s = *r.scenario;
  EXPECT_EQ(s.title, "All of it");
  EXPECT_EQ(*s.panel, std::filesystem::path("dir/p.panel"));
  // Start variables keep the order of the file: airspeed stays first although the key 5 would sort
  // before it. The name resolves to token 61, and "int 1" is marked as an integer.
  ASSERT_EQ(s.start.size(), 2u);
  EXPECT_EQ(s.start[0].var.token, 61u);
  EXPECT_TRUE(s.start[1].integer);
  // Plotted variables extend the default list instead of replacing it: 761 adds one entry and the
  // duplicate adds none.
  EXPECT_EQ(s.plot.size(), scenario::default_plot().size() + 1);  // airspeed is there already
  ASSERT_EQ(s.steps.size(), 10u);
  using A = scenario::Step::Action;
  using W = scenario::Step::When;
  EXPECT_EQ(s.steps[0].when, W::at);
  EXPECT_EQ(s.steps[0].when_updates, 18);
  // Seconds become updates at 18 a second: 2 gives 36 here, and further down 0.5 gives 9 and the
  // limit of 1.5 gives 27.
  EXPECT_EQ(s.steps[1].when_updates, 36);  // 2 s
  EXPECT_EQ(s.steps[1].count, 20);
  EXPECT_EQ(s.steps[2].when, W::after);
  EXPECT_EQ(s.steps[2].fraction, 0.5);
  EXPECT_EQ(s.steps[3].when_updates, 9);
  EXPECT_EQ(s.steps[3].action, A::knob);
  // The key was written as 0x3d, which is 61, the same token that the name airspeed gave.
  EXPECT_EQ(s.steps[4].sets.front().var.token, 61u);
  EXPECT_EQ(s.steps[7].limit_updates, 27);
  ASSERT_EQ(s.steps[8].conditions.size(), 5u);
  // A value with a tolerance is kept as a range, so the lower end is 120 - 0.5 = 119.5, which a
  // double holds exactly.
  EXPECT_EQ(s.steps[8].conditions[4].min, 119.5);
  EXPECT_TRUE(s.steps[8].conditions[2].since_start);
  // Lines count from the brace that opens the raw string. The expect list starts on the 16th; the
  // last step starts on the 19th, although its mark stands one line lower.
  EXPECT_EQ(s.steps[8].conditions[0].where.line, 16);
  EXPECT_EQ(s.steps[9].mark, "lever held");
  EXPECT_EQ(s.steps[9].where.line, 19);
}

TEST(ScenarioReader, ReportsEveryFaultNotJustTheFirst) {
  // Each step has one fault on a line of its own, so three errors in file order show that the
  // reader goes on after a bad step. The upper end in the last message is 2^32 - 1, the largest
  // 32-bit key.
  const scenario::ReadResult r = scenario::parse_scenario("f.json", R"({"steps": [
    {"click": 3},
    {"expect": {"window": 1}},
    {"fail": {"key": 0, "active": true}}]})");
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0], "f.json:2: steps[0].click: must be a gauge name or an object with \"gauge\"");
  EXPECT_EQ(r.errors[1], "f.json:3: steps[1].expect: says not whether the window is \"shown\" (true or false)");
  EXPECT_EQ(r.errors[2], "f.json:4: steps[2].fail.key: 0 is outside 1 .. 4294967295");
}

TEST(ScenarioReader, AnUnreadableFileIsNamed) {
  const scenario::ReadResult r = scenario::read_scenario("/no/such/scenario.json");
  ASSERT_EQ(r.errors.size(), 1u);
  // No text was read, so the message has the path but no line number.
  EXPECT_EQ(r.errors[0], "/no/such/scenario.json: cannot be read");
}

// ------------------------------------------------------------------------------------------------
// Running on the default panel
// ------------------------------------------------------------------------------------------------

TEST(ScenarioRunner, AFailedExpectationSaysWhereWhenAndWhatWasFound) {
  // The second step comes 2 updates after update 18, at 20, and 20 / 18 rounds to 1.11 s. In the
  // first step generator_1 is 1, so "equals 1" holds and leaves no line, while "min 2" fails and
  // is reported with its own line and index.
  const scenario::RunResult r = run_text(R"({"steps": [
    {"at": 18,
     "expect": [{"var": "generator_1", "equals": 1},
                {"var": "generator_1", "min": 2}]},
    {"after": 2, "expect": {"dark": "Annunciator_Gen_Left"}}]})");
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(failures(r),
            "t.json:4: steps[0].expect[1]: at update 18 (1.00 s): expected generator_1 at least 2, was 1\n"
            "t.json:5: steps[1].expect: at update 20 (1.11 s): expected Annunciator_Gen_Left dark, it is lit\n");
  EXPECT_EQ(r.steps_run, 2u);  // a failed expectation does not stop the flight
}

struct StepFault {
  const char* name;
  const char* steps;
  const char* failure;
};

// These texts parse; the faults show only against the panel or the clock. In step_in_the_past the
// first step has moved the panel to update 5, and 5 / 18 is 0.28 s, so update 3 is out of reach.
// In wait_runs_out the wait starts at 0 and gives up after 9 updates, at 0.50 s.
const StepFault STEP_FAULTS[] = {
    {"unknown_gauge", R"([{"click": "Generator_Lft"}])",
     "t.json:1: steps[0]: at update 0 (0.00 s): no gauge \"Generator_Lft\" on this panel"},
    {"engine_gauge_needs_its_engine", R"([{"expect": {"picture": "Torque", "changed": false}}])",
     "t.json:1: steps[0]: at update 0 (0.00 s): \"Torque\" is more than one gauge here: "
     "Torque (1), Torque (2)"},
    {"hidden_window", R"([{"click": "Generator_Left"}])",
     "t.json:1: steps[0]: at update 0 (0.00 s): gauge \"Generator_Left\" is in window 250, which is hidden"},
    {"unknown_control", R"([{"click": {"gauge": "Altimeter", "control": "Baro"}}])",
     "t.json:1: steps[0]: at update 0 (0.00 s): gauge \"Altimeter\" has no control \"Baro\"; it has: "
     "Altimeter setting: down; Altimeter setting: up"},
    {"step_in_the_past", R"([{"at": 5, "mark": "a"}, {"at": 3, "mark": "b"}])",
     "t.json:1: steps[1]: at update 5 (0.28 s): comes at update 3, but the panel is already at update 5"},
    {"wait_runs_out", R"([{"wait": {"until": {"var": 4242, "min": 1}, "limit": 9}}, {"mark": "never"}])",
     "t.json:1: steps[0].wait.until: at update 9 (0.50 s): expected var 4242 at least 1, it "
     "never held within 9 updates; at the end was 0"},
    {"unknown_preset", R"([{"preset": "hover"}])",
     "t.json:1: steps[0]: at update 0 (0.00 s): no preset \"hover\" (there are cold_and_dark, "
     "engines_running, cruise, approach)"},
};

class ScenarioRunnerFaults : public testing::TestWithParam<StepFault> {};

TEST_P(ScenarioRunnerFaults, EndTheFlightNamingTheStep) {
  const scenario::RunResult r = run_text(std::string("{\"steps\": ") + GetParam().steps + "}");
  EXPECT_FALSE(r.passed);
  // The whole text must match, so a second failure in the same run would show as a difference.
  EXPECT_EQ(failures(r), std::string(GetParam().failure) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, ScenarioRunnerFaults, testing::ValuesIn(STEP_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten updates after the hold baro is still 1007, which shows that letting go ended the repeats.
// Three clicks down then give 1004. The last step also expects no up event, 0x1015b, though the
// hold turned the knob up earlier: a check without "since": "start" does not reach back that far.
TEST(ScenarioRunner, HoldRepeatsAKnobAsThePageDoes) {
  // A held knob acts at once, again after 8 updates, then every 2: 20 updates held is the
  // first click and repeats before updates 9, 11, … 19 — seven hPa in all.
  const scenario::RunResult r = run_text(R"({"steps": [
    {"set": {"baro": 1000}},
    {"hold": {"gauge": "Altimeter", "control": "Altimeter setting: up", "updates": 20}},
    {"expect": {"var": "baro", "equals": 1007}},
    {"after": 10, "expect": {"var": "baro", "equals": 1007}},
    {"knob": {"gauge": "Altimeter", "control": "Altimeter setting: down", "clicks": 3}},
    {"expect": [{"var": "baro", "equals": 1004}, {"event": "0x1015c"}, {"no_event": "0x1015b"}]}]})");
  EXPECT_TRUE(r.passed) << failures(r);
}

// Lever 2 is set to 0.6 first to show that dragging lever 1 leaves it alone. The raw mouse steps
// then pull lever 1 far outside the gauge: it stays held and stops at 0, and the release at y 0
// does not lift it again. Each check waits one update after the input.
TEST(ScenarioRunner, DragsALeverToAFractionOfItsSlot) {
  const scenario::RunResult r = run_text(R"({"steps": [
    {"set": {"power_lever_2": 0.6}},
    {"drag": {"gauge": "Throttle_Quadrant", "control": "Power lever 1", "to": 0.25}},
    {"after": 1, "expect": [{"var": "power_lever_1", "equals": 0.25, "within": 0.01},
                            {"var": "power_lever_2", "equals": 0.6}]},
    {"drag": {"gauge": "Throttle_Quadrant", "control": "Power levers 1 and 2 together", "to": 1}},
    {"after": 1, "expect": [{"var": "power_lever_1", "equals": 1}, {"var": "power_lever_2", "equals": 1}]},
    {"mouse": {"gauge": "Throttle_Quadrant", "action": "press", "x": 60, "y": 300}},
    {"mouse": {"gauge": "Throttle_Quadrant", "action": "drag", "x": 500, "y": 5000}},
    {"mouse": {"gauge": "Throttle_Quadrant", "action": "release", "x": 0, "y": 0}},
    {"after": 1, "expect": [{"var": "power_lever_1", "equals": 0}, {"var": "power_lever_2", "equals": 1}]},
    {"drag": {"gauge": "Throttle_Quadrant", "control": "Power lever 2", "to": 0}},
    {"after": 1, "expect": {"var": "power_lever_2", "equals": 0}}]})");
  EXPECT_TRUE(r.passed) << failures(r);
}

TEST(ScenarioRunner, KeepsSamplesEventsSoundsAndMarkedPictures) {
  scenario::ReadResult read = scenario::read_scenario(ORVIK_SOURCE_DIR "/resources/scenarios/generator_failure.json");
  ASSERT_TRUE(read.scenario);
  scenario::RunOptions o = options();
  // The marks checked below must carry a PNG, so this run asks for pictures on top of the usual
  // options.
  o.pictures = true;
  const scenario::RunResult r = scenario::run(*read.scenario, o);
  EXPECT_TRUE(r.passed) << failures(r);
  ASSERT_EQ(r.samples.size(), r.series.size());
  // Each series has a sample for the start and one for each update, so a run of 18 updates would
  // give 19.
  EXPECT_EQ(r.samples.front().size(), r.updates + 1);
  EXPECT_EQ(r.marks.size(), 3u);
  // A PNG file begins with the byte 0x89, so its readable letters start at index 1.
  EXPECT_EQ(r.marks.front().png.substr(1, 3), "PNG");
  int sounds = 0;
  for (const auto& h : r.happenings) sounds += h.kind == scenario::Happening::Kind::sound;
  EXPECT_EQ(sounds, 2);

  const std::filesystem::path page = std::filesystem::path(testing::TempDir()) / "generator.html";
  std::string why;
  // Must stop the test when writing fails, as the checks below read the page back from disk.
  ASSERT_TRUE(scenario::write_report(r, page, &why)) << why;
  std::ifstream in(page);
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  EXPECT_NE(html.find("<span class=\"verdict passed\">passed</span>"), std::string::npos);
  // Pictures sit inside the page as data URIs, which fits the last check that no source points to
  // the network.
  EXPECT_NE(html.find("data:image/svg+xml;base64,"), std::string::npos);
  EXPECT_NE(html.find("step 6: Left generator off"), std::string::npos);
  EXPECT_NE(html.find("sound 430 of Orvik_Engine"), std::string::npos);
  EXPECT_EQ(html.find("src=\"http"), std::string::npos);  // nothing fetched from anywhere
}

}  // namespace
