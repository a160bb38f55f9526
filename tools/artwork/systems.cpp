// systems.cpp — the pictures of the systems switches and annunciators of Orvik_Engine.
//
// Switches: a plate and a lever picture per position, laid over each other at (0, 0), so each
// lever picture is transparent but for the lever. The levers turn about the plate's boss.
//   440 / 450, 451        the common toggle switch, lever down / up
//   1280 / 1290, 1291     the fuel pump switches
//   1120 / 1130, 1131     the guarded shut-off valve switch: guard closed, guard lifted, lever up
//   1140 / 1150, 1151     the cross-feed switch, closed / open
//   400 / 410, 411, 420, 421  "Prop_Synch": plate with a lamp window, lever, lamp dark and lit
// Annunciators: a dark plate and, over it, the same place lit.
//   460 / 470 SEAT BELTS, 1010 / 1020 NO SMK, 1030 / 1040 OPEN, 1050 / 1060 ON (starter)
//   480 / 481 the flow indicator, bar across / upright
//   1100 / 1110 green, 1300 / 1310 red, 1320 / 1330 amber round lamps
#include <cmath>
#include <string>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

constexpr double PI = 3.14159265358979323846;

void boss(cairo_t* cr, double cx, double cy, double r) {
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.40, 0.41, 0.42);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r * 0.6, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.24, 0.25, 0.26);
  cairo_fill(cr);
}

// ------------------------------------------------------------------------------------------------
// Toggle switches
// ------------------------------------------------------------------------------------------------

constexpr double SW_W = 30, SW_H = 46;

void toggle_plate(cairo_t* cr, const char* on, const char* off) {
  switch_plate(cr, SW_W, SW_H, on);
  legend(cr, SW_W / 2, SW_H * 0.91, off, 5.5);
  boss(cr, SW_W / 2, SW_H / 2, 6);
}

void switch_plate_440(cairo_t* cr, const Context&) { toggle_plate(cr, "ON", "OFF"); }
void pump_plate(cairo_t* cr, const Context&) {
  toggle_plate(cr, "PUMP", "OFF");
}

template <bool Up>
void toggle_lever(cairo_t* cr, const Context&) {
  switch_lever(cr, SW_W / 2, SW_H / 2, 12, Up);
}

// The guarded valve switch, 42 × 98: the red guard hinged at the top.
constexpr double GUARD_W = 42, GUARD_H = 98;

void valve_plate(cairo_t* cr, const Context&) {
  switch_plate(cr, GUARD_W, GUARD_H, "OPEN");
  legend(cr, GUARD_W / 2, GUARD_H - 7, "SHUT", 7, FIGURE, true);
  boss(cr, GUARD_W / 2, GUARD_H / 2, 7);
  // The guard's hinge.
  cairo_set_source_rgb(cr, 0.45, 0.46, 0.47);
  cairo_rectangle(cr, 7, 25, GUARD_W - 14, 4);
  cairo_fill(cr);
}

template <bool Lifted>
void valve_lever(cairo_t* cr, const Context&) {
  const double cx = GUARD_W / 2, cy = GUARD_H / 2;
  if (Lifted) {
    switch_lever(cr, cx, cy, 16, true);
    // The guard raised towards the viewer: seen edge on above its hinge.
    cairo_rectangle(cr, 6, 19, GUARD_W - 12, 8);
    set(cr, RED);
    cairo_fill(cr);
  } else {
    switch_lever(cr, cx, cy, 20, false);
    // The guard closed over the lever: a red cover with a lighter frame.
    cairo_rectangle(cr, 6, 27, GUARD_W - 12, GUARD_H - 40);
    cairo_set_source_rgba(cr, RED.r, RED.g, RED.b, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1.0, 0.45, 0.4);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    legend(cr, cx, 40, "GUARD", 6, FIGURE, true);
  }
}

// The cross-feed switch, 24 × 60.
constexpr double XF_W = 24, XF_H = 60;

void cross_feed_plate(cairo_t* cr, const Context&) {
  switch_plate(cr, XF_W, XF_H, "");
  legend(cr, XF_W / 2, 5, "X-FEED", 4.8, FIGURE, true);
  legend(cr, XF_W / 2, 12, "OPEN", 4.8);
  legend(cr, XF_W / 2, XF_H - 5, "CLOSED", 4.6);
  boss(cr, XF_W / 2, XF_H / 2, 5);
}

template <bool Open>
void cross_feed_lever(cairo_t* cr, const Context&) {
  switch_lever(cr, XF_W / 2, XF_H / 2, 13, Open);
}

// "Prop_Synch": 60 × 171, the lamp window and the lever's boss under the icons' places.
void prop_synch_plate(cairo_t* cr, const Context& c) {
  // A plain plate: the lever's boss is below the lamp, not at the plate's centre.
  cairo_rectangle(cr, 1, 1, 58, 169);
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.18);
  cairo_fill(cr);
  legend(cr, 30, 9, "PROP SYNC", 8, FIGURE, true);
  const GaugeElement& lamp = c.element("Prop_Synch", 420, ELEMENT_ICON);
  cairo_arc(cr, lamp.x + 19, lamp.y + 19, 21, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
  cairo_fill(cr);
  const GaugeElement& lever = c.element("Prop_Synch", 410, ELEMENT_ICON);
  legend(cr, 30, lever.y - 8, "ON", 8, FIGURE, true);
  legend(cr, 30, lever.y + SW_H + 10, "OFF", 8, FIGURE, true);
  boss(cr, lever.x + SW_W / 2, lever.y + SW_H / 2, 7);
}

