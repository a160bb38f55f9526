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
}
void gear_down(SimVars& vars, SimMotion& motion, uint32_t) {
  vars.set(VAR_GEAR_LEVER, GEAR_DOWN);
  motion.gear_target = GEAR_DOWN;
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
// The monitor's 0x1010c has no effect here.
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

    // ---- Systems switches: lights, electrics, fuel, starter ---------------------------------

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
  panel_.set_event_model([this](uint32_t id, uint32_t parameter) { event(id, parameter); });
  panel_.set_update_model([this] { step(); });
}

SimModel::~SimModel() {
  panel_.set_event_model(nullptr);
  panel_.set_update_model(nullptr);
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
  // ---- Engine controls: the flap position follows the lever -------------------------------

  // ---- Flight instruments: the clocks run, the gear legs follow the lever ------------------
  {
    SimVars& vars = panel_.vars();
    const double dt = 1.0 / UPDATES_PER_SECOND;
    vars.set(VAR_SIM_TIME_S, vars.get(VAR_SIM_TIME_S) + dt);
    vars.set(VAR_TIME_OF_DAY_S, std::fmod(vars.get(VAR_TIME_OF_DAY_S) + dt, SECONDS_PER_DAY));
    const double gear_step = GEAR_DOWN / (GEAR_TRAVEL_S * UPDATES_PER_SECOND);
    // The legs follow the lever as the variable stands, so a panel that starts with the gear
    // down (its [state]) keeps it down.
    const double target = vars.get(VAR_GEAR_LEVER) >= GEAR_DOWN ? GEAR_DOWN : motion_.gear_target;
    for (uint32_t leg : VAR_GEAR_LEGS) {
      const double at = vars.get(leg);
      if (at != target) {
        vars.set(leg, at < target ? std::min(at + gear_step, target) : std::max(at - gear_step, target));
      }
    }
  }

  // ---- Autopilot: bank and pitch follow the control events ---------------------------------
  SimVars& vars = panel_.vars();
  if (motion_.roll_rate_dps != 0.0) {
    vars.set(VAR_BANK_DEG, vars.get(VAR_BANK_DEG) + motion_.roll_rate_dps / UPDATES_PER_SECOND);
  }
  if (motion_.pitch_rate_dps != 0.0) {
    vars.set(VAR_PITCH_DEG, vars.get(VAR_PITCH_DEG) + motion_.pitch_rate_dps / UPDATES_PER_SECOND);
  }
  motion_.roll_rate_dps = 0.0;
  motion_.pitch_rate_dps = 0.0;
}

}  // namespace host
