// engine_gauges_test.cpp — the engine and systems dials of Orvik_Engine through the stand-in
// host: engine selection by parameter string, and where each needle points.
//
// Needle angles are compared as directions (modulo a turn) with the direction from the
// needle's position to the dial point the instrument's calibration names, so a wrong row, a
// wrong table or a wrong variable shows up as a pointer that points elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/panel_host.h"

namespace {

struct Point {
  double x;
  double y;
};

constexpr double PI = 3.14159265358979323846;
constexpr double ANGLE_TOLERANCE_DEG = 1e-9;

double direction_deg(Point from, Point to) {
  return std::atan2(to.y - from.y, to.x - from.x) * 180.0 / PI;
}

// The turn from direction a to direction b, in (−180, 180].
double turn_deg(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

// The clockwise turn from direction a to direction b, in [0, 360).
double clockwise_deg(double a, double b) { return std::fmod(std::fmod(b - a, 360.0) + 360.0, 360.0); }

std::filesystem::path engine_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "Orvik_Engine.so";
}

class EngineDials : public testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& engine = panel.load(engine_library());

  const host::Drawn& drawn(host::Gauge& gauge, std::size_t index) {
    const auto& all = gauge.drawn();
    EXPECT_LT(index, all.size()) << gauge.name();
    return all.at(index);
  }

  // The token of the instance's element `index` variable (the first for a String).
  static uint32_t needle_token(host::Gauge& gauge, std::size_t index) {
    return reinterpret_cast<const NeedleElement*>(gauge.elements().at(index))->var.token;
  }

  // The direction the needle points, checked against the dial point.
  void expect_points_at(host::Gauge& gauge, std::size_t index, Point at) {
    const host::Drawn& needle = drawn(gauge, index);
    ASSERT_TRUE(needle.visible);
    EXPECT_NEAR(turn_deg(needle.angle_deg, direction_deg({needle.x, needle.y}, at)), 0.0,
                ANGLE_TOLERANCE_DEG)
        << gauge.name() << " element " << index << " at " << needle.angle_deg << " degrees";
  }
};

// ------------------------------------------------------------------------------------------------
// Engine selection
// ------------------------------------------------------------------------------------------------

// One re-targeted needle of each engine gauge: its element in tree order, its engine-1 token
// and the stride of the block that holds it (0: never re-targeted).
struct SelectCase {
  const char* name;
  const char* gauge;
  std::size_t element;
  uint32_t token;
  uint32_t stride;
};

void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.name; }

const SelectCase select_cases[] = {
    {"torque", "Torque", 1, 629, 19},
    {"t5", "T5_Temp", 1, 631, 19},
    {"gas_generator_small", "Gas Generator RPM", 1, 624, 19},
    {"gas_generator_large", "Gas Generator RPM", 2, 624, 19},
    {"propeller_small", "Propeller RPM", 1, 701, 8},
    {"propeller_large", "Propeller RPM", 2, 701, 8},
    {"oil_temp", "Oil_Temp", 1, 561, 10},
    {"fuel_flow", "Fuel_Flow", 1, 638, 19},
    {"hydraulic_left", "Hydr_Press_Indicator", 1, 732, 2},
    {"hydraulic_right_never", "Hydr_Press_Indicator", 2, 734, 0},
    {"brakes_left", "Brakes_Press_Indicator", 1, 732, 2},
    {"brakes_right_never", "Brakes_Press_Indicator", 2, 734, 0},
    {"volts", "Amp_Volt_Meter", 1, 761, 2},
    {"amperes", "Amp_Volt_Meter", 2, 762, 2},
    // Dials of both engines or of no engine: no gauge callback, nothing re-targeted.
    {"oil_press_left", "Oil_Press", 1, 562, 0},
    {"oil_press_right", "Oil_Press", 2, 572, 0},
    {"fuel_press_left", "Fuel_Press", 1, 625, 0},
    {"oat", "OAT_Indicator", 1, 341, 0},
    {"fuel_quantity_left", "Fuel_Quantity_Left", 1, 304, 0},
};

class EngineSelection : public EngineDials, public testing::WithParamInterface<SelectCase> {};

