// window_buttons.cpp — the thirty-one pictures of "Button01" … "Button31", ids 10 to 310.
//
// Each is 19 × 19: a grey bevelled frame around a dark face (the click area 3, 3, 13, 13) with
// a white symbol. 10 to 40 are left wholly transparent (black): invisible hot spots laid over
// other pictures. The symbols are drawn on the face's 13 × 13 square, in face units (0 to 13).
#include <cmath>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

// Each row of the table at the end pairs a picture id with a drawing function, and for the visible
// buttons that function is button instantiated with one symbol. It paints the frame, moves the
// origin to the face, clips to it, sets white and round line ends, then calls the symbol. Symbols
// share the cairo context: line and dot only add to the current path, while a stroke or fill
// paints that path and clears it. A symbol must therefore paint one part before it starts a part
// with another width or colour.
constexpr double PI = 3.14159265358979323846;
constexpr int SIDE = 19;

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}
// The width is set on every call, so no stroke inherits one from the part before.
void stroke(cairo_t* cr, double width = 1.2) {
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}
void dot(cairo_t* cr, double x, double y, double r) {
  // Without a new sub-path, cairo_arc would draw a straight line from the previous dot to this
  // one.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * PI);
}
void letters(cairo_t* cr, double x, double y, const char* text, double size) {
  legend(cr, x, y, text, size, FIGURE, true);
}

