// marker.cpp — "OMI", the marker-beacon lamps.
//
// Input: variable 354, the marker beacon received: 0 none, 1 outer, 2 middle, 3 inner.
// Output: one picture of the three lamps O (blue), M (amber) and I (white): all dark, one lit,
// or all three lit while the MB TEST button is pressed and for 17 updates after. The HI / LO /
// OFF switch of the picture does nothing.
#include <cstdint>

#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement omi_panel;
extern IconElement omi_lamps;

double GAUGE_CALL marker_lamps_cb(GaugeElement* element);
int32_t GAUGE_CALL marker_test_cb(MousePoint* point, uint32_t flags);

// A press (and every repeat while held) sets the count; the lamps stay lit while it is above 1.
constexpr int32_t MARKER_TEST_UPDATES = 18;

int32_t marker_test_countdown = 0;  // updates left of the lamp test

FailureBinding omi_lamp_failures[] = {{21, 3}, {0, 0}};

auto omi_elements = children(omi_panel);
auto omi_panel_children = children(omi_lamps);

StaticElement omi_panel = static_image(
    {.bitmap = 480, .at = {0, 0}, .flags = 0x3, .gauge = &omi_gauge,
     .children = omi_panel_children.items});
// 490 all dark, 491 O lit, 492 M lit, 493 I lit, 494 all three lit.
IconElement omi_lamps = icon(
    {.bitmap = 490, .at = {0, 0}, .flags = 0x7, .gauge = &omi_gauge,
     .failures = omi_lamp_failures},
    {.token = 354, .count = 5, .callback = marker_lamps_cb});

auto omi_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    child_area({7, 97, 13, 13}, CURSOR_PUSH, MOUSE_CLICK | MOUSE_REPEAT, marker_test_cb),
    parent_area({0, 0, 27, 80}, 0xab50),  // the lamps
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader omi_gauge = gauge_header({
    .name = "OMI",
    .width_mm = 100,
    .elements = omi_elements.items,
    .mouse = omi_mouse.rows,
});

// All three lit (the last picture) while the test runs, else the beacon received.
double GAUGE_CALL marker_lamps_cb(GaugeElement* element) {
  const auto* lamps = reinterpret_cast<const IconElement*>(element);
  if (marker_test_countdown > 1) {
    --marker_test_countdown;
    return static_cast<double>(lamps->bitmap_count) - 1.0;
  }
  return lamps->var.value.real;
}

int32_t GAUGE_CALL marker_test_cb(MousePoint*, uint32_t) {
  marker_test_countdown = MARKER_TEST_UPDATES;
  return 0;
}
