// clocks_and_radios.cpp — the pictures of "Clock", "Timer", "Orvik_DME_1", "Orvik_DME_2",
// "Radio_Altimeter" and "Radio_Alt_Switch".
//
// The clock and chronograph faces take their minute, second and subdial marks from their hands'
// calibrations, the radio altimeter's dial its heights from the height pointer's calibration
// (heights in metres, figures in hundreds of feet). Hands and pointers lie along +x from their
// pivot.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

// Draws dials, hands, bezels and switch positions as separate pictures that meet because they
// share a calibration, a pivot or a constant. Dial functions turn a needle's calibration into a
// Scale and ask it for the angle of each mark, in the unit of that needle's variable: seconds for
// the clocks, metres for the radio altimeter. Hand functions take the pivot from the same needle
// through hand_at. Cases and bezels come with an opening of the dial's radius. The table at the
// end lists the functions by bitmap id, and its book shelves them at static initialisation.
constexpr double PI = 3.14159265358979323846;

// The gauge's text window (its only String element).
const GaugeElement& text_window(const Context& c, const char* gauge) {
  // The first string element is taken; a gauge with a second one would need a lookup by something
  // more than its kind. Throwing beats a recess drawn at a made-up place.
  for (const GaugeElement* e : c.gauge(gauge).elements()) {
    if (e->kind == ELEMENT_STRING) return *e;
  }
  throw std::runtime_error(std::string(gauge) + " has no text window");
}

// The offsets are the pivot's place inside the hand's own picture, not on the gauge. Length and
// tail count from there in opposite directions, so the recipe's width must hold both: the clock's
// hour hand has 10 + 70 = 80 px in a picture 80 px wide.
PointerStyle hand_at(const NeedleElement& n, double length, double tail, double width,
                     double hub, Rgb colour = POINTER) {
  return {.pivot_x = double(n.head.offset_x), .pivot_y = double(n.head.offset_y),
          .length = length, .tail = tail, .width = width, .hub = hub, .colour = colour};
}

// ------------------------------------------------------------------------------------------------
// Clock
// ------------------------------------------------------------------------------------------------

constexpr double CLOCK_CX = 150, CLOCK_CY = 153, CLOCK_WINDOW_R = 128;

// Minute marks and hour figures come from two different needles, so both calibrations must agree
// for the figures to stand at their five-minute marks.
void clock_face(cairo_t* cr, const Context& c) {
  const Scale minutes = scale_of(c.needle("Clock", 1360));
  const Scale hours = scale_of(c.needle("Clock", 1370));
  dial_face(cr, 300, 300, CLOCK_CX, CLOCK_CY, CLOCK_WINDOW_R);
  // Stops at 59, since minute 60 would fall on the mark of minute 0. The scale counts seconds:
  // minute 15 is asked for as 900.
  for (int m = 0; m < 60; ++m) {
    const bool five = m % 5 == 0;
    graduation(cr, minutes, m * 60.0, 122, five ? 15 : 8, five ? 3.2 : 1.5);
  }
  // Hours are in seconds too, 3 being 10 800. Counting from 1 to 12 gives the top figure as 12
  // instead of 0.
  for (int h = 1; h <= 12; ++h) figure(cr, hours, h * 3600.0, 92, std::to_string(h), 22);
  const GaugeElement& window = text_window(c, "Clock");
  // Sunk where the gauge prints its text, so the digits land inside the recess.
  counter_recess(cr, window.x, window.y, 60, 18);
}

// The digital window lies below the pivot, 22 to 40 px from it. The hour and minute hands are
// skeleton hands: over those radii each is only a thin rod, so the time stays readable through
// them when they point down; the broad blade begins beyond the window.
constexpr double CLOCK_ROD_TO = 44;

