// autopilot.cpp — the pictures of "Autopilot_FD_Selector", "Autopilot_Lights" and
// "Manual_Autopilot".
//
// Each face shows every button or lamp unlit, with its legend, at the position of the icon that
// lights it; the lit pictures are the same legends lit. A legend is placed by its icon's
// position in the gauge data, so face and lit picture always meet.
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

// Paints the unlit faces and, as separate pictures, the lit lamps and moving parts that go over
// them. A face lays down its plate first, then reads positions from the installed gauge elements;
// a part is painted from its own corner (0, 0) or about its own pivot. Faces and lit pictures take
// text, size and colour from the same legend tables, which keeps the two states of a lamp in
// register. The recipe table ties the drawing functions to bitmap ids, and the book at the end
// shelves it during static initialisation. No drawing function keeps state, so their order is
// free.
constexpr double PI = 3.14159265358979323846;

// One lamp as both its states need it. The id is that of the lit bitmap, w and h are its size in
// pixels and must agree with the size in the recipe row of the same id, and a \n in the text
// starts a new line.
struct Legend {
  int32_t id;
  int w, h;
  const char* text;
  Rgb colour;
};

// Linear search by id, so the order of a table is free and the first of two equal ids would win.
// The result refers into the table, which must outlive it. An unknown id throws instead of
// yielding a blank lamp.
const Legend& legend_of(std::span<const Legend> legends, int32_t id) {
  for (const Legend& l : legends) {
    if (l.id == id) return l;
  }
  throw std::runtime_error("no legend for bitmap " + std::to_string(id));
}

// Every icon of `gauge` drawn unlit at its place, with the legend of the picture it shows.
void unlit_legends(cairo_t* cr, const Context& c, const char* gauge, std::span<const Legend> legends) {
  for (const GaugeElement* e : c.gauge(gauge).elements()) {
    // Needles and other kinds carry bitmaps that have no legend; without this test the lookup
    // below would throw on them.
    if (e->kind != ELEMENT_ICON) continue;
    // An icon added to the gauge therefore needs a row in the legend table too, or its face can no
    // longer be drawn.
    const Legend& l = legend_of(legends, e->bitmap);
    // Only the position comes from the gauge. The lit picture draws the same w by h lamp at (0,
    // 0), so once placed at (e->x, e->y) it covers this one exactly.
    legend_lamp(cr, e->x, e->y, l.w, l.h, l.colour, false, l.text);
  }
}

// ------------------------------------------------------------------------------------------------
// Autopilot_FD_Selector
// ------------------------------------------------------------------------------------------------

constexpr double SELECTOR_W = 202, SELECTOR_H = 135;

// Sizes are repeated in the AUTOPILOT rows: 3100 is 30 by 22 here and must be 30 by 22 there, or
// the lit lamp is cut off or leaves a margin.
const Legend SELECTOR_LEGENDS[] = {
    {3010, 22, 22, "ALT", GREEN},
    {3020, 22, 22, "APP\nARM", GREEN},
    {3030, 22, 22, "GS", GREEN},
    {3040, 22, 22, "GS\nEXT", GREEN},
    {3050, 22, 22, "HDG", GREEN},
    {3060, 22, 22, "IAS", GREEN},
    {3070, 22, 22, "REV", GREEN},
    {3080, 22, 22, "SBY", AMBER},
    {3090, 22, 22, "V/L", GREEN},
    {3100, 30, 22, "GO\nAROUND", AMBER},
    {3110, 32, 32, "A/P\nENGAGE", GREEN},
    {3120, 32, 32, "Y/D\nENGAGE", GREEN},
    {3130, 22, 22, "SOFT\nRIDE", GREEN},
    {3140, 30, 22, "ROLL\nCOUPLE", GREEN},
    {3150, 30, 22, "PITCH\nCOUPLE", GREEN},
};
// The SOFT RIDE legend, the elevator-trim wheel and the round button have no element: they sit
// in the free space of the right half.
constexpr double SOFT_RIDE_X = 129, SOFT_RIDE_Y = 52;
// Position and size of the drum itself; the slot around it is 2 px larger on each side, from (164,
// 51) to (184, 88).
constexpr double TRIM_X = 166, TRIM_Y = 53, TRIM_W = 16, TRIM_H = 33;
constexpr double ROUND_BUTTON_X = 108, ROUND_BUTTON_Y = 107;

