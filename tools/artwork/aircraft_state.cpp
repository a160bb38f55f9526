// aircraft_state.cpp — the pictures of "Landing_Gear", "Gear_Lamps", "Flaps_Position",
// "Go_Around_Light", "Parking_Brake", "Annunciator" and "Nav_GPS_Switch".
//
// Lamps and legends are drawn dark on their panels and lit in their own pictures, at the
// positions of the elements that show them; the flap dial takes its marks from the pointer's
// calibration (the flap variable runs 0 up to 16383 fully down).
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

// Draws the panels, dials, levers and lamps listed in the AIRCRAFT_STATE table, which the book at
// the end hands over as one set. A panel picture works in panel coordinates and looks up elements
// in the Context to place its dark lamps; the matching lit picture is drawn from its own origin
// with the same helper and size constants. Those constants also give most table entries their
// width and height, so changing one alters the panel, the overlay and the picture size together.
// Draw functions keep no state between calls and pass everything through the cairo context.
constexpr double PI = 3.14159265358979323846;

// ------------------------------------------------------------------------------------------------
// Landing_Gear
// ------------------------------------------------------------------------------------------------

constexpr double GEAR_W = 80, GEAR_H = 150;
// Size of the lever picture; gear_panel also derives the slot and the UP and DOWN lettering from
// it.
constexpr double LEVER_W = 25, LEVER_H = 65;

void gear_panel(cairo_t* cr, const Context& c) {
  const GaugeElement& lever = c.element("Landing_Gear", 1290, ELEMENT_ICON);
  plate(cr, 0, 0, GEAR_W, GEAR_H);
  legend_lines(cr, GEAR_W / 2, 20, "LANDING\nGEAR", 9, FIGURE, true);
  // The slot is 8 wide about the lever's middle, from lever.x + 8.5 to lever.x + 16.5, and stops 4
  // short of the lever picture at both ends.
  counter_recess(cr, lever.x + LEVER_W / 2 - 4, lever.y + 4, 8, LEVER_H - 8);
  legend(cr, lever.x + LEVER_W + 20, lever.y + 12, "UP", 10, FIGURE, true);
  legend(cr, lever.x + LEVER_W + 20, lever.y + LEVER_H - 12, "DOWN", 9, FIGURE, true);
  // The stripes are laid first and a plate-coloured field is then painted over them, leaving a
  // striped border 12 wide at the sides and 3 above and below. The flag spans y 124 to 142 and the
  // field 127 to 139, so EMER at 133 is in the middle of both.
  striped_flag(cr, 8, GEAR_H - 26, GEAR_W - 16, 18);
  set(cr, PLATE);
  cairo_rectangle(cr, 20, GEAR_H - 23, GEAR_W - 40, 12);
  cairo_fill(cr);
  legend(cr, GEAR_W / 2, GEAR_H - 17, "EMER", 9, FIGURE, true);
}

// The lever: a shaft in its slot with the wheel-shaped knob at the top (up) or bottom (down).
void gear_lever(cairo_t* cr, bool down) {
  // The shaft runs between the picture's middle and the knob, whichever is higher. Down, knob_y is
  // 53 and the shaft covers 32.5 to 53; up, it covers 12 to 32.5. The knob comes afterwards to
  // hide the shaft's end, and its radius of 11 leaves 1 px to the picture's edge.
  const double x = LEVER_W / 2, knob_y = down ? LEVER_H - 12 : 12;
  cairo_set_source_rgb(cr, 0.70, 0.71, 0.72);
  cairo_rectangle(cr, x - 2.5, std::min(knob_y, LEVER_H / 2), 5, std::fabs(knob_y - LEVER_H / 2));
  cairo_fill(cr);
  cairo_arc(cr, x, knob_y, 11, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.90);
  cairo_fill(cr);
  cairo_arc(cr, x, knob_y, 5, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.55, 0.56, 0.57);
  cairo_fill(cr);
}
void gear_lever_up(cairo_t* cr, const Context&) { gear_lever(cr, false); }
void gear_lever_down(cairo_t* cr, const Context&) { gear_lever(cr, true); }

