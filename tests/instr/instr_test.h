// instr_test.h — what the flight-instrument tests share: Orvik_Instr loaded in the stand-in
// host, the events the gauges sent, and directions on a dial.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/panel_host.h"

namespace instr_test {

inline std::filesystem::path instr_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "Orvik_Instr.so";
}

struct Point {
  double x;
  double y;
};

// Direction from `from` to `to`, degrees clockwise from +x on the bitmap (y downwards).
inline double direction_deg(Point from, Point to) {
  return std::atan2(to.y - from.y, to.x - from.x) * 180.0 / 3.14159265358979323846;
}

// The turn from direction a to direction b, in (−180, 180].
inline double turn_deg(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

// Every event the host recorded, in order.
inline std::vector<host::SentEvent> events(const host::PanelHost& panel) { return panel.events(); }

// The text a String element's callback left in the instance's buffer.
inline std::string buffer_text(host::Gauge& gauge, std::size_t index) {
  const auto* s = reinterpret_cast<const StringElement*>(gauge.elements().at(index));
  return std::string(s->text);
}

class Instr : public testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& instr = panel.load(instr_library());

  host::Gauge& install(const char* name) { return panel.install(instr, name); }

  const host::Drawn& drawn(host::Gauge& gauge, std::size_t index) {
    const auto& all = gauge.drawn();
    EXPECT_LT(index, all.size());
    return all.at(index);
  }

  // An Icon's picture: its bitmap id, or −1 when nothing is drawn.
  int32_t picture(host::Gauge& gauge, std::size_t index) {
    const host::Drawn& d = drawn(gauge, index);
    return d.visible ? d.bitmap : -1;
  }
};

}  // namespace instr_test
