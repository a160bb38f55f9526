// orvik_soak.cpp — orvik-soak: the whole panel flown for a long session, to show that it holds
// its memory and survives whatever the simulator and the pilot throw at it.
//
//   orvik-soak [--plugins DIR] [--updates N] [--report-every K] [--max-growth PCT] [--seed S]
//              [--render-every R]
//
// Loads the three gauge libraries (one not found is skipped with a note), installs every gauge
// of every gauge table (an engine library's four times, for engines "1" to "4"; the radio
// altimeter with "s1", so that its callouts speak) under the stand-in simulator, and runs N
// panel updates (default 1 000 000). Before each update it gives a few simulator variables
// random values: ordinary ones of either sign, whole numbers, integer tokens, values from the
// whole range of doubles (any bit pattern), and the values no instrument should meet but every
// one must survive (NaN, ±infinity, ±DBL_MAX, the smallest denormal, -0, ±2^63, ±1e300).
// Between updates it works the mouse rows one after another, every row in turn, with random
// clicks, holds (a click, then the repeats of a held button) and drags (a click, then the
// pointer moving along the row), at random points of the row's box and now and then just
// outside it. After every R-th update (default 1: every update) it draws every gauge's picture
// as the renderer does for the live panel, by day or now and then by night.
//
// Every K updates (default 100 000) it prints the resident memory. The first report ends the
// warm-up; the run fails (exit 1) when a later report shows more than PCT per cent (default 5)
// above it. Exit 1 also when no gauge could be installed (the message names the plugins
// folder), 2 for a bad command line.
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "render/renderer.h"
#include "tools/panel_drive.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = "orvik-soak";
constexpr uint32_t HIGHEST_RANDOM_TOKEN = 1023;  // tokens read by callbacks lie below this
constexpr int VALUES_PER_UPDATE = 24;
constexpr int HOLD_UPDATES = 6;                  // a hold or drag lasts this many updates
constexpr int SOAK_ENGINES = 4;                  // engine gauges for engines "1" to "4"

struct Options {
  fs::path plugins;
  uint64_t updates = 1'000'000;
  uint64_t report_every = 100'000;
  double max_growth_pct = 5.0;
  uint64_t seed = 1;
  uint64_t render_every = 1;  // 0: no pictures
};

template <typename T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s needs a value (usage: %s [--plugins DIR] [--updates N] "
                   "[--report-every K] [--max-growth PCT] [--seed S] [--render-every R])\n",
                   PROGRAM, argv[i], PROGRAM);
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    bool ok = true;
    if (arg == "--plugins") {
      options.plugins = fs::path(value);
      ok = !value.empty();
    } else if (arg == "--updates") {
      ok = parse_number(value, options.updates);
    } else if (arg == "--report-every") {
      ok = parse_number(value, options.report_every) && options.report_every > 0;
    } else if (arg == "--max-growth") {
      ok = parse_number(value, options.max_growth_pct) && options.max_growth_pct >= 0;
    } else if (arg == "--seed") {
      ok = parse_number(value, options.seed);
    } else if (arg == "--render-every") {
      ok = parse_number(value, options.render_every);
    } else {
      std::fprintf(stderr, "%s: unknown argument '%s'\n", PROGRAM, argv[i - 1]);
      return std::nullopt;
    }
    if (!ok) {
      std::fprintf(stderr, "%s: %s: '%.*s' is not a valid value\n", PROGRAM, argv[i - 1],
                   static_cast<int>(value.size()), value.data());
      return std::nullopt;
    }
  }
  return options;
}

fs::path default_plugin_dir(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path().parent_path() / "plugins";
}

// Resident memory of this process, in kilobytes.
uint64_t resident_kb() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size_pages = 0, resident_pages = 0;
  statm >> size_pages >> resident_pages;
  return resident_pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

// ================================================================================================
// The simulator's side: random variable values
// ================================================================================================

struct Values {
  std::mt19937_64 random;
  std::vector<uint32_t> element_tokens;  // every token an element of the panel reads

