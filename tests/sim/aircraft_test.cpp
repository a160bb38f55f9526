// aircraft_test.cpp — the aircraft flown alone: trimmed flight stays trimmed, power climbs, drag
// slows, the wing stalls where its figures say, fuel burnt is the fuel that flowed, engines
// start only when started right, the autofeather feathers a failed engine, and the autopilot's
// modes hold what they are asked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/aircraft.h"

namespace {

// One simulation step is 1/18 s, so a factor of 18 in a step count turns seconds into steps:
// fly(18 * 5) runs five seconds.
constexpr double DT = 1.0 / 18.0;
constexpr double FT = 0.3048;
constexpr int PER_MINUTE = 18 * 60;

double alt_ft(const sim::Aircraft& ac) { return ac.alt_m / FT; }
double heading_deg(const sim::Aircraft& ac) { return ac.heading_rad * 57.29577951308232; }
// Takes the shorter way round the circle: for 350 and 10, 340 + 540 = 880, fmod gives 160, less
// 180 is -20, so the error is 20. The 540 keeps the argument of fmod positive for headings from 0
// to 360; a negative one would give a negative remainder.
double heading_error(double a, double b) {
  double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
  return std::fabs(d);
}

// Starts airborne in trimmed flight and keeps controls and state between calls, so a test
// alternates changes to the controls with fly(). Its fly() counts steps, where that of the Ground
// struct counts seconds.
struct Flight {
  sim::Aircraft ac = sim::aircraft_at_rest();
  sim::Controls in;
  Flight(double alt, double ias, double heading, double flaps = 0, double gear = 0) {
    in.flaps = flaps;
    in.gear = gear;
    sim::trim_level_flight(ac, in, alt, ias, heading);
  }
  void fly(int steps) {
    for (int i = 0; i < steps; ++i) sim::step(ac, in, DT);
  }
  void power(double lever) { in.engine[0].power_lever = in.engine[1].power_lever = lever; }
};

// ---- Flight -------------------------------------------------------------------------------

TEST(Flight, TrimmedLevelFlightHoldsAltitudeAndSpeedForTenMinutes) {
  for (const double ias : {140.0, 190.0}) {
    Flight f(8000, ias, 90);
    double lowest = 1e9, highest = -1e9, slowest = 1e9, fastest = 0;
    for (int i = 0; i < 10 * PER_MINUTE; ++i) {
      f.fly(1);
      lowest = std::min(lowest, alt_ft(f.ac));
      highest = std::max(highest, alt_ft(f.ac));
      slowest = std::min(slowest, sim::indicated_airspeed_kt(f.ac));
      fastest = std::max(fastest, sim::indicated_airspeed_kt(f.ac));
    }
    // The fuel burnt lightens it by about 1 %: a slow drift up, nothing else.
    EXPECT_GT(lowest, 8000 - 20) << ias << " kt";
    EXPECT_LT(highest, 8000 + 150) << ias << " kt";
    EXPECT_GT(slowest, ias - 3) << ias << " kt";
    EXPECT_LT(fastest, ias + 3) << ias << " kt";
  }
}

TEST(Flight, FullPowerClimbsAtAboutTwoThousandFeetAMinute) {
  Flight f(2000, 140, 90);
  f.in.ap.engaged = f.in.ap.airspeed = true;  // the autopilot holds 140 kt by pitch
  f.power(1.0);
  // The first minute lets the climb settle and is not measured. The second is exactly 60 s, so the
  // feet gained are already feet per minute.
  f.fly(PER_MINUTE);
  const double start = alt_ft(f.ac);
  f.fly(PER_MINUTE);
  const double fpm = alt_ft(f.ac) - start;
  EXPECT_GT(fpm, 1600) << "feet climbed in the second minute";
  EXPECT_LT(fpm, 2600);
  EXPECT_NEAR(sim::indicated_airspeed_kt(f.ac), 140, 5);
}

TEST(Flight, IdlePowerAndGearDownLoseSpeed) {
  Flight f(5000, 170, 90);
  f.in.ap.engaged = f.in.ap.altitude = true;
  f.power(0.0);
  f.in.gear = 1.0;
  double last = sim::indicated_airspeed_kt(f.ac);
  for (int second = 0; second < 20; ++second) {
    f.fly(18);
    const double now = sim::indicated_airspeed_kt(f.ac);
    EXPECT_LT(now, last) << "second " << second;
    last = now;
  }
  EXPECT_LT(last, 150);
}

// Slowing down at idle with the altitude held, the wing stalls at the speed its figures give.
TEST(Flight, TheStallComesAtTheStatedSpeed) {
  for (const double flaps : {0.0, 1.0}) {
    Flight f(5000, 130, 90, flaps, 1.0);
    f.in.ap.engaged = f.in.ap.altitude = true;
    f.power(0.0);
    // Stops on the step that stalls, so the airspeed read next is the stall's own. The
    // three-minute limit makes a wing that never stalls fail the ASSERT instead of looping
    // forever.
    for (int i = 0; i < 3 * PER_MINUTE && !f.ac.stalled; ++i) f.fly(1);
    ASSERT_TRUE(f.ac.stalled) << "flaps " << flaps;
    const double stated = sim::stall_speed_kt(sim::weight_lb(f.ac), flaps);
    EXPECT_NEAR(sim::indicated_airspeed_kt(f.ac), stated, 2.0) << "flaps " << flaps;
    f.fly(18 * 3);
    EXPECT_LT(f.ac.pitch_rad, 13.0 / 57.3) << "the nose drops";
  }
  EXPECT_NEAR(sim::stall_speed_kt(10000, 0), 83, 1);
  EXPECT_NEAR(sim::stall_speed_kt(10000, 1), 70, 1);
}

// ---- Fuel -------------------------------------------------------------------------------

TEST(Fuel, BurntIsTheIntegralOfTheFuelFlowAndTheTanksAgree) {
  Flight f(10000, 180, 0);
  const double tanks_before = f.ac.fuel_gal[0] + f.ac.fuel_gal[1];
  double integral_lb = 0;
  for (int i = 0; i < 5 * PER_MINUTE; ++i) {
    f.fly(1);
    // Pounds per hour times 1/18 s over 3600: a total flow of 360 pph adds about 0.0056 lb a step,
    // or 30 lb in the 5400 steps, the figure the total must exceed.
    integral_lb += (f.ac.engine[0].fuel_flow_pph + f.ac.engine[1].fuel_flow_pph) * DT / 3600.0;
  }
  EXPECT_GT(integral_lb, 30.0);
  // So tight a tolerance holds if the model adds up the same flow, the one shown after the step,
  // over the same step length.
  EXPECT_NEAR(f.ac.fuel_burnt_lb, integral_lb, 1e-9);
  const double tanks_lb = (tanks_before - f.ac.fuel_gal[0] - f.ac.fuel_gal[1]) * sim::FUEL_LB_PER_GAL;
  EXPECT_NEAR(tanks_lb, integral_lb, 1e-9);
}

TEST(Fuel, AnEmptyTankStopsItsEngineUnlessTheCrossFeedIsOpen) {
  for (const bool cross_feed : {false, true}) {
    Flight f(6000, 160, 0);
    f.ac.fuel_gal[0] = 0.0;
    f.in.cross_feed = cross_feed;
    f.fly(18 * 10);
    // cross_feed is itself the expected answer: the first engine dies with it shut and runs with
    // it open.
    EXPECT_EQ(f.ac.engine[0].running, cross_feed) << "cross-feed " << cross_feed;
    EXPECT_TRUE(f.ac.engine[1].running);
  }
}

// ---- Engines ------------------------------------------------------------------------------

struct Ground {
  sim::Aircraft ac = sim::aircraft_at_rest();
  sim::Controls in;
  // Refers into this object's own controls; a copied Ground would keep an e1 bound to the
  // original's.
  sim::EngineControls& e1 = in.engine[0];
  // Highest T5 of the first engine over all fly() calls so far, so a brief spike during light-off
  // is still seen later.
  double peak_t5_c = 0;
  void fly(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 18); ++i) {
      sim::step(ac, in, DT);
      peak_t5_c = std::max(peak_t5_c, ac.engine[0].t5_c);
    }
  }
};