// Draws the full hand, wipes a band out of it and lays a thin rod across the gap. The order
// matters: wiping last would take the rod away as well.
void skeleton_hand(cairo_t* cr, const PointerStyle& p) {
  pointer(cr, p);
  cairo_save(cr);
  // CLEAR makes the fill erase to transparent whatever the colour. It has to be undone by the
  // restore, or the rod below would erase instead of paint.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  // For the hour hand, hub 9, the band runs from 10 to 44 px beyond the pivot. It is twice the
  // hand's width in height, so no edge of the blade is left.
  cairo_rectangle(cr, p.pivot_x + p.hub + 1, p.pivot_y - p.width, CLOCK_ROD_TO - p.hub - 1, 2 * p.width);
  cairo_fill(cr);
  cairo_restore(cr);
  set(cr, p.colour);
  // One pixel longer than the gap at both ends, from the hub to 45 px out, so that no hairline
  // shows where rod, hub and blade meet.
  cairo_rectangle(cr, p.pivot_x + p.hub, p.pivot_y - 0.9, CLOCK_ROD_TO - p.hub + 1, 1.8);
  cairo_fill(cr);
}

void clock_hour_hand(cairo_t* cr, const Context& c) {
  skeleton_hand(cr, hand_at(c.needle("Clock", 1370), 70, 10, 10, 9));
}
void clock_minute_hand(cairo_t* cr, const Context& c) {
  skeleton_hand(cr, hand_at(c.needle("Clock", 1360), 98, 8, 8, 8));
}
// The thin second hand's tail stops short of the window when the hand stands near 60.
void clock_second_hand(cairo_t* cr, const Context& c) {
  // The 18 px tail ends 4 px before the window, whose near edge is 22 px from the pivot.
  pointer(cr, hand_at(c.needle("Clock", 1350), 100, 18, 3, 5, RED));
}

void clock_bezel(cairo_t* cr, const Context&) {
  // Same centre and radius as the dial face, so the opening and the dial coincide. The knob
  // follows because it is painted on top of the bezel.
  bezel(cr, 300, 300, CLOCK_CX, CLOCK_CY, CLOCK_WINDOW_R, 0x7);
  knob(cr, 43, 237, 22);  // the setting knob, bottom left
}

// ------------------------------------------------------------------------------------------------
// Timer
// ------------------------------------------------------------------------------------------------

constexpr double TIMER_W = 280, TIMER_H = 404;
// Centre of dial, case opening and rim alike; moving it in one of them alone would bare an edge.
constexpr double TIMER_CX = 138, TIMER_CY = 179;
// The ring's picture is a square of twice RING_R. The band itself is 117 - 97 = 20 px wide.
constexpr double RING = 234, RING_R = 117, RING_INNER_R = 97;

void timer_face(cairo_t* cr, const Context& c) {
  const Scale sweep = scale_of(c.needle("Timer", 410));
  const Scale sub = scale_of(c.needle("Timer", 420));
  plate(cr, 0, 0, TIMER_W, TIMER_H);
  set(cr, FACE);
  // One pixel more than the 117 px opening that timer_case cuts, so the plate does not show
  // through at the edge.
  cairo_arc(cr, TIMER_CX, TIMER_CY, RING_R + 1, 0, 2 * PI);
  cairo_fill(cr);
  for (int s = 0; s < 60; ++s) {
    const bool five = s % 5 == 0;
    // The sweep scale takes seconds directly. Radius 95 keeps the marks 2 px inside the inner edge
    // of the ring that lies over the dial.
    graduation(cr, sweep, s, RING_INNER_R - 2, five ? 13 : 7, five ? 3 : 1.4);
  }
  // Figures every ten seconds, large enough to read on a small chronograph, none under the
  // subdial.
  for (int s = 10; s <= 60; s += 10) {
    const double a = sweep.angle(s);
    const double fx = sweep.cx + std::cos(a) * 70, fy = sweep.cy + std::sin(a) * 70;
    // Works out where the figure would stand and drops it if that is within 44 px of the subdial's
    // centre: 31 px of subdial plus 13 for the figure. If the subdial moves in the gauge data, the
    // choice follows.
    if (std::hypot(fx - sub.cx, fy - sub.cy) < 44) continue;
    figure(cr, sweep, s, 70, std::to_string(s), 16);
  }
  // The 15-minute subdial below the centre, figured at 15 only: its marks every minute, longer
  // every five, read the rest.
  cairo_arc(cr, sub.cx, sub.cy, 31, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.13, 0.135, 0.14);
  cairo_fill(cr);
  // The subdial's scale is in seconds as well, so minute 5 is asked for as 300. Fifteen marks
  // close the circle, the one for 15 being the one at 0.
  for (int m = 0; m < 15; ++m) graduation(cr, sub, m * 60.0, 30, m % 5 == 0 ? 8 : 4, m % 5 == 0 ? 2.4 : 1.2);
  // Placed by value 0 but labelled 15, since one turn of the hand ends where it began.
  figure(cr, sub, 0, 13, "15", 14);
}

