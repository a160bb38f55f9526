// presets.cpp — the aircraft states of the default panel: both engines alike, and the
// flight instruments' variables for each phase of flight.
#include "serve/presets.h"

#include <utility>

namespace serve {
namespace {

// Variables the presets set (units as the gauges read them).
constexpr uint32_t AIRSPEED_KT = 61;
constexpr uint32_t VERTICAL_SPEED_MPS_X256 = 65;
constexpr uint32_t ALTITUDE_FT = 74;
constexpr uint32_t BARO_HPA = 75;
constexpr uint32_t PITCH_DEG = 78;
constexpr uint32_t BANK_DEG = 80;
constexpr uint32_t HEADING_DEG = 84;
constexpr uint32_t INSTRUMENT_POWER_LOST = 279;  // integer
constexpr uint32_t PARKING_BRAKE = 323;
constexpr uint32_t FLAPS_POSITION = 330;         // 0 .. 16383
constexpr uint32_t GEAR_POSITION = 331;          // 0 .. 16383
constexpr uint32_t POWER_LEVER_1 = 558, POWER_LEVER_2 = 568;  // 0 .. 1
constexpr uint32_t PROP_LEVER_1 = 559, PROP_LEVER_2 = 569;
constexpr uint32_t CONDITION_LEVER_1 = 560, CONDITION_LEVER_2 = 570;
constexpr uint32_t OIL_TEMP_1_R = 561, OIL_TEMP_2_R = 571;    // degrees Rankine
constexpr uint32_t GAS_GENERATOR_1_PCT = 624, GAS_GENERATOR_2_PCT = 643;
constexpr uint32_t TORQUE_1 = 629, TORQUE_2 = 648;
constexpr uint32_t T5_1_R = 631, T5_2_R = 650;
constexpr uint32_t FUEL_FLOW_1_PPH = 638, FUEL_FLOW_2_PPH = 657;
constexpr uint32_t PROP_SPEED_1 = 701, PROP_SPEED_2 = 709;    // fraction of 100 %
constexpr uint32_t INSTRUMENT_VOLTS = 753;
constexpr uint32_t SUPPLY_VOLTS = 755;

constexpr double STANDARD_HPA = 1013.25;
constexpr double FIELD_ELEVATION_FT = 420;
constexpr double FLAPS_APPROACH = 16383 * 0.5;
constexpr double GEAR_DOWN = 16383;

double rankine(double celsius) { return 1.8 * celsius + 491.67; }

// Both engines alike; `running` false leaves them at rest, cold.
std::vector<PresetVar> engines(bool running, double power, double gas_generator_pct,
                               double torque, double fuel_flow_pph) {
  const double prop = running ? 0.97 : 0.0;
  const double t5 = running ? rankine(560) : rankine(15);
  const double oil = running ? rankine(70) : rankine(15);
  return {
      {POWER_LEVER_1, power},          {POWER_LEVER_2, power},
      {PROP_LEVER_1, running ? 1.0 : 0.0}, {PROP_LEVER_2, running ? 1.0 : 0.0},
      {CONDITION_LEVER_1, running ? 1.0 : 0.0}, {CONDITION_LEVER_2, running ? 1.0 : 0.0},
      {GAS_GENERATOR_1_PCT, gas_generator_pct}, {GAS_GENERATOR_2_PCT, gas_generator_pct},
      {TORQUE_1, torque},              {TORQUE_2, torque},
      {T5_1_R, t5},                    {T5_2_R, t5},
      {OIL_TEMP_1_R, oil},             {OIL_TEMP_2_R, oil},
      {FUEL_FLOW_1_PPH, fuel_flow_pph}, {FUEL_FLOW_2_PPH, fuel_flow_pph},
      {PROP_SPEED_1, prop},            {PROP_SPEED_2, prop},
  };
}

struct Flight {
  double airspeed_kt, altitude_ft, vertical_fpm, pitch_deg, bank_deg, heading_deg;
  double flaps, gear, parking_brake, volts;
};

std::vector<PresetVar> flight(const Flight& f) {
  constexpr double FPM_TO_MPS_X256 = 0.3048 / 60.0 * 256.0;
  return {
      {AIRSPEED_KT, f.airspeed_kt},
      {ALTITUDE_FT, f.altitude_ft},
      {BARO_HPA, STANDARD_HPA},
      {VERTICAL_SPEED_MPS_X256, f.vertical_fpm * FPM_TO_MPS_X256},
      {PITCH_DEG, f.pitch_deg},
      {BANK_DEG, f.bank_deg},
      {HEADING_DEG, f.heading_deg},
      {FLAPS_POSITION, f.flaps},
      {GEAR_POSITION, f.gear},
      {PARKING_BRAKE, f.parking_brake},
      {SUPPLY_VOLTS, f.volts},
      {INSTRUMENT_VOLTS, f.volts},
      {INSTRUMENT_POWER_LOST, f.volts > 0 ? 0.0 : 1.0, true},
  };
}

Preset preset(std::string name, std::string title, std::vector<PresetVar> a,
              const std::vector<PresetVar>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return {std::move(name), std::move(title), std::move(a)};
}

}  // namespace

std::vector<Preset> default_presets() {
  return {
      preset("cold_and_dark", "On the ground, cold and dark",
             flight({0, FIELD_ELEVATION_FT, 0, 0, 0, 270, 0, GEAR_DOWN, 1, 0}),
             engines(false, 0, 0, 0, 0)),
      preset("engines_running", "On the ground, engines running",
             flight({0, FIELD_ELEVATION_FT, 0, 0, 0, 270, 0, GEAR_DOWN, 1, 28}),
             engines(true, 0.1, 64, 0.15, 190)),
      preset("cruise", "Cruise, 17 000 ft",
             flight({215, 17000, 0, 1.5, 0, 90, 0, 0, 0, 28}),
             engines(true, 0.8, 96, 0.95, 420)),
      preset("approach", "Approach, 1 500 ft",
             flight({125, 1500, -700, -1, 0, 270, FLAPS_APPROACH, GEAR_DOWN, 0, 28}),
             engines(true, 0.45, 84, 0.5, 290)),
  };
}

}  // namespace serve
