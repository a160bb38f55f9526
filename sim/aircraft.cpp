// aircraft.cpp — engines, systems, flight and autopilot of the stand-in simulator's aircraft.
//
// Contents
//   1. Atmosphere
//   2. Engines: start, run, shut down, feather, autofeather
//   3. Electrical, fuel, hydraulics
//   4. Autopilot and flight director
//   5. Flight: a point mass flown by attitude
//   6. The step
#include "sim/aircraft.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
constexpr double G_MPS2 = 9.80665;
constexpr double N_PER_LBF = 4.4482216;
constexpr double KG_PER_LB = 0.45359237;
constexpr double W_PER_HP = 745.7;
constexpr double MPS_PER_KT = 0.514444;
constexpr double M_PER_FT = 0.3048;
constexpr double FIELD_M = FIELD_ELEVATION_FT * M_PER_FT;

// First-order lag of `x` toward `target` with time constant `tau_s`.
double lag(double x, double target, double tau_s, double dt_s) {
  return x + (target - x) * std::min(1.0, dt_s / tau_s);
}

// ================================================================================================
// 1. Atmosphere: the International Standard Atmosphere below 11 km
// ================================================================================================

constexpr double SEA_LEVEL_K = 288.15, LAPSE_K_PER_M = 0.0065, RHO0 = 1.225;

double temperature_k(double alt_m) { return SEA_LEVEL_K - LAPSE_K_PER_M * std::clamp(alt_m, -500.0, 11000.0); }

// ================================================================================================
// 2. Engines
// ================================================================================================
//
// Ng follows a target with a 2 s lag (idle 52 % low idle, 65 % high idle, to 101 % at full power);
// shaft power rises with the square of Ng above 40 %, lapses with density above sea level; the
// propeller governs at 80 .. 100 % by its lever while there is power to turn it, and windmills or
// stops without. Start: the starter turns Ng toward 22 % on the bus; with the condition lever out
// of cut-off and fuel, the engine lights at 12 % or more (below 12 % it lights rich: a hot start,
// T5 past 1 000 °C, and the engine is damaged and shut down); it accelerates to idle while the
// starter helps and must have the starter off above 50 % for its generator to come on line; below
// 40 % without the starter it cannot sustain itself and runs down.

constexpr double NG_LOW_IDLE = 52.0, NG_HIGH_IDLE = 65.0, NG_MAX = 101.0;
constexpr double NG_STARTER = 22.0, NG_LIGHT_OFF = 12.0, NG_IGNITION = 6.0;
constexpr double NG_SELF_SUSTAINING = 40.0, NG_GENERATOR = 50.0;
constexpr double CONDITION_CUTOFF = 0.2, CONDITION_HIGH_IDLE = 0.6;
constexpr double HOT_START_T5_C = 1050.0;

double shaft_power(double ng_pct, double alt_m) {
  const double f = std::clamp((ng_pct - 40.0) / 60.0, 0.0, 1.1);
  const double sigma = density_kgm3(alt_m) / RHO0;
  return MAX_SHP * f * f * std::min(1.0, 1.25 * std::pow(sigma, 0.7));
}

