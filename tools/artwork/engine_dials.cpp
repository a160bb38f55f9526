// engine_dials.cpp — the pictures of the engine and systems dials of Orvik_Engine: "Torque",
// "T5_Temp", "Gas Generator RPM", "Propeller RPM", "Oil_Temp", "Fuel_Flow", "Oil_Press",
// "Fuel_Press", "OAT_Indicator", "Hydr_Press_Indicator", "Brakes_Press_Indicator",
// "Amp_Volt_Meter" and the two tank dials "Fuel_Quantity_Left" / "Fuel_Quantity_Right".
//
// Every mark and figure is placed through the gauge's own calibration (Context::needle →
// Scale), so a face and its pointer read the same value. Where a dial's last figure is the
// value its table stops the needle at (torque, fuel pressure, the pressure dials, volts, the
// tanks), the figures are spaced from that stop (full_scale), so the face follows the table if
// the table changes. The unit conversions are the variables' own: temperatures in degrees
// Rankine (1.8 × °C + 491.67), oil pressure in pounds per square foot (144 per psi), propeller
// speed as a fraction.
//
// Pointers lie along +x from their pivot (the needle element's pivot); their tips end where
// the graduations begin.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

constexpr double PI = 3.14159265358979323846;

// The 300 × 300 dials turn about (150, 150); the 200 × 200 ones about (100, 100) at 2/3 size.
struct Dial {
  double side, centre;
  double window;      // the bezel's round window
  double outer;       // graduations run inwards from here
  double tip;         // where the pointer tips end
  double figures;     // radius of the figures
  double k;           // size of marks and letters against the 300 px dial
};
constexpr Dial LARGE = {300, 150, 129, 122, 106, 88, 1.0};
constexpr Dial SMALL = {200, 100, 86, 81, 70, 57, 2.0 / 3.0};

double rankine(double celsius) { return 1.8 * celsius + 491.67; }
constexpr double PSF_PER_PSI = 144;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

bool multiple_of(double n, double of) {
  if (of <= 0) return false;
  const double q = n / of;
  return std::fabs(q - std::round(q)) < 1e-6;
}

// Marks of one scale: every `step` from `first` to `last` in the dial's own numbers, placed at
// the variable's value `value(n)`; long on the multiples of `major`, medium on those of `half`.
template <class Value>
void marks(cairo_t* cr, const Scale& s, const Dial& d, double first, double last, double step,
           double major, double half, Value value) {
  const int count = static_cast<int>(std::lround((last - first) / step));
  for (int i = 0; i <= count; ++i) {
    const double n = first + i * step;
    const bool is_major = multiple_of(n, major), is_half = multiple_of(n, half);
    graduation(cr, s, value(n), d.outer, d.k * (is_major ? 17 : is_half ? 12 : 8),
               d.k * (is_major ? 3.2 : 1.8));
  }
}

template <class Value>
void figures(cairo_t* cr, const Scale& s, const Dial& d, std::initializer_list<double> at,
             double size, Value value) {
  for (double n : at) figure(cr, s, value(n), d.figures, number(n), d.k * size);
}

const NeedleElement& nth_needle(const Context& c, const char* gauge, int32_t id, int nth) {
  int seen = 0;
  for (const GaugeElement* e : c.gauge(gauge).elements()) {
    if (e->kind == ELEMENT_NEEDLE && e->bitmap == id && seen++ == nth)
      return *reinterpret_cast<const NeedleElement*>(e);
  }
  return c.needle(gauge, id);  // names the missing element and stops
}

double pivot_x(const NeedleElement& n) { return n.head.offset_x; }
double pivot_y(const NeedleElement& n) { return n.head.offset_y; }

PointerStyle plain_style(const NeedleElement& n, double length, double width, double hub) {
  const double tail = std::min(pivot_x(n) - 1, length * 0.22);
  return {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n), .length = length,
          .tail = std::max(0.0, tail), .width = width, .hub = hub};
}

void plain_pointer(cairo_t* cr, const NeedleElement& n, double length, double width, double hub) {
  pointer(cr, plain_style(n, length, width, hub));
}

