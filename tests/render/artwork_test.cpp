// artwork_test.cpp — every picture an element can name is in its library.
//
// The libraries listed here have their artwork: every gauge of their gauge table (an empty list)
// or the gauges named; later families add theirs. For each gauge, every element's bitmap (a String has none), a Moving or Sprite element's mask (id + 1),
// every picture of an Icon (id … id + count − 1), and for the window buttons every picture the
// "b" key may choose (10 to 310), must be a BMP the renderer can read.
//
// Sizes, read from the built libraries against the element records: a Sprite's image and mask are
// both as large as twice the distance from the mask's corner (the position) to its centre (the
// offset); a Moving strip is as wide as its window for a drum that rolls up and down, as tall for
// a strip that slides sideways, and longer than the window along its travel; and the pictures
// whose sizes the instruments' descriptions fix have them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/panel_host.h"
#include "render/bitmap.h"

namespace {

struct WithArtwork {
  const char* library;
  std::vector<std::string> gauges;  // empty: every gauge of the library's gauge table
};

std::vector<std::string> buttons() {
  std::vector<std::string> v;
  for (int i = 1; i <= 31; ++i) v.push_back((i < 10 ? "Button0" : "Button") + std::to_string(i));
  return v;
}

const std::vector<WithArtwork>& with_artwork() {
  static const std::vector<WithArtwork> list = {
      {"Orvik_Instr", {}},
      {"Window_Buttons", buttons()},
      {"Orvik_Engine", {}},
  };
  return list;
}

std::vector<int32_t> ids_named_by(const GaugeElement* e) {
  switch (e->kind) {
    case ELEMENT_STRING:
      return {};
    case ELEMENT_MOVING:
    case ELEMENT_SPRITE:
      return {e->bitmap, e->bitmap + 1};
    case ELEMENT_ICON: {
      std::vector<int32_t> v;
      const auto* icon = reinterpret_cast<const IconElement*>(e);
      for (uint32_t k = 0; k < icon->bitmap_count; ++k) v.push_back(e->bitmap + static_cast<int32_t>(k));
      return v;
    }
    default:
      return {e->bitmap};
  }
}

void expect_readable(const host::Module& module, const std::string& where, int32_t id) {
  render::Rgb24 rgb;
  std::string why = "not in the module";
  const auto bytes = module.bitmap(id);
  EXPECT_TRUE(!bytes.empty() && render::parse_bmp(bytes, rgb, &why))
      << module.name() << " " << where << ": bitmap " << id << ": " << why;
}

TEST(Artwork, EveryBitmapAnElementCanNameIsInItsModule) {
  host::PanelHost panel;
  for (const WithArtwork& family : with_artwork()) {
    host::Module& module = panel.load(std::string(ORVIK_PLUGIN_DIR) + "/" + family.library + ".so");
    std::vector<std::string> gauges = family.gauges;
    if (gauges.empty()) {
      for (const GaugeHeader* h : module.gauge_table()) {
        const char* name = h->name;  // read by value: the packed header's field is unaligned
        gauges.emplace_back(name);
      }
      EXPECT_FALSE(gauges.empty()) << family.library;
    }
    for (const std::string& name : gauges) {
      host::Gauge& gauge = panel.install(module, name);
      for (const GaugeElement* e : gauge.elements()) {
        for (int32_t id : ids_named_by(e)) expect_readable(module, "gauge " + name, id);
      }
    }
    if (std::string(family.library) == "Window_Buttons") {
      for (int32_t id = 10; id <= 310; id += 10) expect_readable(module, "key b", id);
    }
  }
}

struct Picture {
  int width = 0, height = 0;
};

Picture size_of(const host::Module& module, int32_t id) {
  render::Rgb24 rgb;
  std::string why;
  const auto bytes = module.bitmap(id);
  if (bytes.empty() || !render::parse_bmp(bytes, rgb, &why)) return {};
  return {rgb.width, rgb.height};
}

std::string text(Picture p) { return std::to_string(p.width) + "x" + std::to_string(p.height); }

// Every gauge of every library installed once, with each bitmap id's element kind and records.
struct Installed {
  host::PanelHost panel;
  std::vector<std::pair<host::Module*, host::Gauge*>> gauges;
  Installed() {
    for (const char* library : {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"}) {
      host::Module& m = panel.load(std::string(ORVIK_PLUGIN_DIR) + "/" + library + ".so");
      for (const GaugeHeader* h : m.gauge_table()) {
        const char* name = h->name;
        gauges.emplace_back(&m, &panel.install(m, name));
      }
    }
  }
};

TEST(Artwork, SpriteImagesAndMasksAreTheSizeOfTheirWindow) {
  Installed all;
  int sprites = 0;
  for (auto [module, gauge] : all.gauges) {
    for (const GaugeElement* e : gauge->elements()) {
      if (e->kind != ELEMENT_SPRITE) continue;
      ++sprites;
      const Picture window{2 * (e->offset_x - e->x), 2 * (e->offset_y - e->y)};
      const Picture image = size_of(*module, e->bitmap), mask = size_of(*module, e->bitmap + 1);
      const std::string where = module->name() + " " + gauge->name() + " sprite " + std::to_string(e->bitmap);
      EXPECT_EQ(text(mask), text(window)) << where << ": mask " << e->bitmap + 1;
      EXPECT_EQ(text(image), text(window)) << where << ": image";
    }
  }
  EXPECT_EQ(sprites, 3);  // the attitude sphere, the HSI's deviation bar, the chronograph's ring
}

TEST(Artwork, MovingStripsFitTheirWindows) {
  Installed all;
  for (auto [module, gauge] : all.gauges) {
    for (const GaugeElement* e : gauge->elements()) {
      if (e->kind != ELEMENT_MOVING) continue;
      const auto* m = reinterpret_cast<const MovingElement*>(e);
      const bool sideways = m->var_x.token != 0;  // the compass strip; the drums roll up and down
      const Picture strip = size_of(*module, e->bitmap), mask = size_of(*module, e->bitmap + 1);
      const std::string where = module->name() + " " + gauge->name() + " strip " + std::to_string(e->bitmap) +
                                " " + text(strip) + " behind " + text(mask);
      ASSERT_GT(mask.width * mask.height, 0) << where;
      if (sideways) {
        EXPECT_EQ(strip.height, mask.height) << where;
        EXPECT_GT(strip.width, mask.width) << where;
      } else {
        EXPECT_EQ(strip.width, mask.width) << where;
        EXPECT_GT(strip.height, mask.height) << where;
      }
    }
  }
}

TEST(Artwork, StripsSpritesAndMasksHaveTheirDescribedSizes) {
  Installed all;
  // library, bitmap → width x height, as the gauges' descriptions give them.
  const std::vector<std::tuple<std::string, int32_t, std::string>> sizes = {
      {"Orvik_Instr", 3280, "256x256"}, {"Orvik_Instr", 3281, "256x256"},  // attitude sphere
      {"Orvik_Instr", 1330, "531x59"},  {"Orvik_Instr", 1331, "111x59"},   // compass strip
      {"Orvik_Engine", 1170, "12x242"}, {"Orvik_Engine", 1171, "12x22"},   // fuel-used drums
  };
  std::map<std::string, host::Module*> modules;
  for (auto [module, gauge] : all.gauges) modules[module->name()] = module;
  for (const auto& [library, id, size] : sizes) {
    EXPECT_EQ(text(size_of(*modules.at(library), id)), size) << library << " bitmap " << id;
  }
}

}  // namespace