  double real() {
    using limits = std::numeric_limits<double>;
    static constexpr double odd[] = {limits::quiet_NaN(),
                                     -limits::quiet_NaN(),
                                     limits::infinity(),
                                     -limits::infinity(),
                                     limits::max(),
                                     -limits::max(),
                                     limits::min(),
                                     limits::denorm_min(),
                                     -limits::denorm_min(),
                                     1e300,
                                     -1e300,
                                     -0.0,
                                     9223372036854775808.0,  // 2^63
                                     -9223372036854775808.0,
                                     18446744073709551616.0,  // 2^64
                                     -2147483649.0,
                                     2147483648.0,
                                     4294967296.0};
    switch (random() % 9) {
      case 0: return odd[random() % std::size(odd)];
      case 8: return std::bit_cast<double>(static_cast<uint64_t>(random()));  // any double
      case 1: return std::uniform_real_distribution<double>(-1.0, 1.0)(random);
      case 2: return static_cast<double>(static_cast<int64_t>(random() % 41) - 20);
      case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
      default: return std::uniform_real_distribution<double>(-2000.0, 40000.0)(random);
    }
  }

  uint32_t token() {
    if (!element_tokens.empty() && random() % 2 == 0) {
      return element_tokens[random() % element_tokens.size()];
    }
    return 1 + static_cast<uint32_t>(random() % HIGHEST_RANDOM_TOKEN);
  }

  void set_some(host::SimVars& vars) {
    for (int i = 0; i < VALUES_PER_UPDATE; ++i) {
      const uint32_t t = token();
      if (random() % 10 == 0) {
        vars.set_int(t, static_cast<int32_t>(static_cast<uint32_t>(random())));
      } else {
        vars.set(t, real());
      }
    }
  }
};

void add_tokens(const GaugeElement* e, std::vector<uint32_t>& tokens) {
  auto add = [&](const SimVar& v) {
    if (v.token != 0) tokens.push_back(v.token);
  };
  switch (e->kind) {
    case ELEMENT_NEEDLE: add(reinterpret_cast<const NeedleElement*>(e)->var); break;
    case ELEMENT_ICON: add(reinterpret_cast<const IconElement*>(e)->var); break;
    case ELEMENT_STRING:
      for (const SimVar& v : reinterpret_cast<const StringElement*>(e)->var) add(v);
      break;
    case ELEMENT_SLIDER: {
      auto* s = reinterpret_cast<const SliderElement*>(e);
      add(s->var_x);
      add(s->var_y);
      break;
    }
    case ELEMENT_MOVING: {
      auto* m = reinterpret_cast<const MovingElement*>(e);
      add(m->var_x);
      add(m->var_y);
      break;
    }
    case ELEMENT_SPRITE: {
      auto* s = reinterpret_cast<const SpriteElement*>(e);
      add(s->var_x);
      add(s->var_y);
      add(s->var_angle);
      break;
    }
    default: break;
  }
}

// ================================================================================================
// The pilot's side: clicks, holds and drags on every mouse row in turn
// ================================================================================================

struct Target {
  host::Gauge* gauge;
  host::MouseTarget area;
};

struct Pilot {
  std::mt19937_64 random;
  std::vector<Target> targets;
  std::size_t next = 0;
  // The hold or drag under way: the target, what the pointer does, updates left.
  const Target* held = nullptr;
  uint32_t held_flags = 0;
  int held_left = 0;
  int32_t held_x = 0, held_y = 0;

  int32_t coordinate(int32_t start, int32_t size) {
    if (random() % 16 == 0) return start + (random() % 2 == 0 ? -1 : std::max(size, 0));
    return size > 0 ? start + static_cast<int32_t>(random() % static_cast<uint32_t>(size)) : start;
  }