TEST(Engines, TheStartSequenceLightsOffAndTheGeneratorComesOnLine) {
  Ground g;
  g.in.battery = true;
  g.e1.fuel_supply = true;
  g.e1.prop_lever = 1.0;
  g.e1.generator = true;
  g.e1.starter = true;
  g.fly(10);
  EXPECT_FALSE(g.ac.engine[0].running) << "no fuel yet: the starter only turns it";
  EXPECT_GT(g.ac.engine[0].ng_pct, 15.0);
  EXPECT_GT(g.ac.load_amps, 150.0) << "the starter's load";
  g.e1.condition_lever = 0.3;  // low idle
  g.fly(1);
  EXPECT_TRUE(g.ac.engine[0].running) << "light-off";
  g.fly(20);
  EXPECT_LT(g.peak_t5_c, 1000.0) << "no hot start";
  EXPECT_GT(g.ac.engine[0].ng_pct, 50.0);
  EXPECT_FALSE(g.ac.engine[0].generator_online) << "not while the starter is engaged";
  // The generator was switched on from the start, so releasing the starter is what lets it come on
  // line.
  g.e1.starter = false;
  g.fly(10);
  const sim::Engine& e = g.ac.engine[0];
  EXPECT_TRUE(e.running);
  EXPECT_NEAR(e.ng_pct, 52.0, 1.0) << "low idle";
  EXPECT_LT(e.t5_c, 800.0);
  EXPECT_GT(e.oil_psi, 40.0);
  EXPECT_TRUE(e.generator_online);
  EXPECT_DOUBLE_EQ(g.ac.bus_volts, 28.2);
  EXPECT_GT(g.ac.generator_amps[0], 20.0);
  EXPECT_DOUBLE_EQ(g.ac.generator_amps[1], 0.0);
  g.e1.condition_lever = 0.0;  // cut-off
  g.fly(30);
  EXPECT_FALSE(g.ac.engine[0].running);
  EXPECT_LT(g.ac.engine[0].ng_pct, 10.0);
}

