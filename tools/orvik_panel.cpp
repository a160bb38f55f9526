// orvik_panel.cpp — orvik-panel, the panel's main job: runs the gauge libraries in the stand-in
// panel host.
//
//   orvik-panel [--plugins DIR] [--updates N]
//
// Loads Orvik_Instr.so, Orvik_Engine.so and Window_Buttons.so from DIR (default: the plugins/
// directory beside this program's bin/ directory; a library not found there is skipped with a
// note), installs every gauge of each library's gauge table with no parameter string (the
// engine gauges twice, with "1" and "2", for the two engines), runs N panel updates (default
// 100) with the stand-in simulator answering the gauges' events, and prints one table per
// library: a row per gauge with its elements by kind and its mouse areas (the clickable child
// rows of its mouse list), a total row, and the callbacks the host called into the library.
//
// Exit status: 0 when every library loaded and every gauge installed, 1 when the host refused
// something (the message names the file and gauge), 2 for a bad command line.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PROGRAM = "orvik-panel";

// The panel's gauge libraries, in load order.
constexpr std::array<const char*, 3> LIBRARIES = {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"};

// Gauges of Orvik_Engine described once and re-targeted by their parameter string: the panel
// shows each for engine 1 and engine 2.
constexpr std::array<std::string_view, 11> ENGINE_GAUGES = {
    "Torque", "T5_Temp", "Gas Generator RPM", "Propeller RPM", "Oil_Temp", "Fuel_Flow",
    "Hydr_Press_Indicator", "Brakes_Press_Indicator", "Amp_Volt_Meter", "Starter_Switch",
    "Annunciator_Starter"};

// The parameter strings a gauge is installed with: one instance each.
std::vector<std::optional<std::string>> instances_of(std::string_view library, std::string_view gauge) {
  if (library == "Orvik_Engine" &&
      std::find(ENGINE_GAUGES.begin(), ENGINE_GAUGES.end(), gauge) != ENGINE_GAUGES.end()) {
    return {"1", "2"};
  }
  return {std::nullopt};
}

constexpr std::array<const char*, ELEMENT_KIND_COUNT> KIND_NAMES = {
    "Static", "Needle", "String", "Slider", "Icon", "Moving", "Sprite"};

// ================================================================================================
// Command line
// ================================================================================================

struct Options {
  fs::path plugins;  // empty: beside the program
  int updates = 100;
  bool help = false;
};

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [--plugins DIR] [--updates N]\n"
               "  --plugins DIR  where the gauge libraries are (default: ../plugins beside bin/)\n"
               "  --updates N    panel updates to run, 0 to %d (default 100)\n",
               PROGRAM, std::numeric_limits<int>::max());
}

// The parsed command line, or nothing after printing what was wrong.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inline_value;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    auto value = [&]() -> std::optional<std::string_view> {
      if (inline_value) return inline_value;
      if (i + 1 < argc) return std::string_view(argv[++i]);
      std::fprintf(stderr, "%s: option %.*s needs a value\n", PROGRAM, static_cast<int>(arg.size()),
                   arg.data());
      return std::nullopt;
    };

    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--plugins") {
      const auto dir = value();
      if (!dir) return std::nullopt;
      if (dir->empty()) {
        std::fprintf(stderr, "%s: --plugins: empty directory name\n", PROGRAM);
        return std::nullopt;
      }
      options.plugins = fs::path(*dir);
    } else if (arg == "--updates") {
      const auto text = value();
      if (!text) return std::nullopt;
      int n = -1;
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
      if (ec != std::errc() || end != text->data() + text->size() || n < 0) {
        std::fprintf(stderr, "%s: --updates: '%.*s' is not a whole number from 0 to %d\n", PROGRAM,
                     static_cast<int>(text->size()), text->data(), std::numeric_limits<int>::max());
        return std::nullopt;
      }
      options.updates = n;
    } else {
      std::fprintf(stderr, "%s: unknown argument '%s' (try --help)\n", PROGRAM, argv[i]);
      return std::nullopt;
    }
  }
  return options;
}

// The plugins/ directory beside the bin/ directory that holds this program.
fs::path default_plugin_dir(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path().parent_path() / "plugins";
}

// ================================================================================================
// The run
// ================================================================================================

struct GaugeCounts {
  std::string name;
  std::array<int, ELEMENT_KIND_COUNT> kinds{};
  int mouse_areas = 0;
};