// ------------------------------------------------------------------------------------------------
// Gear_Lamps
// ------------------------------------------------------------------------------------------------

constexpr double LAMPS_W = 200, LAMPS_H = 110;
// The three lamps share one window size and one top edge (the elements' y); the nose gear's arrow
// is the smaller one, centred in its window, so all three arrows stand on one line.
constexpr double ARROW_W = 30, ARROW_H = 34, NOSE_ARROW = 0.8;
constexpr double TRANSIT_W = 55, TRANSIT_H = 24;

// A down-and-locked lamp of ARROW_W × ARROW_H at (x, y): a green arrow pointing down, lit or
// dark, `scale` times the full arrow's size about the window's centre.
void green_arrow(cairo_t* cr, double x, double y, bool lit, double scale = 1) {
  // A dark lamp keeps the hue at a quarter of each channel.
  const Rgb c = lit ? GREEN : Rgb{GREEN.r * 0.25, GREEN.g * 0.25, GREEN.b * 0.25};
  set(cr, Rgb{0.10, 0.10, 0.11});
  // The window is filled before any scaling, so it has the full size for the smaller nose arrow
  // too.
  cairo_rectangle(cr, x, y, ARROW_W, ARROW_H);
  cairo_fill(cr);
  // Without the save and restore, the scale and shift would carry over to the next lamp in
  // gear_lamps_panel.
  cairo_save(cr);
  // Cairo applies the last transform to the points first: the window's centre goes to the origin,
  // is scaled there and is moved into place. At scale 0.8 the shaft's top, 3 below the window's
  // edge, lands at 17 + (3 - 17) * 0.8 = 5.8, while the centre stays at 17.
  cairo_translate(cr, x + ARROW_W / 2, y + ARROW_H / 2);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -ARROW_W / 2, -ARROW_H / 2);
  set(cr, c);
  cairo_rectangle(cr, ARROW_W * 0.35, 3, ARROW_W * 0.3, ARROW_H * 0.45);
  cairo_fill(cr);
  triangle(cr, ARROW_W / 2, ARROW_H - 3, PI / 2, ARROW_H * 0.45, ARROW_W * 0.8, c);
  cairo_restore(cr);
}

void gear_lamps_panel(cairo_t* cr, const Context& c) {
  plate(cr, 0, 0, LAMPS_W, LAMPS_H);
  legend(cr, LAMPS_W / 2, 12, "GEAR", 9, FIGURE, true);
  const GaugeElement& transit = c.element("Gear_Lamps", 2010, ELEMENT_ICON);
  legend_lamp(cr, transit.x, transit.y, TRANSIT_W, TRANSIT_H, RED, false, "UNSAFE");
  const char* names[] = {"RIGHT", "NOSE", "LEFT"};
  int k = 0;
  // The arrow's size goes by the bitmap number but its name goes by the order of the elements: the
  // first match is lettered RIGHT, the second NOSE, the third LEFT. The two agree only while the
  // 2030 element comes second among the three, so reordering the gauge data changes the lettering.
  for (const GaugeElement* e : c.gauge("Gear_Lamps").elements()) {
    if (e->kind != ELEMENT_ICON || (e->bitmap != 2020 && e->bitmap != 2030)) continue;
    const bool nose = e->bitmap == 2030;
    green_arrow(cr, e->x, e->y, false, nose ? NOSE_ARROW : 1);
    legend(cr, e->x + ARROW_W / 2, e->y + ARROW_H + 9, names[k++ % 3], 8);
  }
}
void gear_transit_lit(cairo_t* cr, const Context&) {
  legend_lamp(cr, 0, 0, TRANSIT_W, TRANSIT_H, RED, true, "UNSAFE");
}
void gear_main_lit(cairo_t* cr, const Context&) {
  green_arrow(cr, 0, 0, true);
}
void gear_nose_lit(cairo_t* cr, const Context&) {
  // Uses the same scale as the dark arrow on the panel, so the arrow does not change size as it
  // lights.
  green_arrow(cr, 0, 0, true, NOSE_ARROW);
}