// Painted from back to front: the plate covers the whole picture, so it has to come before
// anything else.
void selector_face(cairo_t* cr, const Context& c) {
  plate(cr, 0, 0, SELECTOR_W, SELECTOR_H);
  set(cr, Rgb{0.30, 0.31, 0.32});
  // The line stands at x = 202 / 2 + 2 = 103 and runs from y = 6 to 129, leaving 6 px free at both
  // ends.
  cairo_rectangle(cr, SELECTOR_W / 2 + 2, 6, 1, SELECTOR_H - 12);  // the halves' divide
  cairo_fill(cr);
  unlit_legends(cr, c, "Autopilot_FD_Selector", SELECTOR_LEGENDS);
  // No icon shows 3130, so unlit_legends never reaches it; it is looked up here by id and placed
  // by the constants above.
  const Legend& soft = legend_of(SELECTOR_LEGENDS, 3130);
  legend_lamp(cr, SOFT_RIDE_X, SOFT_RIDE_Y, soft.w, soft.h, soft.colour, false, soft.text);
  // Elevator-trim wheel: a ridged drum in a slot.
  set(cr, RECESS);
  cairo_rectangle(cr, TRIM_X - 2, TRIM_Y - 2, TRIM_W + 4, TRIM_H + 4);
  cairo_fill(cr);
  // Ridges begin at y = 55, 60, 65, 70, 75 and 80. The limit is 53 + 33 - 1 = 85, which is
  // excluded, so the last ridge ends at 82.5, inside the drum.
  for (double y = TRIM_Y + 2; y < TRIM_Y + TRIM_H - 1; y += 5) {
    cairo_set_source_rgb(cr, 0.42, 0.43, 0.44);
    cairo_rectangle(cr, TRIM_X + 1, y, TRIM_W - 2, 2.5);
    cairo_fill(cr);
  }
  legend(cr, TRIM_X + TRIM_W / 2, TRIM_Y - 7, "TRIM", 6.5, FIGURE, true);
  cairo_arc(cr, ROUND_BUTTON_X, ROUND_BUTTON_Y, 7, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.45, 0.46, 0.47);
  cairo_fill(cr);
  // A smaller disc over the first, 5 against 7 px in radius, leaves a lighter rim 2 px wide.
  cairo_arc(cr, ROUND_BUTTON_X, ROUND_BUTTON_Y, 5, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.22, 0.23, 0.24);
  cairo_fill(cr);
}

// Recipe::draw is a plain function pointer with no room for an argument, so the bitmap id is a
// template parameter and each id gets a function of its own. The id is still looked up at run
// time: one without a legend compiles, and throws when it is drawn.
template <int32_t ID>
void selector_lit(cairo_t* cr, const Context&) {
  const Legend& l = legend_of(SELECTOR_LEGENDS, ID);
  legend_lamp(cr, 0, 0, l.w, l.h, l.colour, true, l.text);
}

// ------------------------------------------------------------------------------------------------
// Autopilot_Lights
// ------------------------------------------------------------------------------------------------

constexpr double STRIP_W = 390, STRIP_H = 108, STRIP_LAMP = 39;

// All rows are STRIP_LAMP square. The two without an element are drawn on the face with STRIP_LAMP
// instead of w and h, so a change of size must be made in both places.
const Legend STRIP_LEGENDS[] = {
    {2290, 39, 39, "HDG", AMBER},       {2300, 39, 39, "ALT", AMBER},
    {2310, 39, 39, "IAS", AMBER},       {2320, 39, 39, "REV", AMBER},
    {2330, 39, 39, "S/R", GREEN},       {2340, 39, 39, "PTC\nCPL", GREEN},
    {2350, 39, 39, "ROL\nCPL", GREEN},  {2360, 39, 39, "V/L", AMBER},
    {2370, 39, 39, "APP\nARM", AMBER},  {2380, 39, 39, "GS", AMBER},
    {2390, 39, 39, "GS\nEXT", AMBER},   {2400, 39, 39, "SBY", AMBER},
    {2410, 39, 39, "A/P\nENG", GREEN},  {2420, 39, 39, "Y/D\nENG", GREEN},
};
// The GS EXT and SBY lamps have no element; they sit between GS and A/P ENG in the lower row.
constexpr double GS_EXT_X = 177, SBY_X = 222, LOWER_ROW_Y = 55;

