// scene.h — what the page needs to draw a gauge itself: the element tree once, and at every
// update the drawn state of the elements that changed, in a compact JSON form.
//
// Element tree (GET /api/panel, per gauge "elements", one entry per entry of the host's Drawn
// list, tree order): [kind, depth, image flags, offset x, offset y, element x, element y].
// The offsets are a Needle's pivot in its bitmap and a Sprite's centre of turn; a Sprite's mask
// sits at the element's own position.
//
// Drawn state of one element, by kind (null: nothing is drawn):
//   Static, Slider, Icon  [bitmap, x, y]                       top-left corner
//   Needle                [bitmap, x, y, angle]                pivot position, degrees clockwise
//   Moving                [bitmap, x, y, strip x, strip y]     mask top-left, 0 .. 1 along range
//   Sprite                [bitmap, x, y, scale x, scale y, angle]  image centre after
//                                                              displacement, degrees
//                                                              counter-clockwise
//   String                [x, y, w, h, colour, background, format, font, text]
// An update names only the elements whose state changed; when only the last number of an
// element's state changed (a needle's angle, a drum's strip offset) it is sent alone.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "host/panel_host.h"

namespace serve {

// The gauge's element tree, as above.
nlohmann::json element_tree(const host::Gauge& gauge);

// One element's drawn state as JSON text. `last_field` is set to where its last number
// starts (std::string::npos when the state is not an array of numbers ending in one).
std::string drawn_state(const host::Drawn& d, std::size_t* last_field);

// A number as the page is sent it: at most `decimals` decimals, trailing zeros dropped.
void append_number(std::string& out, double value, int decimals);

}  // namespace serve