// ------------------------------------------------------------------------------------------------
// Flaps_Position
// ------------------------------------------------------------------------------------------------

constexpr double FLAPS_SIDE = 200, FLAPS_C = 100, FLAPS_WINDOW_R = 88;
constexpr double FLAPS_FULL = 16383;  // flap variable fully down

// The dial passes this to keep_clear as it stands; flaps_pointer fills in the pivot on a copy.
// Sharing it keeps the checked sweep in step with the pointer that is drawn.
constexpr PointerStyle FLAPS_POINTER = {.pivot_x = 0, .pivot_y = 0, .length = 70, .tail = 14,
                                        .width = 7, .hub = 8};

void flaps_dial(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Flaps_Position", 1240));
  dial_face(cr, FLAPS_SIDE, FLAPS_SIDE, FLAPS_C, FLAPS_C, FLAPS_WINDOW_R);
  for (int percent = 0; percent <= 100; percent += 10) {
    // The marks go by share of the full value, 40 percent being 6553.2, but the last takes the
    // final value of the calibration table. DOWN is placed with that same value, so the word and
    // its mark share an angle even if the table does not end exactly at FLAPS_FULL.
    const double v = percent == 100 ? s.table[s.count - 1].value : percent / 100.0 * FLAPS_FULL;
    // Long marks fall on every 20 percent, where the figures and the words UP and DOWN stand.
    const bool major = percent % 20 == 0;
    graduation(cr, s, v, 82, major ? 13 : 8, major ? 3 : 1.6);
  }
  for (int percent : {20, 40, 60, 80}) figure(cr, s, percent / 100.0 * FLAPS_FULL, 58, std::to_string(percent), 13);
  figure(cr, s, 0, 60, "UP", 12);
  figure(cr, s, s.table[s.count - 1].value, 58, "DOWN", 12);
  // The pointer turns from UP at the top through the right to DOWN: the legends go on the left,
  // beyond its short tail.
  keep_clear(s, 0, s.table[s.count - 1].value, FLAPS_POINTER, "the pointer from UP to DOWN");
  legend(cr, 52, 84, "FLAPS", 12, FIGURE, true);
  legend_lines(cr, 54, 118, "PERCENT\nEXTENDED", 11.5);
}

void flaps_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Flaps_Position", 1240);
  PointerStyle p = FLAPS_POINTER;
  // The pivot comes from the needle's own offset within its bitmap, so the hub is drawn at the
  // point the gauge data names.
  p.pivot_x = n.head.offset_x;
  p.pivot_y = n.head.offset_y;
  pointer(cr, p);
}

void flaps_bezel(cairo_t* cr, const Context&) {
  bezel(cr, FLAPS_SIDE, FLAPS_SIDE, FLAPS_C, FLAPS_C, FLAPS_WINDOW_R);
}

// ------------------------------------------------------------------------------------------------
// Go_Around_Light
// ------------------------------------------------------------------------------------------------

constexpr double GA_W = 44, GA_H = 30;
// This dark lamp is a picture of its own, not part of a panel. It differs from the lit one only in
// the flag, so both must keep the same size, colour and text.
void ga_dark(cairo_t* cr, const Context&) { legend_lamp(cr, 0, 0, GA_W, GA_H, AMBER, false, "GA"); }
void ga_lit(cairo_t* cr, const Context&) { legend_lamp(cr, 0, 0, GA_W, GA_H, AMBER, true, "GA"); }

// ------------------------------------------------------------------------------------------------
// Parking_Brake
// ------------------------------------------------------------------------------------------------

constexpr double BRAKE_W = 130, BRAKE_H = 64;
constexpr double HANDLE_CX = 62.5, HANDLE_CY = 22.5;  // the middle of the handle's mouse area

