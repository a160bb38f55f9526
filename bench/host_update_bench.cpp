// host_update_bench.cpp — what one panel update costs in the stand-in host, beside what the
// gauges' own callbacks cost.
//
//   build/x86_64/bin/host_update_bench [--plugins DIR] [Google Benchmark options]
//
// Loads every gauge library of the plugins directory, installs every gauge as orvik-panel does
// (the re-targeted engine gauges of Orvik_Engine twice, for engines 1 and 2) and runs one
// update so that every gauge is attached. Then it times
//   HostUpdate       one PanelHost::update() of every installed gauge;
//   DirectCallbacks  the same element callbacks, and the gauge callbacks with NOTIFY_UPDATE,
//                    called straight on the installed copies, in the same order;
//   InTurn           one of each per iteration, each timed on its own;
// and prints "host update / direct callbacks: N.NN×" from InTurn's sums: what refreshing
// variables, mapping values and working out what to draw adds to the gauges' own work; then
// both times divided by the number of gauges installed, and the medians of the first two.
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

namespace {

namespace fs = std::filesystem;

// Orvik_Engine's gauges re-targeted by their parameter string, installed for engines 1 and 2.
const char* const ENGINE_GAUGES[] = {
    "Torque", "T5_Temp", "Gas Generator RPM", "Propeller RPM", "Oil_Temp", "Fuel_Flow",
    "Hydr_Press_Indicator", "Brakes_Press_Indicator", "Amp_Volt_Meter", "Starter_Switch",
    "Annunciator_Starter"};

bool is_engine_gauge(const char* library, const char* gauge) {
  if (std::strcmp(library, "Orvik_Engine") != 0) return false;
  for (const char* name : ENGINE_GAUGES) {
    if (std::strcmp(name, gauge) == 0) return true;
  }
  return false;
}

// One callback the update makes: an element callback with its element, or a gauge callback
// with its header.
struct Call {
  ElementCallback element_callback = nullptr;
  GaugeElement* element = nullptr;
  GaugeCallback gauge_callback = nullptr;
  GaugeHeader* header = nullptr;
};

void add_element_calls(GaugeElement* e, std::vector<Call>& calls) {
  auto add = [&](ElementCallback cb) {
    if (cb != nullptr) calls.push_back({.element_callback = cb, .element = e});
  };
  switch (e->kind) {
    case ELEMENT_NEEDLE:
      add(reinterpret_cast<NeedleElement*>(e)->callback);
      break;
    case ELEMENT_STRING: {
      // A String callback writes into the text buffer the host gave the copy.
      auto* s = reinterpret_cast<StringElement*>(e);
      if (s->text != nullptr) add(s->callback);
      break;
    }
    case ELEMENT_SLIDER: {
      auto* s = reinterpret_cast<SliderElement*>(e);
      add(s->callback_x);
      add(s->callback_y);
      break;
    }
    case ELEMENT_ICON:
      add(reinterpret_cast<IconElement*>(e)->callback);
      break;
    case ELEMENT_MOVING:
      add(reinterpret_cast<MovingElement*>(e)->callback);
      break;
    case ELEMENT_SPRITE: {
      auto* s = reinterpret_cast<SpriteElement*>(e);
      add(s->callback_x);
      add(s->callback_y);
      add(s->callback_angle);
      break;
    }
    default:
      break;
  }
}

std::vector<Call> collect_calls(host::PanelHost& panel) {
  std::vector<Call> calls;
  for (const auto& gauge : panel.gauges()) {
    GaugeHeader& header = gauge->header();
    if (header.callback != nullptr) {
      calls.push_back({.gauge_callback = header.callback, .header = &header});
    }
    for (GaugeElement* e : gauge->elements()) add_element_calls(e, calls);
  }
  return calls;
}

// Keeps the per-iteration real time of the two benchmarks while printing as usual.

}  // namespace

