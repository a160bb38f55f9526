// autofeather.cpp — "Autofeather", the SET / OFF / TEST switch and one lamp per engine.
//
// Inputs:
//   741       autofeather armed: 0 off, 1 armed (the simulator's state)
//   707, 715  autofeather lamp of engines 1 and 2: 1 to light while the system is set
// Output: event 0x102f9 with 1 to arm, 0 to disarm.
//
// The switch keeps a mode of its own on top of the simulator's armed state, shared by every
// copy of the gauge:
//   autofeather_mode       0 off, 1 set, 2 lamp test
//   autofeather_countdown  lamp evaluations left in the lamp test
// SET arms and sets the mode; OFF disarms and clears it; TEST disarms an armed system and
// starts a lamp test of 18 lamp evaluations, counted over both lamps together (9 updates with
// both lamps on the panel). While the TEST area is held it repeats and the countdown starts
// over, so the lamps stay lit. During the test the switch shows TEST. In mode 1 the lamps
// follow their engines' variables and the test waits.
#include "engine/gauges.h"
#include "frame/elements.h"
#include "frame/host_services.h"

double GAUGE_CALL autofeather_switch_cb(GaugeElement* element);
double GAUGE_CALL autofeather_lamp_cb(GaugeElement* element);
int32_t GAUGE_CALL autofeather_set_mouse(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL autofeather_off_mouse(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL autofeather_test_mouse(MousePoint* point, uint32_t flags);

enum : int32_t {
  AUTOFEATHER_OFF = 0,
  AUTOFEATHER_SET = 1,
  AUTOFEATHER_TEST = 2,
};

int32_t autofeather_mode = AUTOFEATHER_OFF;
int32_t autofeather_countdown = 0;

// Lamp evaluations a TEST click lights the lamps for.
constexpr int32_t AUTOFEATHER_TEST_EVALUATIONS = 18;

constexpr uint32_t EVENT_AUTOFEATHER_ARM = 0x102f9;

// Variable 741 read afresh by the switch handlers.
SimVar autofeather_armed_var = sim_var(741);

extern StaticElement autofeather_panel;
extern IconElement autofeather_switch;
extern IconElement autofeather_lamp_2;
extern IconElement autofeather_lamp_1;

FailureBinding autofeather_lamp_failures[] = {{20, 3}, {0, 0}};

auto autofeather_elements = children(autofeather_panel);
auto autofeather_panel_children = children(autofeather_switch);
auto autofeather_switch_children = children(autofeather_lamp_2);
auto autofeather_lamp_2_children = children(autofeather_lamp_1);

StaticElement autofeather_panel = static_image(
    {.bitmap = 1390, .at = {0, 0}, .flags = 0x3, .gauge = &autofeather_gauge,
     .children = autofeather_panel_children.items});
// Pictures 1400 OFF (centred), 1401 SET (up), 1402 TEST (down).
IconElement autofeather_switch = icon(
    {.bitmap = 1400, .at = {88, 2}, .flags = 0x3, .gauge = &autofeather_gauge,
     .children = autofeather_switch_children.items},
    {.token = 741, .count = 3, .callback = autofeather_switch_cb});
IconElement autofeather_lamp_2 = icon(
    {.bitmap = 1410, .at = {156, 10}, .flags = 0x7, .gauge = &autofeather_gauge,
     .children = autofeather_lamp_2_children.items, .failures = autofeather_lamp_failures},
    {.token = 715, .count = 1, .callback = autofeather_lamp_cb});
IconElement autofeather_lamp_1 = icon(
    {.bitmap = 1410, .at = {13, 10}, .flags = 0x7, .gauge = &autofeather_gauge,
     .failures = autofeather_lamp_failures},
    {.token = 707, .count = 1, .callback = autofeather_lamp_cb});

auto autofeather_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    parent_area({88, 2, 23, 15}, 0xad01),  // SET
    child_area({0, 0, 23, 15}, CURSOR_PUSH, MOUSE_CLICK, autofeather_set_mouse),
    end_parent(),
    parent_area({88, 17, 23, 15}, 0xad01),  // OFF
    child_area({0, 0, 23, 15}, CURSOR_PUSH, MOUSE_CLICK, autofeather_off_mouse),
    end_parent(),
    parent_area({88, 32, 23, 15}, 0xad01),  // TEST
    child_area({0, 0, 23, 15}, CURSOR_PUSH, MOUSE_CLICK | MOUSE_REPEAT, autofeather_test_mouse),
    end_parent(),
    parent_area({13, 10, 30, 30}, 0xad00),  // engine 1 lamp
    end_parent(),
    parent_area({156, 10, 30, 30}, 0xad00),  // engine 2 lamp
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader autofeather_gauge = gauge_header({
    .name = "Autofeather",
    .width_mm = 100,
    .elements = autofeather_elements.items,
    .mouse = autofeather_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// TEST while the lamp test runs, else the simulator's armed state (0 OFF, 1 SET).
double GAUGE_CALL autofeather_switch_cb(GaugeElement* element) {
  if (autofeather_mode == AUTOFEATHER_TEST) return 2.0;
  return reinterpret_cast<const IconElement*>(element)->var.value.real;
}

// SET: arm a system that reads exactly off, and set the mode whatever the simulator does.
int32_t GAUGE_CALL autofeather_set_mouse(MousePoint*, uint32_t) {
  host_read_var(&autofeather_armed_var);
  if (autofeather_armed_var.value.real == 0.0) host_send_event(EVENT_AUTOFEATHER_ARM, 1);
  autofeather_mode = AUTOFEATHER_SET;
  return 0;
}

// OFF: disarm only a system that reads exactly armed; the mode clears in any case.
int32_t GAUGE_CALL autofeather_off_mouse(MousePoint*, uint32_t) {
  host_read_var(&autofeather_armed_var);
  if (autofeather_armed_var.value.real == 1.0) host_send_event(EVENT_AUTOFEATHER_ARM, 0);
  autofeather_mode = AUTOFEATHER_OFF;
  return 0;
}

// TEST: (re)start the lamp test; an armed system is disarmed and the mode cleared, so the
// test runs at the next lamp evaluations. Otherwise the mode stays as it was.
int32_t GAUGE_CALL autofeather_test_mouse(MousePoint*, uint32_t) {
  host_read_var(&autofeather_armed_var);
  autofeather_countdown = AUTOFEATHER_TEST_EVALUATIONS;
  if (autofeather_armed_var.value.real == 1.0) {
    host_send_event(EVENT_AUTOFEATHER_ARM, 0);
    autofeather_mode = AUTOFEATHER_OFF;
  }
  return 0;
}

// Either lamp: set, it follows its engine's variable (lit at 1, dark at 0); otherwise each
// evaluation takes one off the lamp test, lit while the test runs and dark after it.
double GAUGE_CALL autofeather_lamp_cb(GaugeElement* element) {
  if (autofeather_mode == AUTOFEATHER_SET) {
    return reinterpret_cast<const IconElement*>(element)->var.value.real - 1.0;
  }
  if (autofeather_countdown > 0) {
    autofeather_mode = AUTOFEATHER_TEST;
    --autofeather_countdown;
  } else {
    autofeather_mode = AUTOFEATHER_OFF;
  }
  return autofeather_mode == AUTOFEATHER_TEST ? 0.0 : -1.0;
}