// The dial's legends stay clear of where its pointer stands in normal operation, and of the
// hub cap over the pivot (`cap`, the bezel's, when that is larger than the pointer's hub).
void keep_clear_of(const Scale& s, double from, double to, PointerStyle p, double cap,
                   const char* what) {
  p.hub = std::max(p.hub, cap);
  keep_clear(s, from, to, p, what);
}

template <const Dial& D>
void round_bezel(cairo_t* cr, const Context&) {
  bezel(cr, D.side, D.side, D.centre, D.centre, D.window);
  hub_cap(cr, D.centre, D.centre, D.k * 13);
}

// ------------------------------------------------------------------------------------------------
// "Torque": lb·ft × 100, 0 to 18, red line at 16
// ------------------------------------------------------------------------------------------------

void torque_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Torque", 20);
  const Scale s = scale_of(n);
  const double per_hundred = full_scale(n, 1) / 18;  // the stop is the 1 800 lb·ft mark
  auto value = [&](double h) { return h * per_hundred; };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, s, LARGE, 0, 18, 0.5, 2, 1, value);
  mark(cr, s, value(16), LARGE.outer + 2, 20, 5, RED);
  figures(cr, s, LARGE, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}, 19, value);
  keep_clear_of(s, value(4), value(16), plain_style(n, LARGE.tip, 8, 9), 13,
                "the pointer from 400 to 1 600 lb.ft");
  legend(cr, 203, 138, "TORQUE", 16, FIGURE, true);
  legend_lines(cr, 203, 170, "LB. FT.\nX 100", 15);
}

void torque_pointer(cairo_t* cr, const Context& c) {
  plain_pointer(cr, c.needle("Torque", 20), LARGE.tip, 8, 9);
}

// ------------------------------------------------------------------------------------------------
// "T5_Temp": °C × 100, widened between 5 and 8, red mark between 7 and 8
// ------------------------------------------------------------------------------------------------

void t5_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("T5_Temp", 50);
  const Scale s = scale_of(n);
  auto value = [](double hundreds) { return rankine(hundreds * 100); };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, s, LARGE, 0, 5, 1, 1, 0, value);           // coarse below 500 °C
  marks(cr, s, LARGE, 5, 8, 0.25, 1, 0.5, value);        // the widened working range
  marks(cr, s, LARGE, 8, 12, 1, 1, 0, value);
  scale_arc(cr, s, value(7.6), value(7.7), LARGE.outer - 5, 10, RED);
  mark(cr, s, value(7.65), LARGE.outer + 2, 26, 5, RED);
  figures(cr, s, LARGE, {1, 3, 5, 6, 7, 8, 10, 12}, 19, value);
  keep_clear_of(s, value(4), value(7.65), plain_style(n, 108, 8, 9), 13,
                "the pointer from 400 to 765 °C");
  legend(cr, 205, 140, "T5", 17, FIGURE, true);
  legend(cr, 205, 162, "°C X 100", 15);
}

void t5_pointer(cairo_t* cr, const Context& c) {
  plain_pointer(cr, c.needle("T5_Temp", 50), 108, 8, 9);
}

// ------------------------------------------------------------------------------------------------
// "Gas Generator RPM" and "Propeller RPM": % RPM over three quarters of a turn, and a small
// dial 0 to 9 in the upper left whose pointer turns once per 10 %
// ------------------------------------------------------------------------------------------------

constexpr double SMALL_DIAL_R = 40;

PointerStyle speed_style(const NeedleElement& n) {
  return {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n), .length = LARGE.tip, .tail = 16,
          .width = 8, .hub = 10};
}