// The rotating bezel: minute figures every five around a knurled ring, an index at 0.
void timer_ring(cairo_t* cr, const Context&) {
  const double c = RING / 2;
  cairo_arc(cr, c, c, RING_R - 0.5, 0, 2 * PI);
  // Running the inner circle the opposite way makes it a hole under Cairo's default winding rule.
  // Both arcs begin and end at angle 0, so the lines joining them coincide and leave no seam.
  cairo_arc_negative(cr, c, c, RING_INNER_R, 2 * PI, 0);
  cairo_set_source_rgb(cr, 0.20, 0.21, 0.22);
  cairo_fill(cr);
  for (int m = 0; m < 60; ++m) {
    // Six degrees a minute, sixty marks to the full turn.
    const double a = card_angle(m * 6.0);
    set(cr, FIGURE);
    cairo_set_line_width(cr, m % 5 == 0 ? 2.2 : 1);
    cairo_move_to(cr, c + std::cos(a) * RING_INNER_R, c + std::sin(a) * RING_INNER_R);
    cairo_line_to(cr, c + std::cos(a) * (RING_INNER_R + (m % 5 == 0 ? 6 : 3)),
                  c + std::sin(a) * (RING_INNER_R + (m % 5 == 0 ? 6 : 3)));
    cairo_stroke(cr);
  }
  // Starts at 10 because the index triangle takes the place of 0.
  for (int m = 10; m < 60; m += 10) {
    const double a = card_angle(m * 6.0);
    cairo_save(cr);
    // Move first, then turn: the figure is rotated about its own place on the ring. The other way
    // round, the offset would be turned as well and the figure would land elsewhere.
    cairo_translate(cr, c + std::cos(a) * 110, c + std::sin(a) * 110);
    cairo_rotate(cr, m * 6.0 * PI / 180.0);
    legend(cr, 0, 0, std::to_string(m), 16, FIGURE, true);
    cairo_restore(cr);
  }
  const double a = card_angle(0);
  // PI / 2 is straight down in Cairo's axes, so the index at the top points in towards the dial.
  triangle(cr, c + std::cos(a) * (RING_INNER_R + 1), c + std::sin(a) * (RING_INNER_R + 1), PI / 2, 12,
           12, ORANGE);
}

// A solid white disc, centre included, though the ring's picture leaves its centre unpainted. Its
// radius has to stay that of the ring.
void timer_ring_mask(cairo_t* cr, const Context&) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_arc(cr, RING / 2, RING / 2, RING_R, 0, 2 * PI);
  cairo_fill(cr);
}

void timer_hour_hand(cairo_t* cr, const Context& c) {
  pointer(cr, hand_at(c.needle("Timer", 450), 50, 5, 8, 6));
}
void timer_minute_hand(cairo_t* cr, const Context& c) {
  pointer(cr, hand_at(c.needle("Timer", 440), 80, 6, 6, 7));
}
void timer_subdial_hand(cairo_t* cr, const Context& c) {
  // Shorter than the subdial's radius of 31, so the tip stays on its disc.
  pointer(cr, hand_at(c.needle("Timer", 420), 24, 5, 3, 4, ORANGE));
}
void timer_sweep_hand(cairo_t* cr, const Context& c) {
  // Reaches just past the marks' radius of 95 but not to the ring's inner edge at 97.
  pointer(cr, hand_at(c.needle("Timer", 410), 96, 7, 3, 6, ORANGE));
}

