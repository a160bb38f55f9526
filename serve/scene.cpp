// scene.cpp — the element trees and drawn states the page draws the gauges from.
#include "serve/scene.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace serve {

using nlohmann::json;

namespace {

// Positions to a hundredth of a pixel and angles to a tenth of a degree (a twentieth of a pixel
// at the tip of a 30-pixel needle, a quarter at 150) are as fine as any
// picture shows; a strip's place along its range is a fraction of a strip hundreds of pixels
// long, so it keeps four decimals (a tenth of a pixel on a 1000-pixel strip).
constexpr int PIXELS = 2;
constexpr int DEGREES = 1;
constexpr int FRACTION = 4;
constexpr int SCALE = 4;

// The renderer draws nothing placed farther than this from the picture (render/renderer.cpp).
constexpr double FARTHEST_PX = 16777216.0;

bool placeable(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= FARTHEST_PX &&
         std::fabs(y) <= FARTHEST_PX;
}

// A turn of the same picture, kept small so that it prints short.
double turn(double degrees) {
  const double t = std::fmod(degrees, 360.0);
  return t == 0 ? 0 : t;  // no "-0"
}

void append_text(std::string& out, const std::string& text) {
  out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void append_number(std::string& out, double value, int decimals) {
  char buffer[48];
  const int written = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::size_t length = written < 0 ? 0 : std::min<std::size_t>(written, sizeof buffer - 1);
  if (std::memchr(buffer, '.', length) != nullptr) {
    while (length > 0 && buffer[length - 1] == '0') --length;
    if (length > 0 && buffer[length - 1] == '.') --length;
  }
  if (length == 2 && buffer[0] == '-' && buffer[1] == '0') {
    out += '0';
    return;
  }
  out.append(buffer, length);
}

json element_tree(const host::Gauge& gauge) {
  json tree = json::array();
  for (const host::Drawn& d : gauge.drawn()) {
    const GaugeElement* e = d.element;
    if (e == nullptr) {
      tree.push_back(json::array({d.kind, d.depth, 0, 0, 0, 0, 0}));
      continue;
    }
    tree.push_back(json::array({d.kind, d.depth, e->image_flags, e->offset_x, e->offset_y, e->x,
                                e->y}));
  }
  return tree;
}

std::string drawn_state(const host::Drawn& d, std::size_t* last_field) {
  *last_field = std::string::npos;
  if (d.element == nullptr || !d.visible) return "null";
  std::string out = "[";
  auto number = [&](double v, int decimals) {
    if (out.size() > 1) out += ',';
    *last_field = out.size();
    append_number(out, v, decimals);
  };
  // Which picture, and where: the first three numbers of every kind but String.
  auto picture_at = [&] {
    number(d.bitmap, 0);
    number(d.x, PIXELS);
    number(d.y, PIXELS);
  };
  switch (d.kind) {
    case ELEMENT_STATIC:
    case ELEMENT_SLIDER:
    case ELEMENT_ICON:
      if (!placeable(d.x, d.y)) return "null";
      picture_at();
      break;
    case ELEMENT_NEEDLE:
      if (!placeable(d.x, d.y) || !std::isfinite(d.angle_deg * M_PI / 180.0)) return "null";
      picture_at();
      number(turn(d.angle_deg), DEGREES);
      break;
    case ELEMENT_MOVING:
      if (!placeable(d.x, d.y)) return "null";
      picture_at();
      number(d.strip_x, FRACTION);
      number(d.strip_y, FRACTION);
      break;
    case ELEMENT_SPRITE:
      if (!placeable(d.x, d.y) || !std::isfinite(d.angle_deg * M_PI / 180.0) ||
          !std::isfinite(d.texture_scale_x) || !std::isfinite(d.texture_scale_y) ||
          d.texture_scale_x == 0 || d.texture_scale_y == 0) {
        return "null";
      }
      picture_at();
      number(d.texture_scale_x, SCALE);
      number(d.texture_scale_y, SCALE);
      number(turn(d.angle_deg), DEGREES);
      break;
    case ELEMENT_STRING:
      if (!placeable(d.x, d.y)) return "null";
      number(d.x, PIXELS);
      number(d.y, PIXELS);
      number(d.box_w, 0);
      number(d.box_h, 0);
      number(d.text_colour, 0);
      number(d.background_colour, 0);
      number(d.text_format, 0);
      out += ',';
      append_text(out, d.font);
      out += ',';
      append_text(out, d.text);
      *last_field = std::string::npos;
      break;
    default:
      return "null";
  }
  out += ']';
  return out;
}

}  // namespace serve