void brake_placard(cairo_t* cr, const Context&) {
  plate(cr, 0, 0, BRAKE_W, BRAKE_H);
  // The socket is centred on the same point as the handle. Placard and handle pictures are both
  // BRAKE_W by BRAKE_H, so the shared coordinates line up when one lies over the other.
  cairo_arc(cr, HANDLE_CX, HANDLE_CY, 9, 0, 2 * PI);
  set(cr, RECESS);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.92, 0.92, 0.90);
  cairo_rectangle(cr, 6, 48, BRAKE_W - 12, 13);
  cairo_fill(cr);
  legend(cr, BRAKE_W / 2, 54.5, "PARKING AND EMERG BRAKE", 7.5, Rgb{0.1, 0.08, 0.05}, true);
}

// The T-handle, stowed against its socket or pulled out, larger and lower, on its shaft.
void brake_handle(cairo_t* cr, bool pulled) {
  const Rgb red = {0.78, 0.10, 0.08};
  const double bar_w = pulled ? 46 : 38, bar_h = pulled ? 12 : 10;
  // Stowed, the bar is centred on the socket, from y 17.5 to 27.5. Pulled, it runs from 28.5 to
  // 40.5, still clear of the lettered strip that starts at 48.
  const double bar_y = pulled ? HANDLE_CY + 6 : HANDLE_CY - bar_h / 2;
  if (pulled) {
    // The shaft fills the 6 px between the socket's centre and the pulled bar.
    cairo_set_source_rgb(cr, 0.70, 0.71, 0.72);
    cairo_rectangle(cr, HANDLE_CX - 3, HANDLE_CY, 6, bar_y - HANDLE_CY);
    cairo_fill(cr);
  }
  set(cr, red);
  cairo_rectangle(cr, HANDLE_CX - bar_w / 2, bar_y, bar_w, bar_h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.95, 0.40, 0.35);
  cairo_rectangle(cr, HANDLE_CX - bar_w / 2 + 2, bar_y + 1.5, bar_w - 4, 2);
  cairo_fill(cr);
}
void brake_stowed(cairo_t* cr, const Context&) { brake_handle(cr, false); }
void brake_pulled(cairo_t* cr, const Context&) { brake_handle(cr, true); }

// ------------------------------------------------------------------------------------------------
// Annunciator
// ------------------------------------------------------------------------------------------------

constexpr double ANN_W = 208, ANN_H = 470;
// A pitch of 28 leaves 2 px between legends 26 high. Across, the columns cover 6 to 102 and 106 to
// 202, which leaves a margin of 6 on both sides of the 208 wide panel.
constexpr double LEGEND_W = 96, LEGEND_H = 26, ROW_PITCH = 28;
constexpr double COLUMN_X[] = {6, 106};
constexpr double FIRST_ROW_Y = 2;

// A line break in text splits the legend into two rows; colour is the lamp's hue, used for the
// dark and the lit drawing alike.
struct AnnunciatorLegend {
  const char* text;
  Rgb colour;
};
// Indexed by column, then by row from the top. A column with fewer than fifteen entries would
// still compile and leave null texts at its end, so keep both full.
constexpr AnnunciatorLegend ANNUNCIATOR_LEGENDS[2][15] = {
    {{"L FUEL\nPRESS", RED}, {"L OIL\nPRESS", RED}, {"L GEN\nOUT", AMBER}, {"L BLEED\nFAIL", AMBER},
     {"L CHIP\nDETECT", AMBER}, {"L IGN\nON", GREEN}, {"L FUEL\nFILTER", AMBER}, {"L ANTI\nICE", GREEN},
     {"L AUTO\nFEATHER", GREEN}, {"L INVERTER\nOUT", AMBER}, {"BATTERY\nCHARGE", AMBER},
     {"DOOR\nUNLOCKED", RED}, {"PITOT\nHEAT OFF", AMBER}, {"HYD\nPRESS", AMBER}, {"STALL\nWARN FAIL", AMBER}},
    {{"R FUEL\nPRESS", RED}, {"R OIL\nPRESS", RED}, {"R GEN\nOUT", AMBER}, {"LDG/TAXI\nLIGHT", GREEN},
     {"R CHIP\nDETECT", AMBER}, {"R IGN\nON", GREEN}, {"R FUEL\nFILTER", AMBER}, {"R ANTI\nICE", GREEN},
     {"R AUTO\nFEATHER", GREEN}, {"R INVERTER\nOUT", AMBER}, {"BATTERY\nTEMP", RED},
     {"CABIN\nALTITUDE", RED}, {"WSHLD\nHEAT", GREEN}, {"ELEV\nTRIM", AMBER}, {"A/P TRIM\nFAIL", AMBER}},
};
// The one live legend sits at column 1, row 3 (the element's position).
constexpr int LIVE_COLUMN = 1, LIVE_ROW = 3;