// The case over everything: the dial's window, the start/stop button, the reset lever and the
// setting knob where their mouse areas are.
void timer_case(cairo_t* cr, const Context&) {
  plate(cr, 0, 0, TIMER_W, TIMER_H);
  // Has to follow the plate, which covers the whole picture, and precede the rim, which is drawn
  // around the opening.
  clear_circle(cr, TIMER_CX, TIMER_CY, RING_R);
  cairo_set_source_rgb(cr, 0.38, 0.39, 0.40);
  cairo_set_line_width(cr, 4);
  // A 4 px line centred on radius 119 covers 117 to 121, so its inner edge is exactly the edge of
  // the opening.
  cairo_arc(cr, TIMER_CX, TIMER_CY, RING_R + 2, 0, 2 * PI);
  cairo_stroke(cr);
  // Start/stop button (110,302,45,45).
  cairo_arc(cr, 132.5, 324.5, 19, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.55, 0.56, 0.57);
  cairo_fill(cr);
  // The centre is that of the mouse area: 110 + 22.5 and 302 + 22.5. The smaller disc leaves a rim
  // of 5 px.
  cairo_arc(cr, 132.5, 324.5, 14, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.30, 0.31, 0.32);
  cairo_fill(cr);
  legend(cr, 132.5, 296 + 58, "START", 14);
  // Reset lever (197,313,30,40).
  cairo_set_source_rgb(cr, 0.60, 0.61, 0.62);
  // Round caps add 4 px at both ends of the 8 px line, so the lever covers about x = 200 to 224
  // and y = 314 to 350, inside its mouse area.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 8);
  cairo_move_to(cr, 204, 346);
  cairo_line_to(cr, 220, 318);
  cairo_stroke(cr);
  legend(cr, 228, 306, "RESET", 14);
  // Setting knob (100,368,70,35).
  knob(cr, 135, 386, 17);
}

// ------------------------------------------------------------------------------------------------
// DME
// ------------------------------------------------------------------------------------------------

constexpr double DME_W = 112, DME_H = 58;

