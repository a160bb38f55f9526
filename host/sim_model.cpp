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

  // ---- Autopilot: bank and pitch follow the control events ---------------------------------
}

}  // namespace host
