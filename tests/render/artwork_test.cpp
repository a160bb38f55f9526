// artwork_test.cpp — every picture an element can name is in its library.
//
// The libraries listed here have their artwork: every gauge of their gauge table (an empty list)
// or the gauges named; later families add theirs. For each gauge, every element's bitmap (a String has none), a Moving or Sprite element's mask (id + 1),
// every picture of an Icon (id … id + count − 1), and for the window buttons every picture the
// "b" key may choose (10 to 310), must be a BMP the renderer can read.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
