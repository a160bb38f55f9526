// Mouse dispatch through nested parents: which row takes a point, what it receives, which
// flags it takes, and the tooltip.
#include <array>
#include <set>
#include <string>

#include "host/internal.h"
#include "tests/host/host_test.h"

using namespace fixture;

namespace {

// Kinds' mouse list:
//   0  parent (0,0,0,0) help 0x100
//   1    event EVENT_CORNER        (0,0,10,10)    click
//   2    parent (100,100,50,50) help 0x200
//   3      handler left            (0,0,20,50)    click, repeat
//   4      handler right           (20,0,30,50)   click, drag
//   5      event EVENT_OVERLAP     (10,10,10,10)  click — over row 3, smaller
//   7    parent (200,0,40,40) help 0
//   8      event EVENT_RIGHT_BOX   (0,0,40,40)    click
struct Case {
  const char* name;
  int32_t x, y;
  uint32_t flags;
  int row;          // -1: no child row under the point
  bool hit;         // the row took the action
  uint32_t event;   // sent by the row (0: none)
  uint32_t handler_event;  // sent by the handler it called (0: none)
  int32_t local_x, local_y;
  uint32_t help;
};

const Case cases[] = {
    {"corner event", 5, 5, MOUSE_CLICK, 1, true, EVENT_CORNER, 0, 5, 5, 0x100},
    {"left half click", 105, 120, MOUSE_CLICK, 3, true, 0, EVENT_LEFT_HANDLER, 5, 20, 0x200},
    {"left half repeat", 105, 120, MOUSE_REPEAT, 3, true, 0, EVENT_LEFT_HANDLER, 5, 20, 0x200},
    {"left half ignores a drag", 105, 120, MOUSE_DRAG, 3, false, 0, 0, 5, 20, 0x200},
    {"right half drag", 130, 140, MOUSE_DRAG, 4, true, 0, EVENT_RIGHT_HANDLER, 10, 40, 0x200},
    {"right half ignores a repeat", 130, 140, MOUSE_REPEAT, 4, false, 0, 0, 10, 40, 0x200},
    {"right half starts at its edge", 120, 100, MOUSE_CLICK, 4, true, 0, EVENT_RIGHT_HANDLER, 0, 0,
     0x200},
    {"overlap: the smaller box", 115, 115, MOUSE_CLICK, 5, true, EVENT_OVERLAP, 0, 5, 5, 0x200},
    {"overlap: the smaller box ignores a repeat, nothing falls through", 115, 115, MOUSE_REPEAT, 5,
     false, 0, 0, 5, 5, 0x200},
    {"beside the smaller box: the larger one", 105, 115, MOUSE_CLICK, 3, true, 0,
     EVENT_LEFT_HANDLER, 5, 15, 0x200},
    {"inner parent's far edge is outside", 150, 150, MOUSE_CLICK, -1, false, 0, 0, 0, 0, 0x100},
    {"no help id: the outer parent's", 210, 10, MOUSE_CLICK, 8, true, EVENT_RIGHT_BOX, 0, 10, 10,
     0x100},
    {"whole-gauge parent has no bounds", -5, 900, MOUSE_CLICK, -1, false, 0, 0, 0, 0, 0x100},
};

}  // namespace

TEST_F(HostTest, MouseDispatchThroughNestedParents) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  for (const Case& c : cases) {
    panel.clear_events();
    const host::MouseResult r = panel.mouse(kinds, c.x, c.y, c.flags);
    EXPECT_EQ(r.row, c.row) << c.name;
    EXPECT_EQ(r.hit, c.hit) << c.name;
    EXPECT_EQ(r.event_id, c.event) << c.name;
    EXPECT_EQ(r.handler_called, c.handler_event != 0) << c.name;
    EXPECT_EQ(r.help_id, c.help) << c.name;
    EXPECT_EQ(panel.tooltip(kinds, c.x, c.y), c.help) << c.name;
    if (c.row >= 0) {
      EXPECT_EQ(r.local_x, c.local_x) << c.name;
      EXPECT_EQ(r.local_y, c.local_y) << c.name;
    }

    std::vector<host::SentEvent> expected;
    if (c.event) expected.push_back({c.event, 0});
    if (c.handler_event) {
      expected.push_back({c.handler_event, c.flags});
      expected.push_back({EVENT_HANDLER_POINT, static_cast<uint32_t>(c.local_x * 1000 + c.local_y)});
    }
    EXPECT_EQ(panel.events(), expected) << c.name;
  }
}

TEST_F(HostTest, WholeGaugeParentAloneGivesATooltipAndNoAction) {
  host::Gauge& g = panel.install(fixture, "Tooltip_Only");
  EXPECT_EQ(g.mouse_row_count(), 2u);
  for (uint32_t flags : {MOUSE_CLICK, MOUSE_REPEAT, MOUSE_DRAG}) {
    const host::MouseResult r = panel.mouse(g, 3, 4, flags);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.row, -1);
    EXPECT_EQ(r.help_id, 0x300u);
  }
  EXPECT_EQ(panel.tooltip(g, 3, 4), 0x300u);
  EXPECT_TRUE(panel.events().empty());
  EXPECT_EQ(fixture.callbacks_called(), 0u);  // no gauge callback, no handler
}