void engine_step(Engine& e, const EngineControls& c, bool fuel_available, bool bus_powered,
                 double tas_mps, double alt_m, double oat_c, double dt) {
  const bool fuel_on = c.condition_lever >= CONDITION_CUTOFF && c.fuel_supply && fuel_available;
  const bool cranking = c.starter && bus_powered;
  if (e.running && (!fuel_on || c.failed || (e.ng_pct < NG_SELF_SUSTAINING && !cranking))) {
    e.running = false;  // cut-off, no fuel, a failure, or a start given up below sustaining speed
  }
  if (!e.running && fuel_on && cranking && !c.failed && !e.damaged && e.ng_pct >= NG_IGNITION) {
    e.running = true;
    if (e.ng_pct < NG_LIGHT_OFF) {  // too little air for the fuel: a hot start
      e.t5_c = HOT_START_T5_C + 50.0;
      e.damaged = true;
      e.running = false;
    }
  }

  double ng_target = 0.0;
  if (e.running) {
    const double idle = c.condition_lever >= CONDITION_HIGH_IDLE ? NG_HIGH_IDLE : NG_LOW_IDLE;
    ng_target = idle + (NG_MAX - idle) * std::clamp(c.power_lever, 0.0, 1.0);
    if (e.ng_pct < idle) ng_target = idle;
  } else if (cranking) {
    ng_target = NG_STARTER;
  } else if (tas_mps > 30.0 && !e.feathered) {
    ng_target = std::min(15.0, tas_mps / 8.0);  // the airflow turns a dead gas generator a little
  }
  // Acceleration is slower during the start, quicker once at idle.
  const double tau = e.running ? (e.ng_pct < NG_LOW_IDLE ? 4.0 : 2.0) : (cranking ? 3.0 : 6.0);
  e.ng_pct = lag(e.ng_pct, ng_target, tau, dt);

  e.shp = e.running ? shaft_power(e.ng_pct, alt_m) : 0.0;

  // The propeller: feathered at the bottom of the prop lever or by the autofeather.
  e.feathered = c.prop_lever < 0.05 || e.autofeathered;
  double prop_target = 0.0;
  if (!e.feathered) {
    const double governed = 0.8 + 0.2 * std::clamp(c.prop_lever, 0.0, 1.0);
    const double powered = e.running ? std::min(1.0, 0.45 + e.shp / 150.0) * governed : 0.0;
    const double windmill = std::min(governed, tas_mps / 90.0 * 0.75);
    prop_target = std::max(powered, windmill);
  }
  e.prop_frac = lag(e.prop_frac, prop_target, 1.5, dt);

  // Temperatures and pressures.
  double t5_target = oat_c;
  if (e.running) t5_target = 420.0 + 0.48 * e.shp + (e.ng_pct < NG_LOW_IDLE ? 250.0 : 0.0);
  else if (cranking) t5_target = oat_c + 20.0;
  e.t5_c = lag(e.t5_c, t5_target, e.running ? 1.5 : 8.0, dt);
  e.oil_temp_c = lag(e.oil_temp_c, e.running ? 70.0 + e.shp / 40.0 : oat_c, e.running ? 120.0 : 900.0, dt);
  e.oil_psi = lag(e.oil_psi, settled_oil_psi(e.ng_pct), 1.0, dt);
  e.fuel_flow_pph = e.running ? 70.0 + 0.45 * e.shp : 0.0;
  e.hyd_psi = lag(e.hyd_psi, settled_hyd_psi(e.ng_pct), 1.0, dt);
  e.generator_online = c.generator && e.running && !c.starter && e.ng_pct >= NG_GENERATOR;
}

}  // namespace

double settled_oil_psi(double ng_pct) { return ng_pct > 5.0 ? 20.0 + 80.0 * ng_pct / 100.0 : 0.0; }
double settled_hyd_psi(double ng_pct) { return ng_pct > NG_SELF_SUSTAINING ? 3000.0 : 0.0; }

