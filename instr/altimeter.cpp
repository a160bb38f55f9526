// altimeter.cpp — "Altimeter", the barometric altimeter with its altitude and setting counters.
//
// Inputs: variable 74, altitude in feet; variable 75, barometric setting in hectopascals.
// Output, drawn from the dial up:
//   - a four-drum counter of the barometric setting in the small window below the centre,
//     units to thousands of hPa;
//   - a five-place altitude counter in the cross-shaped window: a two-digit tens-of-feet drum,
//     then the hundreds, thousands and ten-thousands drums (the last hatched in place of 0);
//   - a hatched flag over the thousands drum below 1 000 ft;
//   - a pointer that turns once per 1 000 ft, 0 at the top;
//   - the bezel, and over it the setting knob, whose picture turns half a turn between 1013 and
//     1070 hPa. Its left half lowers the setting and its right half raises it, again and again
//     while held; the host sends the events straight from the mouse areas.
// Every drum slides its strip (bitmap id) behind its mask (id + 1) on the y axis through
// counter_drum; the drum reads the turn it covers from the end of its own y range, so one
// callback serves every drum of a counter. Failure 3 (action 1) is bound to the altitude drums,
// the flag and the pointer; the setting counter and the knob have no binding.
#include "frame/counter.h"
#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement altimeter_dial;
extern MovingElement altimeter_units_hpa_drum;
extern MovingElement altimeter_tens_hpa_drum;
extern MovingElement altimeter_hundreds_hpa_drum;
extern MovingElement altimeter_thousands_hpa_drum;
extern MovingElement altimeter_tens_ft_drum;
extern MovingElement altimeter_hundreds_ft_drum;
extern MovingElement altimeter_thousands_ft_drum;
extern MovingElement altimeter_ten_thousands_ft_drum;
extern IconElement altimeter_flag;
extern NeedleElement altimeter_pointer;
extern StaticElement altimeter_bezel;
extern NeedleElement altimeter_knob;

double GAUGE_CALL baro_drum_cb(GaugeElement* element);
double GAUGE_CALL altitude_drum_cb(GaugeElement* element);
double GAUGE_CALL altimeter_flag_cb(GaugeElement* element);

// How far before its next digit each drum above the lowest starts to roll.
constexpr double ALTITUDE_ROLL_BAND_FT = 10.0;
constexpr double BARO_ROLL_BAND_HPA = 1.0;

// Lowest altitude at which the flag is hidden.
constexpr double ALTIMETER_FLAG_HIDDEN_FT = 1000.0;

// Two opposite points: half a turn clockwise per 500 ft, so one turn per 1 000 ft at any
// altitude.
CalibrationTable<2> altimeter_pointer_table = calibration({
    // x,  y,   value (ft)
    {150, 100, 0.0},
    {150, 200, 500.0},
});

CalibrationTable<2> altimeter_knob_table = calibration({
    // x, y,   value (hPa)
    {47, 260, 1013.0},
    {5, 260, 1070.0},
});

FailureBinding altimeter_altitude_failures[] = {{3, 1}, {0, 0}};

auto altimeter_elements = children(altimeter_dial);
auto altimeter_dial_children = children(altimeter_units_hpa_drum);
auto altimeter_units_hpa_drum_children = children(altimeter_tens_hpa_drum);
auto altimeter_tens_hpa_drum_children = children(altimeter_hundreds_hpa_drum);
auto altimeter_hundreds_hpa_drum_children = children(altimeter_thousands_hpa_drum);
auto altimeter_thousands_hpa_drum_children = children(altimeter_tens_ft_drum);
auto altimeter_tens_ft_drum_children = children(altimeter_hundreds_ft_drum);
auto altimeter_hundreds_ft_drum_children = children(altimeter_thousands_ft_drum);
auto altimeter_thousands_ft_drum_children = children(altimeter_ten_thousands_ft_drum);
auto altimeter_ten_thousands_ft_drum_children = children(altimeter_flag);
auto altimeter_flag_children = children(altimeter_pointer);
auto altimeter_pointer_children = children(altimeter_bezel);
auto altimeter_bezel_children = children(altimeter_knob);

StaticElement altimeter_dial = static_image(
    {.bitmap = 1400, .at = {0, 0}, .flags = 0x4003, .gauge = &altimeter_gauge,
     .children = altimeter_dial_children.items});

// Barometric setting: strip 1420 of digits 0, 9, 8 … 1, 0, mask 1421.
MovingElement altimeter_units_hpa_drum = moving(
    {.bitmap = 1420, .at = {138, 207}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_units_hpa_drum_children.items},
    {.y_token = 75, .y = {0, 10}, .callback = baro_drum_cb});
MovingElement altimeter_tens_hpa_drum = moving(
    {.bitmap = 1420, .at = {126, 207}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_tens_hpa_drum_children.items},
    {.y_token = 75, .y = {0, 100}, .callback = baro_drum_cb});
