// autopilot_fd_selector.cpp — "Autopilot_FD_Selector", the autopilot and flight-director mode
// selector.
//
// Fourteen push-buttons whose legends light while their mode is on. Left half: GO AROUND on
// top, below it HDG, ALT, IAS / V/L, APP ARM, GS / REV, SBY, GS EXT; right half: ROLL COUPLE and
// PITCH COUPLE on top, the large A/P ENGAGE and Y/D ENGAGE at the bottom. (The face's SOFT RIDE
// legend, trim wheel and round button do nothing.) On the unlit face the legend at (125,16)
// reads PITCH COUPLE and the one at (157,16) ROLL COUPLE; the lit legends placed there read the
// other way round, and the buttons follow the lit legends.
//
// Inputs: the mode variables 103 to 124 and the inhibit variables 274 (IAS), 275 (ALT), 276
// (the two COUPLE legends), 282 (HDG), 285 (V/L, APP ARM, REV) and 279 (every mode legend);
// the radio altimeter's power switch (GS EXT); the GS and GS EXT latches and the standby
// sequence of the autopilot logic.
// Outputs: eleven buttons make the host send the mode's event straight from their mouse row,
// and the simulator toggles the mode. GS and GS EXT flip their latches; SBY starts the standby
// sequence, which runs in the SBY legend's callback, once per update of this gauge.
#include "frame/elements.h"
#include "instr/autopilot.h"
#include "instr/gauges.h"
#include "instr/radio_altimeter.h"

extern StaticElement fd_selector_face;
extern IconElement fd_pitch_couple_light;
extern IconElement fd_roll_couple_light;
extern IconElement fd_yd_engage_light;
extern IconElement fd_ap_engage_light;
extern IconElement fd_go_around_light;
extern IconElement fd_vl_light;
extern IconElement fd_sby_light;
extern IconElement fd_rev_light;
extern IconElement fd_ias_light;
extern IconElement fd_hdg_light;
extern IconElement fd_gs_ext_light;
extern IconElement fd_gs_light;
extern IconElement fd_app_arm_light;
extern IconElement fd_alt_light;

// A mode legend: lit while the mode variable is on and the inhibit variable (if it has one) and
// variable 279 both read exactly 0.0. NO_INHIBIT: the legend has only 279.
constexpr uint32_t NO_INHIBIT = 0;
template <uint32_t MODE, uint32_t INHIBIT>
double GAUGE_CALL fd_mode_light_cb(GaugeElement* element);

double GAUGE_CALL fd_gs_light_cb(GaugeElement* element);
double GAUGE_CALL fd_gs_ext_light_cb(GaugeElement* element);
double GAUGE_CALL fd_sby_light_cb(GaugeElement* element);

