// mouse.cpp — which mouse row lies under a point.
//
// Parent boxes are relative to the gauge; (0,0,0,0) is the whole gauge, whose size the host
// does not know yet, so it contains every point. Child boxes are relative to their enclosing
// parent's box. Of the child rows that contain the point, inside parents that contain it, the
// one with the smallest box is the area under the point, and of equal boxes the later row in
// the list: a small control laid over a larger one (a trim wheel beside a lever's slot, a
// knob on a panel-wide area) stays reachable wherever it is, and a row listed after another
// is drawn over it. The tooltip comes from the parents around that area (around the point,
// when no child row contains it): the innermost one whose help id is not 0.
#include <cstdint>
#include <vector>

#include "host/internal.h"

namespace host::detail {
namespace {

struct Box {
  int64_t x, y, w, h;
  bool whole;

  bool contains(int64_t px, int64_t py) const {
    return whole || (px >= x && px < x + w && py >= y && py < y + h);
  }
};

struct OpenParent {
  Box box;
  bool contains;      // the point lies in this parent and every parent around it
  uint32_t help_id;
};

uint32_t innermost_help(const std::vector<OpenParent>& open) {
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (it->contains && it->help_id != 0) return it->help_id;
  }
  return 0;
}

}  // namespace

MouseHit find_mouse_row(const std::vector<MouseRect>& rows, int32_t x, int32_t y) {
  MouseHit hit;
  // The parents open around the row being read. Kept from call to call (the host runs on one
  // thread), so that working the mouse allocates nothing once the deepest nesting was seen.
  static std::vector<OpenParent> open;
  open.clear();
  std::size_t deepest_parent = 0;  // depth of the deepest containing parent seen so far
  bool have_parent_help = false;
  MouseHit best;                   // the chosen child row so far
  int64_t best_area = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MouseRect& row = rows[i];
    switch (row.kind) {
      case MOUSE_ROW_PARENT: {
        const bool whole = row.x == 0 && row.y == 0 && row.w == 0 && row.h == 0;
        const Box box{row.x, row.y, row.w, row.h, whole};
        const bool outer = open.empty() || open.back().contains;
        open.push_back({box, outer && box.contains(x, y), row.help_id});
        if (open.back().contains && (!have_parent_help || open.size() > deepest_parent)) {
          deepest_parent = open.size();
          have_parent_help = true;
          hit.help_id = innermost_help(open);  // the tooltip while no child row is chosen
        }
        break;
      }
      case MOUSE_ROW_END_PARENT:
        if (!open.empty()) open.pop_back();
        break;
      case MOUSE_ROW_CHILD: {
        if (open.empty() || !open.back().contains) break;
        const Box& parent = open.back().box;  // the whole gauge's origin is (0, 0) too
        const Box box{parent.x + row.x, parent.y + row.y, row.w, row.h, false};
        if (!box.contains(x, y)) break;
        const int64_t area = box.w * box.h;  // > 0: the box holds the point
        if (best.row >= 0 && area > best_area) break;
        best.row = static_cast<int>(i);
        best.local_x = static_cast<int32_t>(x - box.x);
        best.local_y = static_cast<int32_t>(y - box.y);
        best.help_id = innermost_help(open);
        best_area = area;
        break;
      }
      case MOUSE_ROW_END_LIST:
        return best.row >= 0 ? best : hit;
    }
  }
  return best.row >= 0 ? best : hit;
}

MouseHit row_hit(const std::vector<MouseRect>& rows, int row, int32_t x, int32_t y) {
  MouseHit hit;
  std::vector<Box> open;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MouseRect& r = rows[i];
    if (r.kind == MOUSE_ROW_END_LIST) break;
    if (r.kind == MOUSE_ROW_PARENT) {
      const bool whole = r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0;
      open.push_back({r.x, r.y, r.w, r.h, whole});
    } else if (r.kind == MOUSE_ROW_END_PARENT) {
      if (!open.empty()) open.pop_back();
    } else if (r.kind == MOUSE_ROW_CHILD && static_cast<int>(i) == row) {
      const int64_t left = (open.empty() || open.back().whole ? 0 : open.back().x) + r.x;
      const int64_t top = (open.empty() || open.back().whole ? 0 : open.back().y) + r.y;
      hit.row = row;
      hit.local_x = static_cast<int32_t>(x - left);
      hit.local_y = static_cast<int32_t>(y - top);
      return hit;
    }
  }
  return hit;
}

}  // namespace host::detail