void speed_dial(cairo_t* cr, const Context& c, const char* gauge, int32_t small_id,
                int32_t large_id, double per_percent, const char* subscript) {
  const Scale big = scale_of(c.needle(gauge, large_id));
  const Scale small = scale_of(c.needle(gauge, small_id));
  auto value = [&](double percent) { return percent * per_percent; };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, big, LARGE, 0, 100, 2, 10, 0, value);
  figures(cr, big, LARGE, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 17, value);
  // The small dial: one turn per 10 %, a digit per 1 %.
  cairo_set_line_width(cr, 1.2);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.36);
  cairo_arc(cr, small.cx, small.cy, SMALL_DIAL_R + 2, 0, 2 * PI);
  cairo_stroke(cr);
  for (int tenth = 0; tenth < 50; ++tenth) {
    const bool digit = tenth % 5 == 0;
    graduation(cr, small, value(tenth * 0.2), SMALL_DIAL_R, digit ? 7 : 4, digit ? 2.0 : 1.0);
  }
  // Every other digit, large enough to read on the panel; the marks between show the odd ones.
  for (int d = 0; d <= 8; d += 2) figure(cr, small, value(d), SMALL_DIAL_R - 17, number(d), 15);
  keep_clear_of(big, value(60), value(104), speed_style(c.needle(gauge, large_id)), 12,
                "the pointer from 60 to 104 %");
  // N with its subscript, and the unit, on the right: the pointer stands there only below 60 %.
  legend(cr, 190, 134, "N", 20, FIGURE, true);
  legend(cr, 204, 141, subscript, 15, FIGURE, true);
  legend(cr, 196, 160, "% RPM", 14.5);
}

void gas_generator_dial(cairo_t* cr, const Context& c) {
  speed_dial(cr, c, "Gas Generator RPM", 80, 90, 1.0, "G");
}
void propeller_dial(cairo_t* cr, const Context& c) {
  speed_dial(cr, c, "Propeller RPM", 120, 130, 0.01, "h");
}

template <int32_t Id>
void small_speed_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle(Id == 80 ? "Gas Generator RPM" : "Propeller RPM", Id);
  pointer(cr, {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n), .length = SMALL_DIAL_R - 4,
               .tail = 10, .width = 4, .hub = 4.5});
}
template <int32_t Id>
void large_speed_pointer(cairo_t* cr, const Context& c) {
  pointer(cr, speed_style(c.needle(Id == 90 ? "Gas Generator RPM" : "Propeller RPM", Id)));
}

void speed_bezel(cairo_t* cr, const Context& c) {
  bezel(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  hub_cap(cr, LARGE.centre, LARGE.centre, 12);
  const NeedleElement& small = c.needle("Gas Generator RPM", 80);
  hub_cap(cr, small.head.x, small.head.y, 5);
}

// ------------------------------------------------------------------------------------------------
// "Oil_Temp": °C, 0 at the right, 50 at the bottom, 100 at the left, 150 at the top
// ------------------------------------------------------------------------------------------------

void oil_temp_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Oil_Temp", 200);
  const Scale s = scale_of(n);
  auto value = [](double celsius) { return rankine(celsius); };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, s, LARGE, -10, 160, 5, 50, 10, value);
  figures(cr, s, LARGE, {0, 50, 100, 150}, 20, value);
  keep_clear_of(s, value(10), value(110), plain_style(n, LARGE.tip, 8, 9), 13,
                "the pointer from 10 to 110 °C");
  legend(cr, 150, 104, "OIL TEMP", 16, FIGURE, true);
  legend(cr, 150, 124, "°C", 15);
}

void oil_temp_pointer(cairo_t* cr, const Context& c) {
  plain_pointer(cr, c.needle("Oil_Temp", 200), LARGE.tip, 8, 9);
}

// ------------------------------------------------------------------------------------------------
// "Fuel_Flow": lbs/Hr 0 to 500, lower left clockwise to lower right
// ------------------------------------------------------------------------------------------------

void fuel_flow_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Fuel_Flow", 370);
  const Scale s = scale_of(n);
  const double top = full_scale(n, 500);
  auto value = [&](double lb) { return lb * top / 500; };
  dial_face(cr, SMALL.side, SMALL.side, SMALL.centre, SMALL.centre, SMALL.window);
  marks(cr, s, SMALL, 0, 500, 20, 100, 0, value);
  figures(cr, s, SMALL, {0, 100, 200, 300, 400, 500}, 19, value);
  keep_clear_of(s, value(60), value(440), plain_style(n, SMALL.tip, 6, 7), SMALL.k * 13,
                "the pointer from 60 to 440 lbs/Hr");
  legend(cr, 100, 146, "FUEL FLOW", 12, FIGURE, true);
  legend(cr, 100, 162, "lbs/Hr", 11);
}

