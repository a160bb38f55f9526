// orvik_render.cpp — orvik-render: pictures of the panel as the stand-in host draws it.
//
//   orvik-render Module!Gauge [--var TOKEN=VALUE]... [--param TEXT] [--width N] [--updates N]
//                [--night] [--plugins DIR] -o FILE.png
//       one gauge, installed alone, at the variable values given (after the default state of
//       the panel configuration, when --panel names one)
//   orvik-render --panel FILE [--var TOKEN=VALUE]... [--night] [--updates N] [--plugins DIR] --out DIR
//       the configured panel: one PNG per shown window, the whole panel, and a contact sheet of
//       every gauge of each library with its name under it
//
// The panel starts in the configuration's [state] and the --var values, all set before any
// gauge is installed, with the stand-in simulator answering the gauges' events, and runs N
// updates (default 18, one second) before it is drawn. A --var value is held: the simulator
// derives some variables at every update (the bus volts from the generator switches, the
// starters from theirs, the clocks) and sets others on events, and after each of those the
// given values are set again, so the picture shows the gauge at the value asked for.
//
// Exit status: 0 done; 1 a gauge, library or file that cannot be used (the message names it);
// 2 a bad command line.
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "render/renderer.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* PROGRAM = "orvik-render";
constexpr const char* LIBRARIES[] = {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"};
constexpr uint32_t VAR_BATTERY_SWITCH = 364;  // the battery switch, 1 on

struct Failure {
  std::string message;
};

void usage(std::FILE* out) {
  std::fprintf(out,
      "usage: %s Module!Gauge [--var TOKEN=VALUE]... [--param TEXT] [--width N] -o FILE.png\n"
      "       %s --panel FILE [--var TOKEN=VALUE]... --out DIR\n"
      "  Module!Gauge      the gauge to draw, e.g. Orvik_Instr!Airspeed\n"
      "  --var TOKEN=VALUE a simulator variable (int:VALUE for an integer variable), held at\n"
      "                    that value: the stand-in simulator does not change it\n"
      "  --param TEXT      the gauge's parameter string\n"
      "  --width N         picture width in pixels (default: the gauge's own)\n"
      "  -o FILE.png       where the picture goes\n"
      "  --panel FILE      a panel configuration; with --out, draws the whole panel; its\n"
      "                    [state] is set first, then the --var values\n"
      "  --out DIR         where the panel's pictures go (created if missing)\n"
      "  --night           night lighting: lamps and readouts lit, the rest under flood light\n"
      "  --updates N       panel updates before drawing (default 18)\n"
      "  --plugins DIR     where the gauge libraries are (default: ../plugins beside bin/)\n"
      "  --help            this text\n",
      PROGRAM, PROGRAM);
}

[[noreturn]] void bad_usage(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
  usage(stderr);
  std::exit(2);
}

fs::path default_plugins() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "plugins";
  return self.parent_path().parent_path() / "plugins";
}

struct VarSetting {
  uint32_t token;
  double value;
  bool integer;
};

struct Options {
  std::string gauge;  // Module!Gauge
  std::vector<VarSetting> vars;
  std::optional<std::string> param;
  int width = 0;
  int updates = 18;
  bool night = false;
  fs::path plugins;
  fs::path output;
  fs::path panel;
  fs::path out_dir;
};

