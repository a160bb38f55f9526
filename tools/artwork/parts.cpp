// parts.cpp — the drawing parts of the artwork (see parts.h).
#include "tools/artwork/parts.h"

#include <algorithm>
#include <cmath>

#include "frame/calibration.h"

namespace artwork {
namespace {

constexpr double PI = 3.14159265358979323846;

void font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "B612", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
  cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

void screw(cairo_t* cr, double x, double y, double r) {
  cairo_pattern_t* g = cairo_pattern_create_radial(x - r / 3, y - r / 3, 0, x, y, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.56, 0.57);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.16, 0.17);
  cairo_set_source(cr, g);
  cairo_arc(cr, x, y, r, 0, 2 * PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
  cairo_set_line_width(cr, 1.4);
  cairo_move_to(cr, x - r * 0.7, y + r * 0.7);
  cairo_line_to(cr, x + r * 0.7, y - r * 0.7);
  cairo_stroke(cr);
}

}  // namespace

void set(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

double Scale::angle(double value) const {
  return calibration_angle(value, table, count) * PI / 180.0;
}

Scale scale_of(const NeedleElement& needle) {
  return {static_cast<double>(needle.head.x), static_cast<double>(needle.head.y),
          needle.calibration, needle.point_count};
}

void dial_face(cairo_t* cr, double w, double h, double cx, double cy, double r) {
  set(cr, FACE);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgb(cr, 0.16, 0.16, 0.17);
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  cairo_stroke(cr);
}

void graduation(cairo_t* cr, const Scale& s, double value, double outer, double length,
                double width) {
  const double a = s.angle(value);
  const double c = std::cos(a), n = std::sin(a);
  set(cr, FIGURE);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, s.cx + c * outer, s.cy + n * outer);
  cairo_line_to(cr, s.cx + c * (outer - length), s.cy + n * (outer - length));
  cairo_stroke(cr);
}

void legend(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb colour,
            bool bold) {
  font(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  set(cr, colour);
  cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void figure(cairo_t* cr, const Scale& s, double value, double radius, const std::string& text,
            double size) {
  const double a = s.angle(value);
  legend(cr, s.cx + std::cos(a) * radius, s.cy + std::sin(a) * radius, text, size, FIGURE, true);
}

void pointer(cairo_t* cr, const PointerStyle& p) {
  const double x = p.pivot_x, y = p.pivot_y, half = p.width / 2;
  cairo_save(cr);
  // Blade: from the hub, tapering to a point.
  cairo_move_to(cr, x, y - half);
  cairo_line_to(cr, x + p.length * 0.86, y - half * 0.55);
  cairo_line_to(cr, x + p.length, y);
  cairo_line_to(cr, x + p.length * 0.86, y + half * 0.55);
  cairo_line_to(cr, x, y + half);
  // Counterweight tail.
  cairo_line_to(cr, x - p.tail + half, y + half * 1.2);
  cairo_line_to(cr, x - p.tail, y);
  cairo_line_to(cr, x - p.tail + half, y - half * 1.2);
  cairo_close_path(cr);
  if (p.stripes) {
    cairo_clip_preserve(cr);
    set(cr, POINTER);
    cairo_fill(cr);
    set(cr, RED);
    for (double s = x + 6; s < x + p.length; s += 14) {
      cairo_rectangle(cr, s, y - p.width, 7, 2 * p.width);
    }
    cairo_fill(cr);
    cairo_reset_clip(cr);
  } else {
    set(cr, p.colour);
    cairo_fill(cr);
  }
  // Hub with a dark cap.
  cairo_arc(cr, x, y, p.hub, 0, 2 * PI);
  set(cr, p.stripes ? RED : p.colour);
  cairo_fill(cr);
  cairo_arc(cr, x, y, p.hub * 0.55, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
  cairo_fill(cr);
  cairo_restore(cr);
}

void bezel(cairo_t* cr, double w, double h, double cx, double cy, double window, unsigned screws) {
  cairo_save(cr);
  rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 14);
  cairo_arc_negative(cr, cx, cy, window, 2 * PI, 0);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgb(g, 0, BEZEL.r + 0.06, BEZEL.g + 0.06, BEZEL.b + 0.06);
  cairo_pattern_add_color_stop_rgb(g, 1, BEZEL.r - 0.08, BEZEL.g - 0.08, BEZEL.b - 0.08);
  cairo_set_source(cr, g);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // A chamfer ring around the window, darker below, lighter above.
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx, cy - window, cx, cy + window);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.08, 0.08, 0.09);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.42, 0.43, 0.44);
  cairo_set_source(cr, ring);
  cairo_set_line_width(cr, 5);
  cairo_arc(cr, cx, cy, window + 2.5, 0, 2 * PI);
  cairo_stroke(cr);
  cairo_pattern_destroy(ring);
  const double inset = std::min(w, h) * 0.075;
  const double sr = std::min(w, h) * 0.028;
  const double corners[4][2] = {{inset, inset}, {w - inset, inset}, {w - inset, h - inset},
                                {inset, h - inset}};
  for (int i = 0; i < 4; ++i) {
    if (screws & (1u << i)) screw(cr, corners[i][0], corners[i][1], sr);
  }
  cairo_restore(cr);
}

