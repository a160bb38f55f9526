// parts.h — the reusable drawing parts of the artwork: dial faces, graduations and figures
// placed by a gauge's own calibration, pointers, bezels with transparent windows, counter
// strips and their windows, flags, lamps, switch plates and levers, button frames.
//
// Colours follow cockpit practice: matt black faces, white figures and pointers, grey bezels.
// Pure black is never painted on purpose: it is the host's transparent colour, so every dark
// colour here is a little above it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/gauge.h"
#include "tools/artwork/layout.h"

namespace artwork {

struct Rgb {
  double r, g, b;
};

// The palette.
inline constexpr Rgb FACE = {0.075, 0.078, 0.082};       // matt black dial
inline constexpr Rgb FIGURE = {0.94, 0.94, 0.92};        // white figures and marks
inline constexpr Rgb POINTER = {0.96, 0.96, 0.95};
inline constexpr Rgb BEZEL = {0.22, 0.23, 0.24};
inline constexpr Rgb RECESS = {0.035, 0.035, 0.04};      // counter windows
inline constexpr Rgb RED = {0.86, 0.12, 0.10};
inline constexpr Rgb AMBER = {1.0, 0.66, 0.08};
inline constexpr Rgb GREEN = {0.20, 0.85, 0.32};

void set(cairo_t* cr, Rgb c, double alpha = 1.0);

// Where a gauge's needle points for a value: its position on the dial and its calibration,
// as the host filled it. Angles are radians clockwise from +x (y downwards).
struct Scale {
  double cx, cy;
  const CalibrationPoint* table;
  uint32_t count;
  double angle(double value) const;
};
Scale scale_of(const NeedleElement& needle);

// A matt black dial face over the whole picture, with a faint rim of radius `r`.
void dial_face(cairo_t* cr, double w, double h, double cx, double cy, double r);

// A graduation mark for `value`, from radius `outer` inwards by `length`.
void graduation(cairo_t* cr, const Scale& s, double value, double outer, double length,
                double width);
// A figure for `value`, upright, centred at radius `radius`.
void figure(cairo_t* cr, const Scale& s, double value, double radius, const std::string& text,
            double size);
// A scale's figure centred on (x, y), bold, placed by the caller; pointers pass over figures.
void scale_figure(cairo_t* cr, double x, double y, const std::string& text, double size);
// Text centred on (x, y) in B612.
void legend(cairo_t* cr, double x, double y, const std::string& text, double size,
            Rgb colour = FIGURE, bool bold = false);

// A pointer lying along +x from its pivot: a tapering blade ending in a point at `length`
// from the pivot, a counterweight tail of `tail`, a hub. `stripes` paints the blade in red and
// white bands (a limit pointer).
struct PointerStyle {
  double pivot_x, pivot_y;
  double length;
  double tail;
  double width;   // of the blade at its root
  double hub;     // radius
  Rgb colour = POINTER;
  bool stripes = false;
};
void pointer(cairo_t* cr, const PointerStyle& p);

// A square instrument bezel plate over the whole picture with a round window of radius
// `window` around (cx, cy) left transparent, and a screw in each corner that `screws` marks
// (bit 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left).
void bezel(cairo_t* cr, double w, double h, double cx, double cy, double window, unsigned screws = 0xf);

// A knurled setting knob of radius r centred on (cx, cy), its index mark along +x.
void knob(cairo_t* cr, double cx, double cy, double r);

// A counter window: a dark recess with a thin frame around (x, y, w, h), drawn on a face.
void counter_recess(cairo_t* cr, double x, double y, double w, double h);
// A drum window mask of w × h: every pixel opaque (the host shows the strip where the mask is
// not black).
void window_mask(cairo_t* cr, double w, double h);
// A counter strip of width w for a window `window_h` tall: one cell of `cell_h` per label, top
// to bottom, the first label centred in the window at range start and the last at range end.
// An empty label is a hatched field.
void counter_strip(cairo_t* cr, double w, double cell_h, double window_h,
                   const std::vector<std::string>& labels, double size);
int counter_strip_height(double cell_h, double window_h, std::size_t labels);
// Black-and-white diagonal hatching over (x, y, w, h).
void hatching(cairo_t* cr, double x, double y, double w, double h, double band);

// A lamp lens of w × h with an engraved legend, dark or lit in `colour`.
void lamp(cairo_t* cr, double w, double h, Rgb colour, bool lit, const std::string& text);
// A toggle-switch plate of w × h with a legend above the lever's slot.
void switch_plate(cairo_t* cr, double w, double h, const std::string& text);
// A toggle lever seen from the front, pointing up or down from (cx, cy).
void switch_lever(cairo_t* cr, double cx, double cy, double length, bool up);
// A graduation mark in a colour of its own (a red line, a limit mark).
void mark(cairo_t* cr, const Scale& s, double value, double outer, double length, double width,
          Rgb colour);
// A band along the scale from value `from` to `to` at radius `radius`, following the
// calibration between its points (a red or green arc).
void scale_arc(cairo_t* cr, const Scale& s, double from, double to, double radius, double width,
               Rgb colour);
// The dial's normal range: where a pointer of style `p` (its length, tail, width and hub; the
// pivot is the scale's) passes while its value is from `from` to `to`. No text of the picture
// may lie there; `what` names the pointer and range in the generator's complaint.
void keep_clear(const Scale& s, double from, double to, const PointerStyle& p,
                const std::string& what);
// The value at which a needle's calibration stops it at the top of its scale: the lower value
// of the highest pair of neighbouring points that name the same dial point (the last mark of
// a dial whose table holds its needle there). `fallback` when the table has no stop.
double full_scale(const NeedleElement& needle, double fallback);

// A domed hub cap of radius r over a pivot.
void hub_cap(cairo_t* cr, double cx, double cy, double r);
// A round lamp of radius r in a bezel ring, dark or lit in `colour`.
void round_lamp(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit);
// A flow indicator ("doll's eye") of w × w: a black disc with a white bar across it, or upright.
void flow_indicator(cairo_t* cr, double w, bool upright);

// A window button: grey bevelled frame, dark face inside (3, 3, 13, 13) of a 19 × 19 picture.
void button_frame(cairo_t* cr, double w, double h);

// ------------------------------------------------------------------------------------------------
// Cards, flags, buttons and small mechanisms of the flight instruments and the autopilot
// ------------------------------------------------------------------------------------------------

inline constexpr Rgb SKY = {0.18, 0.52, 0.86};
inline constexpr Rgb GROUND = {0.50, 0.31, 0.14};
inline constexpr Rgb ORANGE = {1.0, 0.48, 0.05};
inline constexpr Rgb MAGENTA = {0.92, 0.22, 0.86};
inline constexpr Rgb WHITE_LAMP = {0.95, 0.95, 0.90};
inline constexpr Rgb BLUE_LAMP = {0.25, 0.50, 1.0};
inline constexpr Rgb PLATE = {0.17, 0.18, 0.19};        // panel plates and housings

// A compass card centred on (cx, cy) with its heading h at the angle (h − 90°) clockwise from
// +x, so that unturned it reads north at the top: a mark every 5°, longer every 10°, and the
// figures N, 3, 6, E, 12 … 33 every 30°, upright when their heading is at the top. Marks run
// inwards from radius `outer`; figures are centred at `figure_r`.
void compass_card(cairo_t* cr, double cx, double cy, double outer, double figure_r,
                  double figure_size);
// The angle in radians clockwise from +x at which a compass card shows heading `deg`.
double card_angle(double deg);
// The figure a compass card shows at a heading that is a multiple of 30°.
std::string card_figure(int deg);

// A flag of (x, y, w, h): red and white diagonal stripes, or a plain field of `colour`, with an
// optional legend in dark letters.
void striped_flag(cairo_t* cr, double x, double y, double w, double h);
void flag(cairo_t* cr, double x, double y, double w, double h, Rgb colour, const std::string& text);

// A panel plate over (x, y, w, h), rounded, with a thin highlight at its top edge.
void plate(cairo_t* cr, double x, double y, double w, double h);
// A lamp or push-button legend over (x, y, w, h), dark or lit in `colour`; '\n' splits lines.
void legend_lamp(cairo_t* cr, double x, double y, double w, double h, Rgb colour, bool lit,
                 const std::string& text);
// A legend of several lines ('\n') centred on (x, y).
void legend_lines(cairo_t* cr, double x, double y, const std::string& text, double size,
                  Rgb colour = FIGURE, bool bold = false);
// A filled triangle with its tip at (tx, ty) pointing along `angle` (radians clockwise from +x).
void triangle(cairo_t* cr, double tx, double ty, double angle, double length, double width, Rgb c);
// A black inclinometer ball of radius r, a little shine on it.
void ball(cairo_t* cr, double cx, double cy, double r);
// The glass tube of an inclinometer: the outline and the two wires of a tube whose centre line
// runs through the points the ball's centre takes; left transparent inside.
void tube_outline(cairo_t* cr, const std::vector<std::pair<double, double>>& centre_line,
                  double half_width, double wire_dx);
// The tube's fluid behind the ball, along the same centre line.
void tube_fluid(cairo_t* cr, const std::vector<std::pair<double, double>>& centre_line,
                double half_width);
// A round window ring (a bezel's chamfer) of radius r around (cx, cy) over a plate that
// already covers it: what is inside the ring is cleared to transparent.
void clear_circle(cairo_t* cr, double cx, double cy, double r);

}  // namespace artwork