TEST(Engines, AWrongStartDoesNotLightOff) {
  struct Case {
    const char* name;
    bool battery, fuel_supply, fuel_before_starter;
    bool hot;  // a hot start: lit rich, damaged, out
  };
  // In the third case battery and supply are both right, so the order of lever and starter is the
  // sole error, and the sole one expected to damage the engine.
  for (const Case c : {Case{"no battery", false, true, false, false},
                       Case{"fuel supply shut", true, false, false, false},
                       Case{"condition lever before the starter", true, true, true, true}}) {
    Ground g;
    g.in.battery = c.battery;
    g.e1.fuel_supply = c.fuel_supply;
    g.e1.prop_lever = 1.0;
    if (c.fuel_before_starter) g.e1.condition_lever = 0.3;
    g.e1.starter = true;
    g.fly(8);
    // Moved after 8 s in all three cases, as in a correct start, so the first two fail for want of
    // battery or fuel supply, not of the lever.
    g.e1.condition_lever = 0.3;
    g.fly(20);
    EXPECT_FALSE(g.ac.engine[0].running) << c.name;
    EXPECT_EQ(g.ac.engine[0].damaged, c.hot) << c.name;
    EXPECT_EQ(g.peak_t5_c > 1000.0, c.hot) << c.name << ": T5 peaked at " << g.peak_t5_c;
  }
}

