// parts.cpp — the drawing parts of the artwork (see parts.h).
#include "tools/artwork/parts.h"

#include <algorithm>
#include <cmath>

#include "frame/calibration.h"

namespace artwork {
namespace {

// Draws the pieces that gauge pictures are composed of on a cairo context, and notes in the
// current layout those that the layout rules check. Texts are noted by set_text, graduations and
// marks by note_stroke, and the regions of pointers and levers by keep_clear and switch_lever.
// Places on a dial come from a Scale, which turns a value into an angle through a needle's
// calibration. Texts, strokes and levers are noted in picture pixels after the current
// transformation, so a part drawn in a moved, turned or scaled space is checked where it lands.
// The context's colour, line width and font often stay changed after a call.
constexpr double PI = 3.14159265358979323846;

// The picture's pixels of a point of the current user space.
std::pair<double, double> on_picture(cairo_t* cr, double x, double y) {
  // Cairo overwrites the two values in place, which is harmless here because x and y are this
  // function's own copies.
  cairo_user_to_device(cr, &x, &y);
  return {x, y};
}

// How much the current user space is scaled on the picture.
double picture_scale(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The root of the determinant is the mean scale of the two axes: 2 by 2 gives 2, a plain
  // rotation gives 1, and 2 by 0.5 also gives 1. The absolute value covers mirrored spaces, whose
  // determinant is negative.
  return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

void note_stroke(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
  const auto [a, b] = on_picture(cr, x0, y0);
  const auto [c, d] = on_picture(cr, x1, y1);
  // The ends are transformed one by one, so a turned stroke keeps its direction in the note; the
  // width has no direction and takes the mean scale.
  current_layout().graduations.push_back({a, b, c, d, width * picture_scale(cr)});
}

void font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "B612", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Without a new sub-path cairo would draw a line from the current point to the first arc. The
  // four quarter arcs run clockwise from the upper right corner, and cairo joins them with the
  // straight sides. The path is left for the caller to fill.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
  cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

void screw(cairo_t* cr, double x, double y, double r) {
  // The gradient's bright centre sits a third of the radius up and to the left, so the head looks
  // lit from the upper left.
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
  // The calibration gives degrees, while cairo and the sweeps work in radians. With y downwards a
  // growing angle turns clockwise on the picture.
  return calibration_angle(value, table, count) * PI / 180.0;
}

Scale scale_of(const NeedleElement& needle) {
  // Centre and table are both taken from the needle element, so whatever is drawn with this scale
  // follows the same calibration as the needle.
  return {static_cast<double>(needle.head.x), static_cast<double>(needle.head.y),
          needle.calibration, needle.point_count};
}

void dial_face(cairo_t* cr, double w, double h, double cx, double cy, double r) {
  set(cr, FACE);
  // The whole rectangle is filled, corners included; the circle drawn afterwards is only a thin
  // outline.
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
  // Butt caps end the stroke exactly at its two radii, so the ends noted below match the ink. With
  // outer 100 and length 10 it runs from radius 100 inwards to 90.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, s.cx + c * outer, s.cy + n * outer);
  cairo_line_to(cr, s.cx + c * (outer - length), s.cy + n * (outer - length));
  cairo_stroke(cr);
  // The same user space ends are handed on, and note_stroke converts them to picture pixels. This
  // is what lets layout_faults find a text lying over the graduation.
  note_stroke(cr, s.cx + c * outer, s.cy + n * outer, s.cx + c * (outer - length),
              s.cy + n * (outer - length), width);
}

namespace {
int lines_group = 0;  // while legend_lines sets its lines: their common group

void set_text(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb colour,
              bool bold, bool is_figure) {
  // The font has to be set before the extents are taken, because cairo measures with the current
  // font.
  font(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  set(cr, colour);
  // Cairo starts a text at its baseline origin, not at its ink. Taking off half the ink size and
  // the bearing centres the ink on (x, y): with y = 50, height 10 and y_bearing -10 the baseline
  // falls at 55 and the ink spans 45 to 55.
  cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text.c_str());
  // A text without ink, such as an empty one or only spaces, is not noted, so it can't cause a
  // fault.
  if (e.width > 0 && e.height > 0) {
    // The box starts inside out, so the first corner replaces all four bounds and the others widen
    // it.
    Box box{1e9, 1e9, -1e9, -1e9};
    for (double dx : {-e.width / 2, e.width / 2}) {
      for (double dy : {-e.height / 2, e.height / 2}) {
        // All four corners are transformed because the text may be turned: ink 20 wide and 10
        // high, turned by 90 degrees, gives a box 10 wide and 20 high. At other angles the upright
        // box is larger than the ink.
        const auto [px, py] = on_picture(cr, x + dx, y + dy);
        box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
      }
    }
    Layout& layout = current_layout();
    // Outside legend_lines each text gets a fresh number. Counting up before use keeps 0 free,
    // which the overlap rule reads as no group.
    const int group = lines_group != 0 ? lines_group : ++layout.groups;
    layout.texts.push_back({box, size * picture_scale(cr), text, is_figure, group});
  }
  cairo_new_path(cr);  // no current point left for the next part to draw a line from
}
}  // namespace

void legend(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb colour,
            bool bold) {
  set_text(cr, x, y, text, size, colour, bold, false);
}

void scale_figure(cairo_t* cr, double x, double y, const std::string& text, double size) {
  // The last argument marks the text as a figure, which exempts it from the pointer rule but not
  // from the rules on graduations, other texts and size.
  set_text(cr, x, y, text, size, FIGURE, true, true);
}

void figure(cairo_t* cr, const Scale& s, double value, double radius, const std::string& text,
            double size) {
  // The figure's outer edge keeps the distance from the graduations that a single upright digit
  // has at `radius`: a wide figure at the side of a dial moves inwards by its extra half width.
  const double a = s.angle(value);
  // Set here as well as in set_text, since the extents are needed before the place is known; both
  // must use the same size and weight.
  font(cr, size, true);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // This is how far the figure's box stretches from its centre along the radius: half the width at
  // the side of the dial, half the height at the top or bottom.
  const double reach = std::fabs(std::cos(a)) * e.width / 2 + std::fabs(std::sin(a)) * e.height / 2;
  // With size 20 the allowance is 7.2. A figure 30 wide at angle 0 has a reach of 15 and moves in
  // by 7.8, so its outer edge stays at radius + 7.2. A reach below the allowance gives 0, so a
  // figure never moves outwards.
  const double r = radius + std::min(0.0, 0.36 * size - reach);
  set_text(cr, s.cx + std::cos(a) * r, s.cy + std::sin(a) * r, text, size, FIGURE, true, true);
}

void pointer(cairo_t* cr, const PointerStyle& p) {
  // The pointer is drawn at angle 0, along +x from its pivot. Nothing is noted in the layout here;
  // the region it passes over has to be declared with keep_clear.
  const double x = p.pivot_x, y = p.pivot_y, half = p.width / 2;
  cairo_save(cr);
  // Blade: from the hub, tapering to a point.
  cairo_move_to(cr, x, y - half);
  // At 86% of its length the blade has narrowed to 55% of its width, and from there it runs to a
  // point. With length 100 and width 10 it is 2.75 px either side of the centre line at x + 86.
  cairo_line_to(cr, x + p.length * 0.86, y - half * 0.55);
  cairo_line_to(cr, x + p.length, y);
  cairo_line_to(cr, x + p.length * 0.86, y + half * 0.55);
  cairo_line_to(cr, x, y + half);
  // Counterweight tail.
  cairo_line_to(cr, x - p.tail + half, y + half * 1.2);
  // The tail widens to 1.2 times the half width and then closes to a point exactly p.tail behind
  // the pivot.
  cairo_line_to(cr, x - p.tail, y);
  cairo_line_to(cr, x - p.tail + half, y - half * 1.2);
  cairo_close_path(cr);
  if (p.stripes) {
    // The clip keeps the path, so the next fill paints the whole blade and the stripes after it
    // are cut to the blade's outline.
    cairo_clip_preserve(cr);
    set(cr, POINTER);
    cairo_fill(cr);
    set(cr, RED);
    // Bars 7 px wide every 14 px leave equal gaps. They start 6 px beyond the pivot, so the tail
    // stays plain, and are drawn taller than the blade because the clip trims them.
    for (double s = x + 6; s < x + p.length; s += 14) {
      cairo_rectangle(cr, s, y - p.width, 7, 2 * p.width);
    }
    cairo_fill(cr);
    // The hub may be wider than the blade, so the clip has to go before it is drawn. This also
    // drops any clip the caller had set, which the cairo_restore at the end brings back.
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
  // The window's circle joins the same path as the outer rectangle. The line cairo adds between
  // the two is run out and back when the fill closes the path, so it encloses no area.
  cairo_arc_negative(cr, cx, cy, window, 2 * PI, 0);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgb(g, 0, BEZEL.r + 0.06, BEZEL.g + 0.06, BEZEL.b + 0.06);
  cairo_pattern_add_color_stop_rgb(g, 1, BEZEL.r - 0.08, BEZEL.g - 0.08, BEZEL.b - 0.08);
  cairo_set_source(cr, g);
  // Under the even-odd rule the area inside both outlines counts as outside, which leaves the
  // window unpainted.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // A chamfer ring around the window, darker below, lighter above.
  cairo_pattern_t* ring = cairo_pattern_create_linear(cx, cy - window, cx, cy + window);
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.08, 0.08, 0.09);
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.42, 0.43, 0.44);
  cairo_set_source(cr, ring);
  cairo_set_line_width(cr, 5);
  // A stroke 5 wide centred 2.5 beyond the window covers the radii from window to window + 5, so
  // the ring never narrows the opening.
  cairo_arc(cr, cx, cy, window + 2.5, 0, 2 * PI);
  cairo_stroke(cr);
  cairo_pattern_destroy(ring);
  const double inset = std::min(w, h) * 0.075;
  const double sr = std::min(w, h) * 0.028;
  const double corners[4][2] = {{inset, inset}, {w - inset, inset}, {w - inset, h - inset},
                                {inset, h - inset}};
  for (int i = 0; i < 4; ++i) {
    // Bit 0 is the upper left corner and the bits go round clockwise: 5 puts screws at the upper
    // left and lower right, 15 at all four.
    if (screws & (1u << i)) screw(cr, corners[i][0], corners[i][1], sr);
  }
  cairo_restore(cr);
}

void knob(cairo_t* cr, double cx, double cy, double r) {
  cairo_save(cr);
  const int teeth = 24;
  cairo_new_path(cr);
  for (int i = 0; i < teeth * 2; ++i) {
    // Each of the 48 points is 7.5 degrees on from the last, alternating between the full radius
    // and 92% of it, which gives 24 teeth.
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
  // The index line points along +x and ends at 0.66 of the radius, just inside the cap drawn at
  // 0.7.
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
  // The frame's centre line lies 1.5 px outside the recess and its stroke is 1.5 wide, so it takes
  // nothing from the w by h area. It does need a little over 2 px of room around it.
  cairo_rectangle(cr, x - 1.5, y - 1.5, w + 3, h + 3);
  cairo_stroke(cr);
}

void window_mask(cairo_t* cr, double w, double h) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
}

int counter_strip_height(double cell_h, double window_h, std::size_t labels) {
  // The first and last labels each stand half a window from the strip's end, with whole cells
  // between the centres: 10 labels of 20 px and a window of 30 give 9 * 20 + 30 = 210. At least
  // one label is needed, as the count is unsigned and 0 - 1 would wrap.
  return static_cast<int>(std::lround(cell_h * (labels - 1) + window_h));
}

void hatching(cairo_t* cr, double x, double y, double w, double h, double band) {
  cairo_save(cr);
  // The stripes run past the rectangle on every side and rely on this clip to cut them off.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  set(cr, FIGURE);
  cairo_paint(cr);
  set(cr, RECESS);
  // Each stripe leans to the right by h from bottom to top, so the first must start at -h to reach
  // the upper left corner. Stepping by two bands leaves gaps as wide as the stripes: with a band
  // of 4 one starts every 8 px. The band has to be above 0 for the loop to end.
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
    // Label i is centred in the window when the strip has moved by i cells. With a window of 30
    // and cells of 20 the centres are at 15, 35, 55 and so on.
    const double centre = window_h / 2 + cell_h * i;
    if (labels[i].empty()) {
      // An empty label stands for a hatched cell, kept 1 px inside the cell on each side.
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
  // The lens lies 2 px inside the dark body, which stays visible around it as a rim.
  rounded_rect(cr, 2.5, 2.5, w - 5, h - 5, 2);
  if (lit) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::max(w, h) * 0.7);
    // The centre is lightened by 0.3 and capped at 1.0, the top of cairo's colour range, then
    // falls off to the plain colour.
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
    // The size is the smaller of what fits the height and what fits the width, at about 0.62 em a
    // character. On a lamp of 60 by 30, four characters get 12.6 from the height, while eight are
    // held to about 11 by the width.
    legend(cr, w / 2, h / 2, text, std::min(h * 0.42, w / (0.62 * text.size() + 0.5)),
           lit ? Rgb{0.1, 0.08, 0.05} : Rgb{colour.r * 0.5, colour.g * 0.5, colour.b * 0.5}, true);
  }
  cairo_restore(cr);
}

void switch_plate(cairo_t* cr, double w, double h, const std::string& text) {
  rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3);
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.18);
  cairo_fill(cr);
  // The legend stands near the upper edge, centred at 12% of the height, clear of the middle where
  // the round fitting is drawn. Its size is limited by the width in the same way as a lamp's.
  if (!text.empty()) legend(cr, w / 2, h * 0.12, text, std::min(h * 0.12, w / (0.62 * text.size() + 0.5)));
  cairo_arc(cr, w / 2, h / 2, std::min(w, h) * 0.16, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.40, 0.41, 0.42);
  cairo_fill(cr);
}