void fuel_flow_pointer(cairo_t* cr, const Context& c) {
  plain_pointer(cr, c.needle("Fuel_Flow", 370), SMALL.tip, 6, 7);
}

// ------------------------------------------------------------------------------------------------
// "Oil_Press" and "Fuel_Press": both engines on one dial, pointers L and R
// ------------------------------------------------------------------------------------------------

PointerStyle press_style(const NeedleElement& n) {
  return {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n), .length = LARGE.tip, .tail = 0,
          .width = 9, .hub = 9};
}

void lettered_pointer(cairo_t* cr, const NeedleElement& n, const char* letter, Rgb colour) {
  PointerStyle p = press_style(n);
  p.colour = colour;
  pointer(cr, p);
  const double at = p.pivot_x + LARGE.tip * 0.58, y = p.pivot_y;
  cairo_arc(cr, at, y, 11, 0, 2 * PI);
  set(cr, colour);
  cairo_fill(cr);
  // The letter reads upright with the pointer at the right of its dial.
  legend(cr, at, y, letter, 16, {0.10, 0.10, 0.11}, true);
}

void oil_press_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Oil_Press", 160);
  const Scale s = scale_of(n);
  auto value = [](double psi) { return psi * PSF_PER_PSI; };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, s, LARGE, 0, 120, 5, 20, 10, value);
  figures(cr, s, LARGE, {0, 20, 40, 60, 80, 100, 120}, 19, value);
  keep_clear_of(s, value(40), value(100), press_style(n), 13, "the pointers from 40 to 100 psi");
  legend(cr, 150, 200, "OIL", 18, FIGURE, true);
  legend(cr, 150, 222, "PSI", 15);
}

void fuel_press_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Fuel_Press", 230);
  const Scale s = scale_of(n);
  const double per_psi = full_scale(n, 110) / 50;  // the stop is the 50 psi mark
  auto value = [&](double psi) { return psi * per_psi; };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, s, LARGE, 0, 50, 2, 10, 0, value);
  figures(cr, s, LARGE, {0, 10, 20, 30, 40, 50}, 20, value);
  keep_clear_of(s, value(10), value(40), press_style(n), 13, "the pointers from 10 to 40 psi");
  legend(cr, 112, 160, "FUEL", 17, FIGURE, true);
  legend(cr, 112, 180, "PSI", 15);
}

template <int32_t Id>
void press_pointer(cairo_t* cr, const Context& c) {
  const char* gauge = Id < 200 ? "Oil_Press" : "Fuel_Press";
  const bool left = Id == 160 || Id == 230;
  lettered_pointer(cr, c.needle(gauge, Id), left ? "L" : "R",
                   left ? POINTER : Rgb{0.98, 0.80, 0.22});
}

// ------------------------------------------------------------------------------------------------
// "OAT_Indicator": °C, −60 at the lower right clockwise to 80
// ------------------------------------------------------------------------------------------------

void oat_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("OAT_Indicator", 310);
  const Scale s = scale_of(n);
  auto value = [](double celsius) { return celsius; };
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  marks(cr, s, LARGE, -60, 80, 5, 20, 10, value);
  figures(cr, s, LARGE, {-60, -40, -20, 0, 20, 40, 60, 80}, 18, value);
  keep_clear_of(s, value(-40), value(40), {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n),
                                           .length = LARGE.tip, .tail = 8, .width = 16, .hub = 0},
                13, "the pointer from -40 to 40 °C");
  legend(cr, 200, 146, "OAT", 17, FIGURE, true);
  legend(cr, 200, 168, "°C", 15);
}

// Its pivot lies on the picture's top edge, so the blade hangs below the line it points along.
void oat_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("OAT_Indicator", 310);
  const double x = pivot_x(n), y = pivot_y(n), len = LARGE.tip;
  cairo_move_to(cr, x - 8, y);
  cairo_line_to(cr, x + len, y);
  cairo_line_to(cr, x + len * 0.85, y + 4);
  cairo_line_to(cr, x + 6, y + 8);
  cairo_line_to(cr, x - 8, y + 6);
  cairo_close_path(cr);
  set(cr, POINTER);
  cairo_fill(cr);
}

