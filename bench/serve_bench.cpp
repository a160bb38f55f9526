// serve_bench.cpp — how fast orvik-serve can serve the default panel, and how soon a click
// shows in the picture a page is sent.
//
//   build/x86_64/bin/serve_bench [--plugins DIR] [--panel FILE] [Google Benchmark options]
//
// Runs the default panel in a PanelSession (no HTTP: the pictures are what the event stream
// carries) and times
//   HostUpdate        one PanelHost update of the panel's gauges alone, the baseline;
//   FrameStill        one served frame: the update, the event log, and every gauge's picture
//                     checked and encoded again only where it changed (here, nothing moves);
//   FrameAllRedrawn   one served frame in which every gauge is drawn and encoded again (the
//                     lighting turns over each frame);
// then prints frames per second for both beside the panel's update rate, and each frame's
// cost against the bare update. Before timing anything it measures the click-to-visible
// latency in frames: the altimeter's knob is clicked between two updates and the updates are
// counted until the altimeter's picture sent to a page has changed.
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
#include "render/panel_config.h"
#include "serve/presets.h"
#include "serve/session.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

serve::PanelSession* session = nullptr;
host::PanelHost* bare_host = nullptr;

void HostUpdate(benchmark::State& state) {
  for (auto _ : state) bare_host->update();
}

void FrameStill(benchmark::State& state) {
  for (auto _ : state) session->advance();
}

void FrameAllRedrawn(benchmark::State& state) {
  bool night = false;
  for (auto _ : state) {
    night = !night;
    session->set_sim({{"night", night}});
    session->advance();
  }
}

BENCHMARK(HostUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameStill)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameAllRedrawn)->Unit(benchmark::kMicrosecond);

// Updates from a click on the altimeter knob until the altimeter's picture a page is sent has
// changed; 0 would mean the click showed without an update.
int click_to_visible_frames(serve::PanelSession& s, uint32_t altimeter) {
  serve::PageCursor cursor;
  s.next_changes(cursor, std::chrono::milliseconds(0));
  const uint64_t shown = s.picture_version(altimeter);
  s.mouse({{"gauge", altimeter}, {"action", "press"}, {"x", 30}, {"y", 250}});
  s.mouse({{"gauge", altimeter}, {"action", "release"}});
  for (int frames = 0; frames <= 18; ++frames) {
    const json changes = s.next_changes(cursor, std::chrono::milliseconds(0));
    if (changes.is_object() && changes.contains("gauges")) {
      for (const json& g : changes["gauges"]) {
        if (g["id"] == altimeter && g["version"].get<uint64_t>() > shown) return frames;
      }
    }
    s.advance();
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path plugin_dir = ORVIK_PLUGIN_DIR;
  fs::path panel_file = ORVIK_PANEL_FILE;
  std::vector<char*> args = timing_arguments(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plugins") == 0 && i + 1 < argc) {
      plugin_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--panel") == 0 && i + 1 < argc) {
      panel_file = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  int bench_argc = static_cast<int>(args.size());
  benchmark::Initialize(&bench_argc, args.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, args.data())) return 2;

  try {
    const render::PanelConfig config = render::read_panel_config(panel_file);
    TimingReporter reporter;
    int latency = -1;
    std::size_t gauges = 0;
    {
      serve::PanelSession s(config, plugin_dir, serve::default_presets(),
                            [](const std::string&) {});
      gauges = s.gauge_count();
      const json described = s.describe();
      uint32_t altimeter = UINT32_MAX;
      for (const json& g : described["gauges"]) {
        if (g["name"] == "Altimeter" && altimeter == UINT32_MAX) altimeter = g["id"];
      }
      if (altimeter != UINT32_MAX) latency = click_to_visible_frames(s, altimeter);
      session = &s;
      benchmark::RunSpecifiedBenchmarks(&reporter, "FrameStill|FrameAllRedrawn");
      session = nullptr;
    }
    {
      // The same gauges in a host of their own, with nothing drawn.
      host::PanelHost host;
      host::SimModel sim(host);
      const render::Panel bare(host, config, plugin_dir, [](const std::string&) {});
      host.update();
      bare_host = &host;
      benchmark::RunSpecifiedBenchmarks(&reporter, "HostUpdate");
      bare_host = nullptr;
    }

    const double rate = host::SimModel::UPDATES_PER_SECOND;
    std::printf("\nserved panel: %zu gauges, the panel updates %.0f times a second\n", gauges, rate);
    if (latency >= 0) {
      std::printf("click-to-visible latency: %d frame%s (the picture sent after the click's "
                  "update shows it)\n", latency, latency == 1 ? "" : "s");
    } else {
      std::printf("click-to-visible latency: not measured (no altimeter on this panel)\n");
    }
    const double host_ns = reporter.ns("HostUpdate"), still_ns = reporter.ns("FrameStill"),
                 redrawn_ns = reporter.ns("FrameAllRedrawn");
    if (still_ns > 0 && redrawn_ns > 0 && host_ns > 0) {
      const double still_fps = 1e9 / still_ns, redrawn_fps = 1e9 / redrawn_ns;
      std::printf("frames per second served, nothing moving: %.0f (%.2f× the update rate)\n",
                  still_fps, still_fps / rate);
      std::printf("frames per second served, every gauge drawn again: %.0f (%.2f× the update rate)\n",
                  redrawn_fps, redrawn_fps / rate);
      std::printf("served frame / host update: %.2f× still, %.2f× every gauge drawn again\n",
                  still_ns / host_ns, redrawn_ns / host_ns);
    }
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serve_bench: %s\n", e.what());
    return 1;
  }
}