void switch_lever(cairo_t* cr, double cx, double cy, double length, bool up) {
  const double dir = up ? -1 : 1;
  // No legend of the same picture may lie under the lever.
  const auto [px, py] = on_picture(cr, cx, cy);
  const double k = picture_scale(cr);
  // The lever is noted as a sweep whose start and end angle are the same, with no tail and no hub.
  // Its half width is the radius of the knob at the tip, wider than the shaft's 0.11, so the knob
  // is covered too. An angle of -PI / 2 points up because y runs downwards.
  current_layout().sweeps.push_back({px, py, dir * PI / 2, dir * PI / 2, length * k, 0,
                                     length * 0.18 * k, 0, up ? "the lever, up" : "the lever, down"});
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
  // A coloured mark is noted among the graduations, so a text lying over it is reported just as
  // for a graduation.
  note_stroke(cr, s.cx + c * outer, s.cy + n * outer, s.cx + c * (outer - length),
              s.cy + n * (outer - length), width);
}

void scale_arc(cairo_t* cr, const Scale& s, double from, double to, double radius, double width,
               Rgb colour) {
  // Sampled finely so that a scale widened between two calibration points bends with it.
  const int steps = 64;
  // With the path emptied, the first cairo_line_to below only sets the starting point, and no line
  // comes in from an earlier part.
  cairo_new_path(cr);
  for (int i = 0; i <= steps; ++i) {
    // The steps are even in value, not in angle, so each of the 65 points goes through the
    // calibration. A range given from high to low draws the same arc backwards.
    const double a = s.angle(from + (to - from) * i / steps);
    cairo_line_to(cr, s.cx + std::cos(a) * radius, s.cy + std::sin(a) * radius);
  }
  set(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);
}