void annunciator_panel(cairo_t* cr, const Context& c) {
  const GaugeElement& live = c.element("Annunciator", 2100, ELEMENT_ICON);
  // The grid is drawn from constants, while the lit picture appears where the gauge data puts its
  // element. The check stops the drawing unless that element is at x 106, y 2 + 3 * 28 = 86, since
  // the lit legend would otherwise cover the wrong place.
  if (live.x != COLUMN_X[LIVE_COLUMN] || live.y != FIRST_ROW_Y + LIVE_ROW * ROW_PITCH) {
    throw std::runtime_error("Annunciator: the LDG/TAXI LIGHT legend is not in its place");
  }
  plate(cr, 0, 0, ANN_W, ANN_H);
  for (int col = 0; col < 2; ++col) {
    for (int row = 0; row < 15; ++row) {
      const AnnunciatorLegend& l = ANNUNCIATOR_LEGENDS[col][row];
      legend_lamp(cr, COLUMN_X[col], FIRST_ROW_Y + row * ROW_PITCH, LEGEND_W, LEGEND_H, l.colour,
                  false, l.text);
    }
  }
  // This is 428, 8 below the last legend, which ends at 2 + 14 * 28 + 26 = 420.
  const double y = FIRST_ROW_Y + 15 * ROW_PITCH + 6;
  cairo_save(cr);
  // button_frame takes a size but no position, so the origin is moved for it. The button's middle
  // is then at 20 + 19 / 2 = 29.5, where TEST is centred.
  cairo_translate(cr, 20, y);
  button_frame(cr, 19, 19);
  cairo_restore(cr);
  legend(cr, 29.5, y + 30, "TEST", 8, FIGURE, true);
  switch_lever(cr, 150, y + 14, 12, true);
  // The switch's positions are lettered beside the lever, clear of it whichever way it stands.
  legend(cr, 171, y + 4, "NORM", 7, FIGURE, true);
  legend(cr, 168, y + 25, "DIM", 7, FIGURE, true);
}

void annunciator_ldg_taxi_lit(cairo_t* cr, const Context&) {
  // Text and colour come from the same table entry as the dark legend, so an edit there reaches
  // both pictures.
  const AnnunciatorLegend& l = ANNUNCIATOR_LEGENDS[LIVE_COLUMN][LIVE_ROW];
  legend_lamp(cr, 0, 0, LEGEND_W, LEGEND_H, l.colour, true, l.text);
}

// ------------------------------------------------------------------------------------------------
// Nav_GPS_Switch
// ------------------------------------------------------------------------------------------------

constexpr double NAV_W = 73, NAV_H = 132;
// BUTTON_H is the pitch; the lamps are drawn 1 px shorter to leave a gap between them.
constexpr double BUTTON_W = 31, BUTTON_H = 25;
constexpr const char* NAV_BUTTONS[] = {"V 1", "V 2", "TAC", "GPS"};

