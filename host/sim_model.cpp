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

// ================================================================================================
// The table
// ================================================================================================

constexpr SimEffect EFFECTS[] = {
    // ---- Engine controls: throttle quadrant, flaps lever, autofeather ----------------------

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

  // ---- Autopilot: bank and pitch follow the control events ---------------------------------
}

}  // namespace host