TEST_P(EngineSelection, EachEngineByItsParameter) {
  const SelectCase& c = GetParam();
  const std::pair<std::optional<std::string>, uint32_t> engines[] = {
      {std::nullopt, 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};
  for (const auto& [parameters, selected] : engines) {
    host::Gauge& gauge = panel.install(engine, c.gauge, parameters);
    EXPECT_EQ(needle_token(gauge, c.element), c.token + (selected - 1) * c.stride)
        << "parameter " << parameters.value_or("(none)");
  }
}

INSTANTIATE_TEST_SUITE_P(Gauges, EngineSelection, testing::ValuesIn(select_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ParameterCase {
  const char* name;
  const char* parameters;
  uint32_t torque_token;
};

void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }

const ParameterCase parameter_cases[] = {
    {"empty", "", 629},
    {"both_one_and_two", "2 and 1", 629},
    {"two_after_hash", "left #2", 629},
    {"two_after_slash", "engine/2", 629},
    {"three_among_words", "right engine 3 torque", 667},
    {"four_then_comment_three", "4 # not 3", 686},
    {"no_keyword", "left", 629},
};

class TorqueParameter : public EngineDials, public testing::WithParamInterface<ParameterCase> {};

TEST_P(TorqueParameter, SelectsTheEngine) {
  host::Gauge& torque = panel.install(engine, "Torque", std::string(GetParam().parameters));
  EXPECT_EQ(needle_token(torque, 1), GetParam().torque_token);
}

INSTANTIATE_TEST_SUITE_P(Strings, TorqueParameter, testing::ValuesIn(parameter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two instances of one gauge stand side by side, each reading its own engine; the module's
// own records stay those of engine 1.
TEST_F(EngineDials, TwoInstancesShowEngines1And2) {
  host::Gauge& left = panel.install(engine, "Torque", std::string("1"));
  host::Gauge& right = panel.install(engine, "Torque", std::string("2"));
  panel.vars().set(629, 0.0);
  panel.vars().set(648, 1.10565);
  panel.update();
  expect_points_at(left, 1, {235, 237});
  expect_points_at(right, 1, {206, 46});
  host::Gauge& again = panel.install(engine, "Torque");
  EXPECT_EQ(needle_token(again, 1), 629u) << "a later instance starts from engine 1's records";
}

// "Hydr_Press_Indicator" for engine 2: the left needle moves to 734 and so reads the same
// variable as the right one, which is never re-targeted.
TEST_F(EngineDials, HydraulicEngine2ReadsTheRightPressureTwice) {
  host::Gauge& hydr = panel.install(engine, "Hydr_Press_Indicator", std::string("2"));
  panel.vars().set(732, 0.0);
  panel.vars().set(734, 720000.0);
  panel.update();
  expect_points_at(hydr, 1, {120, 84});
  expect_points_at(hydr, 2, {184, 88});
}

// ------------------------------------------------------------------------------------------------
// Needles at their dial points: stops, end segments, tables stored in falling order
// ------------------------------------------------------------------------------------------------

struct NeedleCase {
  const char* name;
  const char* gauge;
  uint32_t token;
  double value;
  std::size_t element;
  Point at;
};

void PrintTo(const NeedleCase& c, std::ostream* out) { *out << c.name; }

const NeedleCase needle_cases[] = {
    // name                       gauge                  token  value        element  point
    {"torque_below_stop", "Torque", 629, -1.0, 1, {235, 237}},
    {"torque_between_minus_1_and_0", "Torque", 629, -0.5, 1, {235, 237}},
    {"torque_far_below", "Torque", 629, -40.0, 1, {235, 237}},
    {"torque_1800", "Torque", 629, 1.10565, 1, {206, 46}},
    {"torque_in_stop", "Torque", 629, 1.108, 1, {206, 46}},
    {"torque_far_above", "Torque", 629, 3.0, 1, {206, 46}},
    {"t5_0c", "T5_Temp", 631, 491.67, 1, {236, 236}},
    {"t5_550c", "T5_Temp", 631, 1481.67, 1, {115, 267}},
    {"t5_1200c", "T5_Temp", 631, 2651.67, 1, {142, 30}},
    {"t5_above_stop", "T5_Temp", 631, 4000.0, 1, {142, 30}},
    {"oil_temp_minus_10c", "Oil_Temp", 561, 473.67, 1, {265, 150}},
    {"oil_temp_50c", "Oil_Temp", 561, 581.67, 1, {150, 275}},
    {"oil_temp_150c", "Oil_Temp", 561, 761.67, 1, {150, 30}},
    {"oil_temp_above_160c", "Oil_Temp", 561, 900.0, 1, {170, 36}},
    {"fuel_flow_0", "Fuel_Flow", 638, 0.0, 1, {38, 144}},
    {"fuel_flow_500", "Fuel_Flow", 638, 500.0, 1, {162, 144}},
    {"fuel_flow_above_stop", "Fuel_Flow", 638, 800.0, 1, {162, 144}},
    {"oil_press_left_0", "Oil_Press", 562, 0.0, 1, {259, 190}},
    {"oil_press_right_130psi", "Oil_Press", 572, 18720.0, 2, {266, 120}},
    {"fuel_press_below_0", "Fuel_Press", 625, -3.0, 1, {38, 120}},
    {"fuel_press_55", "Fuel_Press", 625, 55.0, 1, {271, 140}},
    {"fuel_press_right_50psi", "Fuel_Press", 644, 110.0, 2, {42, 200}},
    {"fuel_press_above_stop", "Fuel_Press", 644, 150.0, 2, {42, 200}},
    {"oat_0", "OAT_Indicator", 341, 0.0, 1, {38, 150}},
    {"oat_minus_70", "OAT_Indicator", 341, -70.0, 1, {222, 249}},
    {"oat_above_80", "OAT_Indicator", 341, 95.0, 1, {229, 65}},
    {"hydraulic_left_0", "Hydr_Press_Indicator", 732, 0.0, 1, {122, 219}},
    {"hydraulic_right_0", "Hydr_Press_Indicator", 734, 0.0, 2, {178, 215}},
    {"hydraulic_left_2500psi", "Hydr_Press_Indicator", 732, 360000.0, 1, {140, 150}},
    {"hydraulic_left_above_stop", "Hydr_Press_Indicator", 732, 900000.0, 1, {120, 84}},
    {"hydraulic_right_above_stop", "Hydr_Press_Indicator", 734, 1000000.0, 2, {184, 88}},
    {"hydraulic_left_below_0", "Hydr_Press_Indicator", 732, -1.0, 1, {110, 230}},
    {"brakes_left_0", "Brakes_Press_Indicator", 732, 0.0, 1, {122, 219}},
    {"brakes_left_2500psi", "Brakes_Press_Indicator", 732, 378000.0, 1, {140, 150}},
    {"brakes_right_500psi", "Brakes_Press_Indicator", 734, 75600.0, 2, {176, 207}},
    {"brakes_right_stop", "Brakes_Press_Indicator", 734, 756000.0, 2, {184, 88}},
    {"brakes_left_above_stop", "Brakes_Press_Indicator", 732, 1000000.0, 1, {120, 84}},
    {"volts_30", "Amp_Volt_Meter", 761, 30.0, 1, {94, 69}},
    {"volts_above_stop", "Amp_Volt_Meter", 761, 45.0, 1, {94, 69}},
    {"volts_0", "Amp_Volt_Meter", 761, 0.0, 1, {94, 204}},
    {"volts_below_0", "Amp_Volt_Meter", 761, -7.0, 1, {94, 204}},
    {"amperes_0_straight_left", "Amp_Volt_Meter", 762, 0.0, 2, {150, 135}},
    {"amperes_minus_60", "Amp_Volt_Meter", 762, -60.0, 2, {178, 204}},
    {"amperes_60", "Amp_Volt_Meter", 762, 60.0, 2, {179, 69}},
    {"fuel_quantity_left_0", "Fuel_Quantity_Left", 304, 0.0, 1, {40, 151}},
    {"fuel_quantity_left_minus_1", "Fuel_Quantity_Left", 304, -1.0, 1, {53, 161}},
    {"fuel_quantity_left_1500lb", "Fuel_Quantity_Left", 304, 249.9408094719387, 1, {159, 157}},
    {"fuel_quantity_left_stop", "Fuel_Quantity_Left", 304, 257.5147733953308, 1, {159, 157}},
    {"fuel_quantity_right_1500lb", "Fuel_Quantity_Right", 303, 249.9408094719387, 1, {159, 157}},
    {"gas_generator_large_100", "Gas Generator RPM", 624, 100.0, 2, {30, 150}},
    {"gas_generator_small_5_down", "Gas Generator RPM", 624, 5.0, 1, {101, 127}},
    {"gas_generator_small_37_down", "Gas Generator RPM", 624, 35.0, 1, {101, 127}},
    {"propeller_large_100", "Propeller RPM", 701, 1.0, 2, {30, 150}},
    {"propeller_small_100_up", "Propeller RPM", 701, 1.0, 1, {101, 53}},
    {"propeller_small_95_down", "Propeller RPM", 701, 0.95, 1, {101, 127}},
};

class NeedlePoints : public EngineDials, public testing::WithParamInterface<NeedleCase> {};

TEST_P(NeedlePoints, AtItsDialPoint) {
  const NeedleCase& c = GetParam();
  host::Gauge& gauge = panel.install(engine, c.gauge);
  panel.vars().set(c.token, c.value);
  panel.update();
  expect_points_at(gauge, c.element, c.at);
}

INSTANTIATE_TEST_SUITE_P(Cases, NeedlePoints, testing::ValuesIn(needle_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Halfway in value between 550 and 800 °C the T5 needle stands halfway in angle between their
// points, turning clockwise through the top-left of the dial.
TEST_F(EngineDials, T5HalfwayBetween550And800IsHalfwayInAngle) {
  host::Gauge& t5 = panel.install(engine, "T5_Temp");
  panel.vars().set(631, 1706.67);
  panel.update();
  const Point centre = {150, 150};
  const double at_550 = direction_deg(centre, {115, 267});
  const double sweep = clockwise_deg(at_550, direction_deg(centre, {56, 74}));
  EXPECT_NEAR(turn_deg(drawn(t5, 1).angle_deg, at_550 + sweep / 2), 0.0, 1e-6);
}

// Oil pressure's one segment turns 325 degrees clockwise: halfway up the scale the needle
// points to the left of the dial, not the right, as the shorter way round would give.
TEST_F(EngineDials, OilPressureTurnsTheLongWayRound) {
  host::Gauge& oil = panel.install(engine, "Oil_Press");
  panel.vars().set(562, 0.0);
  panel.update();
  const double at_0 = drawn(oil, 1).angle_deg;
  panel.vars().set(562, 9360.0);
  panel.update();
  const double at_half = drawn(oil, 1).angle_deg;
  const Point centre = {150, 150};
  const double sweep = clockwise_deg(direction_deg(centre, {259, 190}), direction_deg(centre, {266, 120}));
  EXPECT_NEAR(sweep, 325.35, 0.05);
  EXPECT_NEAR(at_half - at_0, sweep / 2, 1e-6);
  EXPECT_NEAR(turn_deg(at_half, 180.0), 0.0, 5.0) << "halfway points left";
  EXPECT_NEAR(turn_deg(drawn(oil, 2).angle_deg, at_0), 0.0, 1e-9) << "the R needle reads 572";
}

// The small speed pointers continue their half-turn table: ten whole turns from 0 to 100 %.
TEST_F(EngineDials, SmallSpeedPointersTurnOncePer10Percent) {
  struct Dial {
    const char* gauge;
    uint32_t token;
    double full;
  };
  for (const Dial& d : {Dial{"Gas Generator RPM", 624, 100.0}, Dial{"Propeller RPM", 701, 1.0}}) {
    host::Gauge& gauge = panel.install(engine, d.gauge);
    panel.vars().set(d.token, 0.0);
    panel.update();
    const double at_0 = drawn(gauge, 1).angle_deg;
    panel.vars().set(d.token, d.full);
    panel.update();
    EXPECT_NEAR(drawn(gauge, 1).angle_deg - at_0, 3600.0, 1e-6) << d.gauge;
  }
}

// The hydraulic scales face each other: as the pressure rises the left needle turns
// anticlockwise, the right one clockwise; so do the brake needles.
TEST_F(EngineDials, PressureScalesTurnOppositeWays) {
  for (const char* name : {"Hydr_Press_Indicator", "Brakes_Press_Indicator"}) {
    host::Gauge& gauge = panel.install(engine, name);
    panel.vars().set(732, 0.0);
    panel.vars().set(734, 0.0);
    panel.update();
    const double left_0 = drawn(gauge, 1).angle_deg, right_0 = drawn(gauge, 2).angle_deg;
    panel.vars().set(732, 300000.0);
    panel.vars().set(734, 300000.0);
    panel.update();
    EXPECT_LT(drawn(gauge, 1).angle_deg, left_0) << name << ": left anticlockwise";
    EXPECT_GT(drawn(gauge, 2).angle_deg, right_0) << name << ": right clockwise";
    panel.remove(gauge);
  }
}

// Tooltips: the pressure dials have one per half, the ampere half of the Amp_Volt_Meter one of
// its own and the volt half none.
TEST_F(EngineDials, TooltipsByHalf) {
  host::Gauge& hydr = panel.install(engine, "Hydr_Press_Indicator");
  host::Gauge& amp = panel.install(engine, "Amp_Volt_Meter");
  host::Gauge& torque = panel.install(engine, "Torque");
  EXPECT_EQ(panel.tooltip(hydr, 40, 150), 0xa41bu);
  EXPECT_EQ(panel.tooltip(hydr, 260, 150), 0xa41bu);
  EXPECT_EQ(panel.tooltip(amp, 40, 135), 0u);
  EXPECT_EQ(panel.tooltip(amp, 200, 135), 0xab0bu);
  EXPECT_EQ(panel.tooltip(torque, 150, 150), 0xab70u);
  EXPECT_FALSE(panel.mouse(torque, 150, 150).hit) << "tooltip only";
}

}  // namespace
