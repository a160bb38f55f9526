// air_data.cpp — the pictures of "Airspeed", "Vertical_Speed" and "Altimeter".
//
// All three are 300 × 300 instruments turning about (150, 150). The faces take every mark
// and figure from the gauge's own calibration (Context::needle → Scale), so a face and its
// pointer read the same value. Pointers lie along +x from their pivot with their tip 104 px
// out, where the graduations begin. The altimeter's drum windows and strips are sized here; the
// drums' positions come from the gauge data.
#include <cmath>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

constexpr double SIDE = 300;            // every air-data picture's background
constexpr double CENTRE = 150;
constexpr double WINDOW_R = 129;        // the bezel's round window
constexpr double MARK_OUTER = 122;      // graduations run inwards from here
constexpr double TIP = 104;             // pointer tips: where the graduations begin
constexpr double FIGURE_R = 86;

// ------------------------------------------------------------------------------------------------
// Airspeed
// ------------------------------------------------------------------------------------------------

PointerStyle airspeed_style(const Context& c) {
  const NeedleElement& n = c.needle("Airspeed", 1020);
  return {.pivot_x = double(n.head.offset_x), .pivot_y = double(n.head.offset_y), .length = TIP,
          .tail = 36, .width = 7, .hub = 10};
}

void airspeed_dial(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Airspeed", 1020));
  dial_face(cr, SIDE, SIDE, CENTRE, CENTRE, WINDOW_R);
  for (int kt = 60; kt <= 320; kt += 5) {
    if (kt > 200 && kt % 10 != 0) continue;
    const bool major = kt % 10 == 0 && (kt <= 200 ? kt % 20 == 0 : kt % 50 == 0);
    graduation(cr, s, kt, MARK_OUTER, major ? 16 : (kt % 10 == 0 ? 11 : 7), major ? 3.0 : 1.6);
  }
  for (int kt : {60, 80, 100, 120, 140, 160, 180, 200, 250, 300}) {
    figure(cr, s, kt, FIGURE_R, std::to_string(kt), 17);
  }
  // From the approach to the cruise the pointer sweeps the right, the bottom and the left, and
  // its tail the middle of the upper half: the legends go above that.
  keep_clear(s, 100, 250, airspeed_style(c), "the pointer from 100 to 250 kt");
  legend(cr, CENTRE, 86, "AIRSPEED", 10);
  legend(cr, CENTRE, 101, "KNOTS", 12);
}

void airspeed_pointer(cairo_t* cr, const Context& c) { pointer(cr, airspeed_style(c)); }

void airspeed_limit_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Airspeed", 1040);
  pointer(cr, {.pivot_x = double(n.head.offset_x), .pivot_y = double(n.head.offset_y),
               .length = TIP + 10, .tail = 16, .width = 5, .hub = 7, .stripes = true});
}

void air_data_bezel(cairo_t* cr, const Context&) { bezel(cr, SIDE, SIDE, CENTRE, CENTRE, WINDOW_R); }

// ------------------------------------------------------------------------------------------------
// Vertical_Speed
// ------------------------------------------------------------------------------------------------

constexpr double FPM_1000 = 1300.4799583846413;  // 1 000 ft/min in the variable's unit

PointerStyle vertical_speed_style(const Context& c) {
  const NeedleElement& n = c.needle("Vertical_Speed", 380);
  return {.pivot_x = double(n.head.offset_x), .pivot_y = double(n.head.offset_y), .length = TIP,
          .tail = 13, .width = 7, .hub = 10};
}

void vertical_speed_dial(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Vertical_Speed", 380));
  dial_face(cr, SIDE, SIDE, CENTRE, CENTRE, WINDOW_R);
  for (int hundreds = -60; hundreds <= 60; ++hundreds) {
    const bool thousand = hundreds % 10 == 0, half = hundreds % 5 == 0;
    if (std::abs(hundreds) > 20 && !half) continue;  // fine marks only near zero
    graduation(cr, s, hundreds * FPM_1000 / 10, MARK_OUTER, thousand ? 16 : half ? 11 : 6,
               thousand ? 3.0 : 1.5);
  }
  for (int n = -4; n <= 4; ++n) {
    if (n == 3 || n == -3) continue;
    figure(cr, s, n * FPM_1000, FIGURE_R, std::to_string(std::abs(n)), 20);
  }
  // The climb and descent scales end side by side at the right: one 6 between their last marks.
  const double up = s.angle(6 * FPM_1000), down = s.angle(-6 * FPM_1000);
  const double six = std::atan2(std::sin(up) + std::sin(down), std::cos(up) + std::cos(down));
  scale_figure(cr, s.cx + std::cos(six) * (FIGURE_R + 4), s.cy + std::sin(six) * (FIGURE_R + 4), "6", 20);
  // Climbs up to 2 000 ft/min and descents up to 1 500 sweep the left half: the legends stand
  // in a column on the right.
  keep_clear(s, -1.5 * FPM_1000, 2 * FPM_1000, vertical_speed_style(c),
             "the pointer from 1 500 ft/min down to 2 000 up");
  legend(cr, 186, 106, "UP", 12, FIGURE, true);
  legend(cr, 186, 196, "DOWN", 12, FIGURE, true);
  legend_lines(cr, 194, 136, "VERTICAL\nSPEED", 8.5);
  legend_lines(cr, 194, 166, "1000 FT\nPER MIN", 8.5);
}

