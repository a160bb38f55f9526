// serve_bench.cpp — what orvik-serve costs per update while every needle of the default panel
// moves, how many bytes a page's stream carries, and how soon a click shows on the page.
//
//   build/x86_64/bin/serve_bench [--plugins DIR] [--panel FILE] [Google Benchmark options]
//
// Runs the default panel in a PanelSession (no HTTP: each page's bytes are made as the server
// makes them, messages framed as events and gzip-compressed, once for all the pages in step, with
// the HTTP chunk around each write counted) while a sweep moves every real variable of the panel's
// [state] section at every update, and times
//   HostUpdate     one PanelHost update of the same gauges under the same sweep, the baseline;
//   Update1Page    one served update: the sweep, the update, the scene's changes encoded once,
//                  and one page's bytes made and compressed;
//   Update50Pages  the same with 50 pages listening (the changes are encoded and compressed once
//                  for all);
// then prints the cost of each against the bare update, the bytes per second of one page's
// stream at rest and while every needle moves, and the click-to-changed-picture latency in
// updates (a click on the altimeter's knob between two updates).
//
// Beside the stream as sent it prints what the same messages would take in other forms: the
// JSON uncompressed, and a binary form of the same changes (numbers as whole multiples of the
// precision the page is sent them in, as variable-length integers) raw over a streamed fetch,
// as base64 text over server-sent events, and gzip-compressed.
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
#include "serve/event_stream.h"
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

// The HTTP chunk around one write of `n` bytes: its size in hexadecimal, two line ends.
std::size_t chunked(std::size_t n) {
  std::size_t digits = 1;
  for (std::size_t v = n; v >= 16; v /= 16) ++digits;
  return n + digits + 4;
}

// One listening page as the server keeps it: what it was sent, and whose compression it takes.
struct Page {
  serve::CompressedPage page;

  // The bytes this page is sent after an update, as they go on the wire.
  std::size_t send(serve::PanelSession& s) {
    return chunked(s.next_compressed(page, std::chrono::milliseconds(0)).size());
  }
};

// ---- The binary form, for comparison --------------------------------------------------------
//
// A message of the scene:
//   varint update, byte flags (1: night given, 2: night on, 4: whole scene), varint gauges,
//   then per gauge: varint gauge, varint changes, then per change: varint element, byte form
//   (0 nothing drawn, 1 the whole state, 2 its last number alone) and the numbers, each a
//   zigzag varint of the value in units of its precision (a text: varint length, UTF-8 bytes).
// Any other message is its JSON text. Over a streamed fetch each message is preceded by its
// length as a varint.
struct Binary {
  // Decimals of each field of a drawn state, by element kind (serve/scene.h).
  std::vector<std::vector<std::vector<int>>> decimals;  // [gauge][element] -> per field

  explicit Binary(const json& described) {
    for (const json& g : described["gauges"]) {
      std::vector<std::vector<int>> elements;
      for (const json& e : g["elements"]) {
        switch (e[0].get<int>()) {
          case ELEMENT_NEEDLE: elements.push_back({0, 2, 2, 1}); break;
          case ELEMENT_MOVING: elements.push_back({0, 2, 2, 4, 4}); break;
          case ELEMENT_SPRITE: elements.push_back({0, 2, 2, 4, 4, 1}); break;
          case ELEMENT_STRING: elements.push_back({2, 2, 0, 0, 0, 0, 0, 0, 0}); break;
          default: elements.push_back({0, 2, 2}); break;
        }
      }
      decimals.push_back(std::move(elements));
    }
  }

  static void varint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
      out += static_cast<char>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    out += static_cast<char>(v);
  }
  static void number(std::string& out, double v, int decimals) {
    const auto q = static_cast<int64_t>(std::llround(v * std::pow(10.0, decimals)));
    varint(out, (static_cast<uint64_t>(q) << 1) ^ static_cast<uint64_t>(q >> 63));
  }

  std::string encode(const std::string& text) const {
    const json m = json::parse(text);
    std::string out;
    if (!m.contains("u")) return text;
    varint(out, m["u"].get<uint64_t>());
    out += static_cast<char>((m.contains("n") ? 1 : 0) | (m.value("n", 0) != 0 ? 2 : 0) |
                             (m.contains("full") ? 4 : 0));
    const json gauges = m.value("g", json::array());
    varint(out, gauges.size());
    for (const json& g : gauges) {
      const std::size_t id = g[0];
      varint(out, id);
      varint(out, (g.size() - 1) / 2);
      for (std::size_t i = 1; i + 1 < g.size(); i += 2) {
        const std::size_t element = g[i];
        const json& state = g[i + 1];
        const std::vector<int>& places = decimals.at(id).at(element);
        varint(out, element);
        if (state.is_null()) {
          out += '\0';
        } else if (state.is_number()) {
          out += '\2';
          number(out, state.get<double>(), places.back());
        } else {
          out += '\1';
          for (std::size_t f = 0; f < state.size(); ++f) {
            if (state[f].is_string()) {
              const std::string t = state[f];
              varint(out, t.size());
              out += t;
            } else {
              number(out, state[f].get<double>(), f < places.size() ? places[f] : 0);
            }
          }
        }
      }
    }
    return out;
  }
};

