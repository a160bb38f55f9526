// sim_model.cpp — the stand-in simulator's event table and motion.
//
// The table is grouped by the system whose gauges send the events; each row names the event,
// says in words what the simulator does, and does it. Keep it one table: a reader looks up an
// event id here and nowhere else.
#include "host/sim_model.h"

#include <algorithm>
#include <cmath>

#include "host/panel_host.h"

namespace host {

namespace {

// ================================================================================================
// Effects
// ================================================================================================

// Variable 75, the barometric setting in hectopascals, stepped by the altimeter's knob.
constexpr uint32_t VAR_BARO_HPA = 75;

void baro_up(SimVars& vars, SimMotion&, uint32_t) { vars.set(VAR_BARO_HPA, vars.get(VAR_BARO_HPA) + 1.0); }
void baro_down(SimVars& vars, SimMotion&, uint32_t) { vars.set(VAR_BARO_HPA, vars.get(VAR_BARO_HPA) - 1.0); }

// ---- Engine controls ---------------------------------------------------------------------------

// The lever variables: 1 with the lever at the top of its slot, 0 at the bottom; the levers
// send 0 .. 16384.
constexpr double LEVER_FULL_TRAVEL = 16384.0;
constexpr uint32_t VAR_POWER_LEVER_1 = 558, VAR_POWER_LEVER_2 = 568;
constexpr uint32_t VAR_PROP_LEVER_1 = 559, VAR_PROP_LEVER_2 = 569;
constexpr uint32_t VAR_CONDITION_LEVER_1 = 560, VAR_CONDITION_LEVER_2 = 570;

template <uint32_t VAR>
void set_lever(SimVars& vars, SimMotion&, uint32_t parameter) {
  vars.set(VAR, static_cast<double>(parameter) / LEVER_FULL_TRAVEL);
}

// Variable 783, the pitch-trim angle in radians, stepped a tenth of a degree by a trim wheel.
constexpr uint32_t VAR_PITCH_TRIM_RAD = 783;
constexpr double PITCH_TRIM_STEP_RAD = 0.1 / 57.29577951308232;

void pitch_trim_down(SimVars& vars, SimMotion&, uint32_t) {
  vars.set(VAR_PITCH_TRIM_RAD, vars.get(VAR_PITCH_TRIM_RAD) - PITCH_TRIM_STEP_RAD);
}
void pitch_trim_up(SimVars& vars, SimMotion&, uint32_t) {
  vars.set(VAR_PITCH_TRIM_RAD, vars.get(VAR_PITCH_TRIM_RAD) + PITCH_TRIM_STEP_RAD);
}

// Variable 328, the flap lever, 0 (up) .. 16384 (down) in four steps; the flap position 330
// (0 .. 16383) follows it in step().
constexpr uint32_t VAR_FLAP_LEVER = 328;
constexpr uint32_t VAR_FLAP_POSITION = 330;
constexpr double FLAP_LEVER_RANGE = 16384.0;
constexpr double FLAP_POSITION_RANGE = 16383.0;
constexpr double FLAP_LEVER_STEP = FLAP_LEVER_RANGE / 4;
// Flaps run from up to fully down in this time.
constexpr double FLAP_TRAVEL_SECONDS = 4.0;

void flap_lever_step(SimVars& vars, SimMotion& motion, double step) {
  const double lever = std::clamp(vars.get(VAR_FLAP_LEVER) + step, 0.0, FLAP_LEVER_RANGE);
  vars.set(VAR_FLAP_LEVER, lever);
  motion.flap_target = lever / FLAP_LEVER_RANGE;
  motion.flap_commanded = true;
}
void flaps_up(SimVars& vars, SimMotion& motion, uint32_t) { flap_lever_step(vars, motion, -FLAP_LEVER_STEP); }
void flaps_down(SimVars& vars, SimMotion& motion, uint32_t) { flap_lever_step(vars, motion, FLAP_LEVER_STEP); }

// Variable 741, autofeather armed: the event's parameter, 1 armed or 0 off.
constexpr uint32_t VAR_AUTOFEATHER_ARMED = 741;

void autofeather_arm(SimVars& vars, SimMotion&, uint32_t parameter) {
  vars.set(VAR_AUTOFEATHER_ARMED, parameter != 0 ? 1.0 : 0.0);
}

// ---- Systems switches ----------------------------------------------------------------------

// A simulator-held switch's variable, 0 off and 1 on, flipped by its toggle event.
template <uint32_t Token>
void toggle_switch(SimVars& vars, SimMotion&, uint32_t) {
  vars.set(Token, vars.get(Token) != 0.0 ? 0.0 : 1.0);
}

// The starter of engine 1 (401) and engine 2 (440): each event moves the switch to the other
// position; the starter itself (563, 573) runs while its switch is on (step()).
constexpr uint32_t VAR_STARTER_SWITCH_1 = 401;
constexpr uint32_t VAR_STARTER_SWITCH_2 = 440;
constexpr uint32_t VAR_STARTER_1 = 563;
constexpr uint32_t VAR_STARTER_2 = 573;

// Fuel supply of engine 1 (895) and engine 2 (896): parameter 1 opens it, 0 shuts it.
template <uint32_t Token>
void set_fuel_supply(SimVars& vars, SimMotion&, uint32_t parameter) {
  vars.set(Token, parameter != 0 ? 1.0 : 0.0);
}

// The cross-feed (307) and the second fuel selector (906) are 32-bit integers.
constexpr uint32_t VAR_CROSS_FEED = 307;
constexpr uint32_t VAR_FUEL_SELECTOR_2 = 906;

template <uint32_t Token, int32_t Value>
void set_integer(SimVars& vars, SimMotion&, uint32_t) {
  vars.set_int(Token, Value);
}

// The battery channel (759) and the two engines' electrical channels (volts, 761 and 763) are
// live while the battery (364) and the generators (565, 575) are switched on (step()).
constexpr uint32_t VAR_BATTERY_SWITCH = 364;
constexpr uint32_t VAR_GENERATOR_1 = 565;
constexpr uint32_t VAR_GENERATOR_2 = 575;
constexpr uint32_t VAR_BATTERY_CHANNEL = 759;
constexpr uint32_t VAR_VOLTS_1 = 761;
constexpr uint32_t VAR_VOLTS_2 = 763;
constexpr double BATTERY_VOLTS = 24.0;
constexpr double GENERATOR_VOLTS = 28.0;
// The HSI's knobs: the heading marker (855) and the course (854, shown by the course arrow, and
// 45, turning the knob picture) in steps of 1°, kept within 0 .. 360.
constexpr uint32_t VAR_HEADING_MARKER_DEG = 855;
constexpr uint32_t VAR_COURSE_ARROW_DEG = 854;
constexpr uint32_t VAR_COURSE_KNOB_DEG = 45;

double wrap_deg(double deg) {
  const double wrapped = std::fmod(deg, 360.0);
  return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}
void step_deg(SimVars& vars, uint32_t token, double step) { vars.set(token, wrap_deg(vars.get(token) + step)); }
void heading_marker_up(SimVars& vars, SimMotion&, uint32_t) { step_deg(vars, VAR_HEADING_MARKER_DEG, 1.0); }
void heading_marker_down(SimVars& vars, SimMotion&, uint32_t) { step_deg(vars, VAR_HEADING_MARKER_DEG, -1.0); }
void course_step(SimVars& vars, double step) {
  const double course = wrap_deg(vars.get(VAR_COURSE_ARROW_DEG) + step);
  vars.set(VAR_COURSE_ARROW_DEG, course);
  vars.set(VAR_COURSE_KNOB_DEG, course);
}
void course_up(SimVars& vars, SimMotion&, uint32_t) { course_step(vars, 1.0); }
void course_down(SimVars& vars, SimMotion&, uint32_t) { course_step(vars, -1.0); }

// The radio altimeter's decision height (615, metres): 50 ft a step, 10 ft with parameter 1
// (the knob asks for it below 300 ft), kept within 0 .. 2 500 ft.
constexpr uint32_t VAR_DECISION_HEIGHT_M = 615;
constexpr double FT_PER_M = 3.28084;
constexpr double DH_STEP_FT = 50.0;
constexpr double DH_FINE_STEP_FT = 10.0;
constexpr double DH_MAX_FT = 2500.0;

void decision_height_step(SimVars& vars, double sign, uint32_t parameter) {
  const double step_ft = parameter == 1 ? DH_FINE_STEP_FT : DH_STEP_FT;
  const double dh_ft = vars.get(VAR_DECISION_HEIGHT_M) * FT_PER_M + sign * step_ft;
  vars.set(VAR_DECISION_HEIGHT_M, std::clamp(dh_ft, 0.0, DH_MAX_FT) / FT_PER_M);
}
void decision_height_up(SimVars& vars, SimMotion&, uint32_t p) { decision_height_step(vars, 1.0, p); }
void decision_height_down(SimVars& vars, SimMotion&, uint32_t p) { decision_height_step(vars, -1.0, p); }

// The clock's knob sets the time of day (557, seconds) by hour (0 .. 23) and minute (0 .. 59);
// the other fields of the time stay. The simulator time (604) only runs.
constexpr uint32_t VAR_TIME_OF_DAY_S = 557;
constexpr uint32_t VAR_SIM_TIME_S = 604;
constexpr double SECONDS_PER_DAY = 86400.0;

void clock_hour(SimVars& vars, SimMotion&, uint32_t hour) {
  const double t = vars.get(VAR_TIME_OF_DAY_S);
  vars.set(VAR_TIME_OF_DAY_S, std::fmod(t, 3600.0) + 3600.0 * (hour % 24));
}
void clock_minute(SimVars& vars, SimMotion&, uint32_t minute) {
  const double t = vars.get(VAR_TIME_OF_DAY_S);
  vars.set(VAR_TIME_OF_DAY_S, t - std::fmod(t, 3600.0) + 60.0 * (minute % 60) + std::fmod(t, 60.0));
}

// The clock's digital window shows variable 336; its halves step it by 1.
constexpr uint32_t VAR_CLOCK_WINDOW = 336;
void clock_window_up(SimVars& vars, SimMotion&, uint32_t) { vars.set(VAR_CLOCK_WINDOW, vars.get(VAR_CLOCK_WINDOW) + 1.0); }
void clock_window_down(SimVars& vars, SimMotion&, uint32_t) { vars.set(VAR_CLOCK_WINDOW, vars.get(VAR_CLOCK_WINDOW) - 1.0); }

// The DME selection (355, integer): 1 and 2 in turn.
constexpr uint32_t VAR_DME_SELECTION = 355;
void dme_select(SimVars& vars, SimMotion&, uint32_t) {
  vars.set_int(VAR_DME_SELECTION, vars.get_int(VAR_DME_SELECTION) == 2 ? 1 : 2);
}

// The gear lever (331) goes up or down at once; the legs (332 nose, 333 left, 334 right) follow
// it in step(), taking about six seconds.
constexpr uint32_t VAR_GEAR_LEVER = 331;
constexpr uint32_t VAR_GEAR_LEGS[] = {332, 333, 334};
constexpr double GEAR_DOWN = 16383.0;
constexpr double GEAR_TRAVEL_S = 6.0;

void gear_up(SimVars& vars, SimMotion& motion, uint32_t) {
  vars.set(VAR_GEAR_LEVER, 0.0);
  motion.gear_target = 0.0;
  motion.gear_commanded = true;
}
void gear_down(SimVars& vars, SimMotion& motion, uint32_t) {
  vars.set(VAR_GEAR_LEVER, GEAR_DOWN);
  motion.gear_target = GEAR_DOWN;
  motion.gear_commanded = true;
}

// The parking brake (323) and the navigation source (848, 0 radio, 1 GPS) switch between 0 and 1.
constexpr uint32_t VAR_PARKING_BRAKE = 323;
constexpr uint32_t VAR_NAV_SOURCE = 848;
void toggle(SimVars& vars, uint32_t token) { vars.set(token, vars.get(token) != 0.0 ? 0.0 : 1.0); }
void parking_brake(SimVars& vars, SimMotion&, uint32_t) { toggle(vars, VAR_PARKING_BRAKE); }
void nav_source(SimVars& vars, SimMotion&, uint32_t) { toggle(vars, VAR_NAV_SOURCE); }
// ---- Autopilot ---------------------------------------------------------------------------------
//
// The modes are simulator variables that the mode events toggle: a mode that is off (not
// greater than 0) becomes 1.0, one that is on becomes 0.0. The mode-release events switch off
// the modes this model assigns them; with that assignment the manual channels' engage steps
// release exactly the modes that keep their channel off:
//   0x10114 ALT (108) and 119      0x10118 PITCH COUPLE (110)
//   0x10115 IAS (115)              0x10119 HDG (106)
//   0x10116 APP ARM (112), GS (111) 0x1011a REV (113)
//   0x10117 ROLL COUPLE (104)      0x1011b V/L (105)
// The monitor's 0x1010c has no effect here. The monitor watches the wheels (60) and the pilot's
// hand on the control wheel (322), both written in publish().
//
// Control events, parameter a signed 32-bit value with 16384 for full travel:
//   0x100e3 roll control: a bank rate of parameter / 16384 x 30 degrees per second, positive
//           raising variable 80. Bank 80 is positive with the left wing down, so the knob's
//           right turn (a positive bank command c) flies to 80 = -c, where the roll channel's
//           error c + bank is zero.
//   0x100e2 pitch control: a pitch rate of parameter / 16384 x 20 degrees per second, positive
//           raising variable 78. Pitch 78 is positive nose down: the wheel's DESCEND end raises
//           the target, and the channel flies to 78 = -bias, where its error bias + pitch is
//           zero. The flight director's command (793) uses the same sense.
//   0x100aa pitch trim: the trim angle (783, radians) set at once to parameter / 16384 x 20
//           degrees.
// Both loops are first order and settle without overshoot: per update the roll channel takes
// 1/6 and the pitch channel 1/15 of the remaining error off it (within the 5 degree error
// limit), until the error is too small to move the truncated parameter.

constexpr double CONTROL_FULL_SCALE = 16384.0;
constexpr double ROLL_RATE_FULL_DPS = 30.0;
constexpr double PITCH_RATE_FULL_DPS = 20.0;
constexpr double TRIM_FULL_DEG = 20.0;
constexpr double RAD_PER_DEG = 3.14159265358979323846 / 180.0;

constexpr uint32_t VAR_PITCH_DEG = 78;
constexpr uint32_t VAR_BANK_DEG = 80;
constexpr uint32_t VAR_TRIM_RAD = 783;

double signed_parameter(uint32_t parameter) { return static_cast<int32_t>(parameter); }

template <uint32_t MODE>
void mode_toggle(SimVars& vars, SimMotion&, uint32_t) {
  vars.set(MODE, vars.get(MODE) > 0.0 ? 0.0 : 1.0);
}

template <uint32_t... MODES>
void modes_off(SimVars& vars, SimMotion&, uint32_t) {
  (vars.set(MODES, 0.0), ...);
}

void roll_control(SimVars&, SimMotion& motion, uint32_t parameter) {
  motion.roll_rate_dps = signed_parameter(parameter) / CONTROL_FULL_SCALE * ROLL_RATE_FULL_DPS;
}

void pitch_control(SimVars&, SimMotion& motion, uint32_t parameter) {
  motion.pitch_rate_dps = signed_parameter(parameter) / CONTROL_FULL_SCALE * PITCH_RATE_FULL_DPS;
}

void pitch_trim(SimVars& vars, SimMotion&, uint32_t parameter) {
  vars.set(VAR_TRIM_RAD, signed_parameter(parameter) / CONTROL_FULL_SCALE * TRIM_FULL_DEG * RAD_PER_DEG);
}

// ================================================================================================
// The table
// ================================================================================================

constexpr SimEffect EFFECTS[] = {
    // ---- Engine controls: throttle quadrant, flaps lever, autofeather ----------------------
    {0x1011c, "power lever 1 (558) = parameter / 16384", set_lever<VAR_POWER_LEVER_1>},
    {0x1011d, "power lever 2 (568) = parameter / 16384", set_lever<VAR_POWER_LEVER_2>},
    {0x10183, "prop lever 1 (559) = parameter / 16384", set_lever<VAR_PROP_LEVER_1>},
    {0x10184, "prop lever 2 (569) = parameter / 16384", set_lever<VAR_PROP_LEVER_2>},
    {0x1017f, "condition lever 1 (560) = parameter / 16384", set_lever<VAR_CONDITION_LEVER_1>},
    {0x10180, "condition lever 2 (570) = parameter / 16384", set_lever<VAR_CONDITION_LEVER_2>},
    {0x10047, "pitch trim (783) down 0.1 degree", pitch_trim_down},
    {0x1004f, "pitch trim (783) up 0.1 degree", pitch_trim_up},
    {0x100df, "flap lever (328) up a quarter, flaps (330) follow", flaps_up},
    {0x100de, "flap lever (328) down a quarter, flaps (330) follow", flaps_down},
    {0x102f9, "autofeather armed (741) = 1 for parameter 1, else 0", autofeather_arm},

    // ---- Systems switches: lights, electrics, fuel, starter ---------------------------------
    {0x102c1, "battery switch (364) toggled", toggle_switch<VAR_BATTERY_SWITCH>},
    {0x1033b, "left generator (565) toggled", toggle_switch<VAR_GENERATOR_1>},
    {0x1033c, "right generator (575) toggled", toggle_switch<VAR_GENERATOR_2>},
    {0x102bf, "beacon lights (368) toggled", toggle_switch<368>},
    {0x100d7, "landing lights (14) toggled", toggle_switch<14>},
    {0x1034b, "navigation lights (619) toggled", toggle_switch<619>},
    {0x100d6, "panel lights (10) toggled", toggle_switch<10>},
    {0x10018, "strobe lights (11) toggled", toggle_switch<11>},
    {0x102c0, "taxi lights (369) toggled", toggle_switch<369>},
    {0x102ef, "propeller synchronisation (788) toggled", toggle_switch<788>},
    {0x102fc, "engine 1 starter switch (401) toggled", toggle_switch<VAR_STARTER_SWITCH_1>},
    {0x102fd, "engine 2 starter switch (440) toggled", toggle_switch<VAR_STARTER_SWITCH_2>},
    {0x103be, "engine 1 fuel supply (895) open (1) or shut (0)", set_fuel_supply<895>},
    {0x103bf, "engine 2 fuel supply (896) open (1) or shut (0)", set_fuel_supply<896>},
    {0x101a4, "cross-feed (307) open: 1", set_integer<VAR_CROSS_FEED, 1>},
    {0x101a5, "cross-feed (307) normal: 2", set_integer<VAR_CROSS_FEED, 2>},
    {0x103d4, "second fuel selector (906) off: 0", set_integer<VAR_FUEL_SELECTOR_2, 0>},
    {0x103d5, "second fuel selector (906) cross-feed: 1", set_integer<VAR_FUEL_SELECTOR_2, 1>},
    {0x103d7, "second fuel selector (906) normal: 3", set_integer<VAR_FUEL_SELECTOR_2, 3>},

    // ---- Flight instruments ------------------------------------------------------------------
    {0x1015b, "barometric setting (75) up 1 hPa", baro_up},
    {0x1015c, "barometric setting (75) down 1 hPa", baro_down},
    {0x10157, "heading marker (855) up 1 degree", heading_marker_up},
    {0x10158, "heading marker (855) down 1 degree", heading_marker_down},
    {0x1007f, "course (854, 45) up 1 degree", course_up},
    {0x1007e, "course (854, 45) down 1 degree", course_down},
    {0x10311, "decision height (615) up 50 ft, 10 ft with parameter 1", decision_height_up},
    {0x10312, "decision height (615) down 50 ft, 10 ft with parameter 1", decision_height_down},
    {0x101fc, "time of day (557): hour set to the parameter", clock_hour},
    {0x101fd, "time of day (557): minute set to the parameter", clock_minute},
    {0x100fd, "clock window value (336) up 1", clock_window_up},
    {0x100fe, "clock window value (336) down 1", clock_window_down},
    {0x102ee, "DME selection (355) between 1 and 2", dme_select},
    {0x1021f, "gear lever (331) up; the legs follow", gear_up},
    {0x10220, "gear lever (331) down; the legs follow", gear_down},
    {0x100d8, "parking brake (323) set or released", parking_brake},
    {0x10347, "navigation source (848) between radio and GPS", nav_source},

    // ---- Autopilot ---------------------------------------------------------------------------
    {0x1002c, "A/P ENGAGE (103) toggled", mode_toggle<103>},
    {0x100bf, "ROLL COUPLE (104) toggled", mode_toggle<104>},
    {0x100c1, "V/L (105) toggled", mode_toggle<105>},
    {0x100bd, "HDG (106) toggled", mode_toggle<106>},
    {0x100be, "ALT (108) toggled", mode_toggle<108>},
    {0x100ba, "PITCH COUPLE (110) toggled", mode_toggle<110>},
    {0x100bc, "APP ARM (112) toggled", mode_toggle<112>},
    {0x100c0, "REV (113) toggled", mode_toggle<113>},
    {0x10101, "Y/D ENGAGE (114) toggled", mode_toggle<114>},
    {0x10143, "IAS (115) toggled", mode_toggle<115>},
    {0x10145, "GO AROUND (124) toggled", mode_toggle<124>},
    {0x10114, "ALT (108) and 119 off", modes_off<108, 119>},
    {0x10115, "IAS (115) off", modes_off<115>},
    {0x10116, "APP ARM (112) and GS (111) off", modes_off<112, 111>},
    {0x10117, "ROLL COUPLE (104) off", modes_off<104>},
    {0x10118, "PITCH COUPLE (110) off", modes_off<110>},
    {0x10119, "HDG (106) off", modes_off<106>},
    {0x1011a, "REV (113) off", modes_off<113>},
    {0x1011b, "V/L (105) off", modes_off<105>},
    {0x100e3, "bank (80) rate for one update: parameter / 16384 x 30 deg/s", roll_control},
    {0x100e2, "pitch (78) rate for one update: parameter / 16384 x 20 deg/s", pitch_control},
    {0x100aa, "trim angle (783) set to parameter / 16384 x 20 deg, in radians", pitch_trim},
};

consteval bool no_event_twice() {
  for (std::size_t i = 0; i < std::size(EFFECTS); ++i)
    for (std::size_t j = i + 1; j < std::size(EFFECTS); ++j)
      if (EFFECTS[i].event == EFFECTS[j].event) return false;
  return true;
}
static_assert(no_event_twice(), "an event id appears twice in the simulator's table");

}  // namespace

// ================================================================================================
// SimModel
// ================================================================================================

SimModel::SimModel(PanelHost& panel) : panel_(panel) {
  held_.reserve(64);
  written_.reserve(160);
  panel_.set_event_model([this](uint32_t id, uint32_t parameter) { event(id, parameter); });
  panel_.set_update_model([this] { step(); });
}

SimModel::~SimModel() {
  panel_.set_event_model(nullptr);
  panel_.set_update_model(nullptr);
  panel_.set_supply_failure(FAIL_ELECTRICAL_PANELS, false);
  panel_.set_supply_failure(FAIL_ELECTRICAL_AVIONICS, false);
}

std::span<const SimEffect> SimModel::effects() { return EFFECTS; }

const SimEffect* SimModel::find(uint32_t event) {
  auto it = std::find_if(std::begin(EFFECTS), std::end(EFFECTS),
                         [event](const SimEffect& e) { return e.event == event; });
  return it == std::end(EFFECTS) ? nullptr : it;
}

void SimModel::event(uint32_t id, uint32_t parameter) {
  if (const SimEffect* effect = find(id)) effect->apply(panel_.vars(), motion_, parameter);
}

void SimModel::step() {
  SimVars& vars = panel_.vars();

  // ---- Engine controls: the flap position follows the lever -------------------------------
  // Once a lever has been moved, the flaps and the legs follow the lever variables, also when a
  // preset sets those afterwards.
  if (motion_.flap_commanded) motion_.flap_target = std::clamp(vars.get(VAR_FLAP_LEVER) / FLAP_LEVER_RANGE, 0.0, 1.0);
  if (motion_.gear_commanded) motion_.gear_target = vars.get(VAR_GEAR_LEVER) != 0.0 ? GEAR_DOWN : 0.0;
  if (motion_.flap_commanded) {
    const double target = motion_.flap_target * FLAP_POSITION_RANGE;
    const double now = vars.get(VAR_FLAP_POSITION);
    if (now != target) {
      const double step = FLAP_POSITION_RANGE / (FLAP_TRAVEL_SECONDS * UPDATES_PER_SECOND);
      vars.set(VAR_FLAP_POSITION, now < target ? std::min(now + step, target)
                                               : std::max(now - step, target));
    }
  }

  // ---- Systems switches: the starters follow their switches --------------------------------
  vars.set(VAR_STARTER_1, vars.get(VAR_STARTER_SWITCH_1) != 0.0 ? 1.0 : 0.0);
  vars.set(VAR_STARTER_2, vars.get(VAR_STARTER_SWITCH_2) != 0.0 ? 1.0 : 0.0);

  // ---- Flight instruments: the clocks run, the gear legs follow the lever ------------------
  {
    const double dt = 1.0 / UPDATES_PER_SECOND;
    vars.set(VAR_SIM_TIME_S, vars.get(VAR_SIM_TIME_S) + dt);
    vars.set(VAR_TIME_OF_DAY_S, std::fmod(vars.get(VAR_TIME_OF_DAY_S) + dt, SECONDS_PER_DAY));
    const double gear_step = GEAR_DOWN / (GEAR_TRAVEL_S * UPDATES_PER_SECOND);
    // Legs set by the panel's starting state stay put until a gear event comes.
    for (uint32_t leg : VAR_GEAR_LEGS) {
      const double at = vars.get(leg);
      if (motion_.gear_commanded && at != motion_.gear_target) {
        vars.set(leg, at < motion_.gear_target ? std::min(at + gear_step, motion_.gear_target)
                                               : std::max(at - gear_step, motion_.gear_target));
      }
    }
  }

  // ---- The aircraft: controls in, one step, every variable out ----------------------------
  adopt();
  read_controls();
  sim::step(aircraft_, controls_, 1.0 / UPDATES_PER_SECOND);
  publish();
  motion_.roll_rate_dps = 0.0;
  motion_.pitch_rate_dps = 0.0;
}

// ================================================================================================
// The aircraft's variables
// ================================================================================================

namespace {

constexpr double KT = 0.514444;         // metres per second
constexpr double FT = 0.3048;           // metres
constexpr double NM = 1852.0;           // metres
constexpr double DEG_PER_RAD = 57.29577951308232;
constexpr double PSF_PER_PSI = 144.0;
constexpr double FUEL_PRESSURE_PER_PSI = 110.0 / 50.0;  // the fuel-pressure dial's unit

double rankine(double celsius) { return 1.8 * celsius + 491.67; }
double celsius(double rankine_value) { return (rankine_value - 491.67) / 1.8; }

// The engine variables of engine 1; engine 2's follow by each block's stride.
struct EngineTokens {
  uint32_t power, prop, condition, starter_switch, generator, fuel_supply;
  uint32_t ng, torque, t5, fuel_flow, prop_speed, oil_temp, oil_press, fuel_press, af_lamp;
  uint32_t gen_volts, gen_amps, hyd;
};
constexpr EngineTokens ENGINE_TOKENS[2] = {
    {558, 559, 560, 401, 565, 895, 624, 629, 631, 638, 701, 561, 562, 625, 707, 761, 762, 732},
    {568, 569, 570, 440, 575, 896, 643, 648, 650, 657, 709, 571, 572, 644, 715, 763, 764, 734},
};

constexpr const char* FAILURES[] = {"engine_1", "engine_2"};

}  // namespace

std::span<const char* const> SimModel::failure_names() { return FAILURES; }

bool SimModel::set_failure(std::string_view name, bool failed) {
  for (int i = 0; i < 2; ++i)
    if (name == FAILURES[i]) {
      failed_[i] = failed;
      return true;
    }
  return false;
}

void SimModel::hold(uint32_t token) {
  if (std::find(held_.begin(), held_.end(), token) == held_.end()) held_.push_back(token);
}

bool SimModel::held(uint32_t token) const {
  return !held_.empty() && std::find(held_.begin(), held_.end(), token) != held_.end();
}

// Keeps what the model wrote last of `token`, to see later whether someone else changed it.
void SimModel::remember(uint32_t token) {
  const double value = panel_.vars().get(token);
  for (Written& w : written_)
    if (w.token == token) {
      w.value = value;
      return;
    }
  written_.push_back({token, value});
}

void SimModel::put(uint32_t token, double value) {
  if (held(token)) return;
  panel_.vars().set(token, value);
  remember(token);
}

void SimModel::put_int(uint32_t token, int32_t value) {
  if (held(token)) return;
  panel_.vars().set_int(token, value);
  remember(token);
}

// A variable someone other than the model has set since the model last wrote it.
bool SimModel::changed(uint32_t token) {
  const SimVars& vars = panel_.vars();
  if (!vars.contains(token)) return false;
  for (const Written& w : written_)
    if (w.token == token) return vars.get(token) != w.value;
  return true;  // never written by the model: given from outside
}

void SimModel::adopt() {
  SimVars& vars = panel_.vars();
  sim::Aircraft& ac = aircraft_;
  if (changed(74)) {
    ac.alt_m = vars.get(74) * FT;
    ac.on_ground = ac.alt_m <= sim::FIELD_ELEVATION_FT * FT + 1.0;
    if (ac.on_ground) ac.alt_m = sim::FIELD_ELEVATION_FT * FT;
  }
  if (changed(61)) {
    ac.tas_mps = vars.get(61) * KT * std::sqrt(1.225 / sim::density_kgm3(ac.alt_m));
  }
  if (changed(65) && ac.tas_mps > 1.0) {
    ac.gamma_rad = std::asin(std::clamp(vars.get(65) / 256.0 / ac.tas_mps, -0.9, 0.9));
  }
  if (changed(78)) ac.pitch_rad = -vars.get(78) / DEG_PER_RAD;
  if (changed(80)) ac.bank_rad = -vars.get(80) / DEG_PER_RAD;
  if (changed(84)) {
    ac.heading_rad = vars.get(84) / DEG_PER_RAD;
    ac.compass_deg = vars.get(84);
  }
  if (changed(VAR_EAST_NM)) ac.east_m = vars.get(VAR_EAST_NM) * NM;
  if (changed(VAR_NORTH_NM)) ac.north_m = vars.get(VAR_NORTH_NM) * NM;
  if (changed(304)) ac.fuel_gal[0] = std::max(0.0, vars.get(304));
  if (changed(303)) ac.fuel_gal[1] = std::max(0.0, vars.get(303));
  for (int i = 0; i < 2; ++i) {
    const EngineTokens& t = ENGINE_TOKENS[i];
    sim::Engine& e = ac.engine[i];
    if (changed(t.ng)) {
      e.ng_pct = vars.get(t.ng);
      e.running = e.ng_pct >= 45.0;  // given at or above idle: it runs
      e.damaged = false;
      // An engine given at a speed has the oil and hydraulic pressures of that speed at once,
      // not the climb of a start, so a panel that starts with its engines running shows them.
      e.oil_psi = sim::settled_oil_psi(e.ng_pct);
      e.hyd_psi = sim::settled_hyd_psi(e.ng_pct);
    }
    if (changed(t.prop_speed)) e.prop_frac = vars.get(t.prop_speed);
    if (changed(t.t5)) e.t5_c = celsius(vars.get(t.t5));
    if (changed(t.oil_temp)) e.oil_temp_c = celsius(vars.get(t.oil_temp));
  }
}

void SimModel::read_controls() {
  const SimVars& vars = panel_.vars();
  sim::Controls& in = controls_;
  for (int i = 0; i < 2; ++i) {
    const EngineTokens& t = ENGINE_TOKENS[i];
    sim::EngineControls& c = in.engine[i];
    c.power_lever = vars.get(t.power);
    c.prop_lever = vars.get(t.prop);
    c.condition_lever = vars.get(t.condition);
    c.starter = vars.get(t.starter_switch) != 0.0;
    c.generator = vars.get(t.generator) != 0.0;
    c.fuel_supply = vars.get(t.fuel_supply) != 0.0;
    c.failed = failed_[i];
  }
  in.battery = vars.get(VAR_BATTERY_SWITCH) != 0.0;
  in.landing_lights = vars.get(14) != 0.0;
  in.taxi_lights = vars.get(369) != 0.0;
  in.nav_lights = vars.get(619) != 0.0;
  in.strobe_lights = vars.get(11) != 0.0;
  in.beacon_lights = vars.get(368) != 0.0;
  in.panel_lights = vars.get(10) != 0.0;
  in.cross_feed = vars.get_int(VAR_CROSS_FEED) == 1;
  in.flaps = std::clamp(vars.get(VAR_FLAP_POSITION) / FLAP_POSITION_RANGE, 0.0, 1.0);
  double legs = 0;
  for (uint32_t leg : VAR_GEAR_LEGS) legs += vars.get(leg);
  in.gear = std::clamp(legs / (3.0 * GEAR_DOWN), 0.0, 1.0);
  in.parking_brake = vars.get(VAR_PARKING_BRAKE) != 0.0;
  in.brakes = std::clamp(pilot_.brakes, 0.0, 1.0);
  // Host senses: the control events' rates, and the pilot's stick (8°/s of pitch, 30°/s of roll
  // at full deflection; pulling raises the nose, which lowers 78).
  in.pitch_rate_dps = motion_.pitch_rate_dps - 8.0 * std::clamp(pilot_.pitch, -1.0, 1.0);
  in.bank_rate_dps = motion_.roll_rate_dps - 30.0 * std::clamp(pilot_.roll, -1.0, 1.0);
  in.rudder = std::clamp(pilot_.rudder, -1.0, 1.0);
  sim::AutopilotModes& m = in.ap;
  m.engaged = vars.get(103) > 0.0;
  m.yaw_damper = vars.get(114) > 0.0;
  m.heading = vars.get(106) > 0.0;
  m.nav = vars.get(105) > 0.0;
  m.approach = vars.get(112) > 0.0;
  m.back_course = vars.get(113) > 0.0;
  m.altitude = vars.get(108) > 0.0;
  m.vertical_speed = vars.get(119) > 0.0;
  m.airspeed = vars.get(115) > 0.0;
  m.pitch_couple = vars.get(110) > 0.0;
  m.soft_ride = vars.get(104) > 0.0;
  m.go_around = vars.get(124) > 0.0;
  in.heading_bug_deg = vars.get(VAR_HEADING_MARKER_DEG);
  in.course_deg = vars.get(VAR_COURSE_ARROW_DEG);
  in.gps_source = vars.get(VAR_NAV_SOURCE) != 0.0;
  if (vars.contains(VAR_NAV1_MHZ)) in.radios.nav1_mhz = vars.get(VAR_NAV1_MHZ);
  if (vars.contains(VAR_NAV2_MHZ)) in.radios.nav2_mhz = vars.get(VAR_NAV2_MHZ);
  if (vars.contains(VAR_ADF_KHZ)) in.radios.adf_khz = vars.get(VAR_ADF_KHZ);
  in.decision_height_m = vars.get(VAR_DECISION_HEIGHT_M);
  in.autofeather_armed = vars.get(VAR_AUTOFEATHER_ARMED) == 1.0;
}

void SimModel::publish() {
  const sim::Aircraft& ac = aircraft_;
  const bool powered = ac.bus_volts >= 20.0;

  // ---- Engines -----------------------------------------------------------------------------
  for (int i = 0; i < 2; ++i) {
    const EngineTokens& t = ENGINE_TOKENS[i];
    const sim::Engine& e = ac.engine[i];
    put(t.ng, e.ng_pct);
    put(t.torque, sim::engine_torque(e));
    put(t.t5, rankine(e.t5_c));
    put(t.fuel_flow, e.fuel_flow_pph);
    put(t.prop_speed, e.prop_frac);
    put(t.oil_temp, rankine(e.oil_temp_c));
    put(t.oil_press, e.oil_psi * PSF_PER_PSI);
    // The boost pump gives 30 psi on the bus; the engine-driven pump 20 psi while running.
    const double fuel_psi = controls_.engine[i].fuel_supply && powered ? 30.0 : (e.running ? 20.0 : 0.0);
    put(t.fuel_press, fuel_psi * FUEL_PRESSURE_PER_PSI);
    put(t.af_lamp, ac.autofeather_lamp[i] ? 1.0 : 0.0);
    put(t.gen_volts, e.generator_online ? ac.bus_volts : 0.0);
    put(t.gen_amps, ac.generator_amps[i]);
    put(t.hyd, e.hyd_psi * PSF_PER_PSI);
  }

  // ---- Electrical and fuel -------------------------------------------------------------------
  put(VAR_BATTERY_CHANNEL, ac.battery_volts);
  put(753, ac.bus_volts);
  put(755, ac.bus_volts);
  put_int(279, powered ? 0 : 1);
  // Without power on the bus the simulator fails the electrically powered instruments and the
  // avionics, as it does for every aircraft: their lamps go dark, their dials stop or park, as
  // each element's binding says. The user's own failures of these keys are kept apart by the
  // host and stay as the user set them.
  panel_.set_supply_failure(FAIL_ELECTRICAL_PANELS, !powered);
  panel_.set_supply_failure(FAIL_ELECTRICAL_AVIONICS, !powered);
  put(304, ac.fuel_gal[0]);
  put(303, ac.fuel_gal[1]);
  put(VAR_FUEL_BURNT_LB, ac.fuel_burnt_lb);

  // ---- Flight ------------------------------------------------------------------------------
  put(61, sim::indicated_airspeed_kt(ac));
  put(63, sim::VMO_KT * 128.0);
  put(65, ac.vs_mps * 256.0);
  put(74, ac.on_ground ? sim::FIELD_ELEVATION_FT : ac.alt_m / FT);  // the field's figure exactly
  put(78, -ac.pitch_rad * DEG_PER_RAD);
  put(80, -ac.bank_rad * DEG_PER_RAD);
  put(84, ac.heading_rad * DEG_PER_RAD);
  put(83, ac.compass_deg);
  put(70, ac.turn_rate_dps * 256.0);
  put(69, ac.slip * 127.0);
  put(341, sim::outside_air_temp_c(ac));
  // On the wheels (60): 1 on the ground, 0 in the air. The autopilot's monitor stands aside on
  // the ground.
  put(60, ac.on_ground ? 1.0 : 0.0);
  // The pilot's hand on the control wheel (322): the larger of its pitch and roll deflections,
  // 0 centred .. 16384 at the stop. The autopilot's monitor watches it: a wheel pushed or
  // pulled to the stop overpowers the autopilot and releases its modes, and a wheel let go back
  // to the centre leaves the aircraft in the bank the pilot gave it, heading mode off.
  const double hand = std::max(std::fabs(std::clamp(pilot_.pitch, -1.0, 1.0)),
                               std::fabs(std::clamp(pilot_.roll, -1.0, 1.0)));
  put(322, CONTROL_FULL_SCALE * hand);
  put(VAR_EAST_NM, ac.east_m / NM);
  put(VAR_NORTH_NM, ac.north_m / NM);

  // ---- Navigation ----------------------------------------------------------------------------
  const sim::NavReadings& nav = ac.nav;
  put(849, nav.deviation_dots);
  put(850, nav.glideslope_dots);
  put(851, nav.lateral_valid ? 1.0 : 0.0);
  put(852, nav.glideslope_valid ? 1.0 : 0.0);
  put(853, nav.to_from);
  put(41, nav.localizer_needle);
  put(44, nav.glideslope_valid ? 1.0 : 0.0);
  put_int(285, nav.nav1_usable ? 0 : 1);
  put_int(282, 0);
  put_int(288, 0);
  put(550, nav.vor1_rel_deg);
  put_int(46, nav.vor1_bearing ? 0 : 0x80);
  put(59, nav.vor2_rel_deg);
  put_int(55, nav.vor2_bearing ? 0 : 0x80);
  put(39, nav.adf_rel_deg);
  put(354, nav.marker);
  const int dme = panel_.vars().get_int(VAR_DME_SELECTION) == 2 ? 1 : 0;
  put(372, nav.dme_nm[dme]);
  put(614, nav.radio_height_m);
  const double dh = controls_.decision_height_m;
  put(616, powered && dh > 0 && nav.radio_height_m <= dh ? 1.0 : 0.0);

  // ---- Flight director; the glideslope mode while the approach is armed ------------------
  put(792, ac.fd_on ? 1.0 : 0.0);
  put(793, -ac.fd_pitch_rad * DEG_PER_RAD);
  put(794, -ac.fd_bank_rad * DEG_PER_RAD);
  if (controls_.ap.approach) put(111, ac.glideslope_captured ? 1.0 : 0.0);
}

}  // namespace host
