// layout.cpp — the layout rules of the artwork (see layout.h).
#include "tools/artwork/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace artwork {
namespace {

// Keeps one layout for the picture being drawn and checks it for texts that would be hard to read.
// layout_faults takes the ink box of each text and tests it against the pointer sweeps, the
// graduations, the texts after it and the smallest size, adding a sentence for each fault it
// reports. The geometric tests rest on distances from points and segments to an upright box. The
// layout is one static object shared by all callers, so begin_layout has to run before each
// picture, or notes of the last one would be checked again.
constexpr double PI = 3.14159265358979323846;

Layout& storage() {
  static Layout layout;
  return layout;
}

double point_box_distance(double x, double y, const Box& b) {
  // Inside the box's x range both differences are negative or zero, so 0.0 wins; a point inside
  // the box or on its edge is therefore at distance exactly 0.
  const double dx = std::max({b.x0 - x, 0.0, x - b.x1});
  const double dy = std::max({b.y0 - y, 0.0, y - b.y1});
  return std::hypot(dx, dy);
}

double point_segment_distance(double px, double py, double x0, double y0, double x1, double y1) {
  const double vx = x1 - x0, vy = y1 - y0;
  const double len2 = vx * vx + vy * vy;
  // Clamping t keeps the nearest point between the two ends. A segment of no length is treated as
  // its start point, which avoids dividing 0 by 0.
  const double t = len2 == 0 ? 0 : std::clamp(((px - x0) * vx + (py - y0) * vy) / len2, 0.0, 1.0);
  return std::hypot(px - (x0 + t * vx), py - (y0 + t * vy));
}

// Whether segments a-b and c-d cross each other (where they only touch, an end of one lies on
// the other, which the distances from the ends find).
bool segments_meet(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                   double dy) {
  auto cross = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
  const double d1 = cross(bx - ax, by - ay, cx - ax, cy - ay);
  const double d2 = cross(bx - ax, by - ay, dx - ax, dy - ay);
  const double d3 = cross(dx - cx, dy - cy, ax - cx, ay - cy);
  const double d4 = cross(dx - cx, dy - cy, bx - cx, by - cy);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

// Whether two texts' ink boxes come closer than TEXT_GAP, where they read as one.
constexpr double TEXT_GAP = 1.5;
bool overlap(const Box& a, const Box& b) {
  // Both axes must be close. A box ending at x = 10 overlaps one starting at 11, since 10 + 1.5 >
  // 11, but not one starting at 11.5.
  return a.x0 < b.x1 + TEXT_GAP && b.x0 < a.x1 + TEXT_GAP && a.y0 < b.y1 + TEXT_GAP &&
         b.y0 < a.y1 + TEXT_GAP;
}

std::string quoted(const Text& t) { return "\"" + t.text + "\""; }

std::string where(const Box& b) {
  char s[64];
  std::snprintf(s, sizeof s, "(%.0f,%.0f)-(%.0f,%.0f)", b.x0, b.y0, b.x1, b.y1);
  return s;
}

// Whether a pointer of the sweep, at some angle of its range, comes within its half width of the
// box, or its hub does.
bool swept(const Sweep& s, const Box& b) {
  if (point_box_distance(s.cx, s.cy, b) < s.hub) return true;
  const double span = std::max(0.0, s.to - s.from);
  // A step is at most a quarter of a degree, about 0.44 px at the tip of a 100 px pointer. A span
  // of 0 still gets one step, so the division by steps below holds.
  const int steps = std::max(1, static_cast<int>(std::ceil(span / (0.25 * PI / 180))));
  for (int i = 0; i <= steps; ++i) {
    const double a = s.from + span * i / steps;
    const double ux = std::cos(a), uy = std::sin(a);
    if (segment_box_distance(s.cx - ux * s.tail, s.cy - uy * s.tail, s.cx + ux * s.reach,
                             s.cy + uy * s.reach, b) < s.half_width)
      return true;
  }
  return false;
}

}  // namespace

Layout& current_layout() { return storage(); }
void begin_layout() { storage() = Layout{}; }

double segment_box_distance(double x0, double y0, double x1, double y1, const Box& b) {
  if (point_box_distance(x0, y0, b) == 0 || point_box_distance(x1, y1, b) == 0) return 0;
  const double corners[4][2] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
  double best = std::min(point_box_distance(x0, y0, b), point_box_distance(x1, y1, b));
  for (int i = 0; i < 4; ++i) {
    const double* p = corners[i];
    const double* q = corners[(i + 1) % 4];
    if (segments_meet(x0, y0, x1, y1, p[0], p[1], q[0], q[1])) return 0;
    // When the two do not meet, the shortest distance starts at an end of the segment or at a
    // corner of the box, so two ends and four corners are enough.
    best = std::min(best, point_segment_distance(p[0], p[1], x0, y0, x1, y1));
  }
  return best;
}

std::vector<std::string> layout_faults(const Layout& layout, double panel_scale) {
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    const Text& t = layout.texts[i];
    for (const Sweep& s : layout.sweeps) {
      if (!t.figure && swept(s, t.box)) {
        faults.push_back(quoted(t) + " at " + where(t.box) + " lies under " + s.what);
      }
    }
    for (const Stroke& g : layout.graduations) {
      if (segment_box_distance(g.x0, g.y0, g.x1, g.y1, t.box) < g.width / 2) {
        char s[96];
        std::snprintf(s, sizeof s, " overlaps the graduation (%.0f,%.0f)-(%.0f,%.0f)", g.x0, g.y0,
                      g.x1, g.y1);
        faults.push_back(quoted(t) + " at " + where(t.box) + s);
        // One graduation is reported for each text, while sweeps and other texts are each
        // reported.
        break;
      }
    }
    // Starting after i reports each pair once.
    for (std::size_t j = i + 1; j < layout.texts.size(); ++j) {
      // Group 0 means no group, so two texts that both carry 0 are still compared.
      if ((t.group == 0 || t.group != layout.texts[j].group) && overlap(t.box, layout.texts[j].box)) {
        faults.push_back(quoted(t) + " at " + where(t.box) + " overlaps " + quoted(layout.texts[j]) +
                         " at " + where(layout.texts[j].box));
      }
    }
    // The small tolerance lets through a size that misses the limit only by rounding: 12 px drawn
    // at 0.5 passes as 6 px, 11 px fails as 5.5.
    if (panel_scale > 0 && t.size * panel_scale < MIN_TEXT_PX - 1e-9) {
      char s[128];
      std::snprintf(s, sizeof s, " is %.1f px on the panel (%.1f px drawn at %.2f), under %.0f px",
                    t.size * panel_scale, t.size, panel_scale, MIN_TEXT_PX);
      faults.push_back(quoted(t) + s);
    }
  }
  return faults;
}

}  // namespace artwork