void knob(cairo_t* cr, double cx, double cy, double r) {
  cairo_save(cr);
  const int teeth = 24;
  cairo_new_path(cr);
  for (int i = 0; i < teeth * 2; ++i) {
    const double a = i * PI / teeth;
    const double rr = i % 2 == 0 ? r : r * 0.92;
    cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.37, 0.38);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.10, 0.11);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_arc(cr, cx, cy, r * 0.7, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.16);
  cairo_fill(cr);
  set(cr, FIGURE);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, cx + r * 0.2, cy);
  cairo_line_to(cr, cx + r * 0.66, cy);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void counter_recess(cairo_t* cr, double x, double y, double w, double h) {
  set(cr, RECESS);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.46);
  cairo_set_line_width(cr, 1.5);
  cairo_rectangle(cr, x - 1.5, y - 1.5, w + 3, h + 3);
  cairo_stroke(cr);
}

void window_mask(cairo_t* cr, double w, double h) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
}

int counter_strip_height(double cell_h, double window_h, std::size_t labels) {
  return static_cast<int>(std::lround(cell_h * (labels - 1) + window_h));
}

void hatching(cairo_t* cr, double x, double y, double w, double h, double band) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  set(cr, FIGURE);
  cairo_paint(cr);
  set(cr, RECESS);
  for (double d = -h; d < w + h; d += 2 * band) {
    cairo_move_to(cr, x + d, y + h);
    cairo_line_to(cr, x + d + band, y + h);
    cairo_line_to(cr, x + d + band + h, y);
    cairo_line_to(cr, x + d + h, y);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void counter_strip(cairo_t* cr, double w, double cell_h, double window_h,
                   const std::vector<std::string>& labels, double size) {
  const double h = counter_strip_height(cell_h, window_h, labels.size());
  set(cr, RECESS);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const double centre = window_h / 2 + cell_h * i;
    if (labels[i].empty()) {
      hatching(cr, 1, centre - cell_h / 2 + 1, w - 2, cell_h - 2, 4);
    } else {
      legend(cr, w / 2, centre, labels[i], size, FIGURE, true);
    }
  }
}

void lamp(cairo_t* cr, double w, double h, Rgb colour, bool lit, const std::string& text) {
  cairo_save(cr);
  rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
  cairo_fill(cr);
  rounded_rect(cr, 2.5, 2.5, w - 5, h - 5, 2);
  if (lit) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::max(w, h) * 0.7);
    cairo_pattern_add_color_stop_rgb(g, 0, std::min(1.0, colour.r + 0.3), std::min(1.0, colour.g + 0.3),
                                     std::min(1.0, colour.b + 0.3));
    cairo_pattern_add_color_stop_rgb(g, 1, colour.r, colour.g, colour.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  } else {
    cairo_set_source_rgb(cr, colour.r * 0.22, colour.g * 0.22, colour.b * 0.22);
    cairo_fill(cr);
  }
  if (!text.empty()) {
    legend(cr, w / 2, h / 2, text, std::min(h * 0.42, w / (0.62 * text.size() + 0.5)),
           lit ? Rgb{0.1, 0.08, 0.05} : Rgb{colour.r * 0.5, colour.g * 0.5, colour.b * 0.5}, true);
  }
  cairo_restore(cr);
}

void switch_plate(cairo_t* cr, double w, double h, const std::string& text) {
  rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.18);
  cairo_fill(cr);
  if (!text.empty()) legend(cr, w / 2, h * 0.12, text, std::min(h * 0.1, w / (0.62 * text.size() + 0.5)));
  cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.16, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.40, 0.41, 0.42);
  cairo_fill(cr);
}