// Shared by both plates. The labels are set from the text window: 9 and 24 are half of the
// recess's 18 by 48 px, and NM stands 12 px below its lower edge.
void dme_plate_with(cairo_t* cr, const Context& c, const char* gauge) {
  plate(cr, 0, 0, DME_W, DME_H);
  const GaugeElement& window = text_window(c, gauge);
  counter_recess(cr, window.x, window.y, 48, 18);
  legend(cr, window.x / 2, window.y + 9, "DME", 8, FIGURE, true);
  legend(cr, window.x + 24, window.y + 30, "NM", 8);
}
void dme_plate_1(cairo_t* cr, const Context& c) { dme_plate_with(cr, c, "Orvik_DME_1"); }
void dme_plate_2(cairo_t* cr, const Context& c) {
  dme_plate_with(cr, c, "Orvik_DME_2");
  // Only this gauge has the knob. Its picture is 15 px square, so the 2 stands 7 px beyond its
  // right side at mid-height, and the 1 above its left corner, where dme_knob points.
  const GaugeElement& k = c.element("Orvik_DME_2", 1090, ELEMENT_ICON);
  legend(cr, k.x + 2, k.y - 6, "1", 8, FIGURE, true);
  legend(cr, k.x + 22, k.y + 7.5, "2", 8, FIGURE, true);
}
// The 1 / 2 knob, pointing up-left to 1 or right to 2.
template <int TO>
void dme_knob(cairo_t* cr, const Context&) {
  knob(cr, 7.5, 7.5, 7);
  cairo_save(cr);
  cairo_translate(cr, 7.5, 7.5);
  // Angles grow clockwise, so -3 PI / 4 is up and left, and 0 is right. The pointer is drawn along
  // +x and turned by the context; save and restore confine that.
  cairo_rotate(cr, TO == 1 ? -3 * PI / 4 : 0);
  set(cr, FIGURE);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 6.5, 0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// ------------------------------------------------------------------------------------------------
// Radio_Altimeter and its switch
// ------------------------------------------------------------------------------------------------

constexpr double RA_C = 150, RA_WINDOW_R = 128;
constexpr double FT = 1 / 3.28084;  // metres per foot, the unit of the height variables

void radio_altimeter_dial(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Radio_Altimeter", 20));
  dial_face(cr, 300, 300, RA_C, RA_C, RA_WINDOW_R);
  for (int ft = 0; ft <= 500; ft += 10) {
    // Up to 200 ft there is a mark every 10 ft, from there to 500 every 50: 210 is skipped, 250
    // kept.
    if (ft > 200 && ft % 50 != 0) continue;
    const bool hundred = ft % 100 == 0, fifty = ft % 50 == 0;
    // The scale is in metres while the loop counts feet: 500 ft is asked for as 152.4. Leaving out
    // FT would put the marks at wrong heights.
    graduation(cr, s, ft * FT, 122, hundred ? 16 : fifty ? 11 : 6, hundred ? 3 : 1.5);
  }
  for (int ft = 600; ft <= 2500; ft += 100) {
    if (ft > 1000 && ft % 250 != 0) continue;
    const bool major = ft % 500 == 0;
    graduation(cr, s, ft * FT, 122, major ? 16 : 9, major ? 3 : 1.5);
  }
  // The label is the number of hundreds: 25 stands at 2500 ft, which is 762 m.
  for (int hundreds : {0, 1, 2, 3, 4, 5, 10, 15, 20, 25}) {
    figure(cr, s, hundreds * 100 * FT, 94, std::to_string(hundreds), 18);
  }
  // Beyond 2 500 ft: the pointer's stop zone.
  const double a0 = s.angle(2500 * FT), a1 = s.angle(99999 * FT);
  cairo_set_source_rgb(cr, 0.55, 0.56, 0.57);
  cairo_set_line_width(cr, 6);
  // Drops any point left by earlier drawing; cairo_arc would otherwise join it to the arc with a
  // straight line.
  cairo_new_path(cr);
  // Cairo raises the second angle by full turns until it is past the first. Sorting the two keeps
  // the arc to the span between them whichever way the scale runs.
  cairo_arc(cr, RA_C, RA_C, 118, std::min(a0, a1), std::max(a0, a1));
  cairo_stroke(cr);
  legend(cr, RA_C, 190, "RADIO ALT", 10, FIGURE, true);
  legend(cr, RA_C, 204, "FEET x 100", 9);
}

void radio_altimeter_pointer(cairo_t* cr, const Context& c) {
  pointer(cr, hand_at(c.needle("Radio_Altimeter", 20), 110, 12, 8, 11));
}

// The decision-height pointer: an orange index at the rim of the dial.
void radio_altimeter_dh_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Radio_Altimeter", 30);
  const double x = n.head.offset_x, y = n.head.offset_y;
  set(cr, ORANGE);
  // The tip lies 104 px from the pivot and the base at 126, inside the 128 px window. The rest of
  // the picture stays transparent, so the height pointer and figures show through.
  cairo_move_to(cr, x + 104, y);
  cairo_line_to(cr, x + 126, y - 9);
  cairo_line_to(cr, x + 126, y + 9);
  cairo_close_path(cr);
  cairo_fill(cr);
}

constexpr double DH_LAMP = 28;

// The unlit lamp is part of the bezel. It must be placed by the icon and sized by DH_LAMP, as the
// lit picture is, or the two would not cover each other.
void radio_altimeter_bezel(cairo_t* cr, const Context& c) {
  bezel(cr, 300, 300, RA_C, RA_C, RA_WINDOW_R, 0x6);
  const GaugeElement& lamp = c.element("Radio_Altimeter", 40, ELEMENT_ICON);
  legend_lamp(cr, lamp.x, lamp.y, DH_LAMP, DH_LAMP, RED, false, "DH");
  // The knob turns, so it is a needle element; asking for an icon would end the run with an error.
  const GaugeElement& knob_at = c.element("Radio_Altimeter", 60, ELEMENT_NEEDLE);
  legend(cr, knob_at.x + 8, knob_at.y - 30, "DH", 9, FIGURE, true);
}

void radio_altimeter_dh_lamp(cairo_t* cr, const Context&) {
  legend_lamp(cr, 0, 0, DH_LAMP, DH_LAMP, RED, true, "DH");
}

void radio_altimeter_off_flag(cairo_t* cr, const Context&) {
  // Stripes first, then a pale panel inset by 8 px at the sides and 3 above and below, so the
  // stripes remain as a border and OFF stays readable.
  striped_flag(cr, 0, 0, 44, 18);
  cairo_set_source_rgb(cr, 0.95, 0.95, 0.93);
  cairo_rectangle(cr, 8, 3, 28, 12);
  cairo_fill(cr);
  legend(cr, 22, 9, "OFF", 10, Rgb{0.1, 0.08, 0.05}, true);
}