void nav_gps_panel(cairo_t* cr, const Context& c) {
  // The element's position is that of the top button, and the other three follow by pitch. GPS
  // thus lies 75 below it, the same offset that nav_gps_lit uses inside its own picture.
  const GaugeElement& lit = c.element("Nav_GPS_Switch", 1270, ELEMENT_ICON);
  plate(cr, 0, 0, NAV_W, NAV_H);
  legend(cr, NAV_W / 2, 8, "NAV SOURCE", 10.5, FIGURE, true);
  for (int k = 0; k < 4; ++k) {
    legend_lamp(cr, lit.x, lit.y + k * BUTTON_H, BUTTON_W, BUTTON_H - 1, GREEN, false, NAV_BUTTONS[k]);
  }
}
// Both pictures sit at the V 1 button; the GPS one lights the fourth button down.
void nav_v1_lit(cairo_t* cr, const Context&) {
  // The picture is as tall as all four buttons, 100 px, though only the top 24 are drawn: both lit
  // pictures keep one size and one position.
  legend_lamp(cr, 0, 0, BUTTON_W, BUTTON_H - 1, GREEN, true, NAV_BUTTONS[0]);
}
void nav_gps_lit(cairo_t* cr, const Context&) {
  legend_lamp(cr, 0, 3 * BUTTON_H, BUTTON_W, BUTTON_H - 1, GREEN, true, NAV_BUTTONS[3]);
}

// The number is the bitmap the gauge data refers to. The int casts are required because a double
// does not convert implicitly inside braces, and they cut off fractions, so the size constants
// should stay whole.
const Recipe AIRCRAFT_STATE[] = {
    {1230, int(FLAPS_SIDE), int(FLAPS_SIDE), flaps_dial, "flap dial: FLAPS, UP, DOWN, percent 20 to 80"},
    {1240, 110, 16, flaps_pointer, "flap pointer"},
    {1250, int(FLAPS_SIDE), int(FLAPS_SIDE), flaps_bezel, "flap dial bezel"},
    {1260, int(NAV_W), int(NAV_H), nav_gps_panel, "navigation source buttons V 1, V 2, TAC, GPS"},
    {1270, int(BUTTON_W), int(4 * BUTTON_H), nav_v1_lit, "V 1 lit"},
    {1271, int(BUTTON_W), int(4 * BUTTON_H), nav_gps_lit, "GPS lit"},
    {1280, int(GEAR_W), int(GEAR_H), gear_panel, "gear panel: LANDING GEAR, UP, DOWN, EMER"},
    {1290, int(LEVER_W), int(LEVER_H), gear_lever_up, "gear lever up"},
    {1291, int(LEVER_W), int(LEVER_H), gear_lever_down, "gear lever down"},
    {2000, int(LAMPS_W), int(LAMPS_H), gear_lamps_panel, "gear lamps panel, all dark"},
    {2010, int(TRANSIT_W), int(TRANSIT_H), gear_transit_lit, "gear transit lamp lit, red"},
    {2020, int(ARROW_W), int(ARROW_H), gear_main_lit, "main gear down lamp lit, green"},
    {2030, int(ARROW_W), int(ARROW_H), gear_nose_lit, "nose gear down lamp lit, green, smaller arrow"},
    {2040, int(ANN_W), int(ANN_H), annunciator_panel, "annunciator panel: 30 legends, TEST, NORM/DIM"},
    {2100, int(LEGEND_W), int(LEGEND_H), annunciator_ldg_taxi_lit, "LDG/TAXI LIGHT lit"},
    {2250, int(GA_W), int(GA_H), ga_dark, "GA lamp dark"},
    {2260, int(GA_W), int(GA_H), ga_lit, "GA lamp lit"},
    {2430, int(BRAKE_W), int(BRAKE_H), brake_placard, "PARKING AND EMERG BRAKE placard"},
    {2440, int(BRAKE_W), int(BRAKE_H), brake_stowed, "brake handle stowed"},
    {2441, int(BRAKE_W), int(BRAKE_H), brake_pulled, "brake handle pulled"},
};

// Nothing else here names this object: its constructor does the work during static initialisation.
// The order relative to such objects in other source files is not specified by the language.
const RecipeBook aircraft_state_book("Orvik_Instr", "aircraft state", AIRCRAFT_STATE);

}  // namespace
