// air_data_test.cpp — "Airspeed", "Vertical_Speed" and "Altimeter" as the host shows them.
//
// Each test installs one gauge in the stand-in host, sets the simulator variables, runs one
// panel update and looks at what the host would draw. Needle angles are compared as
// directions (modulo a turn) with the direction from the needle's position to the dial point
// that the instrument's calibration names, so a wrong row or a wrong table shows up as a
// pointer that points elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/panel_host.h"

namespace {

// ------------------------------------------------------------------------------------------------
// Helpers
// ------------------------------------------------------------------------------------------------

struct Point {
  double x;
  double y;
};

constexpr double PI = 3.14159265358979323846;

// Direction from `from` to `to`, degrees clockwise from +x on the bitmap (y downwards).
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

constexpr double ANGLE_TOLERANCE_DEG = 1e-9;

// Vertical speed in the variable's unit (m/s × 256) for n × 1 000 ft/min, as the dial's
// calibration states it.
constexpr double VS_UNIT_PER_1000_FPM = 1300.4799583846413;

std::filesystem::path instr_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "Orvik_Instr.so";
}

class AirData : public testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& instr = panel.load(instr_library());

  const host::Drawn& drawn(host::Gauge& gauge, std::size_t index) {
    const auto& all = gauge.drawn();
    EXPECT_LT(index, all.size());
    return all.at(index);
  }
};

// ------------------------------------------------------------------------------------------------
// Airspeed: tree order dial, maximum-speed pointer, airspeed pointer, bezel.
// ------------------------------------------------------------------------------------------------

enum : std::size_t { ASI_DIAL, ASI_LIMIT_POINTER, ASI_POINTER, ASI_BEZEL, ASI_ELEMENTS };

constexpr Point ASI_CENTRE = {148, 150};

struct AirspeedCase {
  const char* name;
  double airspeed_kt;  // variable 61
  double limit_kt;     // variable 63 carries knots × 128
  Point airspeed_at;   // dial point the airspeed pointer points at
  Point limit_at;      // dial point the maximum-speed pointer points at
};

void PrintTo(const AirspeedCase& c, std::ostream* out) { *out << c.name; }

const AirspeedCase airspeed_cases[] = {
    // name                   ias    limit   airspeed_at  limit_at
    {"zero", 0, 250, {128, 43}, {46, 143}},
    {"sixty_and_limit_200", 60, 200, {148, 50}, {78, 221}},
    {"table_rows_100_140", 100, 140, {250, 132}, {206, 237}},
    {"both_at_320", 320, 320, {91, 65}, {91, 65}},
    {"both_above_320_stop", 350, 330, {91, 65}, {91, 65}},
    {"both_at_400_stop", 400, 400, {91, 65}, {91, 65}},
    {"both_far_beyond_stop", 520, 900, {91, 65}, {91, 65}},
};

class AirspeedPointers : public AirData, public testing::WithParamInterface<AirspeedCase> {};

TEST_P(AirspeedPointers, PointAtTheirDialPoints) {
  const AirspeedCase& c = GetParam();
  host::Gauge& asi = panel.install(instr, "Airspeed");
  panel.vars().set(61, c.airspeed_kt);
  panel.vars().set(63, c.limit_kt * 128.0);
  panel.update();
  ASSERT_EQ(asi.drawn().size(), ASI_ELEMENTS);

  const host::Drawn& pointer = drawn(asi, ASI_POINTER);
  const host::Drawn& limit = drawn(asi, ASI_LIMIT_POINTER);
  EXPECT_NEAR(turn_deg(pointer.angle_deg, direction_deg(ASI_CENTRE, c.airspeed_at)), 0.0,
              ANGLE_TOLERANCE_DEG);
  EXPECT_NEAR(turn_deg(limit.angle_deg, direction_deg(ASI_CENTRE, c.limit_at)), 0.0,
              ANGLE_TOLERANCE_DEG);
}