// Radius 21 about the centre of a 44 px picture leaves 1 px around the knob.
void radio_altimeter_knob(cairo_t* cr, const Context&) { knob(cr, 22, 22, 21); }

constexpr double RA_SWITCH = 100;

// Both positions share plate and labels and differ in the lever alone, so nothing else shifts when
// one picture replaces the other.
void ra_switch(cairo_t* cr, bool on) {
  switch_plate(cr, RA_SWITCH, RA_SWITCH, "RADIO ALT");
  legend(cr, RA_SWITCH / 2 + 30, RA_SWITCH / 2 - 26, "ON", 10, FIGURE, true);
  legend(cr, RA_SWITCH / 2 + 30, RA_SWITCH / 2 + 26, "OFF", 10, FIGURE, true);
  switch_lever(cr, RA_SWITCH / 2, RA_SWITCH / 2, 24, on);  // up, it stops short of the title
}
void ra_switch_off(cairo_t* cr, const Context&) { ra_switch(cr, false); }
void ra_switch_on(cairo_t* cr, const Context&) { ra_switch(cr, true); }

// Width and height size the picture a function draws into, so a longer hand needs a wider row
// here. Pairs such as 220 and 230 or 1090 and 1091 must keep equal sizes, as one replaces the
// other in place.
const Recipe CLOCKS_AND_RADIOS[] = {
    {10, 300, 300, radio_altimeter_dial, "radio altimeter dial, hundreds of feet 0 to 25"},
    {20, 135, 30, radio_altimeter_pointer, "height pointer"},
    {30, 128, 30, radio_altimeter_dh_pointer, "decision-height pointer, orange"},
    {40, int(DH_LAMP), int(DH_LAMP), radio_altimeter_dh_lamp, "decision-height lamp lit, red"},
    {50, 44, 18, radio_altimeter_off_flag, "OFF flag, striped"},
    {60, 44, 44, radio_altimeter_knob, "decision-height knob"},
    {70, 300, 300, radio_altimeter_bezel, "radio altimeter bezel, DH lamp dark"},
    {220, int(RA_SWITCH), int(RA_SWITCH), ra_switch_off, "radio altimeter switch, lever down at OFF"},
    {230, int(RA_SWITCH), int(RA_SWITCH), ra_switch_on, "radio altimeter switch, lever up at ON"},
    {400, int(TIMER_W), int(TIMER_H), timer_face, "chronograph face, 60 marks, 15-minute subdial"},
    {410, 110, 16, timer_sweep_hand, "chronograph sweep hand"},
    {420, 32, 12, timer_subdial_hand, "chronograph subdial hand"},
    {440, 90, 14, timer_minute_hand, "chronograph minute hand"},
    {450, 60, 12, timer_hour_hand, "chronograph hour hand"},
    {460, int(TIMER_W), int(TIMER_H), timer_case, "chronograph case: button, reset lever, knob"},
    {470, int(RING), int(RING), timer_ring, "chronograph bezel ring with minute figures"},
    {471, int(RING), int(RING), timer_ring_mask, "chronograph bezel ring window"},
    {1070, int(DME_W), int(DME_H), dme_plate_1, "DME 1 plate with its window"},
    {1080, int(DME_W), int(DME_H), dme_plate_2, "DME 2 plate with its window and the 1 / 2 scale"},
    {1090, 15, 15, dme_knob<1>, "DME selector knob at 1"},
    {1091, 15, 15, dme_knob<2>, "DME selector knob at 2"},
    {1340, 300, 300, clock_face, "clock face, 12 hours, minute and second marks"},
    {1350, 150, 20, clock_second_hand, "clock second hand"},
    {1360, 108, 20, clock_minute_hand, "clock minute hand"},
    {1370, 80, 24, clock_hour_hand, "clock hour hand"},
    {1380, 300, 300, clock_bezel, "clock bezel and setting knob"},
};

// Keeps a view of the table above, which therefore must stay at namespace scope.
const RecipeBook clocks_and_radios_book("Orvik_Instr", "clocks and radios", CLOCKS_AND_RADIOS);

}  // namespace