TEST(Engines, AFailedEngineWithTheAutofeatherArmedFeathers) {
  for (const bool armed : {true, false}) {
    Flight f(3000, 150, 270);
    f.power(0.9);
    f.in.autofeather_armed = armed;
    // Runs on before the failure so that the lamps show the armed state; afterwards only the
    // failed side's may stay lit.
    f.fly(18 * 5);
    EXPECT_EQ(f.ac.autofeather_lamp[0], armed);
    EXPECT_EQ(f.ac.autofeather_lamp[1], armed);
    f.in.engine[0].failed = true;
    f.fly(18 * 8);
    const sim::Engine& dead = f.ac.engine[0];
    EXPECT_FALSE(dead.running);
    EXPECT_EQ(dead.feathered, armed) << "armed " << armed;
    EXPECT_FALSE(f.ac.engine[1].feathered);
    EXPECT_EQ(f.ac.autofeather_lamp[0], armed) << "the feathered engine's lamp";
    EXPECT_FALSE(f.ac.autofeather_lamp[1]) << "the other is disarmed";
    if (armed) {
      EXPECT_LT(dead.prop_frac, 0.1);
    } else {
      EXPECT_GT(dead.prop_frac, 0.3) << "windmilling";
    }
    EXPECT_GT(f.ac.slip, 0.05) << "the live right engine yaws the nose left: ball right";
  }
}

// ---- On the ground --------------------------------------------------------------------------

// Engines running, at rest on the runway, gear down, flaps a quarter.
Flight on_the_runway() {
  Flight f(sim::FIELD_ELEVATION_FT, 100, 270, 0.25, 1.0);
  f.ac.on_ground = true;
  // The trim was for flight at 100 kt; speed, path and pitch are cleared by hand to leave the
  // engines running on a standing aircraft.
  f.ac.tas_mps = 0;
  f.ac.gamma_rad = f.ac.pitch_rad = 0;
  f.ac.alt_m = sim::FIELD_ELEVATION_FT * FT;
  return f;
}

TEST(Ground, TheParkingBrakeHoldsAndTheRollRotatesAndLiftsOff) {
  Flight f = on_the_runway();
  f.in.parking_brake = true;
  f.power(0.3);
  f.fly(18 * 5);
  EXPECT_EQ(f.ac.tas_mps, 0.0) << "held by the parking brake";
  f.in.parking_brake = false;
  f.power(1.0);
  f.in.pitch_rate_dps = -3.0;  // the pilot pulls from the start: the nose stays down below 85 kt
  int steps = 0;
  while (f.ac.on_ground && steps < 18 * 60) {
    f.fly(1);
    ++steps;
    if (sim::indicated_airspeed_kt(f.ac) < 80) {
      ASSERT_EQ(f.ac.pitch_rad, 0.0) << "step " << steps;
    }
    // Ends the pull near 8° (0.14 rad). A negative rate raises the nose, so left alone it would go
    // on asking for more pitch.
    if (f.ac.pitch_rad > 8.0 / 57.3) f.in.pitch_rate_dps = 0;
  }
  ASSERT_FALSE(f.ac.on_ground) << "lift-off";
  EXPECT_LT(steps, 18 * 30) << "within half a minute";
  // Heading 270 is west, so east_m falls below zero and its negative is the distance run.
  EXPECT_LT(-f.ac.east_m, 1200) << "metres of runway used";
  EXPECT_GT(sim::indicated_airspeed_kt(f.ac), 85);
  f.fly(18 * 30);
  EXPECT_GT(alt_ft(f.ac), sim::FIELD_ELEVATION_FT + 50) << "climbing away";
  EXPECT_GT(f.ac.vs_mps, 1.0);
}

TEST(Ground, ALandingTouchesDownAndTheBrakesStopIt) {
  Flight f(sim::FIELD_ELEVATION_FT + 40, 100, 270, 1.0, 1.0);
  // The constructor trims for level flight, so the 3° descent is set here. At 100 kt that path
  // takes about 4.5 s to lose the 40 ft, well inside the 20 s flown.
  f.ac.gamma_rad = -3.0 / 57.3;
  f.power(0.0);
  f.fly(18 * 20);
  ASSERT_TRUE(f.ac.on_ground);
  EXPECT_NEAR(alt_ft(f.ac), sim::FIELD_ELEVATION_FT, 1e-9);
  EXPECT_EQ(f.ac.vs_mps, 0.0);
  f.in.brakes = 1.0;
  f.fly(18 * 40);
  EXPECT_EQ(f.ac.tas_mps, 0.0) << "stopped, and held against idle thrust";
  EXPECT_NEAR(heading_deg(f.ac), 270, 0.01);
}

