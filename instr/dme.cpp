// dme.cpp — "Orvik_DME_1" and "Orvik_DME_2", the distance readouts.
//
// Inputs: variable 372, the DME distance in nautical miles (negative: no distance); 355, the
// DME selection, 1 or 2.
// Output: a four-character green window showing the distance with one decimal below 100 NM
// ("5.3 "), as a four-digit whole number from 100 NM on ("0100"), and "----" without a
// distance. "Orvik_DME_2" adds the 1 / 2 selector knob; its click asks the simulator to switch.
//
// A text the formats make longer than the window (99.96 NM rounds to "100.0", a huge distance
// has many digits) is cut to its first four characters: 99.96 NM shows "100.", and the host's
// buffer is never written past its end.
#include <cstdint>

#include "frame/elements.h"
#include "instr/gauges.h"
#include "instr/readout.h"

extern StaticElement dme1_plate;
extern StringElement dme1_window;
extern StaticElement dme2_plate;
extern StringElement dme2_window;
extern IconElement dme2_selector;

double GAUGE_CALL dme_text_cb(GaugeElement* element);
double GAUGE_CALL dme_selector_cb(GaugeElement* element);

constexpr uint32_t VAR_DME_DISTANCE_NM = 372;
constexpr double DME_WHOLE_FROM_NM = 100.0;

FailureBinding dme_window_failures[] = {{21, 3}, {0, 0}};

// The window of both readouts: green on black, four characters.
constexpr StringSource DME_WINDOW = {
    .tokens = {VAR_DME_DISTANCE_NM, VAR_DME_DISTANCE_NM, 0},
    .box = {48, 18},
    .colour = 0x00ff00,
    .background = 0x000000,
    .highlight = 0xffffff,
    .length = 4,
    .callback = dme_text_cb,
};

// ------------------------------------------------------------------------------------------------
// "Orvik_DME_1"
// ------------------------------------------------------------------------------------------------

auto dme1_elements = children(dme1_plate);
auto dme1_plate_children = children(dme1_window);

StaticElement dme1_plate = static_image(
    {.bitmap = 1070, .at = {0, 0}, .flags = 0x3, .gauge = &dme1_gauge,
     .children = dme1_plate_children.items});
StringElement dme1_window = text_readout(
    {.at = {30, 20}, .flags = 0x7, .gauge = &dme1_gauge, .failures = dme_window_failures},
    DME_WINDOW);

auto dme1_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xa704),
    end_parent(),
    end_list(),
});

GaugeHeader dme1_gauge = gauge_header({
    .name = "Orvik_DME_1",
    .width_mm = 100,
    .elements = dme1_elements.items,
    .mouse = dme1_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// "Orvik_DME_2": the plate with a 1 / 2 scale, the window, and the selector knob beside it.
// ------------------------------------------------------------------------------------------------

auto dme2_elements = children(dme2_plate);
auto dme2_plate_children = children(dme2_window, dme2_selector);

StaticElement dme2_plate = static_image(
    {.bitmap = 1080, .at = {0, 0}, .flags = 0x3, .gauge = &dme2_gauge,
     .children = dme2_plate_children.items});
StringElement dme2_window = text_readout(
    {.at = {30, 20}, .flags = 0x7, .gauge = &dme2_gauge, .failures = dme_window_failures},
    DME_WINDOW);
// Knob 1090 pointing to 1, 1091 pointing to 2.
IconElement dme2_selector = icon(
    {.bitmap = 1090, .at = {80, 18}, .flags = 0x3, .gauge = &dme2_gauge},
    {.token = 355, .count = 2, .callback = dme_selector_cb});

auto dme2_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xa704),
    parent_area({80, 18, 15, 15}, 0xa708),  // the knob
    child_event({0, 0, 15, 15}, CURSOR_PUSH, MOUSE_CLICK, 0x102ee),
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader dme2_gauge = gauge_header({
    .name = "Orvik_DME_2",
    .width_mm = 100,
    .elements = dme2_elements.items,
    .mouse = dme2_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

double GAUGE_CALL dme_text_cb(GaugeElement* element) {
  const auto* window = reinterpret_cast<const StringElement*>(element);
  const double distance = window->var[0].value.real;
  if (window->var[1].value.real < 0.0) {
    write_readout(element, "%s", "----");
  } else if (distance < DME_WHOLE_FROM_NM) {
    write_readout(element, "%-4.1f", distance);
  } else {
    write_readout(element, "%04.0f", distance);
  }
  return distance;
}

// Picture 0 (knob at 1) for selection 1, 1 (knob at 2) for selection 2.
double GAUGE_CALL dme_selector_cb(GaugeElement* element) {
  const int32_t selection = reinterpret_cast<const IconElement*>(element)->var.value.integer;
  return static_cast<double>(static_cast<int64_t>(selection) - 1);
}
