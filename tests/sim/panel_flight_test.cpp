// panel_flight_test.cpp — the default panel flown under the stand-in simulator, as a pilot flies
// it: the power levers move the engine instruments, the autopilot turns to and holds a heading,
// and from its starting state on the ILS the panel flies the approach to decision height with
// the radio altimeter's callouts heard in order; the fuel counter counts what the tanks lose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "platform/sound_device.h"
#include "platform/trace.h"
#include "render/panel.h"
#include "sim/aircraft.h"

namespace {

constexpr double FT_PER_M = 3.28084;

class PanelFlight : public testing::Test {
 protected:
  // A fresh sound platform and a trace long enough for the whole approach, before the panel's
  // gauges make their sound devices.
  struct FreshSound {
    FreshSound() {
      audio_reset();
      trace_set_capacity(1 << 16);
      trace_clear();
    }
    ~FreshSound() { trace_set_capacity(4096); }
  };

  void SetUp() override { panel.apply_state(); }

  host::Gauge& gauge(const std::string& name, const std::string& parameters = "") {
    for (const auto& g : host.gauges()) {
      if (g->name() == name && (parameters.empty() || g->parameters().value_or("") == parameters)) return *g;
    }
    ADD_FAILURE() << "no gauge " << name << " on the default panel";
    return *host.gauges().front();
  }
  // The value a needle shows, by its source variable.
  static double needle_value(const host::Gauge& g, uint32_t token) {
    for (const host::Drawn& d : g.drawn()) {
      if (d.kind == ELEMENT_NEEDLE && d.element != nullptr &&
          reinterpret_cast<const NeedleElement*>(d.element)->var.token == token)
        return d.value_x;
    }
    return NAN;
  }
  double var(uint32_t token) { return host.vars().get(token); }

