// aircraft.h — the stand-in simulator's aircraft: a light twin turboprop as plain data and one
// step function. host::SimModel (host/sim_model.h) feeds it the cockpit's controls from the
// variable store and writes what it computes back as the variables the gauges read.
//
//   sim::Aircraft ac = sim::aircraft_at_rest();     // cold and dark on the runway
//   sim::Controls in{};                              // levers, switches, modes, the pilot
//   in.battery = true; ...
//   sim::step(ac, in, 1.0 / 18);                      // one panel update
//   double ias = sim::indicated_airspeed_kt(ac);
//
// Contents
//   1. Figures of the aircraft (weights, power, wing, speeds)
//   2. Controls: what the cockpit commands at one step
//   3. Aircraft: the state one step moves
//   4. Step and readings
//
// Every step is a function of the state, the controls and the time step only: nothing hidden,
// no allocation, so a run from one state with one list of controls replays exactly. Units are in
// the names; angles inside are radians (pitch positive nose up, bank positive right wing down,
// heading clockwise from north); the host's variables keep their own senses (sim_model.cpp).
#pragma once

#include <cstdint>

#include "sim/navigation.h"

namespace sim {

// ================================================================================================
// 1. Figures (a pressurised light twin of about 10 000 lb with two 620 shp free-turbine engines)
// ================================================================================================

constexpr double EMPTY_WEIGHT_LB = 6600.0;      // empty, with crew
constexpr double PAYLOAD_LB = 1200.0;           // passengers and baggage
constexpr double MAX_TAKEOFF_WEIGHT_LB = 10500.0;
constexpr double TANK_CAPACITY_GAL = 250.0;     // each wing, the dials' 1 500 lb mark at 249.94
constexpr double FUEL_LB_PER_GAL = 1500.0 / 249.9408094719387;  // as the tank dials read
constexpr double WING_AREA_M2 = 27.3;           // 294 ft²
constexpr double MAX_SHP = 620.0;               // each engine, shaft power at 100 % Ng
constexpr double PROP_RPM_MAX = 2000.0;         // propeller speed at 100 %
constexpr double TORQUE_LBFT_PER_UNIT = 1628.0; // the torque variable's unit: 620 shp at 2 000 rpm
constexpr double VMO_KT = 250.0;                // maximum operating speed, as the airspeed dial
constexpr double FIELD_ELEVATION_FT = 420.0;    // the scenery's one airport, and all its land

// ================================================================================================
// 2. Controls
// ================================================================================================

struct EngineControls {
  double power_lever = 0;      // 0 idle .. 1 full (the quadrant's 558 / 568)
  double prop_lever = 0;       // 0 feather .. 1 full rpm (559 / 569)
  double condition_lever = 0;  // 0 cut-off, 0.2 .. 0.6 low idle, above high idle (560 / 570)
  bool starter = false;        // starter switch on (401 / 440)
  bool generator = false;      // generator switch on (565 / 575)
  bool fuel_supply = false;    // the panel's valve and pump open the supply (895 / 896)
  bool failed = false;         // a failure set by name: the engine flames out and stays out
};

struct AutopilotModes {
  bool engaged = false;        // A/P ENGAGE (103)
  bool yaw_damper = false;     // Y/D ENGAGE (114)
  bool heading = false;        // HDG (106): bank toward the heading marker
  bool nav = false;            // V/L (105): track the selected course on the navigation source
  bool approach = false;       // APP ARM (112): the localizer, then the glideslope
  bool back_course = false;    // REV (113): the localizer's back course
  bool altitude = false;       // ALT (108): hold the altitude it was engaged at
  bool vertical_speed = false; // 119: hold the vertical speed it was engaged at
  bool airspeed = false;       // IAS (115): hold the airspeed it was engaged at by pitch
  bool pitch_couple = false;   // PITCH COUPLE (110): the autopilot flies the director's pitch
  bool soft_ride = false;      // ROLL COUPLE / S/R (104): gentler rates in turbulence
  bool go_around = false;      // GO AROUND (124): wings level, 7° nose up
};

struct Controls {
  EngineControls engine[2];
  bool battery = false;                  // 364
  bool landing_lights = false, taxi_lights = false, nav_lights = false;
  bool strobe_lights = false, beacon_lights = false, panel_lights = false;
  bool cross_feed = false;               // 307 reads 1: both engines draw from the fuller tank
  double flaps = 0;                      // flap position 0 .. 1 (330 / 16383)
  double gear = 1;                       // gear legs down 0 .. 1 (mean of 332 .. 334)
  bool parking_brake = false;            // 323
  double brakes = 0;                     // the pilot's toe brakes 0 .. 1
  // Attitude rates commanded this step, degrees per second in the host's senses: the control
  // events of the autopilot channels and the pilot's stick (pitch positive nose down, bank
  // positive left wing down).
  double pitch_rate_dps = 0, bank_rate_dps = 0;
  double rudder = 0;                     // the pilot's rudder -1 (left) .. 1
  AutopilotModes ap;
  double heading_bug_deg = 0;            // 855
  double course_deg = 0;                 // 854
  bool gps_source = false;               // 848 reads 1
  Radios radios;                         // the frequencies tuned (navigation.h)
  double decision_height_m = 0;          // 615
  bool autofeather_armed = false;        // 741 reads 1
};

// ================================================================================================
// 3. Aircraft
// ================================================================================================

struct Engine {
  bool running = false;     // burning fuel
  bool damaged = false;     // a hot start: it will not light again
  bool feathered = false;   // blades at feather
  bool autofeathered = false;  // feathered by the autofeather
  double ng_pct = 0;        // gas-generator speed
  double prop_frac = 0;     // propeller speed, 1 = 2 000 rpm
  double shp = 0;           // shaft power delivered
  double t5_c = 15;         // inter-turbine temperature
  double oil_temp_c = 15;
  double oil_psi = 0;
  double fuel_flow_pph = 0;
  double hyd_psi = 0;       // its engine-driven hydraulic pump
  bool generator_online = false;
};

struct Aircraft {
  Engine engine[2];
  // Position: metres east and north of the airport's reference point, metres above sea level.
  double east_m = 0, north_m = 0, alt_m = FIELD_ELEVATION_FT * 0.3048;
  double tas_mps = 0;
  double gamma_rad = 0;     // flight-path angle, positive climbing
  double pitch_rad = 0;     // positive nose up
  double bank_rad = 0;      // positive right wing down
  double heading_rad = 0;   // true, clockwise from north (the scenery has no variation)
  double compass_deg = 0;   // the magnetic compass card, which lags the heading
  double slip = 0;          // the ball, −1 .. 1 (positive: ball right)
  double turn_rate_dps = 0; // positive turning right
  double vs_mps = 0;
  bool on_ground = true;
  bool stalled = false;
  double fuel_gal[2] = {200, 200};  // left, right tank
  double fuel_burnt_lb = 0;         // since the start: the integral of the fuel flow
  double bus_volts = 0, battery_volts = 0, load_amps = 0;
  double generator_amps[2] = {0, 0};
  // Autopilot and flight director.
  double ap_altitude_m = 0, ap_vs_mps = 0, ap_ias_kt = 0;  // the targets held
  AutopilotModes modes_before;  // the modes at the last step, to see one come on
  bool glideslope_captured = false, localizer_captured = false;
  bool fd_on = false;
  bool autofeather_lamp[2] = {false, false};  // 707, 715
  double fd_pitch_rad = 0, fd_bank_rad = 0;  // the director's commands
  NavReadings nav;
  double time_s = 0;
};

// ================================================================================================
// 4. Step and readings
// ================================================================================================

// At rest on runway 27's threshold, facing west, cold and dark, tanks at 200 gallons.
Aircraft aircraft_at_rest();
// In level flight at `alt_ft` and `ias_kt` on `heading_deg`, engines running, trimmed: the pitch
// and the power levers that hold it are written into `ac` and `controls`.
void trim_level_flight(Aircraft& ac, Controls& controls, double alt_ft, double ias_kt,
                       double heading_deg);

void step(Aircraft& ac, const Controls& in, double dt_s);

double weight_lb(const Aircraft& ac);
// The oil and hydraulic pressures an engine settles at, at this gas-generator speed.
double settled_oil_psi(double ng_pct);
double settled_hyd_psi(double ng_pct);
// Torque in the torque dial's unit (1 = 1 628 lb·ft); a windmilling propeller's is negative.
double engine_torque(const Engine& e);
double indicated_airspeed_kt(const Aircraft& ac);
double outside_air_temp_c(const Aircraft& ac);
double density_kgm3(double alt_m);
// Stall speed (indicated) at this weight and flap position, wings level.
double stall_speed_kt(double weight_lb, double flaps);

}  // namespace sim
