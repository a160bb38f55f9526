// engine_controls_test.cpp — "Fuel_Consumption", "Throttle_Quadrant", "Flaps_Lever" and
// "Autofeather" through the stand-in host, and the simulator model's answers to their events.
//
// The fuel total, the quadrant's header and the autofeather mode are module state shared by
// every instance and kept while the module stays loaded, so each fixture first brings that
// state to a known point the way a pilot would: the reset lever, the OFF switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"

namespace {

constexpr double PI = 3.14159265358979323846;

std::filesystem::path engine_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "Orvik_Engine.so";
}

class EngineControls : public testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& engine = panel.load(engine_library());

  const host::Drawn& drawn(host::Gauge& gauge, std::size_t index) {
    const auto& all = gauge.drawn();
    EXPECT_LT(index, all.size()) << gauge.name();
    return all.at(index);
  }
};

// ================================================================================================
// Fuel_Consumption: tree order panel, then the drums from tenths to hundred thousands.
// ================================================================================================

enum : std::size_t { FUEL_PANEL, FUEL_TENTHS, FUEL_UNITS, FUEL_TENS, FUEL_HUNDREDS,
                     FUEL_THOUSANDS, FUEL_TEN_THOUSANDS, FUEL_HUNDRED_THOUSANDS, FUEL_ELEMENTS };

constexpr uint32_t VAR_SIM_TIME_S = 604, VAR_FLOW_1 = 638, VAR_FLOW_2 = 657, VAR_SUPPLY_V = 753;

class FuelCounter : public EngineControls {
 protected:
  host::Gauge* counter = nullptr;
  double time_s = 1000.0;

  void SetUp() override {
    set_supply(28.0);
    set_flows(0.0, 0.0);
    panel.vars().set(VAR_SIM_TIME_S, time_s);
    counter = &panel.install(engine, "Fuel_Consumption");
    reset();
  }

  void set_supply(double volts) { panel.vars().set(VAR_SUPPLY_V, volts); }
  void set_flows(double engine_1_lb_h, double engine_2_lb_h) {
    panel.vars().set(VAR_FLOW_1, engine_1_lb_h);
    panel.vars().set(VAR_FLOW_2, engine_2_lb_h);
  }
  // The reset lever, then an update with no time passing: the drums at 0.
  void reset() {
    ASSERT_TRUE(panel.mouse(*counter, 10, 50).handler_called);
    panel.update();
  }
  // `seconds` of simulator time, then one update.
  void run(double seconds) {
    time_s += seconds;
    panel.vars().set(VAR_SIM_TIME_S, time_s);
    panel.update();
  }
  // Burn `pounds` at 3 600 lb/h in all, one pound a second.
  void burn(double pounds) {
    set_flows(1800.0, 1800.0);
    run(pounds);
    set_flows(0.0, 0.0);
  }
  double drum(std::size_t index) { return drawn(*counter, index).value_y; }
  // The units drum carries the total to a tenth: whole pounds plus the tenths drum's roll.
  double units(host::Gauge& gauge) { return drawn(gauge, FUEL_UNITS).value_y; }
};

// Drum positions within their turn (M = 1, 10, 100, 1000 for tenths to hundreds).
struct DrumCase {
  const char* name;
  double pounds;
  double tenths, units, tens, hundreds;
};

void PrintTo(const DrumCase& c, std::ostream* out) { *out << c.name; }

const DrumCase drum_cases[] = {
    // name                   total   tenths units tens  hundreds
    {"twelve_point_five", 12.5, 0.5, 2.0, 10.0, 0.0},
    {"units_halfway_2_to_3", 12.95, 0.95, 2.5, 10.0, 0.0},
    {"tens_halfway_1_to_2", 19.95, 0.95, 9.5, 15.0, 0.0},
    {"hundreds_rolling", 199.95, 0.95, 9.5, 95.0, 150.0},
    {"twenty", 20.0, 0.0, 0.0, 20.0, 0.0},
};

class FuelDrums : public FuelCounter, public testing::WithParamInterface<DrumCase> {};

