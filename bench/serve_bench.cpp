// serve_bench.cpp — what orvik-serve costs per update while every needle of the default panel
// moves, how many bytes a page's stream carries, and how soon a click shows on the page.
//
//   build/x86_64/bin/serve_bench [--plugins DIR] [--panel FILE] [Google Benchmark options]
//
// Runs the default panel in a PanelSession (no HTTP: the messages are what the event stream
// carries, with its "data: " framing counted) while a sweep moves every real variable of the
// panel's [state] section at every update, and times
//   HostUpdate     one PanelHost update of the same gauges under the same sweep, the baseline;
//   Update1Page    one served update: the sweep, the update, the scene's changes encoded once,
//                  and one page's messages made;
//   Update50Pages  the same with 50 pages listening (the changes are encoded once for all);
// then prints the cost of each against the bare update, the bytes per second of one page's
// stream at rest and while every needle moves, and the click-to-changed-picture latency in
// updates (a click on the altimeter's knob between two updates).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/timing_reporter.h"
#include "host/panel_host.h"
#include "host/sim_model.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "serve/presets.h"
#include "serve/session.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

serve::PanelSession* session = nullptr;
host::PanelHost* bare_host = nullptr;

// Every real variable of the panel's starting state, swung around its starting value.
struct Sweep {
  std::vector<std::pair<uint32_t, double>> base;
  uint64_t step = 0;

  explicit Sweep(const render::PanelConfig& config) {
    for (const render::StateValue& v : config.state) {
      if (!v.integer) base.emplace_back(v.token, v.value);
    }
  }
  std::vector<std::pair<uint32_t, double>> next() {
    ++step;
    std::vector<std::pair<uint32_t, double>> values = base;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double swing = std::sin(static_cast<double>(step) * 0.05 + static_cast<double>(i));
      values[i].second += (std::fabs(values[i].second) * 0.2 + 1.0) * swing;
    }
    return values;
  }
};
Sweep* sweep = nullptr;

std::size_t stream_bytes(const std::vector<std::string>& messages) {
  std::size_t bytes = 0;
  for (const std::string& m : messages) bytes += m.size() + 8;  // "data: " … "\n\n"
  return bytes;
}

void HostUpdate(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [token, value] : sweep->next()) bare_host->vars().set(token, value);
    bare_host->update();
  }
}