void keep_clear(const Scale& s, double from, double to, const PointerStyle& p,
                const std::string& what) {
  // A calibration may turn anticlockwise as the value grows. The two angles are put in order
  // because swept takes a negative span as 0 and would then test only one position.
  const double a = s.angle(from), b = s.angle(to);
  // There is no context to convert with, so the scale and the pointer's measures are taken as
  // picture pixels. The extra 1 px on blade and hub keeps texts from just touching them.
  current_layout().sweeps.push_back({s.cx, s.cy, std::min(a, b), std::max(a, b), p.length, p.tail,
                                     p.width / 2 + 1, p.hub + 1, what});
}

double full_scale(const NeedleElement& needle, double fallback) {
  bool found = false;
  double top = fallback;
  // Writing the bound as i + 1 avoids an unsigned wrap when the needle has no points; with fewer
  // than two points the fallback is returned.
  for (uint32_t i = 0; i + 1 < needle.point_count; ++i) {
    const CalibrationPoint& a = needle.calibration[i];
    const CalibrationPoint& b = needle.calibration[i + 1];
    // Two neighbouring points at the same place mean that the needle stands still between their
    // values.
    if (a.x != b.x || a.y != b.y) continue;
    const double lower = std::min(a.value, b.value);
    // The highest such stop wins, so a rest at the low end does not count as full scale when there
    // is one higher up. If 0 and 10 share a place, and 100 and 120 share another, the result is
    // 100. The first stop found always replaces the fallback, even when it is lower.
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
  // The arc's radius equals the gradient's outer circle, so the shading reaches its darkest tone
  // right at the rim.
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
  // An unlit lens keeps 28% of its colour and only a faint highlight, so it can still be told
  // which lamp it is. A full channel of 1.0 gives 1.0 at the highlight when lit, after the cap,
  // and 0.36 when unlit.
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
  // The bar stops short of the face's rim, which is at c - 2.5. With w = 40 it is 32 long and 8
  // wide, and its corners lie about 16.5 from the centre, inside the face's 17.5.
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
  // This path covers the right and lower edges, 2 px wide, over the lighter base. Its slanted ends
  // at the upper right and lower left make the two tones meet on a diagonal. The smaller
  // rectangles that follow cover the middle, so the order of the fills matters.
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

// ------------------------------------------------------------------------------------------------
// Cards, flags, buttons and small mechanisms
// ------------------------------------------------------------------------------------------------

double card_angle(double deg) { return (deg - 90.0) * PI / 180.0; }

std::string card_figure(int deg) {
  // The remainder keeps the sign of deg in C++, so 360 is added and the remainder taken again: -30
  // becomes 330 and gives "33", and 370 becomes 10 and gives "1".
  switch (((deg % 360) + 360) % 360) {
    case 0: return "N";
    case 90: return "E";
    case 180: return "S";
    case 270: return "W";
    default: return std::to_string((((deg % 360) + 360) % 360) / 10);
  }
}

void compass_card(cairo_t* cr, double cx, double cy, double outer, double figure_r,
                  double figure_size) {
  set(cr, FIGURE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int deg = 0; deg < 360; deg += 5) {
    const double a = card_angle(deg);
    // Multiples of 30 degrees are tested first because they are multiples of 10 too; in the other
    // order they would never get the longest line.
    const double len = deg % 30 == 0 ? outer * 0.12 : deg % 10 == 0 ? outer * 0.09 : outer * 0.05;
    cairo_set_line_width(cr, deg % 10 == 0 ? 2.0 : 1.2);
    cairo_move_to(cr, cx + std::cos(a) * outer, cy + std::sin(a) * outer);
    cairo_line_to(cr, cx + std::cos(a) * (outer - len), cy + std::sin(a) * (outer - len));
    cairo_stroke(cr);
  }
  for (int deg = 0; deg < 360; deg += 30) {
    const double a = card_angle(deg);
    cairo_save(cr);
    cairo_translate(cr, cx + std::cos(a) * figure_r, cy + std::sin(a) * figure_r);
    // Turning by the heading points the top of each figure away from the centre, so it reads
    // upright when its heading is at the top: "E" at 90 degrees is turned a quarter clockwise. The
    // save and restore around each figure keep the turns from adding up.
    cairo_rotate(cr, deg * PI / 180.0);
    const bool cardinal = deg % 90 == 0;
    // Drawn at the moved origin; set_text converts the box back to the picture, so turned figures
    // are checked where they appear.
    legend(cr, 0, 0, card_figure(deg), cardinal ? figure_size * 1.2 : figure_size, FIGURE, true);
    cairo_restore(cr);
  }
}

void striped_flag(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  set(cr, FIGURE);
  cairo_paint(cr);
  set(cr, RED);
  // A third of the shorter side, but at least 3 px, so a small flag still shows distinct stripes
  // and the loop's step can't be 0. A flag of 30 by 12 gets bands of 4 px.
  const double band = std::max(3.0, std::min(w, h) / 3.0);
  // As in hatching, the start at -h lets the slanted stripes cover the upper left corner.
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

void flag(cairo_t* cr, double x, double y, double w, double h, Rgb colour, const std::string& text) {
  set(cr, colour);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  if (!text.empty()) {
    // The text takes 72% of the height unless its length needs less: on a flag of 40 by 14, "OFF"
    // gets about 10 px from the height, where the width would allow 16.7.
    legend(cr, x + w / 2, y + h / 2, text, std::min(h * 0.72, w / (0.7 * text.size() + 0.3)),
           Rgb{0.08, 0.06, 0.05}, true);
  }
}

void plate(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  // The corner radius is a sixth of the shorter side, up to 6 px, so a plate 24 high gets 4 and
  // small plates do not turn into ovals.
  rounded_rect(cr, x + 0.5, y + 0.5, w - 1, h - 1, std::min(6.0, std::min(w, h) / 6));
  cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, y + h);
  cairo_pattern_add_color_stop_rgb(g, 0, PLATE.r + 0.05, PLATE.g + 0.05, PLATE.b + 0.05);
  cairo_pattern_add_color_stop_rgb(g, 1, PLATE.r - 0.05, PLATE.g - 0.05, PLATE.b - 0.05);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void legend_lines(cairo_t* cr, double x, double y, const std::string& text, double size,
                  Rgb colour, bool bold) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  // What follows the last line break is a line as well, so there is always at least one, and a
  // break at the very end adds an empty line that still takes up height.
  lines.push_back(text.substr(from));
  const double pitch = size * 1.15;
  // The number is taken before any line is set, and set_text uses it for all of them. Lines
  // standing closer than TEXT_GAP are then not reported against each other.
  lines_group = ++current_layout().groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The offsets are even about y, so the block is centred on it: three lines stand at -1, 0 and
    // +1 pitch, two at -0.5 and +0.5.
    legend(cr, x, y + (static_cast<double>(i) - (lines.size() - 1) / 2.0) * pitch, lines[i], size,
           colour, bold);
  }
  // Without this reset later texts would join the group, and overlaps between them would go
  // unreported.
  lines_group = 0;
}

void legend_lamp(cairo_t* cr, double x, double y, double w, double h, Rgb colour, bool lit,
                 const std::string& text) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The lamp is given no text, since it would fit the string as one line; the lines are sized and
  // set below.
  lamp(cr, w, h, colour, lit, "");
  std::size_t longest = 0, lines = 1, from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    longest = std::max(longest, at - from);
    ++lines;
  }
  longest = std::max(longest, text.size() - from);
  // The block must fit both ways: "LOW" over "FUEL" on 60 by 30 gives 25 / 2.5 = 10 from the
  // height and about 19.6 from the width, so 10 is used. The added 0.3 keeps the divisor above 0
  // for an empty text.
  const double size = std::min((h - 5) / (1.15 * lines + 0.2), (w - 4) / (0.64 * longest + 0.3));
  legend_lines(cr, w / 2, h / 2, text, size,
               lit ? Rgb{0.1, 0.08, 0.05} : Rgb{0.25 + colour.r * 0.3, 0.25 + colour.g * 0.3,
                                                 0.25 + colour.b * 0.3},
               true);
  cairo_restore(cr);
}

