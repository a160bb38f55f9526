// main.cpp — orvik-artwork, the artwork generator: draws every bitmap of a gauge library from
// the recipe table and writes them as 24-bit BMP files for the build to pack into the library.
//
//   orvik-artwork --library NAME --data FILE [--panel PANEL] --out DIR
//       draw NAME's bitmaps into DIR/<id>.bmp
//   orvik-artwork --list [NAME]      the recipe table: library, id, size, what
//
// FILE is the library's data twin (built from the same gauge sources, without resources): the
// generator installs every gauge of it in the stand-in host so that recipes read positions and
// the calibrations the host filled. DIR is emptied of old BMP files first, so a recipe taken
// away leaves no picture behind.
//
// Every picture is checked against the layout rules of layout.h as it is drawn: a legend or
// figure under a pointer's normal range or hub, a text over a graduation or another text, and,
// with PANEL (a panel configuration, the default panel in the build), a text smaller than
// MIN_TEXT_PX at the size the panel shows the picture. Each fault is printed with the bitmap and
// the text, and the run fails once every picture is drawn.
//
// Exit status 1 for a failed recipe, file, library or layout rule (the message names it), 2 for
// a bad command line.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/bitmap.h"
#include "render/panel_config.h"
#include "tools/artwork/artwork.h"
#include "tools/artwork/layout.h"

namespace artwork {

namespace {
std::vector<const RecipeBook*>& shelf_storage() {
  static std::vector<const RecipeBook*> books;
  return books;
}
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "orvik-artwork: %s\n", message.c_str());
  std::exit(1);
}
}  // namespace

RecipeBook::RecipeBook(const char* library_name, const char* family_name,
                       std::span<const Recipe> table)
    : library(library_name), family(family_name), recipes(table) {
  shelf_storage().push_back(this);
}

const std::vector<const RecipeBook*>& shelf() { return shelf_storage(); }

const host::Gauge& Context::gauge(const char* name) const {
  for (const host::Gauge* g : gauges) {
    if (g->name() == name) return *g;
  }
  die(module.name() + " has no gauge \"" + name + "\" for its artwork");
}

const GaugeElement& Context::element(const char* name, int32_t id, uint32_t kind) const {
  for (const GaugeElement* e : gauge(name).elements()) {
    if (e->bitmap == id && e->kind == kind) return *e;
  }
  die(module.name() + ": gauge \"" + name + "\" has no element of kind " + std::to_string(kind) +
      " showing bitmap " + std::to_string(id));
}

const NeedleElement& Context::needle(const char* name, int32_t id) const {
  return reinterpret_cast<const NeedleElement&>(element(name, id, ELEMENT_NEEDLE));
}

}  // namespace artwork

namespace {

namespace fs = std::filesystem;

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: orvik-artwork --library NAME --data FILE [--panel PANEL] --out DIR\n"
               "       orvik-artwork --list [NAME]\n"
               "  --library NAME  the gauge library whose bitmaps to draw (Orvik_Instr, ...)\n"
               "  --data FILE     the library's data twin, loaded to read its gauges\n"
               "  --panel PANEL   a panel configuration: no text may be smaller than %.0f px\n"
               "                  at the size it shows each picture\n"
               "  --out DIR       where <id>.bmp files are written (old ones removed)\n"
               "  --list [NAME]   print the recipe table (of one library)\n",
               artwork::MIN_TEXT_PX);
}

std::vector<const artwork::Recipe*> recipes_of(const std::string& library) {
  std::vector<const artwork::Recipe*> out;
  std::map<int32_t, const char*> families;
  for (const artwork::RecipeBook* book : artwork::shelf()) {
    if (library != book->library) continue;
    for (const artwork::Recipe& r : book->recipes) {
      if (auto [it, fresh] = families.emplace(r.id, book->family); !fresh) {
        std::fprintf(stderr, "orvik-artwork: %s bitmap %d has a recipe in \"%s\" and in \"%s\"\n",
                     library.c_str(), r.id, it->second, book->family);
        std::exit(1);
      }
      out.push_back(&r);
    }
  }
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->id < b->id; });
  return out;
}

int list(const std::string& only) {
  std::vector<std::string> libraries;
  for (const artwork::RecipeBook* book : artwork::shelf()) {
    if ((only.empty() || only == book->library) &&
        std::find(libraries.begin(), libraries.end(), book->library) == libraries.end())
      libraries.emplace_back(book->library);
  }
  std::sort(libraries.begin(), libraries.end());
  for (const std::string& library : libraries) {
    for (const artwork::Recipe* r : recipes_of(library)) {
      std::printf("%s %d %dx%d %s\n", library.c_str(), r->id, r->width, r->height, r->what);
    }
  }
  return 0;
}