template <bool Lit>
void prop_synch_lamp(cairo_t* cr, const Context&) {
  round_lamp(cr, 19, 19, 19, GREEN, Lit);
}

// ------------------------------------------------------------------------------------------------
// Annunciators
// ------------------------------------------------------------------------------------------------

constexpr Rgb CABIN_WHITE = {0.95, 0.92, 0.78};

// A 32 × 32 lettered panel, one or two lines.
void lettered(cairo_t* cr, Rgb colour, bool lit, const char* first, const char* second) {
  lamp(cr, 32, 32, colour, lit, "");
  const Rgb ink = lit ? Rgb{0.10, 0.08, 0.05} : Rgb{colour.r * 0.5, colour.g * 0.5, colour.b * 0.5};
  if (second) {
    legend(cr, 16, 11.5, first, 8, ink, true);
    legend(cr, 16, 21.5, second, 8, ink, true);
  } else {
    legend(cr, 16, 16, first, 9, ink, true);
  }
}

template <bool Lit>
void seat_belts(cairo_t* cr, const Context&) { lettered(cr, CABIN_WHITE, Lit, "SEAT", "BELTS"); }
template <bool Lit>
void no_smoking(cairo_t* cr, const Context&) { lettered(cr, CABIN_WHITE, Lit, "NO", "SMK"); }
template <bool Lit>
void open_light(cairo_t* cr, const Context&) { lettered(cr, AMBER, Lit, "OPEN", nullptr); }
template <bool Lit>
void starter_light(cairo_t* cr, const Context&) { lettered(cr, AMBER, Lit, "ON", nullptr); }

template <bool Upright>
void flow(cairo_t* cr, const Context&) { flow_indicator(cr, 25, Upright); }

template <const Rgb& Colour, bool Lit>
void round_light(cairo_t* cr, const Context&) { round_lamp(cr, 15, 15, 15, Colour, Lit); }

const Recipe SYSTEMS[] = {
    {400, 60, 171, prop_synch_plate, "prop synchronisation plate with the lamp window"},
    {410, 30, 46, toggle_lever<false>, "prop synchronisation lever down"},
    {411, 30, 46, toggle_lever<true>, "prop synchronisation lever up"},
    {420, 38, 38, prop_synch_lamp<false>, "prop synchronisation lamp dark"},
    {421, 38, 38, prop_synch_lamp<true>, "prop synchronisation lamp lit"},
    {440, 30, 46, switch_plate_440, "toggle switch plate ON / OFF"},
    {450, 30, 46, toggle_lever<false>, "toggle lever down"},
    {451, 30, 46, toggle_lever<true>, "toggle lever up"},
    {460, 32, 32, seat_belts<false>, "SEAT BELTS sign dark"},
    {470, 32, 32, seat_belts<true>, "SEAT BELTS sign lit"},
    {480, 25, 25, flow<false>, "flow indicator, bar across"},
    {481, 25, 25, flow<true>, "flow indicator, bar upright"},
    {1010, 32, 32, no_smoking<false>, "NO SMK sign dark"},
    {1020, 32, 32, no_smoking<true>, "NO SMK sign lit"},
    {1030, 32, 32, open_light<false>, "OPEN light dark"},
    {1040, 32, 32, open_light<true>, "OPEN light lit"},
    {1050, 32, 32, starter_light<false>, "starter ON light dark"},
    {1060, 32, 32, starter_light<true>, "starter ON light lit"},
    {1100, 30, 30, round_light<GREEN, false>, "fuel pump lamp dark, green"},
    {1110, 30, 30, round_light<GREEN, true>, "fuel pump lamp lit, green"},
    {1120, 42, 98, valve_plate, "shut-off valve plate OPEN / SHUT"},
    {1130, 42, 98, valve_lever<false>, "shut-off valve guard closed"},
    {1131, 42, 98, valve_lever<true>, "shut-off valve guard lifted, lever up"},
    {1140, 24, 60, cross_feed_plate, "cross-feed plate"},
    {1150, 24, 60, cross_feed_lever<false>, "cross-feed lever closed"},
    {1151, 24, 60, cross_feed_lever<true>, "cross-feed lever open"},
    {1280, 30, 46, pump_plate, "fuel pump switch plate"},
    {1290, 30, 46, toggle_lever<false>, "fuel pump lever down"},
    {1291, 30, 46, toggle_lever<true>, "fuel pump lever up"},
    {1300, 30, 30, round_light<RED, false>, "fire valve lamp dark, red"},
    {1310, 30, 30, round_light<RED, true>, "fire valve lamp lit, red"},
    {1320, 30, 30, round_light<AMBER, false>, "cross-feed lamp dark, amber"},
    {1330, 30, 30, round_light<AMBER, true>, "cross-feed lamp lit, amber"},
};

const RecipeBook systems_book("Orvik_Engine", "systems switches and annunciators", SYSTEMS);

}  // namespace