namespace {

// Torque in the torque variable's unit: 1 = 1 628 lb·ft. A windmilling propeller drives the
// engine: a little negative torque.
double torque_units(const Engine& e) {
  const double rpm = PROP_RPM_MAX * std::max(e.prop_frac, 0.3);
  if (!e.running) return e.feathered || e.prop_frac < 0.05 ? 0.0 : -0.04 * e.prop_frac;
  return e.shp * 5252.0 / rpm / TORQUE_LBFT_PER_UNIT;
}

// The autofeather: armed (741) with both power levers at take-off power (0.7 and above) it lights
// both lamps; an engine whose torque then falls below 0.25 is feathered, keeps its lamp, and the
// other engine's lamp goes out (the system can feather only one). Disarming it, or bringing the
// power lever back, lets the propeller unfeather.
constexpr double AUTOFEATHER_POWER = 0.7, AUTOFEATHER_TORQUE = 0.25;

void autofeather_step(Aircraft& ac, const Controls& in) {
  const bool armed = in.autofeather_armed && in.engine[0].power_lever >= AUTOFEATHER_POWER &&
                     in.engine[1].power_lever >= AUTOFEATHER_POWER;
  for (int i = 0; i < 2; ++i) {
    Engine& e = ac.engine[i];
    const Engine& other = ac.engine[1 - i];
    if (!armed) e.autofeathered = false;
    else if (!other.autofeathered && torque_units(e) < AUTOFEATHER_TORQUE &&
             torque_units(other) >= AUTOFEATHER_TORQUE)
      e.autofeathered = true;
  }
  for (int i = 0; i < 2; ++i) {
    const bool other_fired = ac.engine[1 - i].autofeathered;
    ac.autofeather_lamp[i] = armed && !other_fired;
  }
}

// ================================================================================================
// 3. Electrical, fuel, hydraulics
// ================================================================================================
//
// A 24 V battery and two 28 V starter-generators. A generator on line feeds the bus and shares
// the load with the other; with none the battery holds the bus at 24 V less its internal drop.
// Loads in amperes: avionics and instruments 22, landing lights 18, taxi 8, navigation 4,
// strobes 6, beacon 4, panel lights 3, each boost pump 4, a cranking starter 150, the battery's
// recharge 12 while a generator is on line.

double electrical_step(Aircraft& ac, const Controls& in) {
  int online = 0;
  for (const Engine& e : ac.engine) online += e.generator_online ? 1 : 0;
  ac.battery_volts = in.battery ? 24.4 : 0.0;
  const bool any_supply = online > 0 || in.battery;
  double amps = 0;
  if (any_supply) {
    amps += 22.0;
    amps += in.landing_lights ? 18.0 : 0.0;
    amps += in.taxi_lights ? 8.0 : 0.0;
    amps += in.nav_lights ? 4.0 : 0.0;
    amps += in.strobe_lights ? 6.0 : 0.0;
    amps += in.beacon_lights ? 4.0 : 0.0;
    amps += in.panel_lights ? 3.0 : 0.0;
    for (const EngineControls& c : in.engine) {
      amps += c.fuel_supply ? 4.0 : 0.0;
      amps += c.starter ? 150.0 : 0.0;
    }
  }
  if (online > 0) {
    if (in.battery) amps += 12.0;
    ac.bus_volts = 28.2;
    for (int i = 0; i < 2; ++i) ac.generator_amps[i] = ac.engine[i].generator_online ? amps / online : 0.0;
  } else {
    ac.bus_volts = in.battery ? std::max(18.0, 24.4 - 0.02 * amps) : 0.0;
    ac.generator_amps[0] = ac.generator_amps[1] = 0.0;
  }
  ac.load_amps = amps;
  return ac.bus_volts;
}

// Each engine draws from its own wing's tank (engine 1 the left), both from the fuller one with
// the cross-feed open. Returns whether the tank feeding engine `i` holds fuel.
int feeding_tank(const Aircraft& ac, const Controls& in, int i) {
  if (in.cross_feed) return ac.fuel_gal[0] >= ac.fuel_gal[1] ? 0 : 1;
  return i;
}

void burn_fuel(Aircraft& ac, const Controls& in, double dt) {
  for (int i = 0; i < 2; ++i) {
    const double lb = ac.engine[i].fuel_flow_pph * dt / 3600.0;
    if (lb <= 0) continue;
    double& tank = ac.fuel_gal[feeding_tank(ac, in, i)];
    tank = std::max(0.0, tank - lb / FUEL_LB_PER_GAL);
    ac.fuel_burnt_lb += lb;
  }
}

// ================================================================================================
// 4. Autopilot and flight director
// ================================================================================================
//
// The director computes a pitch and a bank command from the modes; with A/P ENGAGE on, the
// autopilot flies them at limited rates (3°/s in pitch, 6°/s in bank, half with soft ride).
// Lateral: HDG banks 1.5° per degree of heading error, at most 25°; V/L and the localizer intercept
// the selected course at up to 30° (45° for the localizer) and hold it; APP ARM flies the
// localizer once it is within two dots. Vertical: ALT holds the altitude it was engaged at, 119
// the vertical speed, IAS the airspeed by pitch; the glideslope is captured inside half a dot
// below or at it and sets GS (111); GO AROUND commands 7° nose up with the wings level.

constexpr double FD_BANK_MAX_DEG = 25.0;

void director(Aircraft& ac, const Controls& in, double dt) {
  const AutopilotModes& m = in.ap;
  const double heading_deg = ac.heading_rad / DEG;
  const NavReadings& nav = ac.nav;
  const bool any_lateral = m.heading || m.nav || m.approach || m.back_course || m.go_around;
  const bool any_vertical = m.altitude || m.vertical_speed || m.airspeed || m.go_around ||
                            (m.approach && ac.glideslope_captured);
  ac.fd_on = m.engaged || any_lateral || any_vertical;

  // ---- Lateral ---------------------------------------------------------------------------
  double bank_cmd_deg = 0;
  if (!m.approach) ac.localizer_captured = false;
  else if (nav.localizer && std::fabs(nav.deviation_dots) < 2.0) ac.localizer_captured = true;
  const bool track_nav = (m.nav || (m.approach && ac.localizer_captured) || m.back_course) && nav.lateral_valid;
  if (m.go_around) {
    bank_cmd_deg = 0;
  } else if (track_nav) {
    // Positive deviation: the course lies left; intercept toward it.
    const double max_cut = nav.localizer ? 45.0 : 30.0;
    const double gain = nav.localizer ? 25.0 : 15.0;
    const double sense = m.back_course ? -1.0 : 1.0;
    const double cut = std::clamp(-sense * nav.deviation_dots * gain, -max_cut, max_cut);
    const double want = wrap360(nav.desired_track_deg + (m.back_course ? 180.0 : 0.0) + cut);
    bank_cmd_deg = std::clamp(1.5 * wrap180(want - heading_deg), -FD_BANK_MAX_DEG, FD_BANK_MAX_DEG);
  } else if (m.heading) {
    bank_cmd_deg = std::clamp(1.5 * wrap180(in.heading_bug_deg - heading_deg), -FD_BANK_MAX_DEG,
                              FD_BANK_MAX_DEG);
  } else {
    bank_cmd_deg = ac.bank_rad / DEG;  // no lateral mode: hold the bank
  }

  // ---- Vertical --------------------------------------------------------------------------
  // A hold mode keeps what there was when it came on.
  if (!m.altitude || !ac.modes_before.altitude) ac.ap_altitude_m = ac.alt_m;
  if (!m.vertical_speed || !ac.modes_before.vertical_speed) ac.ap_vs_mps = ac.vs_mps;
  if (!m.airspeed || !ac.modes_before.airspeed) ac.ap_ias_kt = indicated_airspeed_kt(ac);
  ac.modes_before = m;
  if (!m.approach) ac.glideslope_captured = false;
  else if (nav.glideslope_valid && ac.localizer_captured && nav.glideslope_dots < 0.5 &&
           nav.glideslope_dots > -1.0)
    ac.glideslope_captured = true;

  const double v = std::max(ac.tas_mps, 30.0);
  double gamma_cmd = ac.gamma_rad;
  bool vertical_mode = true;
  if (m.go_around) {
    gamma_cmd = -1.0;  // marker: pitch set directly below
  } else if (m.approach && ac.glideslope_captured && nav.glideslope_valid) {
    // Down the 3° path, corrected by 0.5° per dot off it (positive: above, so steeper).
    gamma_cmd = -(GLIDESLOPE_DEG + 0.9 * nav.glideslope_dots) * DEG;
  } else if (m.altitude) {
    const double vs_cmd = std::clamp((ac.ap_altitude_m - ac.alt_m) / 6.0, -5.0, 5.0);
    gamma_cmd = std::asin(std::clamp(vs_cmd / v, -0.3, 0.3));
  } else if (m.vertical_speed) {
    gamma_cmd = std::asin(std::clamp(ac.ap_vs_mps / v, -0.3, 0.3));
  } else if (m.airspeed) {
    // Faster than the target: raise the nose by 1° per 4 kt.
    const double err_kt = indicated_airspeed_kt(ac) - ac.ap_ias_kt;
    gamma_cmd = ac.gamma_rad + std::clamp(err_kt / 4.0, -3.0, 3.0) * DEG * std::min(1.0, dt * 2.0);
  } else {
    vertical_mode = false;
  }
  double pitch_cmd = ac.pitch_rad;
  if (m.go_around) pitch_cmd = 7.0 * DEG;
  else if (vertical_mode) pitch_cmd = ac.pitch_rad + (gamma_cmd - ac.gamma_rad) * 1.5;
  ac.fd_pitch_rad = std::clamp(pitch_cmd, -15.0 * DEG, 15.0 * DEG);
  ac.fd_bank_rad = bank_cmd_deg * DEG;
  (void)any_lateral;
}

// ================================================================================================
// 5. Flight
// ================================================================================================
//
// A point mass flown by its attitude: the pitch and bank are what the controls and the autopilot
// make them; the angle of attack is the pitch less the flight-path angle; lift, drag, thrust and
// weight then move the speed and the path. Lift slope 5.2 per radian, zero-lift at −2.8° clean
// (the flaps add 0.45 of lift coefficient at full), a maximum lift coefficient of 1.45 clean and
// 2.05 with full flaps; drag 0.024 + 0.045 CL² plus 0.018 for the gear, 0.035 at full flaps and
// 0.012 for each windmilling propeller. Thrust is power × 0.8 / speed, held at the value of 50 m/s
// below it. A turn is coordinated by the bank: g tan(bank) / speed. On the ground the wheels roll
// with 0.02 of friction, 0.45 with full brakes or the parking brake; the nose can rise above the
// ground line only from 85 kt.

constexpr double LIFT_SLOPE = 5.2, CL0_CLEAN = 0.25, CL_FLAPS = 0.45;
constexpr double CLMAX_CLEAN = 1.45, CLMAX_FLAPS = 2.05;
constexpr double CD0 = 0.024, CD_GEAR = 0.018, CD_FLAPS = 0.035, CD_WINDMILL = 0.012, K_INDUCED = 0.045;
constexpr double PROP_EFFICIENCY = 0.8, THRUST_SPEED_FLOOR_MPS = 50.0;
constexpr double ROTATE_KT = 85.0;

double clmax(double flaps) { return CLMAX_CLEAN + (CLMAX_FLAPS - CLMAX_CLEAN) * flaps; }

double lift_coefficient(double alpha_rad, double flaps, bool& stalled) {
  const double cl = CL0_CLEAN + CL_FLAPS * flaps + LIFT_SLOPE * alpha_rad;
  const double top = clmax(flaps);
  stalled = cl > top;
  return stalled ? std::max(0.6, top - 3.0 * (cl - top)) : std::max(cl, -0.8);
}

void flight_step(Aircraft& ac, const Controls& in, double dt) {
  const double mass_kg = weight_lb(ac) * KG_PER_LB;
  const double w_n = mass_kg * G_MPS2;
  const double rho = density_kgm3(ac.alt_m);
  const double v = ac.tas_mps;
  const double q = 0.5 * rho * v * v;

  // ---- Attitude from the controls and the autopilot --------------------------------------
  // Host senses: pitch rate positive nose down, bank rate positive left wing down.
  double pitch_rate = -in.pitch_rate_dps * DEG;
  double bank_rate = -in.bank_rate_dps * DEG;
  if (in.ap.engaged) {
    const double soft = in.ap.soft_ride ? 0.5 : 1.0;
    const bool vertical = in.ap.altitude || in.ap.vertical_speed || in.ap.airspeed || in.ap.go_around ||
                          in.ap.pitch_couple || (in.ap.approach && ac.glideslope_captured);
    const bool lateral = in.ap.heading || in.ap.nav || in.ap.approach || in.ap.back_course || in.ap.go_around;
    if (vertical) pitch_rate += std::clamp((ac.fd_pitch_rad - ac.pitch_rad) * 1.0, -3.0 * DEG * soft, 3.0 * DEG * soft);
    if (lateral) bank_rate += std::clamp((ac.fd_bank_rad - ac.bank_rad) * 1.0, -6.0 * DEG * soft, 6.0 * DEG * soft);
  }
  ac.pitch_rad = std::clamp(ac.pitch_rad + pitch_rate * dt, -60.0 * DEG, 60.0 * DEG);
  ac.bank_rad = std::clamp(ac.bank_rad + bank_rate * dt, -80.0 * DEG, 80.0 * DEG);

  // ---- Forces ----------------------------------------------------------------------------
  double alpha = ac.pitch_rad - ac.gamma_rad;
  bool stalled = false;
  const double cl = lift_coefficient(alpha, in.flaps, stalled);
  int windmilling = 0;
  double power_w = 0;
  for (const Engine& e : ac.engine) {
    if (!e.running && !e.feathered && e.prop_frac > 0.2) ++windmilling;
    power_w += e.shp * W_PER_HP;
  }
  // More power on the right yaws the nose left: the ball goes right. A windmilling propeller
  // drags like 60 shp the other way.
  auto yaw_shp = [](const Engine& e) {
    return e.shp - (!e.running && !e.feathered && e.prop_frac > 0.2 ? 60.0 : 0.0);
  };
  const double slip_moment = yaw_shp(ac.engine[1]) - yaw_shp(ac.engine[0]);
  const double cd = CD0 + K_INDUCED * cl * cl + CD_GEAR * in.gear + CD_FLAPS * in.flaps + CD_WINDMILL * windmilling;
  const double lift = q * WING_AREA_M2 * cl;
  const double drag = q * WING_AREA_M2 * cd;
  const double thrust = PROP_EFFICIENCY * power_w / std::max(v, THRUST_SPEED_FLOOR_MPS);

  if (ac.on_ground) {
    const double brake = std::max(in.brakes, in.parking_brake ? 1.0 : 0.0);
    const double normal = std::max(0.0, w_n - lift);
    const double mu = 0.02 + 0.43 * brake;
    const double push = (thrust - drag) / mass_kg;
    const double friction = mu * normal / mass_kg;
    if (v <= 0.05 && push <= friction) {
      ac.tas_mps = 0.0;  // standing, or stopping: the wheels hold it
    } else {
      ac.tas_mps = std::max(0.0, v + (push - friction) * dt);
    }
    ac.gamma_rad = 0;
    ac.alt_m = FIELD_M;
    ac.bank_rad = 0;
    // The nose stays on the ground below rotation speed; above it the pitch may rise.
    const double ias = indicated_airspeed_kt(ac);
    if (ias < ROTATE_KT) ac.pitch_rad = std::clamp(ac.pitch_rad, 0.0, 0.0);
    ac.pitch_rad = std::clamp(ac.pitch_rad, 0.0, 12.0 * DEG);
    ac.stalled = false;
    if (lift > w_n && ac.pitch_rad > 3.0 * DEG) ac.on_ground = false;  // lift-off
    // Steering with the rudder at taxi speeds.
    ac.heading_rad += in.rudder * 10.0 * DEG * dt * std::min(1.0, v / 5.0);
    ac.turn_rate_dps = in.rudder * 10.0 * std::min(1.0, v / 5.0);
  } else {
    ac.stalled = stalled;
    const double vv = std::max(v, 5.0);
    const double dv = (thrust - drag) / mass_kg - G_MPS2 * std::sin(ac.gamma_rad);
    const double dgamma = (lift * std::cos(ac.bank_rad) - w_n * std::cos(ac.gamma_rad)) / (mass_kg * vv);
    ac.tas_mps = std::max(0.0, v + dv * dt);
    ac.gamma_rad = std::clamp(ac.gamma_rad + dgamma * dt, -80.0 * DEG, 80.0 * DEG);
    // A stalled wing drops the nose.
    if (stalled) ac.pitch_rad -= 4.0 * DEG * dt;
    const double turn = G_MPS2 * std::tan(ac.bank_rad) / vv;
    ac.heading_rad += turn * dt;
    ac.turn_rate_dps = turn / DEG;
    ac.alt_m += ac.tas_mps * std::sin(ac.gamma_rad) * dt;
    if (ac.alt_m <= FIELD_M) {  // touchdown: on the wheels if the gear is down
      ac.alt_m = FIELD_M;
      ac.on_ground = true;
      ac.gamma_rad = 0;
      if (in.gear < 0.99) ac.tas_mps = std::max(0.0, ac.tas_mps - 15.0 * dt * 18.0);  // a belly landing
    }
  }
  ac.heading_rad = wrap360(ac.heading_rad / DEG) * DEG;
  const double ground = ac.tas_mps * std::cos(ac.gamma_rad) * dt;
  ac.east_m += ground * std::sin(ac.heading_rad);
  ac.north_m += ground * std::cos(ac.heading_rad);
  ac.vs_mps = ac.on_ground ? 0.0 : ac.tas_mps * std::sin(ac.gamma_rad);

  // The ball: asymmetric power yaws the aircraft toward the dead engine, the rudder and the yaw
  // damper take some of it out.
  const double yd = in.ap.yaw_damper ? 0.5 : 1.0;
  const double slip_target = std::clamp(slip_moment / 900.0 * yd - in.rudder * 0.8, -1.0, 1.0);
  ac.slip = lag(ac.slip, ac.on_ground ? 0.0 : slip_target, 1.0, dt);
  // The magnetic compass swings after the heading.
  ac.compass_deg = wrap360(ac.compass_deg + wrap180(ac.heading_rad / DEG - ac.compass_deg) * std::min(1.0, dt / 0.8));
}

}  // namespace