// ------------------------------------------------------------------------------------------------
// "Hydr_Press_Indicator" and "Brakes_Press_Indicator": two arc scales 0 to 5 facing each
// other, the pointers pivoting under the bezel's side covers
// ------------------------------------------------------------------------------------------------

constexpr double ARC_OUTER = 80, ARC_TIP = 76, ARC_FIGURES = 58;

void pair_scale(cairo_t* cr, const NeedleElement& n) {
  const Scale s = scale_of(n);
  const double per_thousand = full_scale(n, 720000) / 5;
  auto value = [&](double t) { return t * per_thousand; };
  for (int i = 0; i <= 20; ++i) {
    const bool whole = i % 4 == 0, half = i % 2 == 0;
    graduation(cr, s, value(i * 0.25), ARC_OUTER, whole ? 13 : half ? 9 : 6, whole ? 2.6 : 1.4);
  }
  // An arc of a third of a turn on a small dial: figures at 1, 3 and 5 thousand, large enough to
  // read on the panel, the normal pressures among them; the long marks show the thousands.
  for (int t : {1, 3, 5}) figure(cr, s, value(t), ARC_FIGURES, number(t), 19);
}

void pressure_pair_dial(cairo_t* cr, const Context& c, const char* gauge, int32_t needle_id,
                        const char* title, const char* left, const char* right) {
  dial_face(cr, LARGE.side, LARGE.side, LARGE.centre, LARGE.centre, LARGE.window);
  pair_scale(cr, nth_needle(c, gauge, needle_id, 0));
  pair_scale(cr, nth_needle(c, gauge, needle_id, 1));
  legend(cr, 150, 56, title, 16, FIGURE, true);
  legend(cr, 82, 80, left, 14.5, FIGURE, true);
  legend(cr, 218, 80, right, 14.5, FIGURE, true);
  legend(cr, 150, 248, "PSI X 1000", 15);
}

void hydraulic_dial(cairo_t* cr, const Context& c) {
  pressure_pair_dial(cr, c, "Hydr_Press_Indicator", 340, "HYD. PUMPS", "LEFT", "RIGHT");
}
void brakes_dial(cairo_t* cr, const Context& c) {
  pressure_pair_dial(cr, c, "Brakes_Press_Indicator", 1350, "BRAKES", "NORMAL", "EMERG.");
}

template <int32_t Id>
void pair_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n =
      nth_needle(c, Id == 340 ? "Hydr_Press_Indicator" : "Brakes_Press_Indicator", Id, 0);
  pointer(cr, {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n), .length = ARC_TIP, .tail = 0,
               .width = 6, .hub = 5});
}

// A bezel whose two side covers hide the pointers' pivots at `left` and `right`.
void covered_bezel(cairo_t* cr, double side, double left_x, double right_x, double cy,
                   double cover, const char* left_text, const char* right_text) {
  bezel(cr, side, side, side / 2, side / 2, side * 0.43);
  for (double x : {left_x, right_x}) {
    cairo_pattern_t* g = cairo_pattern_create_linear(x, cy - cover, x, cy + cover);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.31, 0.32);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.15, 0.15, 0.16);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, cy, cover, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    hub_cap(cr, x, cy, cover * 0.3);
  }
  if (left_text) legend(cr, left_x + cover * 0.3, cy + cover * 0.62, left_text, 13, FIGURE, true);
  if (right_text) legend(cr, right_x - cover * 0.3, cy + cover * 0.62, right_text, 13, FIGURE, true);
}

template <int32_t Id>
void pair_bezel(cairo_t* cr, const Context& c) {
  const char* gauge = Id == 350 ? "Hydr_Press_Indicator" : "Brakes_Press_Indicator";
  const int32_t needle_id = Id == 350 ? 340 : 1350;
  const NeedleElement& l = nth_needle(c, gauge, needle_id, 0);
  const NeedleElement& r = nth_needle(c, gauge, needle_id, 1);
  covered_bezel(cr, LARGE.side, l.head.x, r.head.x, l.head.y, 34, nullptr, nullptr);
}

