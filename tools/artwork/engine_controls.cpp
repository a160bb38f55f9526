// engine_controls.cpp — the pictures of the fuel-used counter ("Fuel_Consumption"), the
// throttle quadrant ("Throttle_Quadrant"), the flap lever ("Flaps_Lever") and the autofeather
// panel ("Autofeather").
//
// Everything placed on a plate follows the gauge data: the counter's drum windows stand at the
// drums' own positions, the quadrant's slots run under each lever knob's travel (its slider's
// position and scale: the knob's top edge at lever 1 and at lever 0), the flap gate's detents
// at the flap knob's quarter positions, the autofeather lamp holes under the lamp icons. Each
// knob picture draws its grip over its own slot column.
#include <cmath>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

constexpr double PI = 3.14159265358979323846;

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
  cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

// A painted panel plate over (0, 0, w, h), a little lighter at the top.
void plate(cairo_t* cr, double w, double h) {
  rounded(cr, 0.5, 0.5, w - 1, h - 1, 4);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.21, 0.22, 0.23);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.15, 0.16, 0.17);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgb c) {
  set(cr, c);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// ------------------------------------------------------------------------------------------------
// "Fuel_Consumption": seven drums of 12 × 22, the last one tenths of a pound
// ------------------------------------------------------------------------------------------------

constexpr double DRUM_W = 12, DRUM_H = 22, DRUM_CELL = 22;

void fuel_counter_panel(cairo_t* cr, const Context& c) {
  plate(cr, 168, 108);
  double left = 1e9, right = 0, top = 0, tenths_x = 0;
  for (const GaugeElement* e : c.gauge("Fuel_Consumption").elements()) {
    if (e->kind != ELEMENT_MOVING || e->bitmap != 1170) continue;
    counter_recess(cr, e->x, e->y, DRUM_W, DRUM_H);
    left = std::min(left, double(e->x));
    if (e->x > right) right = e->x;
    top = e->y;
    const auto* m = reinterpret_cast<const MovingElement*>(e);
    if (m->x_start == m->x_end) tenths_x = e->x;  // the drum that turns continuously
  }
  // The decimal point before the tenths drum, and the tenths drum's white frame.
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.88);
  cairo_set_line_width(cr, 1.5);
  cairo_rectangle(cr, tenths_x - 1.5, top - 1.5, DRUM_W + 3, DRUM_H + 3);
  cairo_stroke(cr);
  cairo_arc(cr, tenths_x - 3, top + DRUM_H - 1.5, 1.3, 0, 2 * PI);
  set(cr, FIGURE);
  cairo_fill(cr);
  const double middle = (left + right + DRUM_W) / 2;
  legend(cr, middle, 16, "FUEL CONSUMED", 10, FIGURE, true);
  legend(cr, middle, top + DRUM_H + 16, "POUNDS", 9);
  // The reset lever at the left, in its click area.
  cairo_rectangle(cr, 14, 38, 6, 50);
  set(cr, RECESS);
  cairo_fill(cr);
  cairo_arc(cr, 17, 84, 7, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.40, 0.41, 0.42);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  line(cr, 17, 84, 17, 44, 6, {0.80, 0.81, 0.82});
  cairo_arc(cr, 17, 42, 5, 0, 2 * PI);
  set(cr, RED);
  cairo_fill(cr);
  legend(cr, 17, 100, "RESET", 7, FIGURE, true);
}

void fuel_counter_strip(cairo_t* cr, const Context&) {
  std::vector<std::string> labels{"0"};
  for (int d = 9; d >= 1; --d) labels.push_back(std::to_string(d));
  labels.push_back("0");
  counter_strip(cr, DRUM_W, DRUM_CELL, DRUM_H, labels, 13);
}

void fuel_counter_mask(cairo_t* cr, const Context&) { window_mask(cr, DRUM_W, DRUM_H); }

