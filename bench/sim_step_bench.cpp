// sim_step_bench.cpp — what the simulator model's step costs beside one host update of the
// whole default panel.
//
//   build/x86_64/bin/sim_step_bench [--plugins DIR] [Google Benchmark options]
//
// Installs the default panel in its starting state (on the approach, everything running) with
// the simulator model answering its events, and times, one of each per iteration,
//   the model's step   SimModel::step(): the event table's slow quantities, the controls read,
//                      the aircraft stepped, every variable written back;
//   the host update    PanelHost::update() of every gauge of the panel, without the model;
// then prints "model step / host update: N.NN×" from their sums (the goal: at most 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing_reporter.h"
#include "host/panel_host.h"
#include "host/sim_model.h"
#include "render/panel.h"

int main(int argc, char** argv) {
  std::string plugin_dir = ORVIK_PLUGIN_DIR;
  std::vector<char*> args = plugin_and_timing_arguments(argc, argv, plugin_dir);
  int bench_argc = static_cast<int>(args.size());
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;

  try {
    host::PanelHost host;
    host::SimModel sim(host);
    render::Panel panel(host, render::read_panel_config(ORVIK_DEFAULT_PANEL), plugin_dir,
                        [](const std::string&) {});
    panel.apply_state();
    host.update(18);
    // From here the host updates without the model and the model steps on its own: the two
    // are timed apart, one after the other in every iteration.
    host.set_update_model(nullptr);
    std::printf("%zu gauges on the default panel\n", host.gauges().size());

    using Clock = std::chrono::steady_clock;
    Clock::duration model{}, update{};
    benchmark::RegisterBenchmark("ModelStepAndHostUpdate", [&](benchmark::State& state) {
      for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        sim.step();
        const Clock::time_point between = Clock::now();
        host.update();
        const Clock::time_point end = Clock::now();
        model += between - start;
        update += end - between;
      }
    });
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double steps = static_cast<double>(reporter.iterations("ModelStepAndHostUpdate"));
    if (steps > 0 && update.count() > 0) {
      const double model_ns = std::chrono::duration<double, std::nano>(model).count() / steps;
      const double update_ns = std::chrono::duration<double, std::nano>(update).count() / steps;
      std::printf("model step / host update: %.2f×  (%.0f ns / %.0f ns, in turn)\n",
                  model_ns / update_ns, model_ns, update_ns);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sim_step_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
