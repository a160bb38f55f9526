// mouse_areas.h — a gauge's mouse rows as the page and the scenarios see them: boxes in the
// gauge's own pixels, each with the tooltip that names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/gauge.h"

namespace serve {

// A mouse row of a placed gauge, in the gauge's pixels. Child rows act; parent rows with a
// help id only give a tooltip.
struct MouseArea {
  int row = -1;                   // index in the gauge's mouse list
  bool child = false;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t cursor = CURSOR_NONE;
  uint32_t help_id = 0;           // child rows: the innermost enclosing parent's
  int parent_row = -1;            // child rows: the innermost enclosing parent row
  uint32_t flags = 0;
  uint32_t event_id = 0;
  bool handler = false;
};

// The rows of a mouse list as boxes of a gauge of `width` × `height` pixels, in list order.
std::vector<MouseArea> mouse_areas(const MouseRect* rows, std::size_t count, int32_t width,
                                   int32_t height);

// The tooltip of an area of gauge `gauge` (its configuration name): the row's own text, else a
// child's enclosing parent row's, else the text of its help id (serve/help_texts.h).
std::string area_tooltip(std::string_view gauge, const MouseArea& area);

// The tooltip the page shows for an area of a placed gauge: a window button says what its click
// does (`window_title` names a window by number, "" for one the panel lacks); an engine
// instrument placed once per engine adds its engine; else area_tooltip().
std::string control_tooltip(std::string_view library, std::string_view gauge,
                            const std::optional<std::string>& parameters, const MouseArea& area,
                            const std::function<std::string(int32_t)>& window_title);

// The variable a lever row stands at, for the levers that stand at their variable's value as
// a fraction of the row's height: 1 with the lever at the top of the row's box, 0 at its
// bottom, as a click at a point of the box sets it. A row that moves a pair of levers together
// gives the first lever's. 0 for any other row: the page then cannot tell where it stands.
uint32_t lever_token(std::string_view gauge, int row);

}  // namespace serve