int whole(std::string_view text, const char* what, int lo, int hi) {
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || p != text.data() + text.size() || v < lo || v > hi)
    bad_usage(std::string(what) + ": '" + std::string(text) + "' is not a whole number from " +
              std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

VarSetting parse_var(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) bad_usage("--var takes TOKEN=VALUE, not '" + std::string(text) + "'");
  VarSetting s{};
  s.token = static_cast<uint32_t>(whole(text.substr(0, eq), "--var token", 1, 0x7fffffff));
  std::string value(text.substr(eq + 1));
  if (value.rfind("int:", 0) == 0) {
    s.integer = true;
    s.value = whole(std::string_view(value).substr(4), "--var value", -2147483647, 2147483647);
    return s;
  }
  char* end = nullptr;
  s.value = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0') bad_usage("--var value '" + value + "' is not a number");
  return s;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) bad_usage(std::string(a) + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage(stdout);
      std::exit(0);
    } else if (a == "--var") {
      o.vars.push_back(parse_var(value()));
    } else if (a == "--param") {
      o.param = value();
    } else if (a == "--width") {
      o.width = whole(value(), "--width", 1, 8192);
    } else if (a == "--updates") {
      o.updates = whole(value(), "--updates", 0, 1000000);
    } else if (a == "--night") {
      o.night = true;
    } else if (a == "--plugins") {
      o.plugins = value();
    } else if (a == "-o" || a == "--output") {
      o.output = value();
    } else if (a == "--panel") {
      o.panel = value();
    } else if (a == "--out") {
      o.out_dir = value();
    } else if (!a.empty() && a[0] == '-') {
      bad_usage("unknown option '" + std::string(a) + "'");
    } else if (o.gauge.empty()) {
      o.gauge = a;
    } else {
      bad_usage("one gauge at a time ('" + o.gauge + "' and '" + std::string(a) + "')");
    }
  }
  if (o.gauge.empty() && o.out_dir.empty()) bad_usage("name a gauge (Module!Gauge) or --panel FILE --out DIR");
  if (!o.gauge.empty()) {
    if (o.output.empty()) bad_usage("-o FILE.png is needed with a gauge");
    const auto bang = o.gauge.find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == o.gauge.size())
      bad_usage("'" + o.gauge + "' is not written Module!Gauge");
  } else if (o.panel.empty()) {
    bad_usage("--out needs --panel FILE");
  }
  if (o.plugins.empty()) o.plugins = default_plugins();
  return o;
}

void set_vars(host::SimVars& vars, const std::vector<VarSetting>& settings) {
  for (const VarSetting& v : settings) {
    if (v.integer) vars.set_int(v.token, static_cast<int32_t>(v.value));
    else vars.set(v.token, v.value);
  }
}

// Sets the --var values again after each of the simulator's updates and events, before any
// gauge reads them.
void hold_vars(host::PanelHost& host, host::SimModel& sim, const std::vector<VarSetting>& settings) {
  if (settings.empty()) return;
  host.set_update_model([&host, &sim, settings] {
    sim.step();
    set_vars(host.vars(), settings);
  });
  host.set_event_model([&host, &sim, settings](uint32_t id, uint32_t parameter) {
    sim.event(id, parameter);
    set_vars(host.vars(), settings);
  });
}

void save(cairo_surface_t* s, const fs::path& file) {
  std::string why;
  if (!render::write_png(s, file, &why)) throw Failure{why};
}

host::Module& load(host::PanelHost& host, const fs::path& plugins, const std::string& name) {
  for (const auto& m : host.modules()) {
    if (m->name() == name) return *m;
  }
  const fs::path file = plugins / (name + ".so");
  if (!fs::exists(file)) throw Failure{"gauge library " + file.string() + " not found"};
  return host.load(file);
}

// ------------------------------------------------------------------------------------------------
// One gauge
// ------------------------------------------------------------------------------------------------

int one_gauge(const Options& o) {
  host::PanelHost host;
  host::SimModel sim(host);
  const auto bang = o.gauge.find('!');
  const std::string module_name = o.gauge.substr(0, bang), gauge_name = o.gauge.substr(bang + 1);
  // The battery on, so that an electrically powered instrument shows the values asked for
  // rather than a dead bus's failure; a panel's state or --var 364=0 switches it off again.
  host.vars().set(VAR_BATTERY_SWITCH, 1.0);
  if (!o.panel.empty()) {
    render::apply_state(render::read_panel_config(o.panel), host.vars());
  }
  set_vars(host.vars(), o.vars);
  hold_vars(host, sim, o.vars);
  host::Module& module = load(host, o.plugins, module_name);
  bool known = false;
  for (const GaugeHeader* h : module.gauge_table()) known = known || gauge_name == h->name;
  if (!known) throw Failure{module.file().string() + " has no gauge \"" + gauge_name + "\""};
  host::Gauge& gauge = host.install(module, gauge_name, o.param);
  host.update(std::max(o.updates, 1));
  render::Renderer renderer;
  renderer.set_night(o.night);
  save(renderer.render_gauge(gauge, o.width).get(), o.output);
  std::printf("%s: %s drawn into %s\n", PROGRAM, o.gauge.c_str(), o.output.c_str());
  return 0;
}

// ------------------------------------------------------------------------------------------------
// The panel
// ------------------------------------------------------------------------------------------------

std::string file_name_of(const std::string& title) {
  std::string s;
  for (char c : title) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += c;
    else if (c >= 'A' && c <= 'Z') s += static_cast<char>(c - 'A' + 'a');
    else if (!s.empty() && s.back() != '-') s += '-';
  }
  while (!s.empty() && s.back() == '-') s.pop_back();
  return s.empty() ? "window" : s;
}