TEST_F(HostTest, MouseActionWithoutFlagsIsRefused) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  EXPECT_THROW(panel.mouse(kinds, 5, 5, 0), host::HostError);
}

// Where child rows overlap, the smallest box holding the point is chosen, and of equal boxes
// the later row; rows whose box or parent misses the point are never candidates.
TEST(MouseRowChoice, SmallestBoxThenLaterRow) {
  auto parent = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    return MouseRect{MOUSE_ROW_PARENT, x, y, w, h, 0, 0, 0, 0, nullptr, 0};
  };
  auto child = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    return MouseRect{MOUSE_ROW_CHILD, x, y, w, h, 0, 0, MOUSE_CLICK, 1, nullptr, 0};
  };
  const MouseRect end_parent{MOUSE_ROW_END_PARENT, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0};
  const MouseRect end_list{MOUSE_ROW_END_LIST, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0};
  const std::vector<MouseRect> rows = {
      parent(0, 0, 0, 0),      // 0
      child(0, 0, 100, 100),   // 1  large
      child(50, 0, 20, 20),    // 2  small, over 1
      child(60, 0, 20, 20),    // 3  as small, over 2's right half
      parent(90, 90, 40, 40),  // 4  reaches beyond row 1
      child(0, 0, 40, 40),     // 5
      end_parent,              // 6
      child(0, 0, 100, 100),   // 7  equal to row 1, later
      end_parent,              // 8
      end_list,
  };
  const struct {
    int32_t x, y;
    int row;
  } cases[] = {
      {55, 5, 2},    // the small box over the large ones
      {65, 5, 3},    // two equal small boxes: the later
      {75, 15, 3},
      {10, 50, 7},   // equal large boxes: the later
      {95, 95, 5},   // the nested parent's box, smaller than both large ones
      {120, 120, 5}, // outside the large boxes
      {140, 140, -1},
  };
  for (const auto& c : cases) {
    const host::detail::MouseHit hit = host::detail::find_mouse_row(rows, c.x, c.y);
    EXPECT_EQ(hit.row, c.row) << "at " << c.x << ", " << c.y;
  }
}

// Over every gauge of the three aircraft libraries: every mouse row that sends an event or has
// a handler is the one chosen at some point of its own box, so no control is hidden by the rows
// around it. Within one cell of the grid every row's edges draw, the same rows hold every
// point, so the cells' corners are the points to try.
TEST(MouseRowChoice, EveryRowWithAnActionIsReachable) {
  host::PanelHost panel;
  std::size_t checked = 0;
  for (const char* library : {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"}) {
    host::Module& module = panel.load(std::filesystem::path(ORVIK_PLUGIN_DIR) / (std::string(library) + ".so"));
    for (const GaugeHeader* header : module.gauge_table()) {
      host::Gauge& g = panel.install(module, header->name);
      const MouseRect* rows = g.mouse_rows();
      const std::size_t count = g.mouse_row_count();
      // Each row's box on the gauge: a parent's as given (whole gauge: unbounded), a child's
      // from its enclosing parent's corner.
      struct Abs { int64_t x, y, w, h; bool whole; };
      std::vector<Abs> boxes(count, Abs{0, 0, 0, 0, true});
      std::vector<std::size_t> open;
      std::set<int64_t> xs, ys;
      for (std::size_t i = 0; i < count; ++i) {
        const MouseRect& r = rows[i];
        if (r.kind == MOUSE_ROW_PARENT) {
          const bool whole = r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0;
          boxes[i] = {r.x, r.y, r.w, r.h, whole};
          open.push_back(i);
        } else if (r.kind == MOUSE_ROW_END_PARENT) {
          if (!open.empty()) open.pop_back();
          continue;
        } else if (r.kind == MOUSE_ROW_CHILD) {
          const Abs& p = open.empty() ? Abs{0, 0, 0, 0, true} : boxes[open.back()];
          boxes[i] = {(p.whole ? 0 : p.x) + r.x, (p.whole ? 0 : p.y) + r.y, r.w, r.h, false};
        } else {
          continue;
        }
        if (!boxes[i].whole) {
          xs.insert({boxes[i].x, boxes[i].x + boxes[i].w});
          ys.insert({boxes[i].y, boxes[i].y + boxes[i].h});
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        const MouseRect& r = rows[i];
        if (r.kind != MOUSE_ROW_CHILD || (r.event_id == 0 && r.handler == nullptr)) continue;
        const Abs& b = boxes[i];
        if (b.w <= 0 || b.h <= 0) {
          ADD_FAILURE() << library << "!" << header->name << " row " << i << " has an empty box";
          continue;
        }
        ++checked;
        bool chosen = false;
        for (auto x = xs.lower_bound(b.x); !chosen && x != xs.end() && *x < b.x + b.w; ++x) {
          for (auto y = ys.lower_bound(b.y); !chosen && y != ys.end() && *y < b.y + b.h; ++y) {
            chosen = panel.mouse_row(g, static_cast<int32_t>(*x), static_cast<int32_t>(*y)) ==
                     static_cast<int>(i);
          }
        }
        EXPECT_TRUE(chosen) << library << "!" << header->name << " row " << i << " at (" << b.x
                            << ", " << b.y << ", " << b.w << ", " << b.h
                            << ") is chosen nowhere in its box";
      }
    }
  }
  EXPECT_GT(checked, 115u);
}