int32_t GAUGE_CALL fd_gs_push(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL fd_gs_ext_push(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL sby_push(MousePoint* point, uint32_t flags);

auto fd_selector_elements = children(fd_selector_face);
auto fd_selector_face_children = children(fd_pitch_couple_light);
auto fd_pitch_couple_light_children = children(fd_roll_couple_light);
auto fd_roll_couple_light_children = children(fd_yd_engage_light);
auto fd_yd_engage_light_children = children(fd_ap_engage_light);
auto fd_ap_engage_light_children = children(fd_go_around_light);
auto fd_go_around_light_children = children(fd_vl_light);
auto fd_vl_light_children = children(fd_sby_light);
auto fd_sby_light_children = children(fd_rev_light);
auto fd_rev_light_children = children(fd_ias_light);
auto fd_ias_light_children = children(fd_hdg_light);
auto fd_hdg_light_children = children(fd_gs_ext_light);
auto fd_gs_ext_light_children = children(fd_gs_light);
auto fd_gs_light_children = children(fd_app_arm_light);
auto fd_app_arm_light_children = children(fd_alt_light);

// Every legend: one lit picture over the face, image flags 0x7, no variable of its own.
constexpr uint32_t LEGEND_FLAGS = 0x7;

StaticElement fd_selector_face = static_image(
    {.bitmap = 3000, .at = {0, 0}, .flags = 0x3, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_selector_face_children.items});
IconElement fd_pitch_couple_light = icon(
    {.bitmap = 3150, .at = {157, 16}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_pitch_couple_light_children.items},
    {.callback = fd_mode_light_cb<VAR_PITCH_COUPLE, VAR_INHIBIT_COUPLE>});
IconElement fd_roll_couple_light = icon(
    {.bitmap = 3140, .at = {125, 16}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_roll_couple_light_children.items},
    {.callback = fd_mode_light_cb<VAR_ROLL_COUPLE, VAR_INHIBIT_COUPLE>});
IconElement fd_yd_engage_light = icon(
    {.bitmap = 3120, .at = {156, 91}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_yd_engage_light_children.items},
    {.callback = fd_mode_light_cb<VAR_YD_ENGAGED, NO_INHIBIT>});
IconElement fd_ap_engage_light = icon(
    {.bitmap = 3110, .at = {124, 91}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_ap_engage_light_children.items},
    {.callback = fd_mode_light_cb<VAR_AP_ENGAGED, NO_INHIBIT>});
IconElement fd_go_around_light = icon(
    {.bitmap = 3100, .at = {39, 12}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_go_around_light_children.items},
    {.callback = fd_mode_light_cb<VAR_GO_AROUND, NO_INHIBIT>});
IconElement fd_vl_light = icon(
    {.bitmap = 3090, .at = {15, 67}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_vl_light_children.items},
    {.callback = fd_mode_light_cb<VAR_VL_MODE, VAR_INHIBIT_NAV>});
IconElement fd_sby_light = icon(
    {.bitmap = 3080, .at = {43, 94}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_sby_light_children.items},
    {.callback = fd_sby_light_cb});
IconElement fd_rev_light = icon(
    {.bitmap = 3070, .at = {15, 94}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_rev_light_children.items},
    {.callback = fd_mode_light_cb<VAR_REV_MODE, VAR_INHIBIT_NAV>});
IconElement fd_ias_light = icon(
    {.bitmap = 3060, .at = {71, 40}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_ias_light_children.items},
    {.callback = fd_mode_light_cb<VAR_IAS_MODE, VAR_INHIBIT_IAS>});
IconElement fd_hdg_light = icon(
    {.bitmap = 3050, .at = {15, 40}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_hdg_light_children.items},
    {.callback = fd_mode_light_cb<VAR_HDG_MODE, VAR_INHIBIT_HDG>});
IconElement fd_gs_ext_light = icon(
    {.bitmap = 3040, .at = {71, 94}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_gs_ext_light_children.items},
    {.callback = fd_gs_ext_light_cb});
IconElement fd_gs_light = icon(
    {.bitmap = 3030, .at = {71, 67}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_gs_light_children.items},
    {.callback = fd_gs_light_cb});
IconElement fd_app_arm_light = icon(
    {.bitmap = 3020, .at = {43, 67}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge,
     .children = fd_app_arm_light_children.items},
    {.callback = fd_mode_light_cb<VAR_APP_ARM, VAR_INHIBIT_NAV>});
IconElement fd_alt_light = icon(
    {.bitmap = 3010, .at = {43, 40}, .flags = LEGEND_FLAGS, .gauge = &autopilot_fd_selector_gauge},
    {.callback = fd_mode_light_cb<VAR_ALT_MODE, VAR_INHIBIT_ALT>});

// Each button is a parent with one child covering it; the host sends the event rows itself.
constexpr uint32_t PRESS = MOUSE_CLICK;
constexpr uint32_t HELD = MOUSE_CLICK | MOUSE_REPEAT;

auto fd_selector_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xac00),                                      // 0
    parent_area({43, 40, 22, 22}, 0xad8c),                                  // 1 ALT
    child_event({0, 0, 22, 22}, CURSOR_PUSH, PRESS, EVENT_ALT),             // 2
    end_parent(),                                                           // 3
    parent_area({43, 67, 22, 22}, 0xad83),                                  // 4 APP ARM
    child_event({0, 0, 22, 22}, CURSOR_PUSH, PRESS, EVENT_APP_ARM),         // 5
    end_parent(),                                                           // 6
    parent_area({71, 67, 22, 22}, 0),                                       // 7 GS
    child_area({0, 0, 22, 22}, CURSOR_PUSH, PRESS, fd_gs_push),             // 8
    end_parent(),                                                           // 9
    parent_area({71, 94, 22, 22}, 0xab0a),                                  // 10 GS EXT
    child_area({0, 0, 22, 22}, CURSOR_PUSH, PRESS, fd_gs_ext_push),         // 11
    end_parent(),                                                           // 12
    parent_area({15, 40, 22, 22}, 0xad87),                                  // 13 HDG
    child_event({0, 0, 22, 22}, CURSOR_PUSH, PRESS, EVENT_HDG),             // 14
    end_parent(),                                                           // 15
    parent_area({71, 40, 22, 22}, 0xad81),                                  // 16 IAS
    child_event({0, 0, 22, 22}, CURSOR_PUSH, PRESS, EVENT_IAS),             // 17
    end_parent(),                                                           // 18
    parent_area({15, 94, 22, 22}, 0xad82),                                  // 19 REV
    child_event({0, 0, 22, 22}, CURSOR_PUSH, PRESS, EVENT_REV),             // 20
    end_parent(),                                                           // 21
    parent_area({43, 94, 22, 22}, 0xab3b),                                  // 22 SBY
    child_area({0, 0, 22, 22}, CURSOR_PUSH, HELD, sby_push),                // 23
    end_parent(),                                                           // 24
    parent_area({15, 67, 22, 22}, 0xad85),                                  // 25 V/L
    child_event({0, 0, 22, 22}, CURSOR_PUSH, PRESS, EVENT_VL),              // 26
    end_parent(),                                                           // 27
    parent_area({39, 12, 30, 22}, 0xa438),                                  // 28 GO AROUND
    child_event({0, 0, 30, 22}, CURSOR_PUSH, PRESS, EVENT_GO_AROUND),       // 29
    end_parent(),                                                           // 30
    parent_area({124, 91, 32, 32}, 0xab0e),                                 // 31 A/P ENGAGE
    child_event({0, 0, 32, 32}, CURSOR_PUSH, PRESS, EVENT_AP_ENGAGE),       // 32
    end_parent(),                                                           // 33
    parent_area({156, 91, 32, 32}, 0xad84),                                 // 34 Y/D ENGAGE
    child_event({0, 0, 32, 32}, CURSOR_PUSH, PRESS, EVENT_YD_ENGAGE),       // 35
    end_parent(),                                                           // 36
    parent_area({125, 16, 30, 22}, 0xad80),                                 // 37 ROLL COUPLE
    child_event({0, 0, 30, 22}, CURSOR_PUSH, PRESS, EVENT_ROLL_COUPLE),     // 38
    end_parent(),                                                           // 39
    parent_area({157, 16, 30, 22}, 0xad8a),                                 // 40 PITCH COUPLE
    child_event({0, 0, 30, 22}, CURSOR_PUSH, PRESS, EVENT_PITCH_COUPLE),    // 41
    end_parent(),                                                           // 42
    end_parent(),                                                           // 43
    end_list(),                                                             // 44
});