// Whether a picture is wholly transparent (a window button that is only a hot spot).
bool invisible(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      if (row[x] >> 24 != 0) return false;
    }
  }
  return true;
}

// A gauge's name under its picture: on one line when it fits the cell, else on two, broken at
// the underscore or blank nearest its middle, and smaller only when a line still does not fit.
void cell_name(cairo_t* cr, const std::string& name, double x0, double top, double width) {
  cairo_select_font_face(cr, "B612", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  double size = 13;
  cairo_set_font_size(cr, size);
  auto advance = [&](const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
  };
  std::vector<std::string> lines = {name};
  if (advance(name) > width) {
    std::size_t best = std::string::npos;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      if ((name[i] == '_' || name[i] == ' ') &&
          (best == std::string::npos ||
           std::abs(static_cast<double>(i) - name.size() / 2.0) <
               std::abs(static_cast<double>(best) - name.size() / 2.0)))
        best = i;
    }
    if (best != std::string::npos) {
      lines = {name.substr(0, best + (name[best] == '_' ? 1 : 0)), name.substr(best + 1)};
    }
  }
  double widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, advance(line));
  if (widest > width) {
    size *= width / widest;
    cairo_set_font_size(cr, size);
  }
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.9);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    cairo_move_to(cr, x0 + (width - advance(lines[i])) / 2, top + size + i * size * 1.2);
    cairo_show_text(cr, lines[i].c_str());
  }
}

