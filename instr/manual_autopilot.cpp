// manual_autopilot.cpp — "Manual_Autopilot", the control box of the manual pitch and roll
// channels.
//
// A pitch wheel on the left (DESCEND at its top end, CLIMB at its bottom end), the TURN knob on
// the right and an engage lamp between them. Every click on the wheel engages the pitch channel
// and moves its target by 0.5 degree, within 8 degrees either way of the level; a click on the
// knob engages the roll channel if the bank command is within 3 degrees of wings level, its
// left and right thirds move the command by 1 degree up to 27.5 degrees either way, and its
// middle third divides the command by 1.25. The channels fly from the autopilot update (the
// "Autopilot_Lights" gauge callback); this gauge only writes their settings and engages them.
//
// Inputs: variables 103 (A/P) and 114 (Y/D) for the lamp; the bank command and the wheel's
// rotation of the autopilot logic.
// Outputs: the lamp (lit while A/P and Y/D are both engaged, whatever the manual channels do),
// the knob's pointer (90 degrees either way at the bank limits) and one of six wheel pictures.
// Failure 20 (action 2) is bound to the lamp.
#include <cmath>

#include "frame/elements.h"
#include "instr/autopilot.h"
#include "instr/gauges.h"

extern StaticElement manual_ap_face;
extern IconElement manual_ap_lamp;
extern NeedleElement manual_ap_turn_knob;
extern IconElement manual_ap_pitch_wheel;

double GAUGE_CALL ap_lamp_cb(GaugeElement* element);
double GAUGE_CALL turn_knob_cb(GaugeElement* element);
double GAUGE_CALL pitch_wheel_cb(GaugeElement* element);

