// presets.cpp — the aircraft states of the default panel, each a whole starting state for the
// simulator model: where the aircraft is, how it flies, what runs and what the autopilot does.
// The model takes every variable given here as its own state at the next update (host/sim_model.h)
// and computes the rest (torque, temperatures, volts, navigation).
#include "serve/presets.h"

#include <utility>

#include "host/sim_model.h"
#include "sim/aircraft.h"

namespace serve {
namespace {

// Variables the presets set (units as the gauges read them).
constexpr uint32_t AIRSPEED_KT = 61;
constexpr uint32_t VERTICAL_SPEED_MPS_X256 = 65;
constexpr uint32_t ALTITUDE_FT = 74;
constexpr uint32_t BARO_HPA = 75;
constexpr uint32_t PITCH_DEG = 78;  // positive nose down
constexpr uint32_t BANK_DEG = 80;
constexpr uint32_t HEADING_DEG = 84;
constexpr uint32_t COURSE_KNOB_DEG = 45, COURSE_DEG = 854, HEADING_MARKER_DEG = 855;
constexpr uint32_t PARKING_BRAKE = 323;
constexpr uint32_t FLAP_LEVER = 328, FLAP_POSITION = 330;  // 0 .. 16384, 0 .. 16383
constexpr uint32_t GEAR_LEVER = 331, GEAR_LEGS[] = {332, 333, 334};  // 0 .. 16383
constexpr uint32_t POWER_LEVER[] = {558, 568}, PROP_LEVER[] = {559, 569}, CONDITION_LEVER[] = {560, 570};
constexpr uint32_t GAS_GENERATOR_PCT[] = {624, 643}, PROP_SPEED[] = {701, 709};
constexpr uint32_t STARTER_SWITCH[] = {401, 440}, GENERATOR[] = {565, 575}, FUEL_SUPPLY[] = {895, 896};
constexpr uint32_t BATTERY = 364;
constexpr uint32_t TANK_RIGHT_GAL = 303, TANK_LEFT_GAL = 304;
constexpr uint32_t DECISION_HEIGHT_M = 615;
constexpr uint32_t AUTOFEATHER_ARMED = 741;
// The autopilot's modes: A/P, Y/D, HDG, ALT, APP ARM, GS, V/L, REV, IAS, PITCH COUPLE, ROLL
// COUPLE, GO AROUND, vertical speed.
constexpr uint32_t AP = 103, YD = 114, HDG = 106, ALT = 108, APP = 112, GS = 111;
constexpr uint32_t OTHER_MODES[] = {105, 113, 115, 110, 104, 124, 119};

constexpr double STANDARD_HPA = 1013.25;
constexpr double GEAR_DOWN = 16383;
constexpr uint32_t LANDING_LIGHTS = 14, TAXI_LIGHTS = 369, PANEL_LIGHTS = 10;
constexpr uint32_t RUNNING_LIGHTS[] = {619, 11, 368};  // navigation, strobe, beacon
constexpr double FPM_TO_MPS_X256 = 0.3048 / 60.0 * 256.0;

struct Engines {
  bool running;
  double power, ng_pct;
};
struct Flight {
  double east_nm, north_nm, airspeed_kt, altitude_ft, vertical_fpm, pitch_deg, heading_deg;
  double flaps;  // 0 .. 1
  bool gear_down, parking_brake, battery;
};
struct Modes {
  bool ap, yd, hdg, alt, app;
};

std::vector<PresetVar> state(const Flight& f, const Engines& e, const Modes& m) {
  std::vector<PresetVar> v = {
      {host::SimModel::VAR_EAST_NM, f.east_nm},
      {host::SimModel::VAR_NORTH_NM, f.north_nm},
      {AIRSPEED_KT, f.airspeed_kt},
      {ALTITUDE_FT, f.altitude_ft},
      {BARO_HPA, STANDARD_HPA},
      {VERTICAL_SPEED_MPS_X256, f.vertical_fpm * FPM_TO_MPS_X256},
      {PITCH_DEG, f.pitch_deg},
      {BANK_DEG, 0},
      {HEADING_DEG, f.heading_deg},
      {COURSE_KNOB_DEG, sim::RUNWAY_COURSE_DEG},
      {COURSE_DEG, sim::RUNWAY_COURSE_DEG},
      {HEADING_MARKER_DEG, f.heading_deg},
      {FLAP_LEVER, f.flaps * 16384},
      {FLAP_POSITION, f.flaps * 16383},
      {GEAR_LEVER, f.gear_down ? GEAR_DOWN : 0},
      {PARKING_BRAKE, f.parking_brake ? 1.0 : 0.0},
      {BATTERY, f.battery ? 1.0 : 0.0},
      {TANK_LEFT_GAL, 180},
      {TANK_RIGHT_GAL, 180},
      {DECISION_HEIGHT_M, 200 / 3.28084},
      {AUTOFEATHER_ARMED, e.running ? 1.0 : 0.0},
      {AP, m.ap ? 1.0 : 0.0},
      {YD, m.yd ? 1.0 : 0.0},
      {HDG, m.hdg ? 1.0 : 0.0},
      {ALT, m.alt ? 1.0 : 0.0},
      {APP, m.app ? 1.0 : 0.0},
      {GS, m.app ? 1.0 : 0.0},
  };
  // Lights: all off cold and dark; with the engines running the beacon, navigation and strobe
  // lights, the taxi lights on the ground and the landing lights in flight below 10 000 ft.
  const bool airborne = f.altitude_ft > sim::FIELD_ELEVATION_FT + 50;
  v.push_back({LANDING_LIGHTS, e.running && airborne && f.altitude_ft < 10000 ? 1.0 : 0.0});
  v.push_back({TAXI_LIGHTS, e.running && !airborne ? 1.0 : 0.0});
  for (uint32_t light : RUNNING_LIGHTS) v.push_back({light, e.running ? 1.0 : 0.0});
  v.push_back({PANEL_LIGHTS, 0});
  for (uint32_t leg : GEAR_LEGS) v.push_back({leg, f.gear_down ? GEAR_DOWN : 0});
  for (uint32_t mode : OTHER_MODES) v.push_back({mode, 0});
  for (int i = 0; i < 2; ++i) {
    v.push_back({POWER_LEVER[i], e.power});
    v.push_back({PROP_LEVER[i], e.running ? 0.9 : 0.0});
    v.push_back({CONDITION_LEVER[i], e.running ? 1.0 : 0.0});
    v.push_back({GAS_GENERATOR_PCT[i], e.ng_pct});
    v.push_back({PROP_SPEED[i], e.running ? 0.98 : 0.0});
    v.push_back({STARTER_SWITCH[i], 0});
    v.push_back({GENERATOR[i], e.running ? 1.0 : 0.0});
    v.push_back({FUEL_SUPPLY[i], e.running ? 1.0 : 0.0});
  }
  return v;
}

// Level at 17 000 ft and 190 kt, trimmed by the model itself.
std::vector<PresetVar> cruise() {
  sim::Aircraft ac = sim::aircraft_at_rest();
  sim::Controls in;
  in.gear = 0;
  ac.fuel_gal[0] = ac.fuel_gal[1] = 180;
  sim::trim_level_flight(ac, in, 17000, 190, 90);
  return state({-40.0, 5.0, 190, 17000, 0, -ac.pitch_rad * 57.29577951308232, 90, 0, false, false, true},
               {true, in.engine[0].power_lever, ac.engine[0].ng_pct}, {true, true, true, true, false});
}

Preset preset(std::string name, std::string title, std::vector<PresetVar> vars) {
  return {std::move(name), std::move(title), std::move(vars)};
}

}  // namespace

std::vector<Preset> default_presets() {
  constexpr double ON_THE_RUNWAY_NM = -0.05;  // just past runway 27's threshold
  const double field = sim::FIELD_ELEVATION_FT;
  return {
      preset("cold_and_dark", "On the ground, cold and dark",
             state({ON_THE_RUNWAY_NM, 0, 0, field, 0, 0, 270, 0, true, true, false}, {false, 0, 0},
                   {})),
      preset("engines_running", "On the ground, engines running",
             state({ON_THE_RUNWAY_NM, 0, 0, field, 0, 0, 270, 0, true, true, true}, {true, 0, 66}, {})),
      preset("cruise", "Cruise, 17 000 ft", cruise()),
      // On the ILS, 6.2 NM out, as the default panel starts.
      preset("approach", "Approach, ILS runway 27",
             state({6.21, 0, 130, 2450, -700, 1.6, 270, 0.5, true, false, true}, {true, 0.22, 73},
                   {true, true, false, false, true})),
  };
}

}  // namespace serve