// ------------------------------------------------------------------------------------------------
// "Throttle_Quadrant"
// ------------------------------------------------------------------------------------------------

// A lever knob picture: the grip (x0 .. x1 of the picture, `grip_h` tall at the top) and the
// lever's shaft going down from it at `shaft_x`, the slot column.
struct Knob {
  int32_t id;
  double shaft_x;
  double x0, x1, grip_h;
  Rgb colour;
  const char* letter;
};
constexpr Rgb POWER_GRIP = {0.13, 0.13, 0.14};
constexpr Rgb PROP_GRIP = {0.16, 0.36, 0.78};
constexpr Rgb CONDITION_GRIP = {0.78, 0.14, 0.12};
constexpr Knob POWER_1 = {1210, 46, 26, 92, 26, POWER_GRIP, "1"};
constexpr Knob POWER_2 = {1220, 48, 2, 68, 26, POWER_GRIP, "2"};
constexpr Knob PROP_1 = {1230, 27, 8, 50, 22, PROP_GRIP, "1"};
constexpr Knob PROP_2 = {1240, 20, 2, 34, 22, PROP_GRIP, "2"};
constexpr Knob CONDITION = {1250, 54, 44, 64, 26, CONDITION_GRIP, nullptr};

const SliderElement& slider(const Context& c, int32_t id, int nth = 0) {
  int seen = 0;
  for (const GaugeElement* e : c.gauge("Throttle_Quadrant").elements()) {
    if (e->kind == ELEMENT_SLIDER && e->bitmap == id && seen++ == nth)
      return *reinterpret_cast<const SliderElement*>(e);
  }
  return reinterpret_cast<const SliderElement&>(c.element("Throttle_Quadrant", id, ELEMENT_SLIDER));
}

void knob_picture(cairo_t* cr, const Knob& k, double h) {
  // The shaft, into the slot.
  cairo_pattern_t* g = cairo_pattern_create_linear(k.shaft_x - 4, 0, k.shaft_x + 4, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.35, 0.36, 0.37);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.72, 0.73, 0.74);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.30, 0.31, 0.32);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, k.shaft_x - 4, k.grip_h - 2, 8, h - k.grip_h + 2);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The grip, lit from above.
  rounded(cr, k.x0, 2, k.x1 - k.x0, k.grip_h, std::min(8.0, k.grip_h / 2));
  cairo_pattern_t* grip = cairo_pattern_create_linear(0, 2, 0, 2 + k.grip_h);
  cairo_pattern_add_color_stop_rgb(grip, 0, std::min(1.0, k.colour.r + 0.28),
                                   std::min(1.0, k.colour.g + 0.28), std::min(1.0, k.colour.b + 0.28));
  cairo_pattern_add_color_stop_rgb(grip, 1, k.colour.r * 0.7 + 0.02, k.colour.g * 0.7 + 0.02,
                                   k.colour.b * 0.7 + 0.02);
  cairo_set_source(cr, grip);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(grip);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (k.letter) legend(cr, (k.x0 + k.x1) / 2, 2 + k.grip_h / 2, k.letter, k.grip_h * 0.5, FIGURE, true);
}

template <const Knob& K, int W, int H>
void knob(cairo_t* cr, const Context&) {
  knob_picture(cr, K, H);
}

// The column a knob's shaft runs in on the plate, and its grip's centre height at lever 1
// (top) and lever 0 (bottom).
struct Slot {
  double x, top, bottom;
};
Slot slot_of(const SliderElement& s, const Knob& k) {
  const double travel = -s.scale_y;  // pixels up for lever 1
  const double grip = 2 + k.grip_h / 2;
  return {s.head.x + k.shaft_x, s.head.y - travel + grip, s.head.y + grip};
}

void slot(cairo_t* cr, const Slot& s, double below) {
  rounded(cr, s.x - 5, s.top - 8, 10, s.bottom - s.top + 8 + below, 5);
  set(cr, RECESS);
  cairo_fill(cr);
}