void lights_face(cairo_t* cr, const Context& c) {
  plate(cr, 0, 0, STRIP_W, STRIP_H);
  legend_lines(cr, 20, STRIP_H / 2, "A\nU\nT\nO", 7, FIGURE, true);
  unlit_legends(cr, c, "Autopilot_Lights", STRIP_LEGENDS);
  // The lamps cover x = 177 to 216 and 222 to 261, 6 px apart. Their text and colour still come
  // from the table, so they match the lit pictures 2390 and 2400.
  for (auto [id, x] : {std::pair{2390, GS_EXT_X}, std::pair{2400, SBY_X}}) {
    const Legend& l = legend_of(STRIP_LEGENDS, id);
    legend_lamp(cr, x, LOWER_ROW_Y, STRIP_LAMP, STRIP_LAMP, l.colour, false, l.text);
  }
}

// The same scheme as selector_lit, over the strip's legends.
template <int32_t ID>
void strip_lit(cairo_t* cr, const Context&) {
  const Legend& l = legend_of(STRIP_LEGENDS, ID);
  legend_lamp(cr, 0, 0, l.w, l.h, l.colour, true, l.text);
}

// ------------------------------------------------------------------------------------------------
// Manual_Autopilot
// ------------------------------------------------------------------------------------------------

constexpr double MAP_W = 208, MAP_H = 110;
// Size of the wheel's picture as well as of its recess on the face, so the two fit without a gap.
constexpr double WHEEL_W = 24, WHEEL_H = 53;
// The pivot lies 32 px below the top of a picture 79 px high, because the bar reaches further down
// than up.
constexpr double KNOB_W = 64, KNOB_H = 79, KNOB_PIVOT = 32;
constexpr double LAMP_SIDE = 17;
// Must equal the number of pitch_wheel rows in the recipe table, steps 0 to 5; it divides the
// ridge pitch into steps.
constexpr int WHEEL_IMAGES = 6;
constexpr double RIDGE_PITCH = 9;  // six steps of 1.5 px make one ridge

// Wheel, knob and lamp are looked up before anything is painted, and labels and arcs are set
// relative to them, so they follow when the gauge data moves.
void manual_face(cairo_t* cr, const Context& c) {
  const GaugeElement& wheel = c.element("Manual_Autopilot", 3310, ELEMENT_ICON);
  const NeedleElement& knob_n = c.needle("Manual_Autopilot", 3320);
  const GaugeElement& lamp_e = c.element("Manual_Autopilot", 3340, ELEMENT_ICON);
  plate(cr, 0, 0, MAP_W, MAP_H);
  legend(cr, 96, 11, "AUTOPILOT", 9, FIGURE, true);
  counter_recess(cr, wheel.x, wheel.y, WHEEL_W, WHEEL_H);
  legend(cr, wheel.x + WHEEL_W / 2, wheel.y - 7, "DESCEND", 7, FIGURE, true);
  legend(cr, wheel.x + WHEEL_W / 2, wheel.y + WHEEL_H + 8, "CLIMB", 7, FIGURE, true);
  cairo_save(cr);
  // The origin moves to the middle of the wheel's left side, 10 px out, before the quarter turn
  // anticlockwise; PITCH then reads upwards around that point. Save and restore keep the turn away
  // from the knob's drawing below.
  cairo_translate(cr, wheel.x - 10, wheel.y + WHEEL_H / 2);
  cairo_rotate(cr, -PI / 2);
  legend(cr, 0, 0, "PITCH", 8, FIGURE, true);
  cairo_restore(cr);
  // TURN over an arc with arrows both ways around the knob.
  const double kx = knob_n.head.x, ky = knob_n.head.y, arc_r = 38;
  set(cr, FIGURE);
  cairo_set_line_width(cr, 1.6);
  // Cairo's y axis points down, so angles grow clockwise and PI to 2 PI passes over the top. The
  // 0.55 rad taken off at both ends, about 31 degrees, keeps the arc above the L and R.
  cairo_arc(cr, kx, ky, arc_r, PI + 0.55, 2 * PI - 0.55);
  cairo_stroke(cr);
  for (double a : {PI + 0.55, 2 * PI - 0.55}) {
    // Along the arc, a - PI / 2 is the anticlockwise direction and a + PI / 2 the clockwise one.
    // The left end takes the first and the right end the second, so both arrows head outwards and
    // down.
    const double tangent = a < 1.5 * PI ? a - PI / 2 : a + PI / 2;
    triangle(cr, kx + std::cos(a) * arc_r, ky + std::sin(a) * arc_r, tangent, 8, 7, FIGURE);
  }
  legend(cr, kx, ky - arc_r - 6, "TURN", 8, FIGURE, true);
  legend(cr, kx - 34, ky + 6, "L", 8, FIGURE, true);
  legend(cr, kx + 34, ky + 6, "R", 8, FIGURE, true);
  // A ring base of radius 8.5 + 2 = 10.5. The lamp's own disc has radius 8, so 2.5 px stay visible
  // around it.
  cairo_arc(cr, lamp_e.x + LAMP_SIDE / 2, lamp_e.y + LAMP_SIDE / 2, LAMP_SIDE / 2 + 2, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.40, 0.41, 0.42);
  cairo_fill(cr);
}