INSTANTIATE_TEST_SUITE_P(Cases, AirspeedPointers, testing::ValuesIn(airspeed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Vertical_Speed: tree order dial, pointer, bezel.
// ------------------------------------------------------------------------------------------------

enum : std::size_t { VSI_DIAL, VSI_POINTER, VSI_BEZEL, VSI_ELEMENTS };

constexpr Point VSI_CENTRE = {150, 150};
constexpr Point VSI_CLIMB_STOP = {265, 137};
constexpr Point VSI_DESCENT_STOP = {265, 167};

struct VerticalSpeedCase {
  const char* name;
  double thousands_fpm;
  Point at;
};

void PrintTo(const VerticalSpeedCase& c, std::ostream* out) { *out << c.name; }

const VerticalSpeedCase vertical_speed_cases[] = {
    // name                 1 000 ft/min  dial point
    {"climb_1000", 1, {100, 57}},
    {"climb_3000", 3, {229, 71}},
    {"climb_6000_stop", 6, VSI_CLIMB_STOP},
    {"climb_7000", 7, VSI_CLIMB_STOP},
    {"climb_15000", 15, VSI_CLIMB_STOP},
    {"descent_1000", -1, {101, 247}},
    {"descent_3000", -3, {229, 233}},
    {"descent_6000_stop", -6, VSI_DESCENT_STOP},
    {"descent_7000", -7, VSI_DESCENT_STOP},
    {"descent_20000", -20, VSI_DESCENT_STOP},
};

class VerticalSpeedPointer : public AirData,
                             public testing::WithParamInterface<VerticalSpeedCase> {};

TEST_P(VerticalSpeedPointer, PointsAtItsDialPoint) {
  const VerticalSpeedCase& c = GetParam();
  host::Gauge& vsi = panel.install(instr, "Vertical_Speed");
  panel.vars().set(65, c.thousands_fpm * VS_UNIT_PER_1000_FPM);
  panel.update();
  ASSERT_EQ(vsi.drawn().size(), VSI_ELEMENTS);
  EXPECT_NEAR(turn_deg(drawn(vsi, VSI_POINTER).angle_deg, direction_deg(VSI_CENTRE, c.at)), 0.0,
              ANGLE_TOLERANCE_DEG);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerticalSpeedPointer, testing::ValuesIn(vertical_speed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Level flight: the table has no row for 0, so the pointer stands halfway in angle between the
// −1 000 and +1 000 ft/min points, sweeping through the left of the dial (not the right, which
// the shorter way round would give).
TEST_F(AirData, VerticalSpeedZeroLiesHalfwayThroughTheLeft) {
  host::Gauge& vsi = panel.install(instr, "Vertical_Speed");
  panel.vars().set(65, 0.0);
  panel.update();
  const double at_zero = drawn(vsi, VSI_POINTER).angle_deg;

  const double descent_1000 = direction_deg(VSI_CENTRE, {101, 247});  // lower left
  const double climb_1000 = direction_deg(VSI_CENTRE, {100, 57});     // upper left
  const double clockwise_sweep = std::fmod(climb_1000 - descent_1000 + 360.0, 360.0);
  const double halfway = descent_1000 + clockwise_sweep / 2.0;
  EXPECT_NEAR(turn_deg(at_zero, halfway), 0.0, ANGLE_TOLERANCE_DEG);
  EXPECT_NEAR(turn_deg(at_zero, 180.0), 0.0, 1.0) << "the pointer is at the left of the dial";
}

// ------------------------------------------------------------------------------------------------
// Altimeter: tree order dial, four setting drums (units to thousands of hPa), four altitude
// drums (tens to ten-thousands of feet), flag, pointer, bezel, knob.
// ------------------------------------------------------------------------------------------------

enum : std::size_t {
  ALT_DIAL,
  ALT_UNITS_HPA,
  ALT_TENS_HPA,
  ALT_HUNDREDS_HPA,
  ALT_THOUSANDS_HPA,
  ALT_TENS_FT,
  ALT_HUNDREDS_FT,
  ALT_THOUSANDS_FT,
  ALT_TEN_THOUSANDS_FT,
  ALT_FLAG,
  ALT_POINTER,
  ALT_BEZEL,
  ALT_KNOB,
  ALT_ELEMENTS
};

constexpr Point ALT_CENTRE = {150, 150};
constexpr Point ALT_KNOB_CENTRE = {26, 260};

// One drum's reading under its window (the drum's y value is its turn minus the reading).
struct DrumReading {
  std::size_t element;
  double turn;
  double reads;
};

void expect_drums(host::Gauge& gauge, const std::vector<DrumReading>& drums) {
  for (const DrumReading& d : drums) {
    const host::Drawn& drum = gauge.drawn().at(d.element);
    EXPECT_EQ(drum.kind, ELEMENT_MOVING) << "element " << d.element;
    EXPECT_DOUBLE_EQ(drum.value_y, d.turn - d.reads) << "element " << d.element;
  }
}

struct AltitudeCase {
  const char* name;
  double altitude_ft;
  double tens, hundreds, thousands, ten_thousands;  // readings of the altitude drums
  bool flag_shown;
  double pointer_turns;  // fraction of a turn clockwise from the top
};

void PrintTo(const AltitudeCase& c, std::ostream* out) { *out << c.name; }

const AltitudeCase altitude_cases[] = {
    // name                   ft        tens hundreds thousands ten_thou flag   pointer
    {"ground", 0, 0, 0, 0, 0, true, 0.0},
    {"ft_995_rolling", 995, 95, 950, 500, 0, true, 0.995},
    {"just_below_1000", 999.5, 99.5, 995, 950, 0, true, 0.9995},
    {"ft_1000_flag_hidden", 1000, 0, 0, 1000, 0, false, 0.0},
    {"ft_minus_50", -50, 50, 900, 9000, 90000, true, -0.05},
    {"ft_12250", 12250, 50, 200, 2000, 10000, false, 0.25},
    {"ft_9995_carry_into_ten_thousands", 9995, 95, 950, 9500, 5000, false, 0.995},
};

class AltimeterAltitude : public AirData, public testing::WithParamInterface<AltitudeCase> {};

TEST_P(AltimeterAltitude, CounterFlagAndPointer) {
  const AltitudeCase& c = GetParam();
  host::Gauge& alt = panel.install(instr, "Altimeter");
  panel.vars().set(74, c.altitude_ft);
  panel.vars().set(75, 1013.0);
  panel.update();
  ASSERT_EQ(alt.drawn().size(), ALT_ELEMENTS);

  expect_drums(alt, {{ALT_TENS_FT, 100, c.tens},
                     {ALT_HUNDREDS_FT, 1000, c.hundreds},
                     {ALT_THOUSANDS_FT, 10000, c.thousands},
                     {ALT_TEN_THOUSANDS_FT, 100000, c.ten_thousands}});

  const host::Drawn& flag = drawn(alt, ALT_FLAG);
  EXPECT_EQ(flag.visible, c.flag_shown);
  if (c.flag_shown) {
    EXPECT_EQ(flag.bitmap, 1450);
  }

  const double top = direction_deg(ALT_CENTRE, {150, 100});
  EXPECT_NEAR(turn_deg(drawn(alt, ALT_POINTER).angle_deg, top + 360.0 * c.pointer_turns), 0.0,
              ANGLE_TOLERANCE_DEG);
}

INSTANTIATE_TEST_SUITE_P(Cases, AltimeterAltitude, testing::ValuesIn(altitude_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BaroCase {
  const char* name;
  double setting_hpa;
  double units, tens, hundreds, thousands;  // readings of the setting drums
  double knob_deg;                          // knob turn clockwise from its 1013 hPa point
};

void PrintTo(const BaroCase& c, std::ostream* out) { *out << c.name; }

const BaroCase baro_cases[] = {
    // name                    hPa      units tens hundreds thousands knob
    {"standard_1013", 1013, 3, 10, 0, 1000, 0},
    {"half_above_1013", 1013.5, 3.5, 10, 0, 1000, 0.5 / 57.0 * 180.0},
    {"tens_rolls_above_1019", 1019.5, 9.5, 15, 0, 1000, 6.5 / 57.0 * 180.0},
    {"carry_below_1000", 999.5, 9.5, 95, 950, 500, -13.5 / 57.0 * 180.0},
    {"knob_half_turn_1070", 1070, 0, 70, 0, 1000, 180},
};

class AltimeterSetting : public AirData, public testing::WithParamInterface<BaroCase> {};

TEST_P(AltimeterSetting, CounterAndKnob) {
  const BaroCase& c = GetParam();
  host::Gauge& alt = panel.install(instr, "Altimeter");
  panel.vars().set(74, 2000.0);
  panel.vars().set(75, c.setting_hpa);
  panel.update();
  ASSERT_EQ(alt.drawn().size(), ALT_ELEMENTS);

  expect_drums(alt, {{ALT_UNITS_HPA, 10, c.units},
                     {ALT_TENS_HPA, 100, c.tens},
                     {ALT_HUNDREDS_HPA, 1000, c.hundreds},
                     {ALT_THOUSANDS_HPA, 10000, c.thousands}});

  const double at_1013 = direction_deg(ALT_KNOB_CENTRE, {47, 260});
  EXPECT_NEAR(turn_deg(drawn(alt, ALT_KNOB).angle_deg, at_1013 + c.knob_deg), 0.0,
              ANGLE_TOLERANCE_DEG);
}

INSTANTIATE_TEST_SUITE_P(Cases, AltimeterSetting, testing::ValuesIn(baro_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Mouse areas
// ------------------------------------------------------------------------------------------------

constexpr uint32_t BARO_UP = 0x1015b;
constexpr uint32_t BARO_DOWN = 0x1015c;
constexpr uint32_t HELD = MOUSE_REPEAT;

struct MouseCase {
  const char* name;
  const char* gauge;
  int32_t x, y;
  uint32_t flags;
  uint32_t event;  // 0: the click does nothing
  uint32_t tooltip;
};

void PrintTo(const MouseCase& c, std::ostream* out) { *out << c.name; }

const MouseCase mouse_cases[] = {
    // name                       gauge             x    y    flags        event      tooltip
    {"knob_left_lowers", "Altimeter", 15, 260, MOUSE_CLICK, BARO_DOWN, 0xab3a},
    {"knob_left_repeats_held", "Altimeter", 15, 260, HELD, BARO_DOWN, 0xab3a},
    {"knob_left_top_left_px", "Altimeter", 5, 239, MOUSE_CLICK, BARO_DOWN, 0xab3a},
    {"knob_left_bottom_right_px", "Altimeter", 25, 280, MOUSE_CLICK, BARO_DOWN, 0xab3a},
    {"knob_right_raises", "Altimeter", 36, 260, MOUSE_CLICK, BARO_UP, 0xab3a},
    {"knob_right_repeats_held", "Altimeter", 36, 260, HELD, BARO_UP, 0xab3a},
    {"knob_right_top_left_px", "Altimeter", 26, 239, MOUSE_CLICK, BARO_UP, 0xab3a},
    {"knob_right_bottom_right_px", "Altimeter", 46, 280, MOUSE_CLICK, BARO_UP, 0xab3a},
    {"left_of_knob", "Altimeter", 4, 260, MOUSE_CLICK, 0, 0xab07},
    {"right_of_knob", "Altimeter", 47, 260, MOUSE_CLICK, 0, 0xab07},
    {"above_knob", "Altimeter", 20, 238, MOUSE_CLICK, 0, 0xab07},
    {"below_knob", "Altimeter", 20, 281, MOUSE_CLICK, 0, 0xab07},
    {"altimeter_dial", "Altimeter", 150, 150, MOUSE_CLICK, 0, 0xab07},
    {"airspeed_dial", "Airspeed", 150, 150, MOUSE_CLICK, 0, 0xab02},
    {"airspeed_corner", "Airspeed", 2, 2, MOUSE_CLICK, 0, 0xab02},
    {"vertical_speed_dial", "Vertical_Speed", 150, 150, MOUSE_CLICK, 0, 0xab76},
};

class MouseAreas : public AirData, public testing::WithParamInterface<MouseCase> {};

TEST_P(MouseAreas, EventAndTooltip) {
  const MouseCase& c = GetParam();
  host::Gauge& gauge = panel.install(instr, c.gauge);
  panel.update();
  EXPECT_EQ(panel.tooltip(gauge, c.x, c.y), c.tooltip);

  const host::MouseResult result = panel.mouse(gauge, c.x, c.y, c.flags);
  EXPECT_EQ(result.hit, c.event != 0);
  EXPECT_FALSE(result.handler_called);
  EXPECT_EQ(result.event_id, c.event);
  if (c.event != 0) {
    ASSERT_EQ(panel.events().size(), 1u);
    EXPECT_EQ(panel.events()[0].id, c.event);
  } else {
    EXPECT_TRUE(panel.events().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseAreas, testing::ValuesIn(mouse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Failure bindings: which elements the host parks under which failure. Every binding of these
// gauges is action 1; elements not listed have none.
// ------------------------------------------------------------------------------------------------

struct BindingCase {
  const char* name;
  const char* gauge;
  std::size_t elements;
  std::vector<std::size_t> bound;  // tree indices carrying the binding
  uint32_t key;
};

void PrintTo(const BindingCase& c, std::ostream* out) { *out << c.name; }

const BindingCase binding_cases[] = {
    {"airspeed_pointer_only", "Airspeed", ASI_ELEMENTS, {ASI_POINTER}, 6},
    {"vertical_speed_pointer", "Vertical_Speed", VSI_ELEMENTS, {VSI_POINTER}, 19},
    {"altimeter_altitude_elements",
     "Altimeter",
     ALT_ELEMENTS,
     {ALT_TENS_FT, ALT_HUNDREDS_FT, ALT_THOUSANDS_FT, ALT_TEN_THOUSANDS_FT, ALT_FLAG, ALT_POINTER},
     3},
};

class FailureBindings : public AirData, public testing::WithParamInterface<BindingCase> {};

TEST_P(FailureBindings, AsData) {
  const BindingCase& c = GetParam();
  host::Gauge& gauge = panel.install(instr, c.gauge);
  const std::vector<GaugeElement*>& elements = gauge.elements();
  ASSERT_EQ(elements.size(), c.elements);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const FailureBinding* rows = elements[i]->failures;
    const bool bound = std::find(c.bound.begin(), c.bound.end(), i) != c.bound.end();
    if (!bound) {
      EXPECT_TRUE(rows == nullptr || rows[0].key == 0) << "element " << i << " has a binding";
      continue;
    }
    ASSERT_NE(rows, nullptr) << "element " << i;
    EXPECT_EQ(rows[0].key, c.key) << "element " << i;
    EXPECT_EQ(rows[0].action, 1u) << "element " << i;
    EXPECT_EQ(rows[1].key, 0u) << "element " << i << ": one binding, then the end row";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureBindings, testing::ValuesIn(binding_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