GaugeHeader autopilot_fd_selector_gauge = gauge_header({
    .name = "Autopilot_FD_Selector",
    .width_mm = 100,
    .elements = fd_selector_elements.items,
    .mouse = fd_selector_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

template <uint32_t MODE, uint32_t INHIBIT>
double GAUGE_CALL fd_mode_light_cb(GaugeElement*) {
  const SimVar mode = ap_read(MODE);
  bool inhibited = false;
  if constexpr (INHIBIT != NO_INHIBIT) inhibited = !ap_is_zero(ap_read(INHIBIT));
  const SimVar engage_inhibit = ap_read(VAR_INHIBIT_ENGAGE);
  return ap_is_on(mode) && !inhibited && ap_is_zero(engage_inhibit) ? AP_LIT : AP_DARK;
}

double GAUGE_CALL fd_gs_light_cb(GaugeElement*) { return fd_gs_latch != 0 ? AP_LIT : AP_DARK; }

// A GS EXT press made while the radio altimeter is off is kept: the legend lights when the
// radio altimeter comes back on.
double GAUGE_CALL fd_gs_ext_light_cb(GaugeElement*) {
  return radio_altimeter_on != 0 && fd_gs_ext_latch != 0 ? AP_LIT : AP_DARK;
}

// One step of the standby sequence per update of this gauge.
double GAUGE_CALL fd_sby_light_cb(GaugeElement*) { return sby_step() ? AP_LIT : AP_DARK; }

int32_t GAUGE_CALL fd_gs_push(MousePoint*, uint32_t) {
  fd_latch_flip(fd_gs_latch);
  return 0;
}

int32_t GAUGE_CALL fd_gs_ext_push(MousePoint*, uint32_t) {
  fd_latch_flip(fd_gs_ext_latch);
  return 0;
}

// Held, the button restarts the sequence on every repeat: it ends 18 updates after the last.
int32_t GAUGE_CALL sby_push(MousePoint*, uint32_t) {
  sby_countdown = SBY_SEQUENCE_UPDATES;
  return 0;
}