// ------------------------------------------------------------------------------------------------
// "Amp_Volt_Meter": volts 0 to 30 on the left with a red mark near 28, amperes −60 to +60 on
// the right
// ------------------------------------------------------------------------------------------------

constexpr double AV_SIDE = 270, AV_OUTER = 100, AV_TIP = 96, AV_FIGURES = 80;

void amp_volt_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& volts = nth_needle(c, "Amp_Volt_Meter", 1080, 0);
  const NeedleElement& amps = nth_needle(c, "Amp_Volt_Meter", 1080, 1);
  dial_face(cr, AV_SIDE, AV_SIDE, AV_SIDE / 2, AV_SIDE / 2, AV_SIDE * 0.43);
  const Scale v = scale_of(volts);
  const double top = full_scale(volts, 30);
  auto volt = [&](double x) { return x * top / 30; };
  for (int i = 0; i <= 30; ++i) {
    graduation(cr, v, volt(i), AV_OUTER, i % 10 == 0 ? 14 : i % 5 == 0 ? 10 : 6,
               i % 10 == 0 ? 2.6 : 1.3);
  }
  mark(cr, v, volt(28), AV_OUTER + 2, 20, 4, RED);
  for (int x : {0, 10, 20, 30}) figure(cr, v, volt(x), AV_FIGURES - 4, number(x), 15);
  const Scale a = scale_of(amps);
  for (int i = -60; i <= 60; i += 5) {
    graduation(cr, a, i, AV_OUTER, i % 30 == 0 ? 14 : i % 10 == 0 ? 10 : 6, i % 30 == 0 ? 2.6 : 1.3);
  }
  for (int x : {-60, -30, 0, 30, 60}) {
    figure(cr, a, x, AV_FIGURES - 4, x > 0 ? "+" + number(x) : number(x), 14);
  }
}

void amp_volt_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = nth_needle(c, "Amp_Volt_Meter", 1080, 0);
  pointer(cr, {.pivot_x = pivot_x(n), .pivot_y = pivot_y(n), .length = AV_TIP, .tail = 0,
               .width = 6, .hub = 5});
}

void amp_volt_bezel(cairo_t* cr, const Context& c) {
  const NeedleElement& l = nth_needle(c, "Amp_Volt_Meter", 1080, 0);
  const NeedleElement& r = nth_needle(c, "Amp_Volt_Meter", 1080, 1);
  covered_bezel(cr, AV_SIDE, l.head.x, r.head.x, l.head.y, 34, "VOLT", "AMP");
}

// ------------------------------------------------------------------------------------------------
// "Fuel_Quantity_Left" / "Fuel_Quantity_Right": LB x 100, 0 at the lower left to 15 at the
// lower right; the bezel's hub cap is lettered FUEL
// ------------------------------------------------------------------------------------------------

void fuel_quantity_dial(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Fuel_Quantity_Left", 270);
  const Scale s = scale_of(n);
  const double per_hundred = full_scale(n, 1) / 15;  // the stop is the 1 500 lb mark
  auto value = [&](double h) { return h * per_hundred; };
  dial_face(cr, SMALL.side, SMALL.side, SMALL.centre, SMALL.centre, SMALL.window);
  marks(cr, s, SMALL, 0, 15, 0.5, 1, 0, value);
  figures(cr, s, SMALL, {0, 3, 6, 9, 12, 15}, 19, value);
  legend(cr, 100, 148, "LB x 100", 12);
}

void fuel_quantity_pointer(cairo_t* cr, const Context& c) {
  plain_pointer(cr, c.needle("Fuel_Quantity_Left", 270), SMALL.tip, 6, 6);
}

void fuel_quantity_bezel(cairo_t* cr, const Context&) {
  bezel(cr, SMALL.side, SMALL.side, SMALL.centre, SMALL.centre, SMALL.window);
  hub_cap(cr, SMALL.centre, SMALL.centre, 22);
  legend(cr, SMALL.centre, SMALL.centre, "FUEL", 10, FIGURE, true);
}

