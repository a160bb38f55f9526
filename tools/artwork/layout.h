// layout.h — what a picture lays out, and the rules that make it read at a glance.
//
// While a recipe draws, the parts note in the picture's Layout every text they set (its ink box
// on the picture and its size in pixels), every graduation they stroke, and every region a
// pointer covers over the gauge's normal range (declared by the recipe with keep_clear). When
// the picture is done the generator checks it against three rules:
//
//   - no legend lies where a pointer of the gauge's normal range passes, or under the pointer's
//     hub (a legend read through a needle reads wrong: "OAT" as "DAT"), or under a toggle lever
//     drawn in the same picture;
//   - no text overlaps a graduation, nor comes within TEXT_GAP of another text (but for the
//     other lines of its own legend);
//   - no text is smaller than MIN_TEXT_PX pixels once the picture is scaled to its size on the
//     default panel.
//
// Coordinates are the picture's pixels, x to the right and y downwards; angles are radians
// clockwise from +x, as the gauges' calibrations give them.
#pragma once

#include <string>
#include <vector>

namespace artwork {

// The smallest text size (the font's em, in pixels of the panel) that still reads: B612's bold
// capitals and figures are then four and a half pixels tall.
inline constexpr double MIN_TEXT_PX = 6.0;

struct Box {
  double x0, y0, x1, y1;
};

struct Text {
  Box box;
  double size;  // em size in picture pixels
  std::string text;
  bool figure = false;  // a scale's figure: the pointer passes over it by design
  int group = 0;        // the lines of one legend share a group: they may stand close
};

struct Stroke {
  double x0, y0, x1, y1;
  double width;
};

// The region a pointer covers while its value stays in the normal range: a blade from `tail`
// behind the pivot to `reach` beyond it, `half_width` either side of its centre line, turning
// clockwise from angle `from` to angle `to`; and its hub, a disc of radius `hub`.
struct Sweep {
  double cx, cy;
  double from, to;
  double reach, tail, half_width, hub;
  std::string what;
};

struct Layout {
  int groups = 0;  // texts noted so far, numbering their groups
  std::vector<Text> texts;
  std::vector<Stroke> graduations;
  std::vector<Sweep> sweeps;
};

// The layout of the picture being drawn; begin() clears it for the next picture.
Layout& current_layout();
void begin_layout();

// Where the layout breaks a rule, one sentence per fault; `panel_scale` is how much the picture
// is scaled on the default panel (0: not shown there, no size rule).
std::vector<std::string> layout_faults(const Layout& layout, double panel_scale);

// Distance between a segment and a box (0 when they meet).
double segment_box_distance(double x0, double y0, double x1, double y1, const Box& b);

}  // namespace artwork