  void act(host::PanelHost& panel) {
    if (targets.empty()) return;
    if (held != nullptr) {
      if (held_flags == MOUSE_DRAG) held_y += static_cast<int32_t>(random() % 7) - 3;
      panel.mouse(*held->gauge, held_x, held_y, held_flags);
      if (--held_left == 0) held = nullptr;
      return;
    }
    const Target& t = targets[next];
    next = (next + 1) % targets.size();
    const int32_t x = coordinate(t.area.x, t.area.w);
    const int32_t y = coordinate(t.area.y, t.area.h);
    panel.mouse(*t.gauge, x, y, MOUSE_CLICK);
    const uint64_t action = random() % 3;  // a click, a hold or a drag
    if (action != 0) {
      held_flags = action == 1 ? MOUSE_REPEAT : MOUSE_DRAG;
      held = &t;
      held_left = 1 + static_cast<int>(random() % HOLD_UPDATES);
      held_x = x;
      held_y = y;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = parse_options(argc, argv);
  if (!parsed) return 2;
  Options options = *parsed;
  if (options.plugins.empty()) options.plugins = default_plugin_dir(argv[0]);

  try {
    host::PanelHost panel;
    host::SimModel sim(panel);
    Values values{std::mt19937_64(options.seed), {}};
    Pilot pilot{std::mt19937_64(options.seed + 1), {}};

    std::size_t installed = 0;
    for (const char* library : host::PANEL_LIBRARIES) {
      const fs::path file = options.plugins / (std::string(library) + ".so");
      if (!fs::exists(file)) {
        std::fprintf(stderr, "%s: note: %s not found; skipped\n", PROGRAM, file.string().c_str());
        continue;
      }
      host::Module& module = panel.load(file);
      for (host::PanelInstance want : host::panel_instances(module, SOAK_ENGINES)) {
        if (want.gauge == "Radio_Altimeter") want.parameters = "s1";  // its callouts armed
        host::Gauge& gauge = panel.install(module, want.gauge, want.parameters);
        ++installed;
        for (const GaugeElement* e : gauge.elements()) add_tokens(e, values.element_tokens);
        for (const host::MouseTarget& area : host::mouse_targets(gauge)) {
          pilot.targets.push_back({&gauge, area});
        }
      }
    }
    if (installed == 0) {
      std::fprintf(stderr, "%s: no gauge installed from '%s'\n", PROGRAM,
                   options.plugins.string().c_str());
      return 1;
    }
    std::printf("%zu gauges installed, %zu mouse rows; %llu updates\n", installed,
                pilot.targets.size(), static_cast<unsigned long long>(options.updates));
    std::printf("update %9d: resident %8.1f MB\n", 0, resident_kb() / 1024.0);
    std::fflush(stdout);

    render::Renderer renderer;
    std::mt19937_64 lighting(options.seed + 2);
    uint64_t pictures = 0;
    auto draw_all = [&] {
      renderer.set_night(lighting() % 8 == 0);
      for (const auto& gauge : panel.gauges()) {
        const render::Size size = renderer.gauge_size(*gauge);
        renderer.gauge_image(*gauge, size.width, size.height);
        ++pictures;
      }
    };

    uint64_t baseline_kb = 0, worst_kb = 0;
    for (uint64_t n = 1; n <= options.updates; ++n) {
      values.set_some(panel.vars());
      panel.update();
      if (options.render_every != 0 && n % options.render_every == 0) draw_all();
      pilot.act(panel);
      if (n % options.report_every == 0) {
        const uint64_t kb = resident_kb();
        std::printf("update %9llu: resident %8.1f MB\n", static_cast<unsigned long long>(n),
                    kb / 1024.0);
        std::fflush(stdout);
        if (baseline_kb == 0) {
          baseline_kb = kb;
        } else if (kb > worst_kb) {
          worst_kb = kb;
        }
      }
    }

    std::printf("%llu pictures drawn\n", static_cast<unsigned long long>(pictures));
    std::printf("%llu events sent, %llu callbacks called\n",
                static_cast<unsigned long long>(panel.events_sent()),
                [&] {
                  unsigned long long total = 0;
                  for (const auto& m : panel.modules()) total += m->callbacks_called();
                  return total;
                }());
    if (baseline_kb != 0 && worst_kb != 0) {
      const double growth_pct = 100.0 * (static_cast<double>(worst_kb) - baseline_kb) / baseline_kb;
      std::printf("after the warm-up: %+.1f%% (at most %+.1f%% allowed)\n", growth_pct,
                  options.max_growth_pct);
      if (growth_pct > options.max_growth_pct) {
        std::fprintf(stderr, "%s: resident memory grew %.1f%% after the warm-up\n", PROGRAM,
                     growth_pct);
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
    return 1;
  }
  return 0;
}