MovingElement altimeter_hundreds_hpa_drum = moving(
    {.bitmap = 1420, .at = {114, 207}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_hundreds_hpa_drum_children.items},
    {.y_token = 75, .y = {0, 1000}, .callback = baro_drum_cb});
MovingElement altimeter_thousands_hpa_drum = moving(
    {.bitmap = 1420, .at = {102, 207}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_thousands_hpa_drum_children.items},
    {.y_token = 75, .y = {0, 10000}, .callback = baro_drum_cb});

// Altitude: tens strip 1430 of 00, 90 … 10, 00; hundreds 1440 in large digits behind a taller
// window; thousands 1460; ten-thousands 1470, hatched in place of 0.
MovingElement altimeter_tens_ft_drum = moving(
    {.bitmap = 1430, .at = {189, 120}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_tens_ft_drum_children.items,
     .failures = altimeter_altitude_failures},
    {.y_token = 74, .y = {0, 100}, .callback = altitude_drum_cb});
MovingElement altimeter_hundreds_ft_drum = moving(
    {.bitmap = 1440, .at = {160, 106}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_hundreds_ft_drum_children.items,
     .failures = altimeter_altitude_failures},
    {.y_token = 74, .y = {0, 1000}, .callback = altitude_drum_cb});
MovingElement altimeter_thousands_ft_drum = moving(
    {.bitmap = 1460, .at = {116, 120}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_thousands_ft_drum_children.items,
     .failures = altimeter_altitude_failures},
    {.y_token = 74, .y = {0, 10000}, .callback = altitude_drum_cb});
MovingElement altimeter_ten_thousands_ft_drum = moving(
    {.bitmap = 1470, .at = {92, 120}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_ten_thousands_ft_drum_children.items,
     .failures = altimeter_altitude_failures},
    {.y_token = 74, .y = {0, 100000}, .callback = altitude_drum_cb});

// Hatched flag the size of one drum window, over the thousands drum.
IconElement altimeter_flag = icon(
    {.bitmap = 1450, .at = {116, 120}, .flags = 0x4083, .gauge = &altimeter_gauge,
     .children = altimeter_flag_children.items, .failures = altimeter_altitude_failures},
    {.token = 74, .count = 1, .factor = 0.0, .callback = altimeter_flag_cb});

NeedleElement altimeter_pointer = needle(
    {.bitmap = 1410, .at = {150, 150}, .pivot = {15, 12}, .flags = 0x4083,
     .gauge = &altimeter_gauge, .children = altimeter_pointer_children.items,
     .failures = altimeter_altitude_failures},
    {.token = 74, .table = altimeter_pointer_table});
StaticElement altimeter_bezel = static_image(
    {.bitmap = 1490, .at = {0, 0}, .flags = 0x3, .gauge = &altimeter_gauge,
     .children = altimeter_bezel_children.items});
NeedleElement altimeter_knob = needle(
    {.bitmap = 1480, .at = {26, 260}, .pivot = {21, 21}, .flags = 0x83,
     .gauge = &altimeter_gauge},
    {.token = 75, .table = altimeter_knob_table});

// The knob's two halves, each its own parent with the knob's tooltip; child boxes are relative
// to their parent's. 0x1015c lowers the setting, 0x1015b raises it.
auto altimeter_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab07),                                                // 0
    parent_area({5, 239, 21, 42}, 0xab3a),                                            // 1
    child_event({0, 0, 21, 42}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, 0x1015c),    // 2
    end_parent(),                                                                     // 3
    parent_area({26, 239, 21, 42}, 0xab3a),                                           // 4
    child_event({0, 0, 21, 42}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, 0x1015b),      // 5
    end_parent(),                                                                     // 6
    end_parent(),                                                                     // 7
    end_list(),                                                                       // 8
});

GaugeHeader altimeter_gauge = gauge_header({
    .name = "Altimeter",
    .width_mm = 100,
    .elements = altimeter_elements.items,
    .mouse = altimeter_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// One drum of the barometric counter; the lowest drum (turn 10 hPa) turns continuously, the
// others roll over the last 1 hPa before their next digit.
double GAUGE_CALL baro_drum_cb(GaugeElement* element) {
  const auto* drum = reinterpret_cast<const MovingElement*>(element);
  return counter_drum(drum->var_y.value.real, drum->y_end, BARO_ROLL_BAND_HPA);
}

// One drum of the altitude counter; the tens drum (turn 100 ft) turns continuously, the
// others roll over the last 10 ft before their next digit.
double GAUGE_CALL altitude_drum_cb(GaugeElement* element) {
  const auto* drum = reinterpret_cast<const MovingElement*>(element);
  return counter_drum(drum->var_y.value.real, drum->y_end, ALTITUDE_ROLL_BAND_FT);
}

// The low-altitude flag: shown (picture 0) below 1 000 ft, hidden (−1) from 1 000 ft up.
double GAUGE_CALL altimeter_flag_cb(GaugeElement* element) {
  const auto* flag = reinterpret_cast<const IconElement*>(element);
  return flag->var.value.real >= ALTIMETER_FLAG_HIDDEN_FT ? -1.0 : 0.0;
}
