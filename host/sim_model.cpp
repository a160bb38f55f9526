// sim_model.cpp — the stand-in simulator's event table and motion.
//
// The table is grouped by the system whose gauges send the events; each row names the event,
// says in words what the simulator does, and does it. Keep it one table: a reader looks up an
// event id here and nowhere else.
#include "host/sim_model.h"

#include <algorithm>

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

    // ---- Autopilot ---------------------------------------------------------------------------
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
  if (motion_.flap_commanded) {
    SimVars& vars = panel_.vars();
    const double target = motion_.flap_target * FLAP_POSITION_RANGE;
    const double now = vars.get(VAR_FLAP_POSITION);
    if (now != target) {
      const double step = FLAP_POSITION_RANGE / (FLAP_TRAVEL_SECONDS * UPDATES_PER_SECOND);
      vars.set(VAR_FLAP_POSITION, now < target ? std::min(now + step, target)
                                               : std::max(now - step, target));
    }
  }

  // ---- Systems switches: electrical channels and starters follow their switches ----------
  SimVars& vars = panel_.vars();
  vars.set(VAR_BATTERY_CHANNEL, vars.get(VAR_BATTERY_SWITCH) != 0.0 ? BATTERY_VOLTS : 0.0);
  vars.set(VAR_VOLTS_1, vars.get(VAR_GENERATOR_1) != 0.0 ? GENERATOR_VOLTS : 0.0);
  vars.set(VAR_VOLTS_2, vars.get(VAR_GENERATOR_2) != 0.0 ? GENERATOR_VOLTS : 0.0);
  vars.set(VAR_STARTER_1, vars.get(VAR_STARTER_SWITCH_1) != 0.0 ? 1.0 : 0.0);
  vars.set(VAR_STARTER_2, vars.get(VAR_STARTER_SWITCH_2) != 0.0 ? 1.0 : 0.0);

  // ---- Autopilot: bank and pitch follow the control events ---------------------------------
}

}  // namespace host