// ---- Autopilot ----------------------------------------------------------------------------

TEST(Autopilot, HeadingModeTurnsToTheMarkerAndHoldsIt) {
  Flight f(6000, 170, 270);
  f.in.ap.engaged = f.in.ap.heading = f.in.ap.altitude = true;
  f.in.heading_bug_deg = 10;  // 100° to the right
  // The turn gets 90 s, a little over 1° a second for 100°; the loop then checks a further minute,
  // once a second.
  f.fly(90 * 18);
  EXPECT_LT(heading_error(heading_deg(f.ac), 10), 1.0);
  for (int i = 0; i < 60; ++i) {
    f.fly(18);
    EXPECT_LT(heading_error(heading_deg(f.ac), 10), 1.0) << "second " << i;
    EXPECT_NEAR(alt_ft(f.ac), 6000, 50);
  }
}

TEST(Autopilot, AltitudeHoldStaysWithinFiftyFeetThroughAPowerChange) {
  Flight f(7000, 160, 180);
  f.in.ap.engaged = f.in.ap.altitude = true;
  f.fly(18);
  // Read after a second in the mode rather than taken as 7000, so the band is centred on the
  // altitude the aircraft really has.
  const double held = alt_ft(f.ac);
  for (const double lever : {0.1, 0.95, 0.4}) {
    f.power(lever);
    for (int i = 0; i < 60 * 18; ++i) {
      f.fly(1);
      ASSERT_NEAR(alt_ft(f.ac), held, 50) << "power " << lever << " after " << i << " steps";
    }
  }
}

// From an intercept heading east of the field, APP captures the localizer, then the glideslope,
// and brings the aircraft down both beams to 200 ft above the runway.
TEST(Autopilot, ApproachCapturesTheLocalizerAndGlideslopeDownToDecisionHeight) {
  Flight f(2200, 130, 240, 0.5, 1.0);
  // Heading 240 loses 0.5 m of north and 0.87 m of east per metre flown, so it reaches north_m 0
  // after 5000 m, with about 9670 m of east left for the descent.
  f.ac.east_m = 14000;
  f.ac.north_m = 2500;
  f.in.course_deg = 270;
  f.power(f.in.engine[0].power_lever * 0.75);
  f.in.ap.engaged = f.in.ap.heading = f.in.ap.altitude = true;
  f.in.heading_bug_deg = 240;
  f.fly(18);
  f.in.ap.approach = true;
  bool localizer = false, glideslope = false;
  const double field_ft = sim::FIELD_ELEVATION_FT;
  for (int i = 0; i < 10 * PER_MINUTE && alt_ft(f.ac) - field_ft > 200; ++i) {
    f.fly(1);
    localizer |= f.ac.localizer_captured;
    if (f.ac.glideslope_captured && !glideslope) {
      glideslope = true;
      f.in.ap.heading = f.in.ap.altitude = false;  // the approach takes over
    }
    // The test sets no airspeed mode and leaves the power alone, so speed is held to a broad band,
    // from the capture on.
    if (glideslope) {
      const double ias = sim::indicated_airspeed_kt(f.ac);
      ASSERT_GT(ias, 100) << "step " << i;
      ASSERT_LT(ias, 160) << "step " << i;
    }
  }
  EXPECT_TRUE(localizer);
  ASSERT_TRUE(glideslope);
  // The loop also ends after ten minutes, and this tells arrival from running out of time.
  EXPECT_LE(alt_ft(f.ac) - field_ft, 200) << "decision height reached";
  EXPECT_LT(std::fabs(f.ac.nav.deviation_dots), 0.3) << "on the localizer";
  EXPECT_LT(std::fabs(f.ac.nav.glideslope_dots), 0.5) << "on the glideslope";
  EXPECT_GT(f.ac.east_m, 0) << "short of the threshold";
}

}  // namespace