int main(int argc, char** argv) {
  // Our own option first; the rest goes to Google Benchmark.
  std::string plugins = ORVIK_PLUGIN_DIR;
  std::vector<char*> args = plugin_and_timing_arguments(argc, argv, plugins);
  const fs::path plugin_dir = plugins;
  int bench_argc = static_cast<int>(args.size());
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;

  try {
    host::PanelHost panel;
    std::size_t gauge_count = 0;
    for (const char* library : {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"}) {
      const fs::path file = plugin_dir / (std::string(library) + ".so");
      if (!fs::exists(file)) {
        std::fprintf(stderr, "host_update_bench: note: %s not found; skipped\n",
                     file.string().c_str());
        continue;
      }
      host::Module& module = panel.load(file);
      for (const GaugeHeader* header : module.gauge_table()) {
        if (is_engine_gauge(library, header->name)) {
          panel.install(module, header->name, std::string("1"));
          panel.install(module, header->name, std::string("2"));
          gauge_count += 2;
        } else {
          panel.install(module, header->name);
          ++gauge_count;
        }
      }
    }
    if (gauge_count == 0) {
      std::fprintf(stderr, "host_update_bench: no gauge installed from '%s'\n",
                   plugin_dir.string().c_str());
      return 1;
    }
    panel.update();  // attaches every gauge
    const std::vector<Call> calls = collect_calls(panel);
    std::printf("%zu gauges installed, %zu callbacks per update\n", gauge_count, calls.size());

    auto call_directly = [&calls] {
      for (const Call& call : calls) {
        if (call.element_callback != nullptr) {
          benchmark::DoNotOptimize(call.element_callback(call.element));
        } else {
          call.gauge_callback(call.header, NOTIFY_UPDATE, 0);
        }
      }
      benchmark::ClobberMemory();
    };
    benchmark::RegisterBenchmark("HostUpdate", [&](benchmark::State& state) {
      for (auto _ : state) panel.update();
    });
    benchmark::RegisterBenchmark("DirectCallbacks", [&](benchmark::State& state) {
      for (auto _ : state) call_directly();
    });
    // The two in turn, one update of each per iteration, each timed on its own: a shared
    // machine's speed drifts within seconds, and both sides of the ratio then see the same
    // drift. The ratio is taken from these sums.
    using Clock = std::chrono::steady_clock;
    Clock::duration in_turn_host{}, in_turn_direct{};
    benchmark::RegisterBenchmark("InTurn", [&](benchmark::State& state) {
      for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        panel.update();
        const Clock::time_point between = Clock::now();
        call_directly();
        const Clock::time_point end = Clock::now();
        in_turn_host += between - start;
        in_turn_direct += end - between;
      }
    });

    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double host_ns = reporter.ns("HostUpdate"), direct_ns = reporter.ns("DirectCallbacks");
    const double gauges = static_cast<double>(gauge_count);
    if (in_turn_host.count() > 0 && in_turn_direct.count() > 0) {
      const double ratio = static_cast<double>(in_turn_host.count()) /
                           static_cast<double>(in_turn_direct.count());
      const double updates = static_cast<double>(reporter.iterations("InTurn"));
      const double host_each = std::chrono::duration<double, std::nano>(in_turn_host).count() /
                               updates;
      const double direct_each =
          std::chrono::duration<double, std::nano>(in_turn_direct).count() / updates;
      std::printf("host update / direct callbacks: %.2f×  (%.0f ns / %.0f ns, in turn)\n", ratio,
                  host_each, direct_each);
      std::printf("per gauge: host update %.1f ns, direct callbacks %.1f ns (%zu gauges)\n",
                  host_each / gauges, direct_each / gauges, gauge_count);
    }
    if (host_ns > 0 && direct_ns > 0) {
      // No ratio of these two: timed apart, each sees its own stretch of a shared machine's
      // speed, and on their own the direct callbacks run with every branch of a short loop
      // learnt, as they never do between the host's work in a panel.
      std::printf("each on its own (medians): host update %.0f ns, direct callbacks %.0f ns\n",
                  host_ns, direct_ns);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "host_update_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