// Every bitmap id an element names: its own, a Moving or Sprite element's mask, an Icon's
// pictures.
std::vector<int32_t> ids_of(const GaugeElement& e) {
  switch (e.kind) {
    case ELEMENT_STRING:
      return {};
    case ELEMENT_MOVING:
    case ELEMENT_SPRITE:
      return {e.bitmap, e.bitmap + 1};
    case ELEMENT_ICON: {
      std::vector<int32_t> v;
      const auto& icon = reinterpret_cast<const IconElement&>(e);
      for (uint32_t k = 0; k < icon.bitmap_count; ++k) v.push_back(e.bitmap + static_cast<int32_t>(k));
      return v;
    }
    default:
      return {e.bitmap};
  }
}

// How much the panel scales each bitmap of the library: the gauge's width on the panel over its
// background's width (or height, when the panel gives one that squeezes it), the smallest where a
// picture is shown by several gauges. A picture that no element of a gauge on the panel names (an
// unused legend) has no size there and no size rule.
std::map<int32_t, double> panel_scales(const fs::path& panel, const artwork::Context& context,
                                       const std::vector<const artwork::Recipe*>& recipes) {
  std::map<int32_t, double> scales;
  if (panel.empty()) return scales;
  std::map<int32_t, const artwork::Recipe*> recipe_of;
  for (const artwork::Recipe* r : recipes) recipe_of[r->id] = r;
  const render::PanelConfig config = render::read_panel_config(panel);
  for (const render::PanelWindow& window : config.windows) {
    for (const render::PanelGauge& g : window.gauges) {
      if (g.module != context.module.name()) continue;
      const host::Gauge* gauge = nullptr;
      for (const host::Gauge* candidate : context.gauges) {
        if (candidate->name() == g.gauge) gauge = candidate;
      }
      if (gauge == nullptr || gauge->elements().empty()) continue;
      const auto background = recipe_of.find(gauge->elements().front()->bitmap);
      if (background == recipe_of.end() || g.width <= 0) continue;
      double scale = static_cast<double>(g.width) / background->second->width;
      if (g.height > 0) scale = std::min(scale, static_cast<double>(g.height) / background->second->height);
      for (const GaugeElement* e : gauge->elements()) {
        for (int32_t id : ids_of(*e)) {
          auto [it, fresh] = scales.emplace(id, scale);
          if (!fresh) it->second = std::min(it->second, scale);
        }
      }
    }
  }
  return scales;
}

int draw(const std::string& library, const fs::path& data, const fs::path& panel,
         const fs::path& out) {
  host::PanelHost host;
  host::Module& module = host.load(data);
  artwork::Context context{module, {}};
  for (const GaugeHeader* h : module.gauge_table()) {
    context.gauges.push_back(&host.install(module, h->name));
  }
  host.update();
  const std::vector<const artwork::Recipe*> recipes = recipes_of(library);
  const std::map<int32_t, double> scales = panel_scales(panel, context, recipes);

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) throw std::runtime_error(out.string() + ": " + ec.message());
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".bmp") fs::remove(entry.path());
  }
  int written = 0, faults = 0;
  for (const artwork::Recipe* r : recipes) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r->width, r->height);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    artwork::begin_layout();
    r->draw(cr, context);
    const auto scale = scales.find(r->id);
    for (const std::string& fault :
         artwork::layout_faults(artwork::current_layout(), scale == scales.end() ? 0 : scale->second)) {
      std::fprintf(stderr, "orvik-artwork: %s bitmap %d (%s): %s\n", library.c_str(), r->id, r->what,
                   fault.c_str());
      ++faults;
    }
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      throw std::runtime_error(library + " bitmap " + std::to_string(r->id) + " (" + r->what +
                               "): " + cairo_status_to_string(status));
    }
    std::string why;
    const bool ok = render::write_bmp24(s, out / (std::to_string(r->id) + ".bmp"), &why);
    cairo_surface_destroy(s);
    if (!ok) throw std::runtime_error(why);
    ++written;
  }
  if (faults > 0) {
    std::fprintf(stderr, "orvik-artwork: %s: %d layout faults\n", library.c_str(), faults);
    return 1;
  }
  std::printf("orvik-artwork: %s: %d bitmaps in %s\n", library.c_str(), written, out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library, only;
  fs::path data, out, panel;
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orvik-artwork: %s needs a value\n", what);
        usage(stderr);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--library") {
      library = value("--library");
    } else if (a == "--data") {
      data = value("--data");
    } else if (a == "--panel") {
      panel = value("--panel");
    } else if (a == "--out") {
      out = value("--out");
    } else if (a == "--list") {
      listing = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') only = argv[++i];
    } else {
      std::fprintf(stderr, "orvik-artwork: unknown argument '%s'\n", argv[i]);
      usage(stderr);
      return 2;
    }
  }
  if (listing) return list(only);
  if (library.empty() || data.empty() || out.empty()) {
    std::fprintf(stderr, "orvik-artwork: --library, --data and --out are all needed\n");
    usage(stderr);
    return 2;
  }
  try {
    return draw(library, data, panel, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvik-artwork: %s\n", e.what());
    return 1;
  }
}