// ================================================================================================
// 6. Readings and the step
// ================================================================================================

double density_kgm3(double alt_m) {
  const double t = temperature_k(alt_m);
  return RHO0 * std::pow(t / SEA_LEVEL_K, 4.2559);
}

double weight_lb(const Aircraft& ac) {
  return EMPTY_WEIGHT_LB + PAYLOAD_LB + (ac.fuel_gal[0] + ac.fuel_gal[1]) * FUEL_LB_PER_GAL;
}

double engine_torque(const Engine& e) { return torque_units(e); }

double indicated_airspeed_kt(const Aircraft& ac) {
  return ac.tas_mps * std::sqrt(density_kgm3(ac.alt_m) / RHO0) / MPS_PER_KT;
}

double outside_air_temp_c(const Aircraft& ac) { return temperature_k(ac.alt_m) - 273.15; }

double stall_speed_kt(double weight, double flaps) {
  const double w_n = weight * KG_PER_LB * G_MPS2;
  return std::sqrt(2.0 * w_n / (RHO0 * WING_AREA_M2 * clmax(flaps))) / MPS_PER_KT;
}

Aircraft aircraft_at_rest() {
  Aircraft ac;
  ac.heading_rad = RUNWAY_COURSE_DEG * DEG;
  ac.compass_deg = RUNWAY_COURSE_DEG;
  return ac;
}

