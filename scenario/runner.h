// runner.h — runs a scenario headless in the stand-in host, as fast as the host updates.
//
//   scenario::ReadResult read = scenario::read_scenario("resources/scenarios/generator.json");
//   scenario::RunOptions options{.plugins = "build/x86_64/plugins",
//                                .default_panel = "resources/panel/orvik.panel"};
//   options.progress = [](const std::string& line) { std::puts(line.c_str()); };
//   scenario::RunResult result = scenario::run(*read.scenario, options);
//   if (!result.passed) for (const auto& o : result.outcomes) if (!o.held) ...
//
// The panel is the scenario's panel configuration with its [state], then the start preset and
// variables; no update has run when the first step comes ("at": 0). Each update the runner
// keeps what the panel did — the events sent, the sounds played (WAVE ids from the platform's
// sound trace), the window requests — stamped with the update it came in, and a sample of
// every plotted variable. A step runs once the updates before it are done; a mouse action goes
// to the host as the live page sends it (a held button repeats after 8 updates, every 2; a
// dragged lever's point stays inside its row).
//
// A scenario that cannot go on (a gauge the panel lacks, a control the gauge lacks, a step
// that comes before the update the panel is at, a wait that ran out) ends there: the outcome
// names the step's file, line and field, and the steps after it are not run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace scenario {

struct RunOptions {
  std::filesystem::path plugins;        // the gauge libraries
  std::filesystem::path default_panel;  // for a scenario that names no panel
  bool pictures = false;                // draw the panel at every marked step (the report)
  std::function<void(const std::string&)> progress;  // one line per step
  std::function<void(const std::string&)> note;      // gauges the panel skipped, missing bitmaps
};

// One expectation (or wait) checked, or a step that could not be carried out.
struct Outcome {
  int step = 0;            // index in the scenario's steps
  Where where;
  uint64_t update = 0;     // when it was checked
  std::string what;        // the condition in words
  bool held = false;
  std::string detail;      // what was found ("was 0", "not sent")
};

// Something the panel did, for the report's time axis.
struct Happening {
  enum class Kind { event, sound, window, action };
  Kind kind;
  uint64_t update;
  uint32_t id = 0;         // event id, WAVE id, window number
  uint32_t parameter = 0;  // event parameter
  std::string text;        // in words
};

struct MarkPicture {
  int step = 0;
  std::string title;
  uint64_t update = 0;
  std::string png;         // the whole panel as shown, PNG bytes
};

struct RunResult {
  std::filesystem::path file;
  std::string title;
  bool passed = false;
  std::vector<Outcome> outcomes;        // in the order checked
  std::vector<Happening> happenings;    // in order
  std::vector<VarRef> series;           // the plotted variables
  std::vector<std::vector<double>> samples;  // samples[series][update]: after each update,
                                             // [0] before the first
  std::vector<MarkPicture> marks;
  uint64_t updates = 0;                 // updates run
  double wall_s = 0;                    // wall time the run took
  std::size_t steps_run = 0;
};

// Runs the scenario; never throws (a panel or library the host refuses is a failed outcome).
RunResult run(const Scenario& scenario, const RunOptions& options);

// Every gauge of the panel (`panel`, or the default) with its window and the names its controls
// go by in a scenario, one line each: "window 250  Orvik_Engine!Generator_Left: Left generator".
std::vector<std::string> list_controls(const std::filesystem::path& panel, const RunOptions& options);

// "file:line: field: at update 19 (1.06 s): expected …, was …" for a failed outcome.
std::string failure_text(const RunResult& result, const Outcome& outcome);

}  // namespace scenario