  FreshSound sound;
  host::PanelHost host;
  host::SimModel sim{host};
  render::Panel panel{host, render::read_panel_config(ORVIK_SOURCE_DIR "/resources/panel/orvik.panel"),
                      ORVIK_PLUGIN_DIR, [](const std::string&) {}};
};

// A drag of both power levers to full on the quadrant's middle strip: torque, Ng, T5 and fuel
// flow rise on both engines, and the torque dials show it.
TEST_F(PanelFlight, ThePowerLeversMoveTheEngineInstruments) {
  host.update(18);
  host::Gauge& quadrant = gauge("Throttle_Quadrant");
  host::Gauge& torque_1 = gauge("Torque", "1");
  host::Gauge& torque_2 = gauge("Torque", "2");
  const double torque_before = var(629), ng_before = var(624), t5_before = var(631);
  const double ff_before = var(638), shown_before = needle_value(torque_1, 629);
  host.mouse(quadrant, 130, 200, MOUSE_CLICK);
  host.mouse(quadrant, 130, 62, MOUSE_DRAG);  // to the top of the slot
  EXPECT_EQ(var(558), 1.0);
  EXPECT_EQ(var(568), 1.0);
  host.update(18 * 8);
  for (const uint32_t t : {629u, 648u}) EXPECT_GT(var(t), torque_before + 0.4) << "torque " << t;
  EXPECT_GT(var(624), ng_before + 20);
  EXPECT_GT(var(643), ng_before + 20);
  EXPECT_GT(var(631), t5_before + 100 * 1.8) << "T5 up by 100 C";
  EXPECT_GT(var(638), ff_before + 150);
  EXPECT_GT(needle_value(torque_1, 629), shown_before + 0.4) << "the torque dial moved";
  EXPECT_DOUBLE_EQ(needle_value(torque_2, 648), var(648));
}

// The battery and both generators switched off: the bus goes dead and the gear's green arrows
// (lit from the approach state, legs down) and the DME readouts go dark, as the simulator fails
// the electrically powered instruments and the avionics; power back lights them again. A failure
// the user set on the same key stays set through it all.
TEST_F(PanelFlight, ADeadBusDarkensThePoweredLampsAndReadouts) {
  host::Gauge& lamps = gauge("Gear_Lamps");
  host::Gauge& dme = gauge("Orvik_DME_1");
  auto lit = [](const host::Gauge& g, uint32_t kind) {
    int n = 0;
    for (const host::Drawn& d : g.drawn()) n += d.kind == kind && d.visible ? 1 : 0;
    return n;
  };
  host.update(18);
  EXPECT_EQ(lit(lamps, ELEMENT_ICON), 3) << "the three green arrows, powered";
  EXPECT_GT(lit(dme, ELEMENT_STRING), 0);
  auto switches = [&](double on) {
    for (const uint32_t t : {364u, 565u, 575u}) host.vars().set(t, on);
    host.update(18);
  };
  switches(0);
  EXPECT_LT(var(753), 20.0) << "bus volts";
  EXPECT_EQ(lit(lamps, ELEMENT_ICON), 0);
  EXPECT_EQ(lit(dme, ELEMENT_STRING), 0);
  EXPECT_TRUE(host.failure_in_effect(host::SimModel::FAIL_ELECTRICAL_PANELS));
  EXPECT_FALSE(host.failure_active(host::SimModel::FAIL_ELECTRICAL_PANELS)) << "not the user's";
  host.set_failure(host::SimModel::FAIL_ELECTRICAL_PANELS, true);
  switches(1);
  EXPECT_EQ(lit(lamps, ELEMENT_ICON), 0) << "the user's failure holds with power back";
  EXPECT_GT(lit(dme, ELEMENT_STRING), 0) << "the avionics have power";
  host.set_failure(host::SimModel::FAIL_ELECTRICAL_PANELS, false);
  host.update();
  EXPECT_EQ(lit(lamps, ELEMENT_ICON), 3);
}

// The fuel counter counts what the tanks lose: over two minutes its reading grows by the fuel the
// model burnt, and the tanks lost as much.
TEST_F(PanelFlight, TheFuelCounterAndTheTanksAgree) {
  host::Gauge& counter = gauge("Fuel_Consumption");
  auto reading = [&] {
    double sum = 0;
    for (const host::Drawn& d : counter.drawn())
      if (d.kind == ELEMENT_MOVING) sum += d.value_y;
    return sum;
  };
  host.update(18);
  const double counted = reading(), burnt = var(host::SimModel::VAR_FUEL_BURNT_LB);
  const double tanks = var(303) + var(304);
  host.update(18 * 120);
  const double burnt_now = var(host::SimModel::VAR_FUEL_BURNT_LB) - burnt;
  EXPECT_GT(burnt_now, 5.0);
  EXPECT_NEAR(reading() - counted, burnt_now, 1e-6);
  EXPECT_NEAR((tanks - var(303) - var(304)) * sim::FUEL_LB_PER_GAL, burnt_now, 1e-6);
}

// HDG and ALT from the selector's buttons: the aircraft turns to the heading marker, holds it
// and its altitude.
TEST_F(PanelFlight, HeadingModeTurnsToTheMarkerAndHoldsIt) {
  host.vars().set(112, 0.0);  // off the approach
  host.vars().set(111, 0.0);
  host.vars().set(855, 180.0);  // the marker 90 degrees left
  host::Gauge& selector = gauge("Autopilot_FD_Selector");
  host.mouse(selector, 20, 45);  // HDG
  host.mouse(selector, 50, 45);  // ALT
  ASSERT_EQ(var(106), 1.0);
  ASSERT_EQ(var(108), 1.0);
  host.update(2);
  const double altitude = var(74);
  host.update(18 * 60);
  for (int second = 0; second < 60; ++second) {
    host.update(18);
    EXPECT_NEAR(var(84), 180.0, 1.5) << "second " << second;
    EXPECT_NEAR(var(74), altitude, 50.0) << "second " << second;
  }
  EXPECT_NEAR(var(80), 0.0, 1.0) << "wings level";
}

// The autopilot's monitor under the model: in the air, the pilot's wheel pulled to the stop
// releases every mode but A/P ENGAGE itself, update after update while it is held there; let go
// back to the centre, HDG goes off. On the wheels the monitor stands aside.
TEST_F(PanelFlight, TheWheelAtItsStopOverpowersTheAutopilotInTheAirOnly) {
  // GS (111) is left out: the model writes it from the glideslope while APP ARM is on.
  const uint32_t modes[] = {104, 105, 106, 108, 110, 112, 113, 115, 119};
  auto all_modes_on = [&] {
    for (const uint32_t m : modes) host.vars().set(m, 1.0);
  };
  host.update();
  ASSERT_EQ(var(103), 1.0) << "the approach state has the A/P engaged";
  EXPECT_EQ(var(60), 0.0) << "in the air";
  EXPECT_EQ(var(322), 0.0) << "hands off";
  all_modes_on();
  host.update();
  for (const uint32_t m : modes) EXPECT_EQ(var(m), 1.0) << "hands off, mode " << m << " stays";

  sim.set_pilot({.pitch = 1.0});
  for (int i = 0; i < 3; ++i) {
    all_modes_on();
    host.update();
    EXPECT_EQ(var(322), 16384.0);
    for (const uint32_t m : modes) EXPECT_EQ(var(m), 0.0) << "update " << i << ", mode " << m << " released";
  }
  EXPECT_EQ(var(103), 1.0) << "A/P ENGAGE stays";

  sim.set_pilot({});
  host.vars().set(106, 1.0);
  host.vars().set(108, 1.0);
  host.update();
  EXPECT_EQ(var(106), 0.0) << "let go: HDG off";
  EXPECT_EQ(var(108), 1.0) << "ALT stays";
  host.update();
  host.vars().set(106, 1.0);
  host.update();
  EXPECT_EQ(var(106), 1.0) << "held centred: nothing more";

  host.vars().set(74, sim::FIELD_ELEVATION_FT);  // on the runway
  host.update();
  ASSERT_EQ(var(60), 1.0) << "on the wheels";
  all_modes_on();
  sim.set_pilot({.roll = -1.0});
  host.update();
  EXPECT_EQ(var(322), 16384.0);
  for (const uint32_t m : modes) EXPECT_EQ(var(m), 1.0) << "on the ground, mode " << m << " stays";
}

// From the panel's start on the ILS the autopilot flies the localizer and the glideslope down to
// decision height; the radio altimeter calls 1 000, 500, 400, 300 and minimums, in that order.
TEST_F(PanelFlight, TheApproachReachesDecisionHeightOnTheBeamsWithTheCallouts) {
  host.update();
  ASSERT_GT(var(614) * FT_PER_M, 1900.0) << "starting 2 000 ft above the field";
  double worst_loc = 0, worst_gs = 0;
  int updates = 0;
  while (var(614) * FT_PER_M > 200.0 && updates < 18 * 300) {
    host.update();
    ++updates;
    if (var(614) * FT_PER_M < 1500.0) {
      worst_loc = std::max(worst_loc, std::fabs(var(849)));
      worst_gs = std::max(worst_gs, std::fabs(var(850)));
    }
  }
  ASSERT_LE(var(614) * FT_PER_M, 200.0) << "decision height reached after " << updates << " updates";
  EXPECT_LT(worst_loc, 0.5) << "dots of the localizer, below 1 500 ft";
  EXPECT_LT(worst_gs, 0.5) << "dots of the glideslope, below 1 500 ft";
  EXPECT_EQ(var(111), 1.0) << "GS";
  EXPECT_GT(var(61), 110.0);
  EXPECT_LT(var(61), 150.0);
  host.update(18 * 2);  // the last callout starts
  std::vector<uint32_t> callouts;
  for (const TraceEntry& e : trace_entries()) {
    if (e.op == TRACE_PLAY && e.module == "Orvik_Instr" && e.resource >= 90 && e.resource <= 210)
      callouts.push_back(e.resource);
  }
  EXPECT_EQ(callouts, (std::vector<uint32_t>{100, 110, 120, 130, 210}))
      << "1 000, 500, 400, 300 ft, minimums";
}

}  // namespace