void side_marks(cairo_t* cr, const Slot& s, double dx, std::initializer_list<const char*> labels) {
  const int n = static_cast<int>(labels.size());
  int i = 0;
  for (const char* text : labels) {
    const double y = s.top + (s.bottom - s.top) * i / (n - 1);
    line(cr, s.x + (dx > 0 ? 6 : -6), y, s.x + (dx > 0 ? 10 : -10), y, 1.2, FIGURE);
    if (*text) legend(cr, s.x + dx, y, text, 7, FIGURE, true);
    ++i;
  }
}

void quadrant_plate(cairo_t* cr, const Context& c) {
  plate(cr, 400, 410);
  const Slot power1 = slot_of(slider(c, 1210), POWER_1), power2 = slot_of(slider(c, 1220), POWER_2);
  const Slot prop1 = slot_of(slider(c, 1230), PROP_1), prop2 = slot_of(slider(c, 1240), PROP_2);
  // The first condition slider in the data is engine 2's, the second engine 1's.
  const Slot cond2 = slot_of(slider(c, 1250, 0), CONDITION);
  const Slot cond1 = slot_of(slider(c, 1250, 1), CONDITION);
  for (const Slot& s : {power1, power2}) slot(cr, s, 58);
  for (const Slot& s : {prop1, prop2}) slot(cr, s, 44);
  for (const Slot& s : {cond1, cond2}) slot(cr, s, 44);
  // The middle strip of each pair: a raised rib between the two slots.
  for (auto [a, b] : {std::pair{power1, power2}, {prop1, prop2}, {cond1, cond2}}) {
    const double x = (a.x + b.x) / 2;
    line(cr, x, a.top, x, a.bottom, 2, {0.32, 0.33, 0.34});
  }
  legend(cr, (power1.x + power2.x) / 2, 36, "POWER", 13, FIGURE, true);
  legend(cr, (prop1.x + prop2.x) / 2, 36, "PROP", 13, FIGURE, true);
  legend(cr, (cond1.x + cond2.x) / 2, 78, "CONDITION", 10, FIGURE, true);
  side_marks(cr, power1, -22, {"MAX", "", "", "", "IDLE"});
  side_marks(cr, prop2, 24, {"MAX", "", "", "FEA"});
  side_marks(cr, cond1, -20, {"HIGH", "LOW", "CUT"});
  // The pitch-trim scale beside the trim mark: the mark's centre at every 5 degrees.
  const SliderElement& mark = slider(c, 1260);
  const double per_degree = mark.scale_y * PI / 180;
  const double mx = mark.head.x, my = mark.head.y + 8.5;
  line(cr, mx - 4, my - 15 * per_degree, mx - 4, my + 15 * per_degree, 1.2, FIGURE);
  for (int deg = -15; deg <= 15; deg += 5) {
    line(cr, mx - (deg == 0 ? 12 : 9), my + deg * per_degree, mx - 4, my + deg * per_degree,
         deg == 0 ? 2 : 1.2, FIGURE);
  }
  legend(cr, mx - 2, my - 15 * per_degree - 12, "DN", 8, FIGURE, true);
  legend(cr, mx - 2, my + 15 * per_degree + 12, "UP", 8, FIGURE, true);
  legend(cr, mx - 2, my - 15 * per_degree - 26, "TRIM", 8, FIGURE, true);
  // The lamp-test legend at the top, and the caution plate about reverse at the bottom.
  legend(cr, 200, 12, "LAMP TEST: AUTOFEATHER SWITCH TO TEST", 8);
  rounded(cr, 70, 386, 260, 20, 3);
  set(cr, AMBER);
  cairo_fill(cr);
  legend(cr, 200, 391.5, "CAUTION: REVERSE ONLY WITH", 7, {0.1, 0.08, 0.05}, true);
  legend(cr, 200, 400.5, "ENGINES RUNNING", 7, {0.1, 0.08, 0.05}, true);
}