void trim_level_flight(Aircraft& ac, Controls& in, double alt_ft, double ias_kt, double heading_deg) {
  ac.alt_m = alt_ft * M_PER_FT;
  ac.on_ground = false;
  const double rho = density_kgm3(ac.alt_m);
  ac.tas_mps = ias_kt * MPS_PER_KT * std::sqrt(RHO0 / rho);
  ac.gamma_rad = 0;
  ac.bank_rad = 0;
  ac.heading_rad = heading_deg * DEG;
  ac.compass_deg = heading_deg;
  const double w_n = weight_lb(ac) * KG_PER_LB * G_MPS2;
  const double q = 0.5 * rho * ac.tas_mps * ac.tas_mps;
  const double cl = w_n / (q * WING_AREA_M2);
  ac.pitch_rad = (cl - CL0_CLEAN - CL_FLAPS * in.flaps) / LIFT_SLOPE;
  const double drag = q * WING_AREA_M2 * (CD0 + K_INDUCED * cl * cl + CD_GEAR * in.gear + CD_FLAPS * in.flaps);
  const double shp_each = drag * std::max(ac.tas_mps, THRUST_SPEED_FLOOR_MPS) / PROP_EFFICIENCY / W_PER_HP / 2.0;
  // The Ng that gives that power here, and the power lever that holds that Ng.
  const double sigma_factor = std::min(1.0, 1.25 * std::pow(rho / RHO0, 0.7));
  const double f = std::sqrt(std::max(0.0, shp_each / (MAX_SHP * sigma_factor)));
  const double ng = 40.0 + 60.0 * f;
  for (int i = 0; i < 2; ++i) {
    EngineControls& c = in.engine[i];
    c.condition_lever = std::max(c.condition_lever, 1.0);
    c.prop_lever = 1.0;
    c.fuel_supply = true;
    c.generator = true;
    c.power_lever = std::clamp((ng - NG_HIGH_IDLE) / (NG_MAX - NG_HIGH_IDLE), 0.0, 1.0);
    Engine& e = ac.engine[i];
    e.running = true;
    e.ng_pct = ng;
    e.shp = shp_each;
    e.prop_frac = 1.0;
    e.t5_c = 420.0 + 0.48 * shp_each;
    e.oil_temp_c = 70.0 + shp_each / 40.0;
    e.oil_psi = 20.0 + 0.8 * ng;
    e.fuel_flow_pph = 70.0 + 0.45 * shp_each;
    e.hyd_psi = 3000.0;
    e.generator_online = true;
  }
  in.battery = true;
}

void step(Aircraft& ac, const Controls& in, double dt) {
  const double oat = outside_air_temp_c(ac);
  const bool bus = ac.bus_volts >= 20.0 || in.battery;
  for (int i = 0; i < 2; ++i) {
    const bool fuel = ac.fuel_gal[feeding_tank(ac, in, i)] > 0.0;
    engine_step(ac.engine[i], in.engine[i], fuel, bus, ac.tas_mps, ac.alt_m, oat, dt);
  }
  autofeather_step(ac, in);
  electrical_step(ac, in);
  burn_fuel(ac, in, dt);

  const double heading_deg = ac.heading_rad / DEG;
  ac.nav = receive(ac.east_m, ac.north_m, ac.alt_m, heading_deg, in.course_deg, in.gps_source, in.radios,
                   ac.bus_volts >= 20.0);
  director(ac, in, dt);
  flight_step(ac, in, dt);
  ac.time_s += dt;
}

}  // namespace sim