void vertical_speed_pointer(cairo_t* cr, const Context& c) { pointer(cr, vertical_speed_style(c)); }

// ------------------------------------------------------------------------------------------------
// Altimeter
// ------------------------------------------------------------------------------------------------

// Counter windows: the drums' positions are the gauge's, the windows' sizes are these.
struct Window {
  double w, h;
};
constexpr Window BARO = {12, 16};           // 1421, each of the four setting drums
constexpr Window ALT_TENS = {34, 30};       // 1431
constexpr Window ALT_HUNDREDS = {29, 58};   // 1441, the taller window of the large digits
constexpr Window ALT_THOUSANDS = {24, 30};  // 1461, and the flag 1450
constexpr Window ALT_TEN_THOUSANDS = {24, 30};  // 1471
constexpr double BARO_CELL = 16, TENS_CELL = 30, HUNDREDS_CELL = 36, THOUSANDS_CELL = 30;

std::vector<std::string> falling_digits() {  // 0, 9, 8 ... 1, 0
  std::vector<std::string> v{"0"};
  for (int d = 9; d >= 1; --d) v.push_back(std::to_string(d));
  v.push_back("0");
  return v;
}

void recess_for(cairo_t* cr, const Context& c, int32_t strip, Window w) {
  const GaugeElement& e = c.element("Altimeter", strip, ELEMENT_MOVING);
  counter_recess(cr, e.x, e.y, w.w, w.h);
}

void altimeter_dial(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Altimeter", 1410));
  dial_face(cr, SIDE, SIDE, CENTRE, CENTRE, WINDOW_R);
  for (int ft = 0; ft < 1000; ft += 20) {
    const bool major = ft % 100 == 0;
    graduation(cr, s, ft, MARK_OUTER, major ? 16 : (ft % 50 == 0 ? 10 : 7), major ? 3.0 : 1.5);
  }
  for (int d = 0; d <= 9; ++d) figure(cr, s, d * 100, 97, std::to_string(d), 20);
  // The cross-shaped altitude counter: every drum window, the large hundreds one the tallest.
  for (int32_t strip : {1470, 1460}) recess_for(cr, c, strip, ALT_THOUSANDS);
  recess_for(cr, c, 1440, ALT_HUNDREDS);
  recess_for(cr, c, 1430, ALT_TENS);
  // The setting window below it: four drums side by side.
  const GaugeElement& baro = c.element("Altimeter", 1420, ELEMENT_MOVING);
  for (const GaugeElement* e : c.gauge("Altimeter").elements()) {
    if (e->kind == ELEMENT_MOVING && e->bitmap == 1420) counter_recess(cr, e->x, e->y, BARO.w, BARO.h);
  }
  // The unit beside the window's units drum, clear of the figure 5 below.
  legend(cr, baro.x + BARO.w + 14, baro.y + BARO.h / 2.0, "hPa", 10);
  legend(cr, CENTRE, 88, "ALT", 11, FIGURE, true);
  legend(cr, 206, 178, "FEET", 9);
}

void altimeter_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Altimeter", 1410);
  pointer(cr, {.pivot_x = double(n.head.offset_x), .pivot_y = double(n.head.offset_y),
               .length = TIP + 8, .tail = 14, .width = 7, .hub = 11});
}

void altimeter_bezel(cairo_t* cr, const Context&) {
  bezel(cr, SIDE, SIDE, CENTRE, CENTRE, WINDOW_R, 0x7);  // the setting knob sits bottom-left
}

void altimeter_knob(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Altimeter", 1480);
  knob(cr, n.head.offset_x, n.head.offset_y, 20);
}