void trim_mark(cairo_t* cr, const Context&) {
  cairo_move_to(cr, 0.5, 8.5);
  cairo_line_to(cr, 7.5, 1);
  cairo_line_to(cr, 7.5, 16);
  cairo_close_path(cr);
  set(cr, FIGURE);
  cairo_fill(cr);
}

// The trim wheel's rim seen edge on: ridges every 9 pixels, the picture `phase` a third of
// that further on, so the three pictures in turn make the wheel seem to roll.
constexpr double RIDGE = 9;
template <int Phase>
void trim_wheel(cairo_t* cr, const Context&) {
  const double w = 17, h = 270;
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.06, 0.06, 0.07);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.34, 0.35, 0.36);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.06, 0.06, 0.07);
  cairo_set_source(cr, g);
  rounded(cr, 0, 0, w, h, 4);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  for (double y = Phase * RIDGE / 3; y < h; y += RIDGE) {
    // Ridges bunch up towards the ends, where the rim turns away.
    const double t = (y / h) * 2 - 1;
    const double yy = h / 2 + std::sin(t * PI / 2) * h / 2;
    const double shade = 0.12 + 0.5 * (1 - t * t);
    cairo_set_source_rgb(cr, shade, shade, shade + 0.01);
    cairo_set_line_width(cr, 1.4);
    cairo_move_to(cr, 2, yy);
    cairo_line_to(cr, w - 2, yy);
    cairo_stroke(cr);
  }
  // The white index stripe on the rim.
  const double stripe = h / 2 + std::sin(((Phase * RIDGE / 3 + 4 * RIDGE) / h * 2 - 1) * PI / 2) * h / 2;
  set(cr, FIGURE);
  cairo_rectangle(cr, 3, stripe - 1.5, w - 6, 3);
  cairo_fill(cr);
}

// ------------------------------------------------------------------------------------------------
// "Flaps_Lever"
// ------------------------------------------------------------------------------------------------

void flap_gate(cairo_t* cr, const Context& c) {
  plate(cr, 89, 135);
  const auto& knob = reinterpret_cast<const SliderElement&>(c.element("Flaps_Lever", 1380, ELEMENT_SLIDER));
  const double x = knob.head.x + 25, top = knob.head.y + 27;
  const double travel = knob.scale_y * 16384;  // the knob's travel over the whole range
  rounded(cr, x - 5, top - 8, 10, travel + 16, 5);
  set(cr, RECESS);
  cairo_fill(cr);
  const char* labels[] = {"UP", "", "1/2", "", "DN"};
  for (int q = 0; q <= 4; ++q) {
    const double y = top + travel * q / 4;
    line(cr, 2, y, 12, y, q % 2 == 0 ? 2 : 1.2, FIGURE);
    line(cr, 77, y, 87, y, q % 2 == 0 ? 2 : 1.2, FIGURE);
    if (*labels[q]) legend(cr, 82, y + (q == 0 ? 8 : q == 4 ? -8 : 8), labels[q], 7, FIGURE, true);
  }
  legend(cr, 8, top + travel / 2, "FLAP", 7, FIGURE, true);
}

void flap_knob(cairo_t* cr, const Context&) {
  rounded(cr, 3, 13, 44, 28, 6);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 13, 0, 41);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.92, 0.92, 0.90);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.58, 0.58, 0.57);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.11);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  legend(cr, 25, 27, "FLAP", 11, {0.1, 0.1, 0.11}, true);
}

// ------------------------------------------------------------------------------------------------
// "Autofeather"
// ------------------------------------------------------------------------------------------------

constexpr double LAMP_SIDE = 30;