// The button with its symbol: frame, face, and the symbol in white on face coordinates.
template <void (*Symbol)(cairo_t*)>
void button(cairo_t* cr, const Context&) {
  button_frame(cr, SIDE, SIDE);
  cairo_save(cr);
  // Face point (6.5, 6.5) lands on (9.5, 9.5), the middle of the 19 × 19 picture.
  cairo_translate(cr, 3, 3);
  cairo_rectangle(cr, 0, 0, 13, 13);
  // The clip keeps symbols off the bevel: the outer arc of radio_mast, for one, rises to y = 3 -
  // 4.6 = -1.6. Clipping also clears the rectangle from the path, so the symbol starts with an
  // empty one.
  cairo_clip(cr);
  set(cr, FIGURE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Symbol(cr);
  // This also undoes any colour the symbol set, so grey_disc and light_bulb need not put white
  // back.
  cairo_restore(cr);
}

// Listed in the table directly, because button would paint a frame.
void hot_spot(cairo_t*, const Context&) {}  // left transparent

void letter_v(cairo_t* cr) { letters(cr, 6.5, 6.8, "V", 11); }
void zig_zag_arrow(cairo_t* cr) {
  cairo_move_to(cr, 2, 11);
  cairo_line_to(cr, 6, 6);
  cairo_line_to(cr, 8, 8.5);
  cairo_line_to(cr, 11, 3);
  stroke(cr);
  cairo_move_to(cr, 11.5, 2);
  cairo_line_to(cr, 11.5, 6);
  cairo_line_to(cr, 8.3, 3.6);
  cairo_close_path(cr);
  cairo_fill(cr);
}
void magnifier(cairo_t* cr) {
  dot(cr, 5.2, 5.2, 3.3);
  stroke(cr, 1.4);
  // The handle starts 2.4 × √2 ≈ 3.4 from the lens centre, inside the ring's band of 2.6 to 4.0,
  // so the two join.
  line(cr, 7.6, 7.6, 11.5, 11.5);
  stroke(cr, 2.0);
}
void dish(cairo_t* cr) {
  // With y pointing down, angles run clockwise: from lower right through the bottom and left to
  // upper left. Closing the path gives a half disc facing upper right, where the feed line points.
  cairo_arc(cr, 6, 5, 4.5, PI * 0.25, PI * 1.25);
  cairo_close_path(cr);
  cairo_fill(cr);
  line(cr, 6, 5, 10, 1.5);
  line(cr, 6, 8, 6, 12);
  line(cr, 3, 12, 9.5, 12);
  stroke(cr);
}
void radio_mast(cairo_t* cr) {
  line(cr, 6.5, 3, 3.5, 12.5);
  line(cr, 6.5, 3, 9.5, 12.5);
  // The legs move 3 sideways over 9.5 down, so at y = 9 the left one is at 6.5 - 3 × 6 / 9.5 ≈
  // 4.6, where the crossbar starts.
  line(cr, 4.6, 9, 8.4, 9);
  stroke(cr);
  cairo_arc(cr, 6.5, 3, 2.6, PI * 1.1, PI * 1.9);
  // Stroked before the next arc is added, which would otherwise be joined to this one by a line.
  stroke(cr, 0.9);
  cairo_arc(cr, 6.5, 3, 4.6, PI * 1.15, PI * 1.85);
  stroke(cr, 0.9);
}
void two_levers(cairo_t* cr) {
  line(cr, 3.5, 5, 3.5, 12);
  line(cr, 9.5, 3, 9.5, 12);
  stroke(cr, 1.6);
  letters(cr, 3.5, 2.6, "N", 4.5);
  letters(cr, 9.5, 1.3, "W", 4.5);
}
void aircraft_over_bars(cairo_t* cr) {
  line(cr, 6.5, 1, 6.5, 7);
  line(cr, 2, 4, 11, 4);
  line(cr, 4.5, 7, 8.5, 7);
  stroke(cr);
  // Bars 1.1 wide at steps of 1.7 leave gaps of 0.6; the jump from 4.4 to 8.0 leaves 2.5 between
  // the groups.
  for (double x : {1.0, 2.7, 4.4, 8.0, 9.7, 11.4}) {
    cairo_rectangle(cr, x, 9.5, 1.1, 2.8);
  }
  cairo_fill(cr);
}
void fuel_pump(cairo_t* cr) {
  cairo_rectangle(cr, 2, 3, 6, 9);
  stroke(cr);
  cairo_rectangle(cr, 3.2, 4.2, 3.6, 2.6);
  cairo_fill(cr);
  cairo_move_to(cr, 8, 5);
  cairo_line_to(cr, 10.5, 5);
  cairo_line_to(cr, 10.5, 10);
  cairo_line_to(cr, 11.8, 11);
  stroke(cr);
}
void upward_arrow(cairo_t* cr) {
  // The shaft ends at y = 4, inside the head, which hides its round end.
  line(cr, 6.5, 12, 6.5, 4);
  stroke(cr, 1.8);
  cairo_move_to(cr, 6.5, 1);
  cairo_line_to(cr, 10.5, 6);
  cairo_line_to(cr, 2.5, 6);
  cairo_close_path(cr);
  cairo_fill(cr);
}
void divided_frame(cairo_t* cr) {
  cairo_rectangle(cr, 1.5, 1.5, 10, 10);
  line(cr, 1.5, 1.5, 11.5, 11.5);
  line(cr, 11.5, 1.5, 1.5, 11.5);
  stroke(cr, 1.1);
}
void three_segments(cairo_t* cr) {
  for (double x : {1.0, 5.0, 9.0}) cairo_rectangle(cr, x, 5, 3.2, 3.2);
  cairo_fill(cr);
}
void two_rows_of_segments(cairo_t* cr) {
  for (double y : {3.2, 7.2})
    for (double x : {1.0, 5.0, 9.0}) cairo_rectangle(cr, x, y, 3.2, 2.8);
  cairo_fill(cr);
}
void letters_ifr(cairo_t* cr) { letters(cr, 6.5, 6.8, "IFR", 5.6); }
void oval_with_dots(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 6.5, 6.5);
  cairo_scale(cr, 1.0, 0.6);
  cairo_arc(cr, 0, 0, 5.6, 0, 2 * PI);
  // The path keeps its flattened shape, but the scale must be gone before the stroke, or the
  // outline would thin to 1.1 × 0.6 = 0.66 at top and bottom.
  cairo_restore(cr);
  stroke(cr, 1.1);
  for (double x : {3.5, 5.5, 7.5, 9.5}) dot(cr, x, 6.5, 0.7);
  cairo_fill(cr);
}
void desk_lamp(cairo_t* cr) {
  line(cr, 3, 12, 10, 12);
  line(cr, 5, 12, 4, 7);
  line(cr, 4, 7, 8, 4);
  stroke(cr);
  cairo_move_to(cr, 7, 1.5);
  cairo_line_to(cr, 12, 4.5);
  cairo_line_to(cr, 9, 7.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}
void tree_of_boxes(cairo_t* cr) {
  cairo_rectangle(cr, 4.5, 1, 4, 3);
  cairo_rectangle(cr, 0.8, 9, 4, 3);
  cairo_rectangle(cr, 8.2, 9, 4, 3);
  cairo_fill(cr);
  // The links depend on the box positions: the lower boxes have their centres at 0.8 + 2 = 2.8 and
  // 8.2 + 2 = 10.2.
  line(cr, 6.5, 4, 6.5, 6.5);
  line(cr, 2.8, 6.5, 10.2, 6.5);
  line(cr, 2.8, 6.5, 2.8, 9);
  line(cr, 10.2, 6.5, 10.2, 9);
  stroke(cr, 1.0);
}
void rotor_on_mast(cairo_t* cr) {
  line(cr, 0.8, 3, 12.2, 3);
  stroke(cr, 1.4);
  line(cr, 6.5, 3, 6.5, 8);
  stroke(cr, 1.4);
  cairo_rectangle(cr, 4, 8, 5, 4);
  cairo_fill(cr);
}
void six_dots_two_columns(cairo_t* cr) {
  for (double x : {4.5, 8.5})
    for (double y : {2.8, 6.5, 10.2}) dot(cr, x, y, 1.3);
  cairo_fill(cr);
}
void six_dots_three_columns(cairo_t* cr) {
  for (double x : {2.8, 6.5, 10.2})
    for (double y : {4.5, 8.5}) dot(cr, x, y, 1.3);
  cairo_fill(cr);
}
void grey_disc(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.62, 0.63, 0.64);
  dot(cr, 6.5, 6.5, 4.6);
  cairo_fill(cr);
}
void light_bulb(cairo_t* cr) {
  dot(cr, 6.5, 5, 3.8);
  cairo_fill(cr);
  cairo_rectangle(cr, 4.8, 8.3, 3.4, 3.2);
  cairo_fill(cr);
  // The dark groove must come after the white fills, which would cover it.
  cairo_set_source_rgb(cr, 0.11, 0.12, 0.14);
  line(cr, 4.8, 9.8, 8.2, 9.8);
  stroke(cr, 0.8);
}
void block_of_keys(cairo_t* cr) {
  for (double y : {1.5, 5.0, 8.5})
    for (double x : {1.5, 5.0, 8.5}) cairo_rectangle(cr, x, y, 2.8, 2.6);
  cairo_fill(cr);
}
void yoke(cairo_t* cr) {
  // One connected path, so the corners get the round join.
  cairo_move_to(cr, 1.5, 3);
  cairo_line_to(cr, 1.5, 7);
  cairo_line_to(cr, 11.5, 7);
  cairo_line_to(cr, 11.5, 3);
  stroke(cr, 1.6);
  line(cr, 6.5, 7, 6.5, 12);
  stroke(cr, 1.8);
}
void letter_x(cairo_t* cr) {
  line(cr, 2.5, 2.5, 10.5, 10.5);
  line(cr, 10.5, 2.5, 2.5, 10.5);
  stroke(cr, 1.8);
}

