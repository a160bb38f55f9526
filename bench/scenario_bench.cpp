// scenario_bench — how much faster than real time a scenario flies: five minutes of the default
// panel's approach with an expectation every second, run headless by the scenario runner, once
// without pictures and once drawing the whole panel every ten seconds (a marked step, as for the
// report). Each iteration is one whole run, the panel loaded and installed included.
//
// Prints `without pictures: N× real time` and `with pictures: N× real time`: simulated seconds
// over the wall-clock seconds of the same run (the medians of interleaved repetitions). The goal
// without pictures is at least 1 000×.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/timing_reporter.h"
#include "scenario/runner.h"
#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;

constexpr int FLIGHT_S = 300;
constexpr int MARK_EVERY_S = 10;

std::string plugins = ORVIK_PLUGIN_DIR;
std::string panel_file = ORVIK_DEFAULT_PANEL;

scenario::Scenario flight(bool marks) {
  std::string steps;
  for (int s = 1; s <= FLIGHT_S; ++s) {
    if (!steps.empty()) steps += ",\n";
    steps += "{\"at_s\": " + std::to_string(s) +
             ", \"expect\": [{\"var\": \"altitude\", \"min\": -1000}, {\"var\": \"airspeed\", \"min\": -1}]" +
             (marks && s % MARK_EVERY_S == 0 ? ", \"mark\": \"" + std::to_string(s) + " s\"" : "") + "}";
  }
  scenario::ReadResult r = scenario::parse_scenario("bench.json", "{\"steps\": [" + steps + "]}");
  if (!r.scenario) throw std::runtime_error(r.errors.front());
  return *r.scenario;
}

void fly(benchmark::State& state, bool pictures) {
  const scenario::Scenario s = flight(pictures);
  scenario::RunOptions options;
  options.plugins = plugins;
  options.default_panel = panel_file;
  options.pictures = pictures;
  options.note = [](const std::string&) {};
  for (auto _ : state) {
    const scenario::RunResult r = scenario::run(s, options);
    if (!r.passed) state.SkipWithError("the benchmark's flight failed an expectation");
    benchmark::DoNotOptimize(r.updates);
  }
}

void WithoutPictures(benchmark::State& state) { fly(state, false); }
void WithPictures(benchmark::State& state) { fly(state, true); }

BENCHMARK(WithoutPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(WithPictures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = plugin_and_timing_arguments(argc, argv, plugins, &panel_file);
  int bench_argc = static_cast<int>(args.size());
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;
  try {
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"WithoutPictures", "WithPictures"}) {
      const double ns = reporter.ns(name);
      if (ns <= 0) continue;
      std::printf("%s: %.0f× real time (%d s simulated in %.1f ms)\n",
                  std::strcmp(name, "WithPictures") == 0 ? "with pictures" : "without pictures",
                  FLIGHT_S / (ns * 1e-9), FLIGHT_S, ns * 1e-6);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scenario_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