void autofeather_panel(cairo_t* cr, const Context& c) {
  plate(cr, 198, 49);
  int engine = 2;  // the data lists engine 2's lamp first
  for (const GaugeElement* e : c.gauge("Autofeather").elements()) {
    if (e->kind != ELEMENT_ICON || e->bitmap != 1410) continue;
    const double cx = e->x + LAMP_SIDE / 2, cy = e->y + LAMP_SIDE / 2;
    round_lamp(cr, cx, cy, LAMP_SIDE / 2, GREEN, false);
    legend(cr, cx, 5, "AUTOFEATHER", 6, FIGURE, true);
    legend(cr, cx + (engine == 1 ? 22 : -22), cy, std::to_string(engine), 10, FIGURE, true);
    --engine;
  }
  const GaugeElement& sw = c.element("Autofeather", 1400, ELEMENT_ICON);
  const double x = sw.x + 23 + 14;
  legend(cr, x, sw.y + 7, "SET", 8, FIGURE, true);
  legend(cr, x, sw.y + 22, "OFF", 8, FIGURE, true);
  legend(cr, x, sw.y + 37, "TEST", 8, FIGURE, true);
}

// 0 lever centred (OFF), 1 up (SET), 2 down (TEST).
template <int Position>
void autofeather_switch(cairo_t* cr, const Context&) {
  const double cx = 11.5, cy = 22.5;
  cairo_arc(cr, cx, cy, 7, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.40, 0.41, 0.42);
  cairo_fill(cr);
  if (Position == 0) {
    cairo_arc(cr, cx, cy, 5, 0, 2 * PI);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.93);
    cairo_fill(cr);
  } else {
    switch_lever(cr, cx, cy, 17, Position == 1);
  }
}

void autofeather_lamp(cairo_t* cr, const Context&) {
  round_lamp(cr, LAMP_SIDE / 2, LAMP_SIDE / 2, LAMP_SIDE / 2, GREEN, true);
}

const Recipe ENGINE_CONTROLS[] = {
    {1160, 168, 108, fuel_counter_panel, "fuel-used counter panel, seven drums and the reset lever"},
    {1170, int(DRUM_W), counter_strip_height(DRUM_CELL, DRUM_H, 11), fuel_counter_strip, "fuel-used drum strip 0, 9 ... 1, 0"},
    {1171, int(DRUM_W), int(DRUM_H), fuel_counter_mask, "fuel-used drum window"},
    {1200, 400, 410, quadrant_plate, "throttle quadrant plate, slots, trim scale, caution plate"},
    {1210, 94, 86, knob<POWER_1, 94, 86>, "power lever knob, engine 1"},
    {1220, 94, 86, knob<POWER_2, 94, 86>, "power lever knob, engine 2"},
    {1230, 60, 70, knob<PROP_1, 60, 70>, "prop lever knob, engine 1"},
    {1240, 36, 70, knob<PROP_2, 36, 70>, "prop lever knob, engine 2"},
    {1250, 75, 72, knob<CONDITION, 75, 72>, "condition lever knob"},
    {1260, 8, 17, trim_mark, "pitch-trim mark"},
    {1270, 17, 270, trim_wheel<0>, "trim wheel, picture 0"},
    {1271, 17, 270, trim_wheel<1>, "trim wheel, picture 1"},
    {1272, 17, 270, trim_wheel<2>, "trim wheel, picture 2"},
    {1370, 89, 135, flap_gate, "flap lever gate"},
    {1380, 50, 54, flap_knob, "flap lever knob lettered FLAP"},
    {1390, 198, 49, autofeather_panel, "autofeather panel, two lamp holes, SET OFF TEST"},
    {1400, 23, 45, autofeather_switch<0>, "autofeather switch centred, OFF"},
    {1401, 23, 45, autofeather_switch<1>, "autofeather switch up, SET"},
    {1402, 23, 45, autofeather_switch<2>, "autofeather switch down, TEST"},
    {1410, 30, 30, autofeather_lamp, "autofeather lamp lit, green"},
};

const RecipeBook engine_controls_book("Orvik_Engine", "engine controls", ENGINE_CONTROLS);

}  // namespace
