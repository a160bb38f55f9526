// layout.cpp — the default served panel and its aircraft states.
//
// The main panel carries the air-data instruments and the window buttons that open the
// throttle and radio windows; each of those windows carries a button that closes it again.
// A gauge's box is its background's pixel size: 300 × 300 for the dials, 19 × 19 for a button.
#include "serve/layout.h"

#include <cstdio>

namespace serve {
namespace {

// Panel window numbers, as the window buttons name them.
constexpr uint32_t MAIN_PANEL = 0;
// This number and the next must agree with WINDOW_NAMES in serve/help_texts.cpp, because the
// buttons below name their windows by word and the tooltip code turns the word into a number.
constexpr uint32_t THROTTLE_PANEL = 10;
constexpr uint32_t RADIO_STACK_PANEL = 50;

// Variables the presets set (units as the gauges read them).
constexpr uint32_t AIRSPEED_KT = 61;
// Metres per second times 256, while the presets are written in feet per minute; flight()
// converts.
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
// Half of the full travel, 8191.5.
constexpr double FLAPS_APPROACH = 16383 * 0.5;
constexpr double GEAR_DOWN = 16383;

// Freezing point, 0 °C, is 491.67 °R, and a Celsius degree is 1.8 Rankine degrees: 15 °C gives
// 518.67 and 560 °C gives 1499.67.
double rankine(double celsius) { return 1.8 * celsius + 491.67; }

// Both engines alike; `running` false leaves them at rest, cold.
std::vector<PresetVar> engines(bool running, double power, double gas_generator_pct,
                               double torque, double fuel_flow_pph) {
  // `running` decides only the values worked out here and the propeller and condition levers. The
  // four numbers passed in are used as they are, so a caller that wants engines at rest has to
  // pass zeros too.
  const double prop = running ? 0.97 : 0.0;
  // A cold engine stands at 15 °C and not at 0, since zero on the Rankine scale is absolute zero.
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

// Filled by position in default_layout, so changing the order of the fields silently changes what
// each preset's numbers mean. Flaps and gear run from 0 to 16383.
struct Flight {
  double airspeed_kt, altitude_ft, vertical_fpm, pitch_deg, bank_deg, heading_deg;
  double flaps, gear, parking_brake, volts;
};

// One voltage feeds both the supply and the instruments, and it also decides the power-lost flag:
// 0 volts sets it to 1, 28 volts to 0. The flag alone carries `true`, so that it is set as an
// integer.
std::vector<PresetVar> flight(const Flight& f) {
  // One foot per minute comes to 1.30048 in the gauge's unit, so the approach's -700 becomes
  // -910.336.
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

// `a` is taken by value so that `b` can be added to it in place. Variables are set in order, so a
// token in both lists would end with the value from `b`; flight() and engines() share none.
Preset preset(std::string name, std::string title, std::vector<PresetVar> a,
              const std::vector<PresetVar>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return {std::move(name), std::move(title), std::move(a)};
}

// The number is padded to two digits to form the gauge's name, so 7 would give "Button07". The
// name is copied into the placement's string, so the local buffer may go.
GaugePlacement button(int number, const char* parameters, int32_t x, int32_t y) {
  char name[16];
  std::snprintf(name, sizeof name, "Button%02d", number);
  return {"Window_Buttons", name, std::string(parameters), x, y, 19, 19};
}

}  // namespace

// The main panel's buttons carry the key 't', which toggles a window, and the buttons inside the
// two other windows carry 'c', which closes the one they sit in. The boxes are laid out by hand:
// the third dial ends at 930, just left of the buttons at 936, and the lower windows start at 350,
// below the main panel's 340.
PanelLayout default_layout() {
  PanelLayout layout;
  layout.windows = {
      {MAIN_PANEL, "Main panel", 0, 0, 960, 340,
       {
           {"Orvik_Instr", "Airspeed", std::nullopt, 10, 10, 300, 300},
           {"Orvik_Instr", "Altimeter", std::nullopt, 320, 10, 300, 300},
           {"Orvik_Instr", "Vertical_Speed", std::nullopt, 630, 10, 300, 300},
           button(13, "tTHROTTLE_PANEL hTOGGLE_THROTTLE_WINDOW b130", 936, 10),
           button(12, "tRADIO_STACK_PANEL hTOGGLE_RADIO_WINDOW b120", 936, 36),
       }},
      {THROTTLE_PANEL, "Throttle", 0, 350, 400, 200,
       {
           button(31, "cTHROTTLE_PANEL b310", 376, 5),
       }},
      {RADIO_STACK_PANEL, "Radio stack", 410, 350, 400, 200,
       {
           button(30, "cRADIO_STACK_PANEL b310", 376, 5),
       }},
  };

  // In engines() the numbers after the flag are power, gas generator per cent, torque and fuel
  // flow, so cruise has 0.8, 96, 0.95 and 420.
  layout.presets = {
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
  return layout;
}

}  // namespace serve