void baro_strip(cairo_t* cr, const Context&) {
  counter_strip(cr, BARO.w, BARO_CELL, BARO.h, falling_digits(), 12);
}
void altitude_tens_strip(cairo_t* cr, const Context&) {
  std::vector<std::string> labels{"00"};
  for (int d = 9; d >= 1; --d) labels.push_back(std::to_string(d) + "0");
  labels.push_back("00");
  counter_strip(cr, ALT_TENS.w, TENS_CELL, ALT_TENS.h, labels, 15);
}
void altitude_hundreds_strip(cairo_t* cr, const Context&) {
  counter_strip(cr, ALT_HUNDREDS.w, HUNDREDS_CELL, ALT_HUNDREDS.h, falling_digits(), 30);
}
void altitude_thousands_strip(cairo_t* cr, const Context&) {
  counter_strip(cr, ALT_THOUSANDS.w, THOUSANDS_CELL, ALT_THOUSANDS.h, falling_digits(), 22);
}
void altitude_ten_thousands_strip(cairo_t* cr, const Context&) {
  std::vector<std::string> labels = falling_digits();
  labels.front().clear();  // hatched in place of 0
  labels.back().clear();
  counter_strip(cr, ALT_TEN_THOUSANDS.w, THOUSANDS_CELL, ALT_TEN_THOUSANDS.h, labels, 22);
}
void low_altitude_flag(cairo_t* cr, const Context&) {
  hatching(cr, 0, 0, ALT_THOUSANDS.w, ALT_THOUSANDS.h, 4);
}

template <const Window& W>
void mask(cairo_t* cr, const Context&) {
  window_mask(cr, W.w, W.h);
}

int strip_h(double cell, Window w) { return counter_strip_height(cell, w.h, 11); }

const Recipe AIR_DATA[] = {
    {370, 300, 300, vertical_speed_dial, "vertical speed dial, thousands of ft/min, 0 at the left"},
    {380, 124, 26, vertical_speed_pointer, "vertical speed pointer"},
    {390, 300, 300, air_data_bezel, "vertical speed bezel"},
    {1010, 300, 300, airspeed_dial, "airspeed dial, knots 60 to 300"},
    {1020, 148, 26, airspeed_pointer, "airspeed pointer, white"},
    {1030, 300, 300, air_data_bezel, "airspeed bezel"},
    {1040, 136, 18, airspeed_limit_pointer, "maximum-speed pointer, red and white"},
    {1400, 300, 300, altimeter_dial, "altimeter dial 0 to 9 with the counter windows"},
    {1410, 132, 24, altimeter_pointer, "altimeter pointer, one turn per 1000 ft"},
    {1420, int(BARO.w), strip_h(BARO_CELL, BARO), baro_strip, "setting drum strip 0, 9 ... 1, 0"},
    {1421, int(BARO.w), int(BARO.h), mask<BARO>, "setting drum window"},
    {1430, int(ALT_TENS.w), strip_h(TENS_CELL, ALT_TENS), altitude_tens_strip, "tens of feet strip 00, 90 ... 00"},
    {1431, int(ALT_TENS.w), int(ALT_TENS.h), mask<ALT_TENS>, "tens of feet window"},
    {1440, int(ALT_HUNDREDS.w), strip_h(HUNDREDS_CELL, ALT_HUNDREDS), altitude_hundreds_strip, "hundreds of feet strip, large digits"},
    {1441, int(ALT_HUNDREDS.w), int(ALT_HUNDREDS.h), mask<ALT_HUNDREDS>, "hundreds of feet window, taller"},
    {1450, int(ALT_THOUSANDS.w), int(ALT_THOUSANDS.h), low_altitude_flag, "low-altitude flag, hatched"},
    {1460, int(ALT_THOUSANDS.w), strip_h(THOUSANDS_CELL, ALT_THOUSANDS), altitude_thousands_strip, "thousands of feet strip"},
    {1461, int(ALT_THOUSANDS.w), int(ALT_THOUSANDS.h), mask<ALT_THOUSANDS>, "thousands of feet window"},
    {1470, int(ALT_TEN_THOUSANDS.w), strip_h(THOUSANDS_CELL, ALT_TEN_THOUSANDS), altitude_ten_thousands_strip, "ten-thousands strip, hatched for 0"},
    {1471, int(ALT_TEN_THOUSANDS.w), int(ALT_TEN_THOUSANDS.h), mask<ALT_TEN_THOUSANDS>, "ten-thousands window"},
    {1480, 42, 42, altimeter_knob, "setting knob"},
    {1490, 300, 300, altimeter_bezel, "altimeter bezel"},
};

const RecipeBook air_data_book("Orvik_Instr", "air data", AIR_DATA);

}  // namespace