GaugeCounts count(host::Gauge& gauge) {
  GaugeCounts counts;
  counts.name = gauge.name();
  if (gauge.parameters()) counts.name += " (" + *gauge.parameters() + ")";
  for (const GaugeElement* element : gauge.elements()) {
    if (element->kind < ELEMENT_KIND_COUNT) {
      ++counts.kinds[element->kind];
    } else {
      std::fprintf(stderr, "%s: gauge '%s': element of unknown kind %u not counted\n", PROGRAM,
                   counts.name.c_str(), element->kind);
    }
  }
  const MouseRect* rows = gauge.mouse_rows();
  for (std::size_t i = 0; rows != nullptr && i < gauge.mouse_row_count(); ++i) {
    if (rows[i].kind == MOUSE_ROW_CHILD) ++counts.mouse_areas;
  }
  return counts;
}

void print_table(const host::Module& module, const std::vector<GaugeCounts>& gauges, int updates) {
  std::printf("\n%s  %s\n", module.name().c_str(), module.file().string().c_str());
  std::printf("%zu gauges installed, %d updates, %llu callbacks called\n\n", gauges.size(), updates,
              static_cast<unsigned long long>(module.callbacks_called()));

  GaugeCounts total;
  total.name = "Total";
  int name_width = 24;
  for (const GaugeCounts& g : gauges) {
    name_width = std::max(name_width, static_cast<int>(g.name.size()));
    for (std::size_t k = 0; k < g.kinds.size(); ++k) total.kinds[k] += g.kinds[k];
    total.mouse_areas += g.mouse_areas;
  }

  auto row = [&](const GaugeCounts& g) {
    std::printf("  %-*s", name_width, g.name.c_str());
    for (int n : g.kinds) std::printf(" %6d", n);
    std::printf(" %11d\n", g.mouse_areas);
  };
  std::printf("  %-*s", name_width, "Gauge");
  for (const char* kind : KIND_NAMES) std::printf(" %6s", kind);
  std::printf(" %11s\n", "Mouse areas");
  for (const GaugeCounts& g : gauges) row(g);
  std::printf("  %s\n", std::string(name_width + 7 * ELEMENT_KIND_COUNT + 12, '-').c_str());
  row(total);
}

int run(const Options& options, const fs::path& plugin_dir) {
  std::error_code ec;
  if (!fs::is_directory(plugin_dir, ec)) {
    std::fprintf(stderr, "%s: plugins directory '%s' does not exist\n", PROGRAM,
                 plugin_dir.string().c_str());
    return 1;
  }

  host::PanelHost panel;
  host::SimModel sim(panel);  // the simulator answers the events the gauges send
  bool refused = false;
  std::vector<std::pair<host::Module*, std::vector<host::Gauge*>>> loaded;

  for (const char* library : LIBRARIES) {
    const fs::path file = plugin_dir / (std::string(library) + ".so");
    if (!fs::exists(file, ec)) {
      std::fprintf(stderr, "%s: note: %s not found; skipped\n", PROGRAM, file.string().c_str());
      continue;
    }
    host::Module* module = nullptr;
    try {
      module = &panel.load(file);
    } catch (const host::HostError& e) {
      std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
      refused = true;
      continue;
    }
    std::vector<host::Gauge*> gauges;
    const std::vector<const GaugeHeader*> table = module->gauge_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i]->name == nullptr) {
        std::fprintf(stderr, "%s: %s: gauge table entry %zu has no name\n", PROGRAM,
                     file.string().c_str(), i);
        refused = true;
        continue;
      }
      for (const std::optional<std::string>& parameters : instances_of(library, table[i]->name)) {
        try {
          gauges.push_back(&panel.install(*module, table[i]->name, parameters));
        } catch (const host::HostError& e) {
          std::fprintf(stderr, "%s: %s: gauge '%s': %s\n", PROGRAM, file.string().c_str(),
                       table[i]->name, e.what());
          refused = true;
        }
      }
    }
    loaded.emplace_back(module, std::move(gauges));
  }

  if (loaded.empty()) {
    std::fprintf(stderr, "%s: no gauge library could be loaded from '%s'\n", PROGRAM,
                 plugin_dir.string().c_str());
    return 1;
  }

  panel.update(options.updates);

  for (const auto& [module, gauges] : loaded) {
    std::vector<GaugeCounts> counts;
    for (host::Gauge* gauge : gauges) counts.push_back(count(*gauge));
    print_table(*module, counts, options.updates);
  }
  return refused ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) return 2;
  if (options->help) {
    print_usage(stdout);
    return 0;
  }
  const fs::path plugin_dir =
      options->plugins.empty() ? default_plugin_dir(argv[0]) : options->plugins;
  try {
    return run(*options, plugin_dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
    return 1;
  }
}