// Bytes per second of one page's stream in each form over `updates` updates (18 a second),
// the sweep moving every needle or not.
struct StreamBytes {
  double wire = 0;          // as sent: events, gzip, HTTP chunks
  double json = 0;          // the same events uncompressed
  double binary_fetch = 0;  // binary messages, length before each, raw bytes
  double binary_sse = 0;    // binary messages as base64 events
  double binary_gzip = 0;   // binary over a fetch, gzip-compressed
};

StreamBytes bytes_per_second(serve::PanelSession& s, const Binary& binary, Sweep* moving,
                             int updates) {
  Page page;
  serve::PageCursor plain;  // the same page's messages, for the other forms
  // The binary messages' gzip stream, as the page's: its header, then deflate pieces.
  serve::DeflateStream binary_deflate;
  std::size_t binary_header = serve::GZIP_HEADER.size();
  page.send(s);
  s.next_messages(plain, std::chrono::milliseconds(0));
  StreamBytes total;
  for (int i = 0; i < updates; ++i) {
    if (moving != nullptr) s.set_variables(moving->next());
    s.advance();
    // What the page is sent, taken once and measured in every form.
    const std::vector<std::string> messages =
        s.next_messages(plain, std::chrono::milliseconds(0));
    const std::string frames = serve::event_frames(messages);
    total.wire += static_cast<double>(page.send(s));
    total.json += static_cast<double>(chunked(frames.size()));
    std::string raw;
    std::size_t sse = 0;
    for (const std::string& m : messages) {
      const std::string b = binary.encode(m);
      Binary::varint(raw, b.size());
      raw += b;
      sse += 8 + (b.size() + 2) / 3 * 4;  // "data: " base64 "\n\n"
    }
    if (messages.empty()) sse = frames.size();
    total.binary_fetch += static_cast<double>(chunked(raw.size()));
    total.binary_sse += static_cast<double>(chunked(sse));
    total.binary_gzip += static_cast<double>(
        chunked(std::exchange(binary_header, 0) + binary_deflate.write(raw).size()));
  }
  const double per_update = host::SimModel::UPDATES_PER_SECOND / updates;
  for (double* v : {&total.wire, &total.json, &total.binary_fetch, &total.binary_sse,
                    &total.binary_gzip}) {
    *v *= per_update;
  }
  return total;
}

void HostUpdate(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [token, value] : sweep->next()) bare_host->vars().set(token, value);
    bare_host->update();
  }
}

void served_update(benchmark::State& state, int pages) {
  std::vector<Page> listening(static_cast<std::size_t>(pages));
  for (Page& p : listening) p.send(*session);
  std::size_t bytes = 0;
  for (auto _ : state) {
    session->set_variables(sweep->next());
    session->advance();
    for (Page& p : listening) bytes += p.send(*session);
  }
  benchmark::DoNotOptimize(bytes);
}
void Update1Page(benchmark::State& state) { served_update(state, 1); }
void Update50Pages(benchmark::State& state) { served_update(state, 50); }

BENCHMARK(HostUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Update1Page)->Unit(benchmark::kMicrosecond);
BENCHMARK(Update50Pages)->Unit(benchmark::kMicrosecond);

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
    StreamBytes at_rest, needles_moving;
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
      const Binary binary(described);
      needles_moving = bytes_per_second(s, binary, &moving, 180);
      // At rest: parked, cold and dark, nothing touched (in flight the aircraft itself moves
      // the instruments).
      s.apply_preset({{"name", "cold_and_dark"}});
      s.advance(36);
      at_rest = bytes_per_second(s, binary, nullptr, 180);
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
    std::printf("stream bytes per second as sent (server-sent events, gzip, HTTP chunks), at "
                "rest (parked, nothing touched): %.0f (goal at most 2000)\n", at_rest.wire);
    std::printf("stream bytes per second as sent, every needle moving: %.0f (goal at most "
                "20000)\n", needles_moving.wire);
    std::printf("the same messages in other forms, bytes per second at rest / every needle "
                "moving:\n");
    const std::pair<const char*, double StreamBytes::*> forms[] = {
        {"JSON events uncompressed", &StreamBytes::json},
        {"JSON events gzip (as sent)", &StreamBytes::wire},
        {"binary, raw over a streamed fetch", &StreamBytes::binary_fetch},
        {"binary, base64 events", &StreamBytes::binary_sse},
        {"binary, gzip over a streamed fetch", &StreamBytes::binary_gzip}};
    for (const auto& [name, field] : forms) {
      std::printf("  %-36s %7.0f / %7.0f  (%.2f× / %.2f× of as sent)\n", name, at_rest.*field,
                  needles_moving.*field, at_rest.*field / at_rest.wire,
                  needles_moving.*field / needles_moving.wire);
    }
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