// Every gauge of a library side by side, each with its name under it. A gauge larger than the
// cell is drawn scaled down; a small one (a lamp, a switch, a window button) is enlarged by a
// whole factor with every pixel a sharp square, so the sheet shows its pixels as they are. A
// gauge that draws nothing (a window button that is only a hot spot) is shown as its hot spot's
// dashed outline, marked "invisible".
render::Surface contact_sheet(host::PanelHost& host, host::Module& module, render::Renderer& renderer,
                              int updates) {
  constexpr int CELL = 180, PICTURE = 150, COLUMNS = 6, LABEL = 30;
  std::vector<host::Gauge*> gauges;
  for (const GaugeHeader* h : module.gauge_table()) gauges.push_back(&host.install(module, h->name));
  host.update(std::max(updates, 1));
  const int rows = std::max<int>(1, (static_cast<int>(gauges.size()) + COLUMNS - 1) / COLUMNS);
  render::Surface sheet = render::new_surface(COLUMNS * CELL, rows * (CELL + LABEL) + 40);
  cairo_t* cr = cairo_create(sheet.get());
  cairo_set_source_rgb(cr, 0.17, 0.18, 0.19);
  cairo_paint(cr);
  cairo_select_font_face(cr, "B612", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 18);
  cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
  cairo_move_to(cr, 12, 27);
  cairo_show_text(cr, (module.name() + " — " + std::to_string(gauges.size()) + " gauges").c_str());
  for (std::size_t i = 0; i < gauges.size(); ++i) {
    const int col = static_cast<int>(i) % COLUMNS, row = static_cast<int>(i) / COLUMNS;
    const double x0 = col * CELL, y0 = 40 + row * (CELL + LABEL);
    const render::Size own = renderer.gauge_size(*gauges[i]);
    double k = std::min(static_cast<double>(PICTURE) / own.width, static_cast<double>(PICTURE) / own.height);
    if (k > 1) k = std::floor(k);
    const double w = own.width * k, h = own.height * k;
    const double left = x0 + (CELL - w) / 2, top = y0 + (CELL - h) / 2;
    render::Surface picture = renderer.render_gauge(*gauges[i]);
    cairo_save(cr);
    if (invisible(picture.get())) {
      const double dash[] = {6, 4};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_set_line_width(cr, 1.5);
      cairo_set_source_rgb(cr, 0.70, 0.72, 0.74);
      cairo_rectangle(cr, left + 0.75, top + 0.75, w - 1.5, h - 1.5);
      cairo_stroke(cr);
      cairo_select_font_face(cr, "B612", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 13);
      cairo_text_extents_t e;
      cairo_text_extents(cr, "invisible", &e);
      cairo_move_to(cr, left + (w - e.width) / 2 - e.x_bearing, top + (h - e.height) / 2 - e.y_bearing);
      cairo_show_text(cr, "invisible");
    } else if (k >= 1) {
      cairo_translate(cr, left, top);
      cairo_scale(cr, k, k);
      cairo_set_source_surface(cr, picture.get(), 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
    } else {
      cairo_translate(cr, left, top);
      cairo_scale(cr, k, k);
      renderer.draw(cr, *gauges[i]);
    }
    cairo_restore(cr);
    cell_name(cr, gauges[i]->name(), x0 + 4, y0 + CELL - 4, CELL - 8);
  }
  cairo_destroy(cr);
  return sheet;
}

int whole_panel(const Options& o) {
  std::error_code ec;
  fs::create_directories(o.out_dir, ec);
  if (ec) throw Failure{o.out_dir.string() + ": " + ec.message()};
  render::PanelConfig config = render::read_panel_config(o.panel);
  // The --var values join the panel's state, in place of the file's value for the same token.
  for (const VarSetting& v : o.vars) {
    std::erase_if(config.state, [&v](const render::StateValue& s) { return s.token == v.token; });
    config.state.push_back({.token = v.token, .value = v.value, .integer = v.integer, .line = 0});
  }

  host::PanelHost host;
  host::SimModel sim(host);
  hold_vars(host, sim, o.vars);
  std::printf("%s: loading the panel %s\n", PROGRAM, o.panel.c_str());
  render::Panel panel(host, std::move(config), o.plugins);
  host.update(std::max(o.updates, 1));
  render::Renderer renderer;
  renderer.set_night(o.night);

  // The pictures are drawn in turn and written at the end side by side, each on one of the
  // renderer's threads: encoding them is most of the run.
  struct Picture {
    render::Surface image;
    fs::path file;
  };
  std::vector<Picture> pictures;
  auto keep = [&pictures](cairo_surface_t* image, const fs::path& file) {
    pictures.push_back({render::Surface(cairo_surface_reference(image)), file});
  };
  const auto& windows = panel.config().windows;
  const std::size_t steps = windows.size() + 1 + std::size(LIBRARIES);
  std::size_t step = 0;
  auto progress = [&](const std::string& what) {
    std::printf("[%zu/%zu] %s\n", ++step, steps, what.c_str());
    std::fflush(stdout);
  };
  for (std::size_t w = 0; w < windows.size(); ++w) {
    if (!panel.shown(w)) {
      progress("window " + std::to_string(windows[w].number) + " \"" + windows[w].title + "\": hidden");
      continue;
    }
    const fs::path file = o.out_dir / ("window-" + std::to_string(windows[w].number) + "-" +
                                       file_name_of(windows[w].title) + ".png");
    progress("window " + std::to_string(windows[w].number) + " \"" + windows[w].title + "\" -> " +
             file.string());
    keep(panel.window_image(w, renderer), file);
  }
  const fs::path whole_file = o.out_dir / "panel.png";
  progress("the whole panel -> " + whole_file.string());
  keep(panel.panel_image(renderer), whole_file);
  for (const char* name : LIBRARIES) {
    const fs::path file = o.out_dir / ("gauges-" + std::string(name) + ".png");
    const fs::path library = o.plugins / (std::string(name) + ".so");
    if (!fs::exists(library)) {
      progress(std::string("contact sheet of ") + name + ": " + library.string() + " not found, skipped");
      continue;
    }
    progress(std::string("contact sheet of ") + name + " -> " + file.string());
    host::Module& module = load(host, o.plugins, name);
    keep(contact_sheet(host, module, renderer, o.updates).get(), file);
  }
  auto pixels = [](const Picture& p) {
    return cairo_image_surface_get_width(p.image.get()) * cairo_image_surface_get_height(p.image.get());
  };
  std::stable_sort(pictures.begin(), pictures.end(),
                   [&](const Picture& a, const Picture& b) { return pixels(a) > pixels(b); });  // largest first
  std::vector<std::string> failures(pictures.size());
  renderer.run_parts(pictures.size(), [&](std::size_t i) {
    render::write_png(pictures[i].image.get(), pictures[i].file, &failures[i]);
  });
  for (const std::string& why : failures) {
    if (!why.empty()) throw Failure{why};
  }
  std::printf("%s: the panel's pictures are in %s\n", PROGRAM, fs::absolute(o.out_dir).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    return o.out_dir.empty() ? one_gauge(o) : whole_panel(o);
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, f.message.c_str());
  } catch (const render::ConfigError& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
  } catch (const host::HostError& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
  }
  return 1;
}
