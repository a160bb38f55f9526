// sim_model.h — the stand-in simulator: what the aircraft does with the events the gauges send,
// and how it moves between two panel updates.
//
//   host::PanelHost panel;
//   host::SimModel sim(panel);   // answers the events of its table from now on
//   panel.mouse(altimeter, 30, 250);   // the knob sends 0x1015b: variable 75 rises by 1 hPa
//   panel.update();              // the model moves first (flaps, bank, pitch), then the gauges
//
// The model is one table of event id → effect on the host's variable store (sim_model.cpp,
// listed by effects() for the README and the tests), plus a few slow quantities that follow
// their commands over several updates (the flap position follows the flap lever). It is a
// stand-in, not a flight model: every effect is small, stated in the table and stable.
//
// Units and signs follow the variables as the gauges read them. One panel update is 1/18 s.
#pragma once

#include <cstdint>
#include <span>

namespace host {

class PanelHost;
class SimVars;

// Slow quantities the model moves at each update, toward what the events commanded.
struct SimMotion {
  double flap_target = 0;  // the flap lever's detent, 0 .. 1 of the lever's range
  double gear_target = 0;  // the gear lever: 0 up, 16383 down; the legs follow it

  // Autopilot controls: the rate each control event commands holds for the next update only;
  // with no event the control is centred and the attitude stays where it is.
  double roll_rate_dps = 0;   // bank (80) rate from the roll-control event, degrees per second
  double pitch_rate_dps = 0;  // pitch (78) rate from the pitch-control event, degrees per second
};

// What the simulator does with one event: `apply` changes the variable store (and the
// motion), given the event's parameter.
struct SimEffect {
  uint32_t event;
  const char* effect;  // in words, for the README and test names
  void (*apply)(SimVars& vars, SimMotion& motion, uint32_t parameter);
};

class SimModel {
 public:
  // Installs the model into `panel` (its event and update models) until destroyed.
  explicit SimModel(PanelHost& panel);
  ~SimModel();
  SimModel(const SimModel&) = delete;
  SimModel& operator=(const SimModel&) = delete;

  // What the simulator does with one event; an event not in the table does nothing.
  void event(uint32_t id, uint32_t parameter);
  // One update's worth of motion.
  void step();

  const SimMotion& motion() const { return motion_; }

  // The table, in its order; no event appears twice.
  static std::span<const SimEffect> effects();
  static const SimEffect* find(uint32_t event);

  static constexpr double UPDATES_PER_SECOND = 18.0;

 private:
  PanelHost& panel_;
  SimMotion motion_;
};

}  // namespace host