// The pitch wheel seen through its window: a drum whose ridges move down one step per picture.
template <int STEP>
void pitch_wheel(cairo_t* cr, const Context&) {
  // The gradient runs across the width, dark at both sides and light in the middle, which makes
  // the flat rectangle look round.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, WHEEL_W, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.12, 0.12, 0.13);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.36, 0.37, 0.38);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.12, 0.12, 0.13);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, 0, WHEEL_W, WHEEL_H);
  cairo_fill(cr);
  // cairo_set_source took a reference of its own, so the one from the creation has to be given
  // back here.
  cairo_pattern_destroy(g);
  // 1.5 px a step: step 5 shifts by 7.5 px, and a sixth step would shift by 9, a whole ridge,
  // which looks like step 0. The pictures can thus be cycled without a jump.
  const double shift = STEP * RIDGE_PITCH / WHEEL_IMAGES;
  // Starts one pitch above the picture so that a ridge can enter at the top: at step 5 the first
  // one lies from -1.5 to 1 and shows its lower part.
  for (double y = -RIDGE_PITCH + shift; y < WHEEL_H; y += RIDGE_PITCH) {
    // Ridges look closer together towards the drum's top and bottom edges.
    const double t = (y - WHEEL_H / 2) / (WHEEL_H / 2);
    // The value t is 0 at mid-height and -1 or 1 at the edges, and sets brightness alone: red
    // falls from 0.62 in the middle to 0.32 at the edge.
    cairo_set_source_rgb(cr, 0.62 - 0.3 * std::fabs(t), 0.63 - 0.3 * std::fabs(t), 0.64 - 0.3 * std::fabs(t));
    cairo_rectangle(cr, 2, y, WHEEL_W - 4, 2.5);
    cairo_fill(cr);
  }
}

// The turn knob: a bar knob over a round base, its white pointer drawn up.
void turn_knob(cairo_t* cr, const Context&) {
  const double x = KNOB_W / 2, y = KNOB_PIVOT;
  knob(cr, x, y, 28);
  cairo_arc(cr, x, y, 28 * 0.7, 0, 2 * PI);  // a plain centre: the bar is the pointer
  cairo_set_source_rgb(cr, 0.15, 0.15, 0.16);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.20, 0.21, 0.22);
  // The bar tapers from 18 px at the lower end to 14 at the top and spans y = 4 to 76, within the
  // 79 px picture.
  cairo_move_to(cr, x - 9, y + 44);
  cairo_line_to(cr, x - 7, y - 28);
  cairo_line_to(cr, x + 7, y - 28);
  cairo_line_to(cr, x + 9, y + 44);
  cairo_close_path(cr);
  cairo_fill(cr);
  set(cr, FIGURE);
  // The white line runs from y = 4 to 28, ending 4 px above the pivot.
  cairo_rectangle(cr, x - 1.5, y - 28, 3, 24);
  cairo_fill(cr);
}