void served_update(benchmark::State& state, int pages) {
  std::vector<serve::PageCursor> cursors(static_cast<std::size_t>(pages));
  for (serve::PageCursor& c : cursors) session->next_messages(c, std::chrono::milliseconds(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    session->set_variables(sweep->next());
    session->advance();
    for (serve::PageCursor& c : cursors) {
      bytes += stream_bytes(session->next_messages(c, std::chrono::milliseconds(0)));
    }
  }
  benchmark::DoNotOptimize(bytes);
}
void Update1Page(benchmark::State& state) { served_update(state, 1); }
void Update50Pages(benchmark::State& state) { served_update(state, 50); }

BENCHMARK(HostUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Update1Page)->Unit(benchmark::kMicrosecond);
BENCHMARK(Update50Pages)->Unit(benchmark::kMicrosecond);

// Bytes per second of one page's stream over `updates` updates (18 a second), the sweep
// moving every needle or not.
double bytes_per_second(serve::PanelSession& s, Sweep* moving, int updates) {
  serve::PageCursor cursor;
  s.next_messages(cursor, std::chrono::milliseconds(0));
  std::size_t bytes = 0;
  for (int i = 0; i < updates; ++i) {
    if (moving != nullptr) s.set_variables(moving->next());
    s.advance();
    bytes += stream_bytes(s.next_messages(cursor, std::chrono::milliseconds(0)));
  }
  return static_cast<double>(bytes) * host::SimModel::UPDATES_PER_SECOND / updates;
}

// Updates from a click on the altimeter knob until a page is sent a change of the altimeter;
// 0 would mean the click showed without an update.
int click_to_picture_frames(serve::PanelSession& s, uint32_t altimeter) {
  serve::PageCursor cursor;
  s.next_messages(cursor, std::chrono::milliseconds(0));
  s.mouse({{"gauge", altimeter}, {"action", "press"}, {"x", 30}, {"y", 250}});
  s.mouse({{"gauge", altimeter}, {"action", "release"}});
  for (int frames = 0; frames <= 18; ++frames) {
    for (const std::string& text : s.next_messages(cursor, std::chrono::milliseconds(0))) {
      const json m = json::parse(text);
      for (const json& g : m.value("g", json::array())) {
        if (g[0] == altimeter) return frames;
      }
    }
    s.advance();
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin_dir = ORVIK_PLUGIN_DIR;
  std::string panel_file = ORVIK_PANEL_FILE;
  std::vector<char*> args = plugin_and_timing_arguments(argc, argv, plugin_dir, &panel_file);
  int bench_argc = static_cast<int>(args.size());
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;

  try {
    const render::PanelConfig config = render::read_panel_config(panel_file);
    Sweep moving(config);
    sweep = &moving;
    TimingReporter reporter;
    int latency = -1;
    std::size_t gauges = 0;
    double at_rest = 0, needles_moving = 0;
    {
      serve::PanelSession s(config, plugin_dir, serve::default_presets(),
                            [](const std::string&) {});
      gauges = s.gauge_count();
      const json described = s.describe();
      uint32_t altimeter = UINT32_MAX;
      for (const json& g : described["gauges"]) {
        if (g["name"] == "Altimeter" && altimeter == UINT32_MAX) altimeter = g["id"];
      }
      if (altimeter != UINT32_MAX) latency = click_to_picture_frames(s, altimeter);
      needles_moving = bytes_per_second(s, &moving, 180);
      // At rest: parked, cold and dark, nothing touched (in flight the aircraft itself moves
      // the instruments).
      s.apply_preset({{"name", "cold_and_dark"}});
      s.advance(36);
      at_rest = bytes_per_second(s, nullptr, 180);
      session = &s;
      benchmark::RunSpecifiedBenchmarks(&reporter, "Update1Page|Update50Pages");
      session = nullptr;
    }
    {
      // The same gauges in a host of their own, with nothing served.
      host::PanelHost host;
      host::SimModel sim(host);
      const render::Panel bare(host, config, plugin_dir, [](const std::string&) {});
      host.update();
      bare_host = &host;
      benchmark::RunSpecifiedBenchmarks(&reporter, "HostUpdate");
      bare_host = nullptr;
    }

    const double rate = host::SimModel::UPDATES_PER_SECOND;
    std::printf("\nserved panel: %zu gauges, %zu variables swept at every update, %.0f updates "
                "a second\n", gauges, moving.base.size(), rate);
    if (latency >= 0) {
      std::printf("click to changed picture: %d frame%s (the update after the click sends it)\n",
                  latency, latency == 1 ? "" : "s");
    } else {
      std::printf("click to changed picture: not measured (no altimeter on this panel)\n");
    }
    std::printf("stream bytes per second, at rest (parked, nothing touched): %.0f (goal at most "
                "2000)\n", at_rest);
    std::printf("stream bytes per second, every needle moving: %.0f (goal at most 20000)\n",
                needles_moving);
    const double host_ns = reporter.ns("HostUpdate"), one_ns = reporter.ns("Update1Page"),
                 fifty_ns = reporter.ns("Update50Pages");
    if (host_ns > 0 && one_ns > 0 && fifty_ns > 0) {
      std::printf("served update / host update: %.2f× with 1 page, %.2f× with 50 pages\n",
                  one_ns / host_ns, fifty_ns / host_ns);
      std::printf("server CPU at %.0f updates a second: %.1f %% of a core with 1 page, %.1f %% "
                  "with 50\n", rate, one_ns * rate / 1e7, fifty_ns * rate / 1e7);
    }
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serve_bench: %s\n", e.what());
    return 1;
  }
}
