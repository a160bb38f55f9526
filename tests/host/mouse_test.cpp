// Mouse dispatch through nested parents: which row takes a point, what it receives, which
// flags it takes, and the tooltip.
#include "tests/host/host_test.h"

using namespace fixture;

namespace {

// Kinds' mouse list:
//   0  parent (0,0,0,0) help 0x100
//   1    event EVENT_CORNER        (0,0,10,10)    click
//   2    parent (100,100,50,50) help 0x200
//   3      handler left            (0,0,20,50)    click, repeat
//   4      handler right           (20,0,30,50)   click, drag
//   5      event EVENT_OVERLAP     (10,10,10,10)  click — under row 3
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
    {"overlap: the first row in the list", 115, 115, MOUSE_CLICK, 3, true, 0, EVENT_LEFT_HANDLER,
     15, 15, 0x200},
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