void triangle(cairo_t* cr, double tx, double ty, double angle, double length, double width, Rgb c) {
  const double ux = std::cos(angle), uy = std::sin(angle);
  // The tip is the given point and the base lies behind it, with the corners half the width to
  // either side. A tip at (50, 50) with angle 0, length 10 and width 6 has its base corners at
  // (40, 53) and (40, 47).
  const double bx = tx - ux * length, by = ty - uy * length;
  cairo_move_to(cr, tx, ty);
  cairo_line_to(cr, bx - uy * width / 2, by + ux * width / 2);
  cairo_line_to(cr, bx + uy * width / 2, by - ux * width / 2);
  cairo_close_path(cr);
  set(cr, c);
  cairo_fill(cr);
}

void ball(cairo_t* cr, double cx, double cy, double r) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx - r / 3, cy - r / 3, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.42, 0.42, 0.44);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.05, 0.05, 0.06);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

namespace {
void centre_path(cairo_t* cr, const std::vector<std::pair<double, double>>& line) {
  cairo_new_path(cr);
  // After cairo_new_path the first point only starts the line. The path stays open and is left for
  // the caller to stroke.
  for (const auto& [x, y] : line) cairo_line_to(cr, x, y);
}
}  // namespace

void tube_fluid(cairo_t* cr, const std::vector<std::pair<double, double>>& centre_line,
                double half_width) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  centre_path(cr, centre_line);
  // The tube is simply its centre line stroked at full width; the round caps reach half_width
  // beyond the first and last points.
  cairo_set_line_width(cr, 2 * half_width);
  cairo_set_source_rgb(cr, 0.72, 0.74, 0.70);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void tube_outline(cairo_t* cr, const std::vector<std::pair<double, double>>& centre_line,
                  double half_width, double wire_dx) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  centre_path(cr, centre_line);
  cairo_set_line_width(cr, 2 * half_width + 5);
  cairo_set_source_rgb(cr, 0.30, 0.31, 0.32);
  // The path has to survive this stroke, as the next one runs along the same line to cut out the
  // inside.
  cairo_stroke_preserve(cr);
  // Clearing makes the inside of the tube transparent and leaves a wall 2.5 px thick all round. It
  // also erases whatever was drawn there before, so anything meant to show inside in the same
  // picture has to come after.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, 2 * half_width);
  cairo_stroke(cr);
  // Back to normal drawing, as the wires would otherwise be erased instead of drawn.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The two wires either side of the centre, where the ball sits in a coordinated turn.
  const std::size_t mid = centre_line.size() / 2;
  const double x0 = centre_line[mid].first, y0 = centre_line[mid].second;
  cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
  cairo_set_line_width(cr, 2.0);
  for (double dx : {-wire_dx, wire_dx}) {
    cairo_move_to(cr, x0 + dx, y0 - half_width - 2);
    cairo_line_to(cr, x0 + dx, y0 + half_width + 2);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void clear_circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_save(cr);
  // The disc becomes transparent whatever colour is set. The restore below brings the caller's
  // operator back, without which later parts would erase too.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_arc(cr, cx, cy, r, 0, 2 * PI);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace artwork