TEST_P(FuelDrums, StandWhereTheOdometerWould) {
  const DrumCase& c = GetParam();
  burn(c.pounds);
  EXPECT_NEAR(drum(FUEL_TENTHS), c.tenths, 1e-6);
  EXPECT_NEAR(drum(FUEL_UNITS), c.units, 1e-6);
  EXPECT_NEAR(drum(FUEL_TENS), c.tens, 1e-6);
  EXPECT_NEAR(drum(FUEL_HUNDREDS), c.hundreds, 1e-6);
  EXPECT_NEAR(drum(FUEL_THOUSANDS), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Totals, FuelDrums, testing::ValuesIn(drum_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both engines at 400 lb/h for 90 s: 20 lb.
TEST_F(FuelCounter, IntegratesBothEnginesOverSimulatorTime) {
  set_flows(400.0, 400.0);
  run(90.0);
  EXPECT_NEAR(units(*counter), 0.0, 1e-9);
  EXPECT_NEAR(drum(FUEL_TENS), 20.0, 1e-9);
  set_flows(400.0, 0.0);
  run(45.0);  // 5 lb more
  EXPECT_NEAR(units(*counter), 5.0, 1e-9);
  EXPECT_NEAR(drum(FUEL_TENS), 20.0, 1e-9) << "the tens drum rests on 2";
}

// At exactly 20 V nothing is counted and the time is lost, not counted when the supply returns.
TEST_F(FuelCounter, TimeWithoutSupplyIsDropped) {
  set_flows(400.0, 400.0);
  set_supply(20.0);
  run(90.0);
  EXPECT_NEAR(drum(FUEL_TENS), 0.0, 1e-9);
  set_supply(20.5);
  run(45.0);
  EXPECT_NEAR(drum(FUEL_TENS), 10.0, 1e-9) << "only the 45 s with supply";
}

// At a million pounds, and at every whole million, every drum shows 0 again.
TEST_F(FuelCounter, WrapsAtOneMillion) {
  const double turns[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  for (double total : {1000000.0, 2000000.0}) {
    burn(total - (total > 1000000.0 ? 1000000.0 : 0.0));
    for (std::size_t i = FUEL_TENTHS; i < FUEL_ELEMENTS; ++i) {
      const double m = turns[i - FUEL_TENTHS];
      const double v = drum(i);
      EXPECT_GE(v, 0.0);
      EXPECT_LT(v, m);
      EXPECT_LT(std::min(v, m - v), 1e-6 * m) << "drum " << i << " at " << total;
    }
  }
  // Just below a million the top drum is halfway from 9 to 0.
  reset();
  burn(999999.95);
  EXPECT_NEAR(drum(FUEL_HUNDRED_THOUSANDS), 950000.0, 1.0);
}

// The reset lever while the engines run: 0 at once, then counting up from there.
TEST_F(FuelCounter, ResetWhileRunning) {
  set_flows(400.0, 400.0);
  run(90.0);
  ASSERT_NEAR(drum(FUEL_TENS), 20.0, 1e-9);
  EXPECT_TRUE(panel.mouse(*counter, 5, 100).handler_called);
  panel.update();
  for (std::size_t i = FUEL_TENTHS; i < FUEL_ELEMENTS; ++i) EXPECT_EQ(drum(i), 0.0) << i;
  run(9.0);  // 2 lb
  EXPECT_NEAR(units(*counter), 2.0, 1e-9);
  EXPECT_FALSE(panel.mouse(*counter, 40, 50).hit) << "only the lever resets";
}

// A second copy (another panel window) neither resets nor doubles the total: both show it.
TEST_F(FuelCounter, TwoCopiesShareTheTotal) {
  set_flows(400.0, 400.0);
  run(45.0);  // 10 lb
  host::Gauge& second = panel.install(engine, "Fuel_Consumption");
  run(45.0);  // 10 lb more, counted once
  EXPECT_NEAR(drawn(*counter, FUEL_TENS).value_y, 20.0, 1e-9);
  EXPECT_NEAR(drawn(second, FUEL_TENS).value_y, 20.0, 1e-9);
  panel.remove(second);
  run(0.0);
  EXPECT_NEAR(drum(FUEL_TENS), 20.0, 1e-9) << "removing a copy keeps the total";
}

// ================================================================================================
// Throttle_Quadrant: tree order plate, trim mark, right and left trim wheels, condition levers
// 2 and 1, prop levers 2 and 1, power levers 2 and 1.
// ================================================================================================

enum : std::size_t { TQ_PLATE, TQ_TRIM_MARK, TQ_RIGHT_WHEEL, TQ_LEFT_WHEEL, TQ_CONDITION_2,
                     TQ_CONDITION_1, TQ_PROP_2, TQ_PROP_1, TQ_POWER_2, TQ_POWER_1 };

class Quadrant : public EngineControls {
 protected:
  host::Gauge& quadrant = panel.install(engine, "Throttle_Quadrant");
};

struct LeverCase {
  const char* name;
  int32_t x, y;  // on the quadrant
  std::vector<host::SentEvent> sent;
};

void PrintTo(const LeverCase& c, std::ostream* out) { *out << c.name; }

// Slots: power (36,62) 318 high, prop (191,62) 289 high, condition (282,99) 228 high. The
// power levers' area reaches over the left of the prop levers' (to x 224), and prop lever 2's
// over the left of condition lever 1's (from x 282): there the smaller area, the prop lever's,
// is the one clicked.
const LeverCase lever_cases[] = {
    {"power_1_top", 40, 62, {{0x1011c, 16384}}},
    {"power_1_just_below_top", 40, 63, {{0x1011c, 16332}}},
    {"power_1_middle", 100, 62 + 159, {{0x1011c, 8192}}},
    {"power_1_bottom_row", 40, 62 + 317, {{0x1011c, 51}}},
    {"power_2_top", 140, 62, {{0x1011d, 16384}}},
    {"power_middle_strip", 36 + 93, 62 + 159, {{0x1011c, 8192}, {0x1011d, 8192}}},
    {"prop_1_top", 230, 62, {{0x10183, 16384}}},
    {"prop_1_where_power_2_reaches", 200, 62, {{0x10183, 16384}}},
    {"power_2_left_of_prop_1", 190, 62, {{0x1011d, 16384}}},
    {"prop_middle_strip", 191 + 54, 62 + 100, {{0x10183, 10714}, {0x10184, 10714}}},
    {"prop_middle_strip_right_edge", 191 + 59, 62 + 100, {{0x10183, 10714}, {0x10184, 10714}}},
    {"prop_2_bottom_row", 191 + 60, 62 + 288, {{0x10184, 56}}},
    {"prop_2_where_condition_1_reaches", 284, 62 + 288, {{0x10184, 56}}},
    {"condition_1_middle", 290, 99 + 114, {{0x1017f, 8192}}},
    {"condition_middle_strip", 282 + 72, 99 + 57, {{0x1017f, 12288}, {0x10180, 12288}}},
    {"condition_2_top", 282 + 80, 99, {{0x10180, 16384}}},
};

class LeverClicks : public Quadrant, public testing::WithParamInterface<LeverCase> {};

TEST_P(LeverClicks, SendThePositionUnderThePointer) {
  const LeverCase& c = GetParam();
  const host::MouseResult click = panel.mouse(quadrant, c.x, c.y);
  ASSERT_TRUE(click.handler_called);
  EXPECT_EQ(panel.events(), c.sent);
  panel.clear_events();
  panel.mouse(quadrant, c.x, c.y, MOUSE_DRAG);  // dragged there with the button held
  EXPECT_EQ(panel.events(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Areas, LeverClicks, testing::ValuesIn(lever_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointer dragged out of the slot while held: the handler is called with y outside its
// area, as the host may pass it, and gives the end stops.
TEST_F(Quadrant, LeverPastTheEndsOfItsSlot) {
  const MouseRect* rows = quadrant.mouse_rows();
  struct Drag {
    std::size_t row;
    int32_t y;
    host::SentEvent sent;
  };
  const Drag drags[] = {
      {2, 318, {0x1011c, 0}},     {2, 600, {0x1011c, 0}},   {2, -40, {0x1011c, 16384}},
      {9, 289, {0x10184, 0}},     {12, -1, {0x1017f, 16384}}, {14, 228, {0x10180, 0}},
  };
  for (const Drag& d : drags) {
    panel.clear_events();
    MousePoint point = {0, d.y};
    // The row is 4-byte packed: its handler word is copied out, not referenced in place.
    MouseHandler handler = nullptr;
    std::memcpy(&handler, reinterpret_cast<const char*>(&rows[d.row]) + offsetof(MouseRect, handler),
                sizeof handler);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler(&point, MOUSE_DRAG), 0);
    EXPECT_EQ(panel.events(), std::vector<host::SentEvent>{d.sent}) << "row " << d.row << " y " << d.y;
  }
}

// Two quadrants, the one notified last taken down, and its records poisoned as a host that
// frees them would leave them: a click on the other sends nothing (it is not read through the
// dead one) until the other is notified again, then the position under the pointer. Taking down
// the quadrant not kept leaves the kept one working.
TEST_F(EngineControls, RemovedQuadrantIsNotUsedByTheOther) {
  auto poison = [](host::Gauge& g) {
    std::memset(g.header().mouse, 0xa5, g.mouse_row_count() * sizeof(MouseRect));
  };
  const host::SentEvent power_1_middle{0x1011c, 8192};
  host::Gauge& first = panel.install(engine, "Throttle_Quadrant");
  host::Gauge& second = panel.install(engine, "Throttle_Quadrant");
  panel.update();  // the second is notified last
  panel.remove(second);
  poison(second);
  panel.clear_events();
  EXPECT_TRUE(panel.mouse(first, 40, 62 + 159).handler_called);
  EXPECT_TRUE(panel.events().empty()) << "a click read the removed quadrant";
  panel.update();
  panel.mouse(first, 40, 62 + 159);
  EXPECT_EQ(panel.events(), std::vector<host::SentEvent>{power_1_middle});

  host::Gauge& third = panel.install(engine, "Throttle_Quadrant");
  panel.update();  // the third is notified last
  panel.remove(first);
  poison(first);
  panel.clear_events();
  panel.mouse(third, 40, 62 + 159);
  EXPECT_EQ(panel.events(), std::vector<host::SentEvent>{power_1_middle});
}

// A lever click moves its lever through the simulator model, and the knob follows.
TEST_F(Quadrant, LeverClickMovesTheLeverVariable) {
  host::SimModel sim(panel);
  panel.mouse(quadrant, 40, 62 + 159);        // power 1 to the middle
  panel.mouse(quadrant, 230, 62);             // prop 1 to the top
  panel.mouse(quadrant, 282 + 72, 99 + 228 - 1);  // both condition levers to the bottom
  EXPECT_DOUBLE_EQ(panel.vars().get(558), 0.5);
  EXPECT_DOUBLE_EQ(panel.vars().get(559), 1.0);
  EXPECT_DOUBLE_EQ(panel.vars().get(560), 71.0 / 16384);
  EXPECT_DOUBLE_EQ(panel.vars().get(570), 71.0 / 16384);
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(quadrant, TQ_POWER_1).dy, -116.0);
  EXPECT_DOUBLE_EQ(drawn(quadrant, TQ_PROP_1).dy, -219.0);
  EXPECT_DOUBLE_EQ(drawn(quadrant, TQ_POWER_2).dy, 0.0);
}

struct TrimCase {
  const char* name;
  double trim_deg;
  bool shown;
  int32_t picture;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

const TrimCase trim_cases[] = {
    {"zero", 0.0, true, 1270},
    {"one_degree", 1.0, true, 1271},
    {"two_degrees", 2.0, true, 1272},
    {"minus_15", -15.0, true, 1270},
    {"minus_20_not_drawn", -20.0, false, 0},
};

class TrimWheels : public Quadrant, public testing::WithParamInterface<TrimCase> {};

TEST_P(TrimWheels, PictureAndMark) {
  const TrimCase& c = GetParam();
  panel.vars().set(783, c.trim_deg * PI / 180.0);
  panel.update();
  for (std::size_t wheel : {TQ_RIGHT_WHEEL, TQ_LEFT_WHEEL}) {
    EXPECT_EQ(drawn(quadrant, wheel).visible, c.shown) << wheel;
    if (c.shown) {
      EXPECT_EQ(drawn(quadrant, wheel).bitmap, c.picture) << wheel;
    }
  }
  EXPECT_NEAR(drawn(quadrant, TQ_TRIM_MARK).dy, c.trim_deg * 11.0 / 3.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Angles, TrimWheels, testing::ValuesIn(trim_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The upper half of either wheel sends 0x10047 and the lower half 0x1004f, again while held;
// the simulator model steps the trim angle. The right wheel lies mostly inside condition lever
// 2's larger area, and is clicked there.
TEST_F(Quadrant, TrimWheelHalvesStepThePitchTrim) {
  host::SimModel sim(panel);
  struct Wheel {
    int32_t x, upper_y, lower_y;
  };
  for (const Wheel& w : {Wheel{11 + 8, 91 + 20, 91 + 200}, Wheel{371 + 8, 91 + 20, 91 + 200}}) {
    panel.vars().set(783, 0.0);
    EXPECT_EQ(panel.mouse(quadrant, w.x, w.upper_y).event_id, 0x10047u);
    EXPECT_EQ(panel.mouse(quadrant, w.x, w.upper_y, MOUSE_REPEAT).event_id, 0x10047u);
    EXPECT_NEAR(panel.vars().get(783) * 180.0 / PI, -0.2, 1e-12);
    EXPECT_EQ(panel.mouse(quadrant, w.x, w.lower_y).event_id, 0x1004fu);
    EXPECT_NEAR(panel.vars().get(783) * 180.0 / PI, -0.1, 1e-12);
  }
}

// ================================================================================================
// Flaps_Lever
// ================================================================================================

TEST_F(EngineControls, FlapLeverStepsAndTheFlapsFollow) {
  host::SimModel sim(panel);
  host::Gauge& flaps = panel.install(engine, "Flaps_Lever");
  EXPECT_EQ(panel.mouse(flaps, 30, 10).event_id, 0x100dfu) << "upper half: up";
  EXPECT_EQ(panel.vars().get(328), 0.0) << "already up";
  EXPECT_EQ(panel.mouse(flaps, 30, 100).event_id, 0x100deu) << "lower half: down";
  panel.mouse(flaps, 30, 100);
  EXPECT_EQ(panel.vars().get(328), 8192.0);
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(flaps, 1).dy, 50.5);
  const double after_one = panel.vars().get(330);
  EXPECT_GT(after_one, 0.0);
  EXPECT_LT(after_one, 8191.5);
  panel.update(5 * 18);  // a few seconds
  EXPECT_DOUBLE_EQ(panel.vars().get(330), 8191.5);
  for (int i = 0; i < 6; ++i) panel.mouse(flaps, 30, 100);
  EXPECT_EQ(panel.vars().get(328), 16384.0) << "no further than fully down";
}

// ================================================================================================
// Autofeather: tree order panel, switch, engine 2 lamp, engine 1 lamp.
// ================================================================================================

enum : std::size_t { AF_PANEL, AF_SWITCH, AF_LAMP_2, AF_LAMP_1 };

constexpr uint32_t VAR_ARMED = 741, VAR_LAMP_1 = 707, VAR_LAMP_2 = 715;
constexpr int32_t SET_X = 93, SET_Y = 5, OFF_Y = 22, TEST_Y = 37;

class Autofeather : public EngineControls {
 protected:
  host::Gauge& af = panel.install(engine, "Autofeather");

  // The switch to OFF with the system disarmed, and any lamp test run out.
  void SetUp() override {
    panel.vars().set(VAR_ARMED, 0.0);
    panel.vars().set(VAR_LAMP_1, 0.0);
    panel.vars().set(VAR_LAMP_2, 0.0);
    off();
    panel.update(10);
    panel.clear_events();
    ASSERT_FALSE(lit(AF_LAMP_1));
  }

  void set() { ASSERT_TRUE(panel.mouse(af, SET_X, SET_Y).handler_called); }
  void off() { ASSERT_TRUE(panel.mouse(af, SET_X, OFF_Y).handler_called); }
  void test(uint32_t flags = MOUSE_CLICK) {
    ASSERT_TRUE(panel.mouse(af, SET_X, TEST_Y, flags).handler_called);
  }
  bool lit(std::size_t lamp) {
    const host::Drawn& d = drawn(af, lamp);
    return d.visible && d.bitmap == 1410;
  }
  int32_t switch_picture() { return drawn(af, AF_SWITCH).bitmap; }
  // Updates for which both lamps stay lit, up to `limit`.
  int lit_updates(int limit = 100) {
    int n = 0;
    for (; n < limit; ++n) {
      panel.update();
      const bool one = lit(AF_LAMP_1), two = lit(AF_LAMP_2);
      EXPECT_EQ(one, two) << "update " << n + 1;
      if (!one) break;
    }
    return n;
  }
};

const std::vector<host::SentEvent> NOTHING = {};

TEST_F(Autofeather, SetArmsAndTheLampsFollowTheEngines) {
  host::SimModel sim(panel);
  sim.hold(VAR_LAMP_1);  // the lamps' variables as this test sets them, not as the engines do
  sim.hold(VAR_LAMP_2);
  panel.vars().set(364, 1.0);  // the battery: the lamps light only with the bus powered
  set();
  EXPECT_EQ(panel.events(), (std::vector<host::SentEvent>{{0x102f9, 1}}));
  EXPECT_EQ(panel.vars().get(VAR_ARMED), 1.0);
  panel.vars().set(VAR_LAMP_1, 1.0);
  panel.update();
  EXPECT_EQ(switch_picture(), 1401) << "SET";
  EXPECT_TRUE(lit(AF_LAMP_1));
  EXPECT_FALSE(lit(AF_LAMP_2));
  panel.vars().set(VAR_LAMP_1, 0.0);
  panel.vars().set(VAR_LAMP_2, 1.0);
  panel.update(30);
  EXPECT_FALSE(lit(AF_LAMP_1));
  EXPECT_TRUE(lit(AF_LAMP_2));
  panel.clear_events();
  set();
  EXPECT_EQ(panel.events(), NOTHING) << "already armed";
}

// TEST while armed disarms, then the lamps light for 18 evaluations over both lamps: 9
// updates. The switch shows TEST from the update after the click until the lamps go dark.
TEST_F(Autofeather, TestWhileArmedDisarmsAndLightsBothLamps) {
  panel.vars().set(VAR_ARMED, 1.0);
  set();
  test();
  EXPECT_EQ(panel.events(), (std::vector<host::SentEvent>{{0x102f9, 0}}));
  panel.update();
  EXPECT_TRUE(lit(AF_LAMP_1));
  EXPECT_EQ(switch_picture(), 1401) << "the switch is drawn before the lamps start the test";
  panel.update();
  EXPECT_EQ(switch_picture(), 1402) << "TEST";
  EXPECT_EQ(lit_updates(), 7) << "updates 3 to 9";
  EXPECT_EQ(switch_picture(), 1402) << "drawn before the lamps ended the test";
  panel.update();
  EXPECT_EQ(switch_picture(), 1401) << "variable 741 again (the simulator did not disarm)";
}

TEST_F(Autofeather, TestWhileOffSendsNothingAndLights) {
  test();
  EXPECT_EQ(panel.events(), NOTHING);
  EXPECT_EQ(lit_updates(), 9);
}

// OFF counts only an exactly armed system; the mode clears all the same.
TEST_F(Autofeather, OffAtHalfArmedSendsNothing) {
  panel.vars().set(VAR_ARMED, 0.5);
  panel.vars().set(VAR_LAMP_1, 1.0);
  set();
  EXPECT_EQ(panel.events(), NOTHING) << "SET arms only a system that reads 0";
  panel.update();
  EXPECT_TRUE(lit(AF_LAMP_1)) << "mode set: the lamp follows 707";
  off();
  EXPECT_EQ(panel.events(), NOTHING);
  panel.update();
  EXPECT_FALSE(lit(AF_LAMP_1)) << "mode off";
}

// TEST in mode 1 with the system not reading armed: the mode stays, the lamps keep following
// their engines and the test waits; a later OFF lets it run.
TEST_F(Autofeather, TestWaitsWhileSet) {
  set();
  test();
  EXPECT_EQ(panel.events(), (std::vector<host::SentEvent>{{0x102f9, 1}}));
  panel.update(25);
  EXPECT_FALSE(lit(AF_LAMP_1));
  EXPECT_EQ(switch_picture(), 1400) << "741 still reads 0";
  off();
  EXPECT_EQ(lit_updates(), 9);
}

// Held, the TEST area repeats and starts the countdown over: the lamps stay lit.
TEST_F(Autofeather, HeldTestKeepsTheLampsLit) {
  test();
  for (int i = 0; i < 30; ++i) {
    panel.update();
    EXPECT_TRUE(lit(AF_LAMP_1) && lit(AF_LAMP_2)) << "update " << i + 1;
    test(MOUSE_REPEAT);
  }
  EXPECT_EQ(lit_updates(), 9) << "after release";
}

// Two copies of the gauge count the 18 evaluations together: 4 updates of four lamps, then
// the first copy's two lamps in the fifth.
TEST_F(Autofeather, TwoCopiesShareTheTest) {
  host::Gauge& second = panel.install(engine, "Autofeather");
  test();
  panel.update(4);
  EXPECT_TRUE(lit(AF_LAMP_1));
  EXPECT_TRUE(drawn(second, AF_LAMP_1).visible);
  panel.update();
  EXPECT_TRUE(lit(AF_LAMP_2) && lit(AF_LAMP_1));
  EXPECT_FALSE(drawn(second, AF_LAMP_2).visible || drawn(second, AF_LAMP_1).visible);
}

}  // namespace