void manual_lamp(cairo_t* cr, bool lit) {
  const Rgb yellow = {1.0, 0.86, 0.15};
  const double r = LAMP_SIDE / 2;
  // The path is laid once and filled by whichever branch runs. The half pixel off the radius keeps
  // the smoothed edge inside the 17 px picture.
  cairo_arc(cr, r, r, r - 0.5, 0, 2 * PI);
  if (lit) {
    // The inner circle is a point 2 px up and left of the centre, so the highlight sits off centre
    // as on a domed lens.
    cairo_pattern_t* g = cairo_pattern_create_radial(r - 2, r - 2, 0, r, r, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 1, yellow.r, yellow.g, yellow.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  } else {
    cairo_set_source_rgb(cr, yellow.r * 0.25, yellow.g * 0.25, yellow.b * 0.25);
    cairo_fill(cr);
  }
}
// Wrappers that fix the state, since a recipe can pass no flag.
void manual_lamp_dark(cairo_t* cr, const Context&) { manual_lamp(cr, false); }
void manual_lamp_lit(cairo_t* cr, const Context&) { manual_lamp(cr, true); }

// The id in a row and the template argument beside it are matched by hand; the compiler does not
// compare them. The int() casts are required, because braces refuse to narrow a double to an int
// even for a constant.
const Recipe AUTOPILOT[] = {
    {2280, int(STRIP_W), int(STRIP_H), lights_face, "autopilot annunciator strip, 14 lamps unlit"},
    {2290, 39, 39, strip_lit<2290>, "HDG lit, amber"},
    {2300, 39, 39, strip_lit<2300>, "ALT lit, amber"},
    {2310, 39, 39, strip_lit<2310>, "IAS lit, amber"},
    {2320, 39, 39, strip_lit<2320>, "REV lit, amber"},
    {2330, 39, 39, strip_lit<2330>, "S/R lit, green"},
    {2340, 39, 39, strip_lit<2340>, "PTC CPL lit, green"},
    {2350, 39, 39, strip_lit<2350>, "ROL CPL lit, green"},
    {2360, 39, 39, strip_lit<2360>, "V/L lit, amber"},
    {2370, 39, 39, strip_lit<2370>, "APP ARM lit, amber"},
    {2380, 39, 39, strip_lit<2380>, "GS lit, amber"},
    {2390, 39, 39, strip_lit<2390>, "GS EXT lit, amber (no element shows it)"},
    {2400, 39, 39, strip_lit<2400>, "SBY lit, amber (no element shows it)"},
    {2410, 39, 39, strip_lit<2410>, "A/P ENG lit, green"},
    {2420, 39, 39, strip_lit<2420>, "Y/D ENG lit, green"},
    {3000, int(SELECTOR_W), int(SELECTOR_H), selector_face, "mode selector face, every legend unlit"},
    {3010, 22, 22, selector_lit<3010>, "ALT lit"},
    {3020, 22, 22, selector_lit<3020>, "APP ARM lit"},
    {3030, 22, 22, selector_lit<3030>, "GS lit"},
    {3040, 22, 22, selector_lit<3040>, "GS EXT lit"},
    {3050, 22, 22, selector_lit<3050>, "HDG lit"},
    {3060, 22, 22, selector_lit<3060>, "IAS lit"},
    {3070, 22, 22, selector_lit<3070>, "REV lit"},
    {3080, 22, 22, selector_lit<3080>, "SBY lit"},
    {3090, 22, 22, selector_lit<3090>, "V/L lit"},
    {3100, 30, 22, selector_lit<3100>, "GO AROUND lit"},
    {3110, 32, 32, selector_lit<3110>, "A/P ENGAGE lit"},
    {3120, 32, 32, selector_lit<3120>, "Y/D ENGAGE lit"},
    {3130, 22, 22, selector_lit<3130>, "SOFT RIDE lit (no element shows it)"},
    {3140, 30, 22, selector_lit<3140>, "ROLL COUPLE lit"},
    {3150, 30, 22, selector_lit<3150>, "PITCH COUPLE lit"},
    {3300, int(MAP_W), int(MAP_H), manual_face, "manual autopilot face: PITCH, DESCEND, CLIMB, TURN"},
    {3310, int(WHEEL_W), int(WHEEL_H), pitch_wheel<0>, "pitch wheel, step 0"},
    {3311, int(WHEEL_W), int(WHEEL_H), pitch_wheel<1>, "pitch wheel, step 1"},
    {3312, int(WHEEL_W), int(WHEEL_H), pitch_wheel<2>, "pitch wheel, step 2"},
    {3313, int(WHEEL_W), int(WHEEL_H), pitch_wheel<3>, "pitch wheel, step 3"},
    {3314, int(WHEEL_W), int(WHEEL_H), pitch_wheel<4>, "pitch wheel, step 4"},
    {3315, int(WHEEL_W), int(WHEEL_H), pitch_wheel<5>, "pitch wheel, step 5"},
    {3320, int(KNOB_W), int(KNOB_H), turn_knob, "turn knob, pointer up"},
    {3340, int(LAMP_SIDE), int(LAMP_SIDE), manual_lamp_dark, "engage lamp dark"},
    {3341, int(LAMP_SIDE), int(LAMP_SIDE), manual_lamp_lit, "engage lamp lit, yellow"},
};

// The book holds a span, not a copy, so the table must have static storage as it does here.
// Nothing refers to this object by name; its constructor does the work.
const RecipeBook autopilot_book("Orvik_Instr", "autopilot", AUTOPILOT);

}  // namespace
