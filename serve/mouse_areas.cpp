// mouse_areas.cpp — mouse rows as boxes, and the tooltips that name them.
#include "serve/mouse_areas.h"

#include "serve/help_texts.h"

namespace serve {

std::vector<MouseArea> mouse_areas(const MouseRect* rows, std::size_t count, int32_t width,
                                   int32_t height) {
  struct Open {
    int32_t x, y, w, h;
    uint32_t help_id;
    int row;
  };
  std::vector<MouseArea> areas;
  std::vector<Open> open;
  for (std::size_t i = 0; i < count; ++i) {
    const MouseRect& row = rows[i];
    const int32_t origin_x = open.empty() ? 0 : open.back().x;
    const int32_t origin_y = open.empty() ? 0 : open.back().y;
    switch (row.kind) {
      case MOUSE_ROW_PARENT: {
        const bool whole = row.x == 0 && row.y == 0 && row.w == 0 && row.h == 0;
        const int index = static_cast<int>(i);
        Open box = whole ? Open{0, 0, width, height, row.help_id, index}
                         : Open{origin_x + row.x, origin_y + row.y, row.w, row.h, row.help_id,
                                index};
        open.push_back(box);
        // A parent gives a tooltip by its help id, or by its own row text when it holds no
        // other rows (the voltmeter half of the ammeter / voltmeter).
        const bool leaf = i + 1 < count && rows[i + 1].kind == MOUSE_ROW_END_PARENT;
        if (row.help_id != 0 || leaf) {
          areas.push_back({.row = static_cast<int>(i), .child = false, .x = box.x, .y = box.y,
                           .w = box.w, .h = box.h, .help_id = row.help_id});
        }
        break;
      }
      case MOUSE_ROW_END_PARENT:
        if (!open.empty()) open.pop_back();
        break;
      case MOUSE_ROW_CHILD: {
        uint32_t help = 0;
        for (auto it = open.rbegin(); it != open.rend() && help == 0; ++it) help = it->help_id;
        areas.push_back({.row = static_cast<int>(i), .child = true, .x = origin_x + row.x,
                         .y = origin_y + row.y, .w = row.w, .h = row.h, .cursor = row.cursor,
                         .help_id = help, .parent_row = open.empty() ? -1 : open.back().row,
                         .flags = row.mouse_flags, .event_id = row.event_id,
                         .handler = row.handler != nullptr});
        break;
      }
      default:
        break;
    }
  }
  return areas;
}

std::string area_tooltip(std::string_view gauge, const MouseArea& area) {
  std::string text = row_text(gauge, area.row);
  if (text.empty() && area.child && area.parent_row >= 0) text = row_text(gauge, area.parent_row);
  return text.empty() ? help_text(area.help_id) : text;
}

std::string control_tooltip(std::string_view library, std::string_view gauge,
                            const std::optional<std::string>& parameters, const MouseArea& area,
                            const std::function<std::string(int32_t)>& window_title) {
  // A window button says what its click does, in the panel's own window titles.
  if (library == "Window_Buttons") {
    const std::string action = window_button_text(parameters.value_or(""), window_title);
    if (!action.empty()) return action;
  }
  std::string text = area_tooltip(gauge, area);
  // An engine instrument or control placed once per engine says which engine it serves.
  const std::string& engine = parameters.value_or("");
  if (!text.empty() && library == "Orvik_Engine" && engine.size() == 1 && engine[0] >= '1' &&
      engine[0] <= '4') {
    text += ", engine " + engine;
  }
  return text;
}

// The throttle quadrant's levers: power (558, 568), propeller (559, 569) and condition
// (560, 570), each pair with its middle strip.
namespace {
struct LeverRow {
  const char* gauge;
  int row;
  uint32_t token;
};
constexpr LeverRow LEVER_ROWS[] = {
    {"Throttle_Quadrant", 2, 558},  {"Throttle_Quadrant", 3, 558},  {"Throttle_Quadrant", 4, 568},
    {"Throttle_Quadrant", 7, 559},  {"Throttle_Quadrant", 8, 559},  {"Throttle_Quadrant", 9, 569},
    {"Throttle_Quadrant", 12, 560}, {"Throttle_Quadrant", 13, 560}, {"Throttle_Quadrant", 14, 570},
};
}  // namespace

uint32_t lever_token(std::string_view gauge, int row) {
  for (const LeverRow& l : LEVER_ROWS) {
    if (l.row == row && gauge == l.gauge) return l.token;
  }
  return 0;
}

}  // namespace serve
