// orvik_panel_cfg.cpp — orvik-panel-cfg: the aircraft's panel in the simulator's own panel.cfg.
//
//   orvik-panel-cfg [--panel FILE] [--plugins DIR] [-o panel.cfg]
//       writes the panel configuration FILE (default: the aircraft's default panel,
//       resources/panel/orvik.panel of the source tree) as the simulator's panel.cfg
//       (panelcfg/sim_panel.h), to standard output without -o (its folder made if missing)
//   orvik-panel-cfg --gauges [--plugins DIR]
//       lists every gauge of the three libraries with its own size in pixels
//
// The gauges are installed in the stand-in host from the libraries in DIR (default: plugins/
// beside bin/), so that each gauge line gets the height the stand-in gives it.
//
// Exit status: 0 done; 1 a file or library that cannot be used (the message names it); 2 a bad
// command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "host/panel_host.h"
#include "panelcfg/sim_panel.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "render/renderer.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* PROGRAM = "orvik-panel-cfg";
constexpr const char* LIBRARIES[] = {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"};

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [--panel FILE] [--plugins DIR] [-o panel.cfg]\n"
               "       %s --gauges [--plugins DIR]\n"
               "  --panel FILE   the panel configuration (default: the aircraft's default panel)\n"
               "  --plugins DIR  where the gauge libraries are (default: ../plugins beside bin/)\n"
               "  -o FILE        where the panel.cfg goes, its folder made if missing (default:\n"
               "                 standard output)\n"
               "  --gauges       list every gauge of the three libraries with its own size\n"
               "  --help         this text\n",
               PROGRAM, PROGRAM);
}

[[noreturn]] void bad_usage(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
  usage(stderr);
  std::exit(2);
}

fs::path beside_bin(const char* name) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(name) : self.parent_path().parent_path() / name;
}

struct Options {
  fs::path panel = ORVIK_PANEL_FILE;
  fs::path plugins;
  fs::path output;
  bool gauges = false;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) bad_usage(std::string(a) + " needs a value");
      return argv[++i];
    };
    if (a == "--panel") {
      o.panel = value();
    } else if (a == "--plugins") {
      o.plugins = value();
    } else if (a == "-o") {
      o.output = value();
    } else if (a == "--gauges") {
      o.gauges = true;
    } else if (a == "--help") {
      usage(stdout);
      std::exit(0);
    } else {
      bad_usage("unknown option '" + std::string(a) + "'");
    }
  }
  if (o.plugins.empty()) o.plugins = beside_bin("plugins");
  return o;
}

int list_gauges(const Options& o) {
  host::PanelHost host;
  render::Renderer renderer;
  renderer.set_report(nullptr);
  for (const char* name : LIBRARIES) {
    const fs::path file = o.plugins / (std::string(name) + ".so");
    if (!fs::exists(file)) throw std::runtime_error("library " + file.string() + " not found");
    host::Module& module = host.load(file);
    for (const GaugeHeader* h : module.gauge_table()) {
      if (h->name == nullptr) continue;
      host::Gauge& g = host.install(module, h->name, std::string("1"));
      const render::Size size = renderer.gauge_size(g);
      std::printf("%s!%s\t%d x %d\n", name, h->name, size.width, size.height);
    }
  }
  return 0;
}

int write_cfg(const Options& o) {
  host::PanelHost host;
  render::Panel panel(host, render::read_panel_config(o.panel), o.plugins);
  const std::string text =
      panelcfg::write_sim_panel(panelcfg::from_panel(panel), o.panel.filename().string());
  if (o.output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (o.output.has_parent_path()) fs::create_directories(o.output.parent_path());
  std::ofstream out(o.output, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + o.output.string());
  std::printf("%s: %s written (%zu windows)\n", PROGRAM, o.output.c_str(),
              panel.config().windows.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    return o.gauges ? list_gauges(o) : write_cfg(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
  }
  return 1;
}
