// sim_model.h — the stand-in simulator: what the aircraft does with the events the gauges send,
// and how it moves between two panel updates.
//
//   host::PanelHost panel;
//   host::SimModel sim(panel);   // answers the events of its table from now on
//   panel.mouse(altimeter, 30, 250);   // the knob sends 0x1015b: variable 75 rises by 1 hPa
//   panel.update();              // the model moves first (flaps, bank, pitch), then the gauges
//
// The model is one table of event id → effect on the host's variable store (sim_model.cpp,
// listed by effects() for the README and the tests), the slow quantities that follow their
// commands over several updates (flaps, gear), and the aircraft itself (sim/aircraft.h): at
// every update the model reads the cockpit's controls from the store, steps the aircraft by
// 1/18 s and writes back every variable the gauges read (engines, electrics, fuel, flight,
// navigation, flight director).
//
// Outside values: a variable the aircraft owns that someone else has changed since the model
// last wrote it (the panel's [state], a preset, a test, the page) is taken into the aircraft's
// state at the next update where it is one (airspeed, altitude, attitude, heading, engine
// speeds and temperatures, tank contents, position); `hold` keeps a token's value against the
// model altogether.
//
// Units and signs follow the variables as the gauges read them: pitch (78) positive nose down,
// bank (80) positive left wing down. One panel update is 1/18 s.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sim/aircraft.h"

namespace host {

class PanelHost;
class SimVars;

// Slow quantities the model moves at each update, toward what the events commanded.
struct SimMotion {
  double flap_target = 0;  // the flap lever's detent, 0 .. 1 of the lever's range
  bool flap_commanded = false;  // a flap event came: the flap position follows flap_target
  double gear_target = 0;  // the gear lever: 0 up, 16383 down; the legs follow it
  bool gear_commanded = false;  // a gear event came: the legs follow gear_target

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

  // The aircraft as it stands after the last update.
  const sim::Aircraft& aircraft() const { return aircraft_; }
  const sim::Controls& controls() const { return controls_; }

  // The pilot at the controls (keyboard or game controller), held until changed: stick pitch
  // −1 (push) .. 1 (pull), roll −1 (left) .. 1 (right), rudder −1 .. 1, toe brakes 0 .. 1.
  struct Pilot {
    double pitch = 0, roll = 0, rudder = 0, brakes = 0;
  };
  void set_pilot(const Pilot& pilot) { pilot_ = pilot; }
  const Pilot& pilot() const { return pilot_; }

  // Failures by name ("engine_1", "engine_2": the engine flames out and will not relight).
  // false for a name not in failure_names().
  bool set_failure(std::string_view name, bool failed);
  static std::span<const char* const> failure_names();

  // The host's failure keys the model holds in effect while the bus has no power (below the
  // 20 V the instruments need): the electrically powered instruments and the avionics.
  static constexpr uint32_t FAIL_ELECTRICAL_PANELS = 20;
  static constexpr uint32_t FAIL_ELECTRICAL_AVIONICS = 21;

  // The model never writes `token` again (a value given on a command line stays as given).
  void hold(uint32_t token);
  void release_all() { held_.clear(); }

  // The model's own variables, which no gauge reads: where the aircraft is and the radios.
  static constexpr uint32_t VAR_EAST_NM = 9000;   // east of runway 27's threshold
  static constexpr uint32_t VAR_NORTH_NM = 9001;  // north of it
  static constexpr uint32_t VAR_NAV1_MHZ = 9010, VAR_NAV2_MHZ = 9011, VAR_ADF_KHZ = 9012;
  static constexpr uint32_t VAR_FUEL_BURNT_LB = 9020;  // since the model started
  // The table, in its order; no event appears twice.
  static std::span<const SimEffect> effects();
  static const SimEffect* find(uint32_t event);

  static constexpr double UPDATES_PER_SECOND = 18.0;

 private:
  void read_controls();
  void adopt();
  void publish();
  void put(uint32_t token, double value);
  void put_int(uint32_t token, int32_t value);
  bool held(uint32_t token) const;
  void remember(uint32_t token);
  bool changed(uint32_t token);

  PanelHost& panel_;
  SimMotion motion_;
  sim::Aircraft aircraft_ = sim::aircraft_at_rest();
  sim::Controls controls_;
  Pilot pilot_;
  bool failed_[2] = {false, false};
  std::vector<uint32_t> held_;
  // What the model wrote last of each variable it owns, to see what others changed.
  struct Written {
    uint32_t token;
    double value;
  };
  std::vector<Written> written_;
};

}  // namespace host