const Recipe WINDOW_BUTTONS[] = {
    {10, SIDE, SIDE, hot_spot, "invisible hot spot (all black)"},
    {20, SIDE, SIDE, hot_spot, "invisible hot spot (all black)"},
    {30, SIDE, SIDE, hot_spot, "invisible hot spot (all black)"},
    {40, SIDE, SIDE, hot_spot, "invisible hot spot (all black)"},
    {50, SIDE, SIDE, button<letter_v>, "letter V"},
    {60, SIDE, SIDE, button<letter_v>, "letter V"},
    {70, SIDE, SIDE, button<zig_zag_arrow>, "zig-zag arrow"},
    {80, SIDE, SIDE, button<zig_zag_arrow>, "zig-zag arrow"},
    {90, SIDE, SIDE, button<magnifier>, "magnifying glass"},
    {100, SIDE, SIDE, button<magnifier>, "magnifying glass"},
    {110, SIDE, SIDE, button<dish>, "dish aerial"},
    {120, SIDE, SIDE, button<radio_mast>, "radio mast"},
    {130, SIDE, SIDE, button<two_levers>, "two levers marked N and W"},
    {140, SIDE, SIDE, button<aircraft_over_bars>, "aircraft over two groups of bars"},
    {150, SIDE, SIDE, button<fuel_pump>, "fuel pump"},
    {160, SIDE, SIDE, button<upward_arrow>, "upward arrow"},
    {170, SIDE, SIDE, button<divided_frame>, "frame divided by crossing lines"},
    {180, SIDE, SIDE, button<three_segments>, "bar of three segments"},
    {190, SIDE, SIDE, button<two_rows_of_segments>, "bar of two rows of segments"},
    {200, SIDE, SIDE, button<letters_ifr>, "letters IFR"},
    {210, SIDE, SIDE, button<oval_with_dots>, "oval with a row of dots"},
    {220, SIDE, SIDE, button<desk_lamp>, "desk lamp"},
    {230, SIDE, SIDE, button<tree_of_boxes>, "tree of boxes"},
    {240, SIDE, SIDE, button<rotor_on_mast>, "rotor on its mast"},
    {250, SIDE, SIDE, button<six_dots_two_columns>, "six dots in two columns"},
    {260, SIDE, SIDE, button<six_dots_three_columns>, "six dots in three columns"},
    {270, SIDE, SIDE, button<grey_disc>, "grey disc"},
    {280, SIDE, SIDE, button<light_bulb>, "light bulb"},
    {290, SIDE, SIDE, button<block_of_keys>, "block of keys"},
    {300, SIDE, SIDE, button<yoke>, "yoke"},
    {310, SIDE, SIDE, button<letter_x>, "letter X"},
};

// Nothing here calls the book; its constructor runs during static initialisation, after the table
// it is given has been defined.
const RecipeBook window_buttons_book("Window_Buttons", "window buttons", WINDOW_BUTTONS);

}  // namespace