const Recipe ENGINE_DIALS[] = {
    {10, 300, 300, torque_dial, "torque dial, lb.ft x 100, 0 to 18, red line at 16"},
    {20, 130, 24, torque_pointer, "torque pointer"},
    {30, 300, 300, round_bezel<LARGE>, "torque bezel with the hub cap"},
    {40, 300, 300, t5_dial, "T5 dial, degrees C x 100, widened 5 to 8, red mark"},
    {50, 115, 24, t5_pointer, "T5 pointer"},
    {60, 300, 300, round_bezel<LARGE>, "T5 bezel"},
    {70, 300, 300, gas_generator_dial, "gas generator dial, % RPM, small dial 0 to 9"},
    {80, 64, 14, small_speed_pointer<80>, "gas generator small pointer, a turn per 10 %"},
    {90, 130, 34, large_speed_pointer<90>, "gas generator pointer"},
    {100, 300, 300, speed_bezel, "gas generator bezel"},
    {110, 300, 300, propeller_dial, "propeller dial, % RPM, small dial 0 to 9"},
    {120, 64, 14, small_speed_pointer<120>, "propeller small pointer, a turn per 10 %"},
    {130, 130, 34, large_speed_pointer<130>, "propeller pointer"},
    {140, 300, 300, speed_bezel, "propeller bezel"},
    {150, 300, 300, oil_press_dial, "oil pressure dial, psi 0 to 120"},
    {160, 128, 32, press_pointer<160>, "oil pressure pointer L"},
    {170, 128, 32, press_pointer<170>, "oil pressure pointer R"},
    {180, 300, 300, round_bezel<LARGE>, "oil pressure bezel"},
    {190, 300, 300, oil_temp_dial, "oil temperature dial, degrees C"},
    {200, 120, 16, oil_temp_pointer, "oil temperature pointer"},
    {210, 300, 300, round_bezel<LARGE>, "oil temperature bezel"},
    {220, 300, 300, fuel_press_dial, "fuel pressure dial, psi 0 to 50"},
    {230, 128, 32, press_pointer<230>, "fuel pressure pointer L"},
    {240, 128, 32, press_pointer<240>, "fuel pressure pointer R"},
    {250, 300, 300, round_bezel<LARGE>, "fuel pressure bezel"},
    {260, 200, 200, fuel_quantity_dial, "tank dial, lb x 100, 0 to 15"},
    {270, 80, 12, fuel_quantity_pointer, "tank pointer"},
    {280, 200, 200, fuel_quantity_bezel, "tank bezel, hub cap lettered FUEL"},
    {300, 300, 300, oat_dial, "outside air temperature dial, degrees C -60 to 80"},
    {310, 120, 16, oat_pointer, "outside air temperature pointer"},
    {320, 300, 300, round_bezel<LARGE>, "outside air temperature bezel"},
    {330, 300, 300, hydraulic_dial, "hydraulic pressure dial, two scales 0 to 5"},
    {340, 79, 10, pair_pointer<340>, "hydraulic pressure pointer"},
    {350, 300, 300, pair_bezel<350>, "hydraulic pressure bezel with two side covers"},
    {360, 200, 200, fuel_flow_dial, "fuel flow dial, lbs/Hr 0 to 500"},
    {370, 87, 24, fuel_flow_pointer, "fuel flow pointer"},
    {380, 200, 200, round_bezel<SMALL>, "fuel flow bezel"},
    {1070, 270, 270, amp_volt_dial, "volt scale 0 to 30, ampere scale -60 to +60"},
    {1080, 105, 12, amp_volt_pointer, "volt and ampere pointer"},
    {1090, 270, 270, amp_volt_bezel, "volt and ampere bezel, marked VOLT and AMP"},
    {1340, 300, 300, brakes_dial, "brake pressure dial, two scales 0 to 5"},
    {1350, 79, 10, pair_pointer<1350>, "brake pressure pointer"},
    {1360, 300, 300, pair_bezel<1360>, "brake pressure bezel with two side covers"},
};

const RecipeBook engine_dials_book("Orvik_Engine", "engine and systems dials", ENGINE_DIALS);

}  // namespace