int32_t GAUGE_CALL pitch_wheel_up(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL pitch_wheel_down(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL turn_knob_left(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL turn_knob_centre(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL turn_knob_right(MousePoint* point, uint32_t flags);

// The pitch target moves 0.5 degree per click and stops 8 degrees from the level; the wheel
// turns one picture per click, six pictures to a ridge period.
constexpr double PITCH_STEP_DEG = 0.5;
constexpr double PITCH_BIAS_LIMIT_DEG = 8.0;
constexpr double WHEEL_PERIOD = 3.0;  // six steps of 0.5

// The knob moves the bank command 1 degree per click; the centre divides it by 1.25. A click
// engages the roll channel while the command is within 3 degrees of wings level.
constexpr double TURN_STEP_DEG = 1.0;
constexpr double TURN_CENTRE_DIVISOR = 1.25;
constexpr double TURN_ENGAGE_BELOW_DEG = 3.0;
constexpr double KNOB_TURN_AT_LIMIT_DEG = 90.0;

FailureBinding manual_ap_lamp_failures[] = {{20, 2}, {0, 0}};

auto manual_ap_elements = children(manual_ap_face);
auto manual_ap_face_children = children(manual_ap_lamp);
auto manual_ap_lamp_children = children(manual_ap_turn_knob);
auto manual_ap_turn_knob_children = children(manual_ap_pitch_wheel);

StaticElement manual_ap_face = static_image(
    {.bitmap = 3300, .at = {0, 0}, .flags = 0x3, .gauge = &manual_autopilot_gauge,
     .children = manual_ap_face_children.items});
// Pictures 3340 (dark) and 3341 (lit).
IconElement manual_ap_lamp = icon(
    {.bitmap = 3340, .at = {97, 81}, .flags = 0x7, .gauge = &manual_autopilot_gauge,
     .children = manual_ap_lamp_children.items, .failures = manual_ap_lamp_failures},
    {.count = 2, .callback = ap_lamp_cb});
// Drawn pointing up; no calibration table, so the value is the turn in degrees.
NeedleElement manual_ap_turn_knob = needle(
    {.bitmap = 3320, .at = {161, 55}, .pivot = {32, 32}, .flags = 0x83,
     .gauge = &manual_autopilot_gauge, .children = manual_ap_turn_knob_children.items},
    {.callback = turn_knob_cb});
// Pictures 3310 to 3315, the ridges one step further down in each.
IconElement manual_ap_pitch_wheel = icon(
    {.bitmap = 3310, .at = {33, 31}, .flags = 0x3, .gauge = &manual_autopilot_gauge},
    {.count = 6, .callback = pitch_wheel_cb});

// Every area repeats while held.
constexpr uint32_t HELD = MOUSE_CLICK | MOUSE_REPEAT;

auto manual_ap_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab3b),                                       // 0
    parent_area({33, 31, 24, 53}),                                           // 1 pitch wheel
    child_area({0, 0, 24, 26}, CURSOR_DOWN, HELD, pitch_wheel_up),           // 2 upper half
    child_area({0, 26, 24, 26}, CURSOR_UP, HELD, pitch_wheel_down),          // 3 lower half
    end_parent(),                                                            // 4
    parent_area({129, 23, 64, 30}),                                          // 5 turn knob
    child_area({0, 0, 21, 30}, CURSOR_DOWN, HELD, turn_knob_left),           // 6 left third
    child_area({21, 0, 21, 30}, CURSOR_PUSH, HELD, turn_knob_centre),        // 7 middle third
    child_area({42, 0, 21, 30}, CURSOR_UP, HELD, turn_knob_right),           // 8 right third
    end_parent(),                                                            // 9
    end_parent(),                                                            // 10
    end_list(),                                                              // 11
});

GaugeHeader manual_autopilot_gauge = gauge_header({
    .name = "Manual_Autopilot",
    .width_mm = 150,
    .elements = manual_ap_elements.items,
    .mouse = manual_ap_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// The simulator's A/P and Y/D, not the manual channels: picture 1 (lit) while both are on.
double GAUGE_CALL ap_lamp_cb(GaugeElement*) {
  const SimVar ap = ap_read(VAR_AP_ENGAGED);
  const SimVar yd = ap_read(VAR_YD_ENGAGED);
  return ap_is_on(ap) && ap_is_on(yd) ? 1.0 : 0.0;
}

double GAUGE_CALL turn_knob_cb(GaugeElement*) {
  return ap_roll_command / AP_ROLL_COMMAND_LIMIT_DEG * KNOB_TURN_AT_LIMIT_DEG;
}

// Picture 0 to 5: one step per 0.5 of rotation, wrapping after six, also below 0 (-0.5 gives 5).
double GAUGE_CALL pitch_wheel_cb(GaugeElement*) {
  const double w = ap_pitch_wheel_pos;
  return (w - WHEEL_PERIOD * std::floor(w / WHEEL_PERIOD)) / PITCH_STEP_DEG;
}

// Upper half, towards DESCEND: the target pitch rises (nose down), at most 8 degrees.
int32_t GAUGE_CALL pitch_wheel_up(MousePoint*, uint32_t) {
  ap_engage_pitch();
  ap_pitch_bias = ap_pitch_bias - PITCH_STEP_DEG;
  if (ap_pitch_bias < -PITCH_BIAS_LIMIT_DEG) ap_pitch_bias = -PITCH_BIAS_LIMIT_DEG;
  ap_pitch_wheel_pos = ap_pitch_wheel_pos - PITCH_STEP_DEG;
  return 0;
}

// Lower half, towards CLIMB.
int32_t GAUGE_CALL pitch_wheel_down(MousePoint*, uint32_t) {
  ap_engage_pitch();
  ap_pitch_bias = ap_pitch_bias + PITCH_STEP_DEG;
  if (ap_pitch_bias > PITCH_BIAS_LIMIT_DEG) ap_pitch_bias = PITCH_BIAS_LIMIT_DEG;
  ap_pitch_wheel_pos = ap_pitch_wheel_pos + PITCH_STEP_DEG;
  return 0;
}

namespace {

// The engage test is made on the command as it was before the click.
void engage_roll_near_level() {
  if (std::fabs(ap_roll_command) < TURN_ENGAGE_BELOW_DEG) ap_engage_roll();
}

}  // namespace

int32_t GAUGE_CALL turn_knob_left(MousePoint*, uint32_t) {
  engage_roll_near_level();
  ap_roll_command = ap_roll_command - TURN_STEP_DEG;
  if (ap_roll_command < -AP_ROLL_COMMAND_LIMIT_DEG) ap_roll_command = -AP_ROLL_COMMAND_LIMIT_DEG;
  return 0;
}

int32_t GAUGE_CALL turn_knob_right(MousePoint*, uint32_t) {
  engage_roll_near_level();
  ap_roll_command = ap_roll_command + TURN_STEP_DEG;
  if (ap_roll_command > AP_ROLL_COMMAND_LIMIT_DEG) ap_roll_command = AP_ROLL_COMMAND_LIMIT_DEG;
  return 0;
}

int32_t GAUGE_CALL turn_knob_centre(MousePoint*, uint32_t) {
  engage_roll_near_level();
  ap_roll_command = ap_roll_command / TURN_CENTRE_DIVISOR;
  return 0;
}
