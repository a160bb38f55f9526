// main.cpp — orvik-artwork, the artwork generator: draws every bitmap of a gauge library from
// the recipe table and writes them as 24-bit BMP files for the build to pack into the library.
//
//   orvik-artwork --library NAME --data FILE --out DIR   draw NAME's bitmaps into DIR/<id>.bmp
//   orvik-artwork --list [NAME]                          the recipe table: library, id, size, what
//
// FILE is the library's data twin (built from the same gauge sources, without resources): the
// generator installs every gauge of it in the stand-in host so that recipes read positions and
// the calibrations the host filled. DIR is emptied of old BMP files first, so a recipe taken
// away leaves no picture behind. Exit status 1 for a failed recipe, file or library (the message
// names it), 2 for a bad command line.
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
#include "tools/artwork/artwork.h"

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
               "usage: orvik-artwork --library NAME --data FILE --out DIR\n"
               "       orvik-artwork --list [NAME]\n"
               "  --library NAME  the gauge library whose bitmaps to draw (Orvik_Instr, ...)\n"
               "  --data FILE     the library's data twin, loaded to read its gauges\n"
               "  --out DIR       where <id>.bmp files are written (old ones removed)\n"
               "  --list [NAME]   print the recipe table (of one library)\n");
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

int draw(const std::string& library, const fs::path& data, const fs::path& out) {
  host::PanelHost host;
  host::Module& module = host.load(data);
  artwork::Context context{module, {}};
  for (const GaugeHeader* h : module.gauge_table()) {
    context.gauges.push_back(&host.install(module, h->name));
  }
  host.update();

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) throw std::runtime_error(out.string() + ": " + ec.message());
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".bmp") fs::remove(entry.path());
  }
  int written = 0;
  for (const artwork::Recipe* r : recipes_of(library)) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r->width, r->height);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    r->draw(cr, context);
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
  std::printf("orvik-artwork: %s: %d bitmaps in %s\n", library.c_str(), written, out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library, only;
  fs::path data, out;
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
    return draw(library, data, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvik-artwork: %s\n", e.what());
    return 1;
  }
}
