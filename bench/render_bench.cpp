// render_bench.cpp — drawing the whole default panel, against copying as many pixels.
//
//   render_bench [--plugins DIR] [--panel FILE] [--threads N] [benchmark options]
//
// --threads N draws on N threads, the caller's counted (default: the renderer's, one per
// hardware thread up to 8; 1 draws everything on the calling thread).
// Installs the default panel (resources/panel/orvik.panel) in its start state and times:
//   Copy            memcpy of the whole panel picture (width × height × 4 bytes)
//   FullFrame       every gauge, window and the panel drawn again from the Drawn lists, with
//                   what the renderer keeps between frames (bitmaps, layers, pictures)
//   MovingFrame     the frame after an update in which every needle the panel's variables
//                   drive moved: the real [state] variables and those the needles read, each
//                   1 % + 0.5 away from its start and back (the update itself not timed)
//   UnchangedFrame  the next frame with nothing changed: only what changed is drawn, so nothing
//   FirstFrame      a new renderer's first frame: every bitmap read, nothing kept yet
// then prints `full frame / copy: N.NN×`, `moving frame / copy: N.NN×` (with how many needles
// moved), `unchanged frame / full frame: N.NN%` and `first frame / copy: N.NN×`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/timing_reporter.h"
#include "host/panel_host.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "render/renderer.h"

namespace {

namespace fs = std::filesystem;

struct Bench {
  host::PanelHost host;
  render::Renderer renderer;
  std::unique_ptr<render::Panel> panel;
  int threads = 0;
};
Bench* bench = nullptr;

void Copy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(bench->panel->screen_width()) *
                            bench->panel->screen_height() * 4;
  std::vector<unsigned char> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void FullFrame(benchmark::State& state) {
  for (auto _ : state) {
    bench->panel->invalidate(bench->renderer);
    benchmark::DoNotOptimize(bench->panel->panel_image(bench->renderer));
  }
}

void UnchangedFrame(benchmark::State& state) {
  bench->panel->panel_image(bench->renderer);
  for (auto _ : state) {
    bool redrawn = true;
    benchmark::DoNotOptimize(bench->panel->panel_image(bench->renderer, &redrawn));
    if (redrawn) state.SkipWithError("an unchanged frame was drawn again");
  }
}

// The real variables the panel reads: those of its [state] and those its needles read
// themselves, with the values they start from.
std::vector<std::pair<uint32_t, double>> moving_variables() {
  std::map<uint32_t, double> tokens;
  for (const render::StateValue& v : bench->panel->config().state) {
    if (!v.integer) tokens.emplace(v.token, v.value);
  }
  for (std::size_t w = 0; w < bench->panel->config().windows.size(); ++w) {
    for (const render::Panel::Placed& p : bench->panel->gauges(w)) {
      for (const GaugeElement* e : p.gauge->elements()) {
        if (e->kind != ELEMENT_NEEDLE) continue;
        const uint32_t token = reinterpret_cast<const NeedleElement*>(e)->var.token;
        if (token != 0 && !bench->host.vars().is_integer(token)) {
          tokens.emplace(token, bench->host.vars().get(token));
        }
      }
    }
  }
  return {tokens.begin(), tokens.end()};
}

// Those variables moved a little away from where they start, or back: every needle they
// drive turns.
void move_state(bool away) {
  static const std::vector<std::pair<uint32_t, double>> variables = moving_variables();
  for (const auto& [token, value] : variables) {
    bench->host.vars().set(token, away ? value * 1.01 + 0.5 : value);
  }
}

void MovingFrame(benchmark::State& state) {
  bool away = false;
  bench->panel->panel_image(bench->renderer);
  for (auto _ : state) {
    state.PauseTiming();
    away = !away;
    move_state(away);
    bench->host.update(1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(bench->panel->panel_image(bench->renderer));
  }
  move_state(false);
  bench->host.update(1);
}

void FirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    render::Renderer fresh;
    fresh.set_report(nullptr);
    fresh.set_threads(bench->threads);
    bench->panel->invalidate(fresh);
    benchmark::DoNotOptimize(bench->panel->panel_image(fresh));
    state.PauseTiming();
    bench->panel->invalidate(bench->renderer);
    state.ResumeTiming();
  }
}

// Needles (and sprites) of the shown windows whose Drawn record differs between the panel at
// its state and moved away from it.
int needles_moved() {
  std::vector<std::vector<host::Drawn>> before;
  auto each_needle = [&](auto f) {
    std::size_t n = 0;
    for (std::size_t w = 0; w < bench->panel->config().windows.size(); ++w) {
      if (!bench->panel->shown(w)) continue;
      for (const render::Panel::Placed& p : bench->panel->gauges(w)) f(n++, p.gauge->drawn());
    }
  };
  each_needle([&](std::size_t, const std::vector<host::Drawn>& d) { before.push_back(d); });
  move_state(true);
  bench->host.update(1);
  int moved = 0, needles = 0;
  each_needle([&](std::size_t n, const std::vector<host::Drawn>& now) {
    for (std::size_t i = 0; i < now.size() && i < before[n].size(); ++i) {
      if (now[i].kind != ELEMENT_NEEDLE && now[i].kind != ELEMENT_SPRITE) continue;
      ++needles;
      moved += !render::same_drawn(now[i], before[n][i]);
    }
  });
  move_state(false);
  bench->host.update(1);
  std::printf("render_bench: %d of the %d needles and sprites shown move between the two states\n",
              moved, needles);
  return moved;
}

BENCHMARK(Copy);
BENCHMARK(FullFrame);
BENCHMARK(MovingFrame);
BENCHMARK(UnchangedFrame);
BENCHMARK(FirstFrame);

}  // namespace

int main(int argc, char** argv) {
  std::string plugins = ORVIK_PLUGIN_DIR;
  std::string panel_file = ORVIK_DEFAULT_PANEL;
  std::vector<char*> args = plugin_and_timing_arguments(argc, argv, plugins, &panel_file);
  int threads = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (std::strcmp(args[i], "--threads") != 0) continue;
    char* end = nullptr;
    threads = i + 1 < args.size() ? static_cast<int>(std::strtol(args[i + 1], &end, 10)) : 0;
    if (end == nullptr || *end != '\0' || threads < 1) {
      std::fprintf(stderr, "render_bench: --threads needs a whole number of at least 1\n");
      return 2;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  int bench_argc = static_cast<int>(args.size());
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;
  try {
    Bench b;
    bench = &b;
    b.threads = threads;
    b.renderer.set_threads(threads);
    b.panel = std::make_unique<render::Panel>(b.host, render::read_panel_config(panel_file), plugins,
                                              [](const std::string&) {});
    b.host.update(2);
    std::printf("render_bench: panel %d x %d pixels, drawn on %d threads\n", b.panel->screen_width(),
                b.panel->screen_height(), b.renderer.threads());
    needles_moved();
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy_ns = reporter.ns("Copy"), full_ns = reporter.ns("FullFrame");
    if (copy_ns > 0 && full_ns > 0) {
      std::printf("full frame / copy: %.2f×\n", full_ns / copy_ns);
      if (const double ns = reporter.ns("MovingFrame"); ns > 0) {
        std::printf("moving frame / copy: %.2f×\n", ns / copy_ns);
      }
      std::printf("unchanged frame / full frame: %.2f%%\n", 100.0 * reporter.ns("UnchangedFrame") / full_ns);
      if (const double ns = reporter.ns("FirstFrame"); ns > 0) {
        std::printf("first frame / copy: %.2f×\n", ns / copy_ns);
      }
    }
    bench = nullptr;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