void switch_lever(cairo_t* cr, double cx, double cy, double length, bool up) {
  const double dir = up ? -1 : 1;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgb(cr, 0.80, 0.81, 0.82);
  cairo_set_line_width(cr, length * 0.22);
  cairo_move_to(cr, cx, cy);
  cairo_line_to(cr, cx, cy + dir * length);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy + dir * length, length * 0.18, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.93);
  cairo_fill(cr);
  cairo_restore(cr);
}

void mark(cairo_t* cr, const Scale& s, double value, double outer, double length, double width,
          Rgb colour) {
  const double a = s.angle(value);
  const double c = std::cos(a), n = std::sin(a);
  set(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, s.cx + c * outer, s.cy + n * outer);
  cairo_line_to(cr, s.cx + c * (outer - length), s.cy + n * (outer - length));
  cairo_stroke(cr);
}

void scale_arc(cairo_t* cr, const Scale& s, double from, double to, double radius, double width,
               Rgb colour) {
  // Sampled finely so that a scale widened between two calibration points bends with it.
  const int steps = 64;
  cairo_new_path(cr);
  for (int i = 0; i <= steps; ++i) {
    const double a = s.angle(from + (to - from) * i / steps);
    cairo_line_to(cr, s.cx + std::cos(a) * radius, s.cy + std::sin(a) * radius);
  }
  set(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);
}

double full_scale(const NeedleElement& needle, double fallback) {
  bool found = false;
  double top = fallback;
  for (uint32_t i = 0; i + 1 < needle.point_count; ++i) {
    const CalibrationPoint& a = needle.calibration[i];
    const CalibrationPoint& b = needle.calibration[i + 1];
    if (a.x != b.x || a.y != b.y) continue;
    const double lower = std::min(a.value, b.value);
    if (!found || lower > top) top = lower;
    found = true;
  }
  return top;
}

void hub_cap(cairo_t* cr, double cx, double cy, double r) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.42, 0.43, 0.44);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.10, 0.10, 0.11);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void round_lamp(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit) {
  cairo_save(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.30, 0.31, 0.32);  // the lamp's chrome ring
  cairo_fill(cr);
  const double lens = r * 0.78;
  cairo_arc(cr, cx, cy, lens, 0, 2 * PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - lens / 3, cy - lens / 3, lens * 0.05, cx, cy,
                                                   lens);
  const double k = lit ? 1.0 : 0.28;
  cairo_pattern_add_color_stop_rgb(g, 0, std::min(1.0, colour.r * k + (lit ? 0.45 : 0.08)),
                                   std::min(1.0, colour.g * k + (lit ? 0.45 : 0.08)),
                                   std::min(1.0, colour.b * k + (lit ? 0.45 : 0.08)));
  cairo_pattern_add_color_stop_rgb(g, 1, colour.r * k * 0.8 + 0.02, colour.g * k * 0.8 + 0.02,
                                   colour.b * k * 0.8 + 0.02);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void flow_indicator(cairo_t* cr, double w, bool upright) {
  const double c = w / 2;
  cairo_save(cr);
  cairo_arc(cr, c, c, c - 0.5, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.34, 0.35, 0.36);
  cairo_fill(cr);
  cairo_arc(cr, c, c, c - 2.5, 0, 2 * PI);
  set(cr, FACE);
  cairo_fill(cr);
  set(cr, FIGURE);
  const double len = (c - 4) * 2, bar = w * 0.2;
  if (upright) {
    cairo_rectangle(cr, c - bar / 2, c - len / 2, bar, len);
  } else {
    cairo_rectangle(cr, c - len / 2, c - bar / 2, len, bar);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void button_frame(cairo_t* cr, double w, double h) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.62, 0.63, 0.64);  // lit upper-left edges
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.30, 0.31, 0.32);  // shaded lower-right edges
  cairo_move_to(cr, w, 0);
  cairo_line_to(cr, w, h);
  cairo_line_to(cr, 0, h);
  cairo_line_to(cr, 2, h - 2);
  cairo_line_to(cr, w - 2, h - 2);
  cairo_line_to(cr, w - 2, 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.45, 0.46, 0.47);
  cairo_rectangle(cr, 2, 2, w - 4, h - 4);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.11, 0.12, 0.14);  // the face: the click area
  cairo_rectangle(cr, 3, 3, w - 6, h - 6);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace artwork
