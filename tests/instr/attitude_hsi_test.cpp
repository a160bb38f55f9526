// attitude_hsi_test.cpp — "Attitude", "HSI", "Turn_Coordinator" and "Magnetic_Compass" as the
// stand-in host shows them: each case sets the simulator variables, runs panel updates and
// looks at what the host would draw.
#include <string>

#include "tests/instr/instr_test.h"

namespace {

using namespace instr_test;

// ================================================================================================
// Attitude: frame, sphere, bank scale, bank pointer, aircraft symbol, pitch bar, bank bar,
// FD flag, guidance flag, bezel, ball, tube.
// ================================================================================================

enum : std::size_t {
  ATT_FRAME,
  ATT_SPHERE,
  ATT_BANK_SCALE,
  ATT_BANK_POINTER,
  ATT_SYMBOL,
  ATT_PITCH_BAR,
  ATT_BANK_BAR,
  ATT_FD_FLAG,
  ATT_GUIDANCE_FLAG,
  ATT_BEZEL,
  ATT_BALL,
  ATT_TUBE,
  ATT_ELEMENTS
};

class Attitude : public Instr {
 protected:
  host::Gauge& gauge = install("Attitude");
  void SetUp() override {
    panel.vars().set(755, 28.0);  // a good supply
    panel.vars().set_int(279, 0);
    panel.vars().set_int(285, 0);
    panel.vars().set(848, 0.0);
  }
};

// The sphere moves 2.5 pixels per degree of pitch and stops at ±35°; it turns with the bank in
// the sprite's counter-clockwise sense, as the bank pointer does on the needle's.
TEST_F(Attitude, SphereHoldsPitchAt35DegreesAndTurnsWithTheBank) {
  struct Case {
    double pitch, shown;
  };
  for (const Case c : {Case{50, 35}, Case{35, 35}, Case{20, 20}, Case{-34.5, -34.5},
                       Case{-50, -35}}) {
    panel.vars().set(78, c.pitch);
    panel.vars().set(80, 30.0);
    panel.update();
    ASSERT_EQ(gauge.drawn().size(), ATT_ELEMENTS);
    const host::Drawn& sphere = drawn(gauge, ATT_SPHERE);
    EXPECT_EQ(sphere.value_y, c.shown) << "pitch " << c.pitch;
    EXPECT_EQ(sphere.dy, -c.shown * 2.5) << "pitch " << c.pitch << ": nose down raises the sphere";
    EXPECT_EQ(sphere.angle_deg, -30.0);
  }
}

struct CommandBarCase {
  const char* name;
  double engaged;  // variable 792
  double pitch, pitch_command, bank, bank_command;
  double pitch_bar_px, bank_bar_px;
};

const CommandBarCase command_bar_cases[] = {
    // name                  792   pitch cmd   bank cmd   pitch px bank px
    {"two_degrees_above", 1.0, 3, 5, 0, 0, 6, 0},
    {"twenty_above_at_limit", 1.0, 0, 20, 0, 0, 30, 0},
    {"twenty_below_at_limit", 1.0, 0, -20, 0, 0, -30, 0},
    {"bank_command_10_right", 1.0, 0, 0, 5, 15, 0, -20},
    {"bank_command_far_left", 1.0, 0, 0, 10, -40, 0, 30},
    {"engaged_2_is_not_engaged", 2.0, 0, 20, 0, 10, 0, 0},
    {"just_under_1_is_not_engaged", 0.9999999, 0, 20, 0, 10, 0, 0},
    {"off", 0.0, 0, 20, 0, 10, 0, 0},
};

class AttitudeCommandBars : public Attitude, public testing::WithParamInterface<CommandBarCase> {};

TEST_P(AttitudeCommandBars, MoveWithTheCommandErrorOnlyWhileEngagedExactly) {
  const CommandBarCase& c = GetParam();
  panel.vars().set(792, c.engaged);
  panel.vars().set(78, c.pitch);
  panel.vars().set(793, c.pitch_command);
  panel.vars().set(80, c.bank);
  panel.vars().set(794, c.bank_command);
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(gauge, ATT_PITCH_BAR).dy, c.pitch_bar_px);
  EXPECT_DOUBLE_EQ(drawn(gauge, ATT_BANK_BAR).dx, c.bank_bar_px);
  EXPECT_EQ(drawn(gauge, ATT_PITCH_BAR).dx, 0.0);
  EXPECT_EQ(drawn(gauge, ATT_BANK_BAR).dy, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AttitudeCommandBars, testing::ValuesIn(command_bar_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AttitudeFlagCase {
  const char* name;
  double engaged;     // 792
  bool supply_lost;   // 279 as an integer
  double source;      // 848
  bool radio_failed;  // 285 as an integer
  double volts;       // 755
  bool fd_flag, guidance_flag;  // shown
};

const AttitudeFlagCase attitude_flag_cases[] = {
    // name                          792  279    848  285    V     FD     guidance
    {"engaged_radio_good", 1.0, false, 0, false, 28, false, false},
    {"engaged_2_fd_flag_only", 2.0, false, 0, false, 28, true, false},
    {"half_shows_both", 0.5, false, 0, false, 28, true, true},
    {"not_engaged", 0.0, false, 0, false, 28, true, true},
    {"supply_lost", 1.0, true, 0, false, 28, false, true},
    {"radio_failed", 1.0, false, 0, true, 28, false, true},
    {"radio_under_10_volts", 1.0, false, 0, false, 9.9, false, true},
    {"radio_at_10_volts", 1.0, false, 0, false, 10, false, false},
    {"gps_ignores_radio_and_volts", 1.0, false, 1, true, 5, false, false},
    {"gps_supply_lost", 1.0, true, 1, false, 28, false, true},
};

class AttitudeFlags : public Attitude, public testing::WithParamInterface<AttitudeFlagCase> {};

TEST_P(AttitudeFlags, ShowWithoutGuidance) {
  const AttitudeFlagCase& c = GetParam();
  panel.vars().set(792, c.engaged);
  panel.vars().set_int(279, c.supply_lost ? 1 : 0);
  panel.vars().set(848, c.source);
  panel.vars().set_int(285, c.radio_failed ? 1 : 0);
  panel.vars().set(755, c.volts);
  panel.update();
  EXPECT_EQ(picture(gauge, ATT_FD_FLAG), c.fd_flag ? 3220 : -1);
  EXPECT_EQ(picture(gauge, ATT_GUIDANCE_FLAG), c.guidance_flag ? 3240 : -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, AttitudeFlags, testing::ValuesIn(attitude_flag_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Variable 279 is an integer variable: a real 1.0 in its value field reads as the integer 0
// (the first four bytes), so the guidance flag stays hidden.
TEST_F(Attitude, SupplyLostIsReadAsAnInteger) {
  panel.vars().set(792, 1.0);
  panel.vars().set(279, 1.0);
  panel.update();
  EXPECT_EQ(picture(gauge, ATT_GUIDANCE_FLAG), -1);
}

// The ball runs along the tube: v × 0.2265625 pixels sideways, v²/4096 up.
TEST_F(Attitude, BallRunsAlongTheTube) {
  panel.vars().set(69, 0.0);
  panel.update();
  EXPECT_EQ(drawn(gauge, ATT_BALL).x, 140.0);
  EXPECT_EQ(drawn(gauge, ATT_BALL).y, 264.0);
  panel.vars().set(69, -64.0);
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(gauge, ATT_BALL).dx, -14.5);
  EXPECT_DOUBLE_EQ(drawn(gauge, ATT_BALL).dy, -1.0);
}

// ================================================================================================
// HSI: frame, card, marker, NAV flag, TO/FROM, course arrow, deviation bar, HDG flag,
// glideslope pointer, VERT flag, bezel, course knob, heading knob.
// ================================================================================================

enum : std::size_t {
  HSI_FRAME,
  HSI_CARD,
  HSI_MARKER,
  HSI_NAV_FLAG,
  HSI_TO_FROM,
  HSI_COURSE,
  HSI_BAR,
  HSI_HDG_FLAG,
  HSI_GLIDESLOPE,
  HSI_VERT_FLAG,
  HSI_BEZEL,
  HSI_COURSE_KNOB,
  HSI_HEADING_KNOB,
  HSI_ELEMENTS
};

class Hsi : public Instr {
 protected:
  host::Gauge& gauge = install("HSI");
  void SetUp() override {
    panel.vars().set_int(279, 0);
    panel.vars().set_int(282, 0);
    panel.vars().set_int(285, 0);
    panel.vars().set_int(288, 0);
    panel.vars().set(755, 28.0);
  }
};

// Heading 090, course 120, marker 100. The card turns −90, the marker 10 and the course arrow
// 30 on the card; the bar's rotation callback gives 30, which its scale −1 makes −30 in the
// sprite's counter-clockwise sense: the same turn as the arrow's on the dial.
TEST_F(Hsi, CardMarkerCourseAndBarTurnTogether) {
  panel.vars().set(84, 90.0);
  panel.vars().set(854, 120.0);
  panel.vars().set(855, 100.0);
  panel.vars().set(849, 0.5);
  panel.update();
  ASSERT_EQ(gauge.drawn().size(), HSI_ELEMENTS);
  EXPECT_EQ(drawn(gauge, HSI_CARD).angle_deg, -90.0);
  EXPECT_EQ(drawn(gauge, HSI_MARKER).angle_deg, 10.0);
  EXPECT_EQ(drawn(gauge, HSI_COURSE).angle_deg, 30.0);
  EXPECT_EQ(drawn(gauge, HSI_BAR).value_angle, 30.0);
  EXPECT_EQ(drawn(gauge, HSI_BAR).angle_deg, -30.0);
  EXPECT_EQ(drawn(gauge, HSI_BAR).dx, -18.0) << "36 pixels per unit, leftwards";
  EXPECT_EQ(drawn(gauge, HSI_BAR).dy, 0.0) << "the bar never moves vertically";
}

// The TO/FROM indicator precedes the course arrow in the tree, so it shows the course offset
// of the update before: at the first update the offset stored at load (0), from the second on
// the course's. Only exactly ±1.0 selects a sense.
TEST_F(Hsi, ToFromFollowsTheCourseOneUpdateLate) {
  panel.vars().set(84, 90.0);
  panel.vars().set(854, 120.0);
  panel.vars().set(853, 1.0);
  panel.update();
  EXPECT_EQ(drawn(gauge, HSI_TO_FROM).angle_deg, 0.0) << "the offset stored at load";
  panel.update();
  EXPECT_EQ(drawn(gauge, HSI_TO_FROM).angle_deg, 30.0) << "along the course arrow (TO)";
  panel.vars().set(853, -1.0);
  panel.update();
  EXPECT_EQ(drawn(gauge, HSI_TO_FROM).angle_deg, 210.0) << "reversed (FROM)";
  panel.vars().set(853, 0.5);
  panel.update();
  EXPECT_EQ(drawn(gauge, HSI_TO_FROM).angle_deg, 120.0) << "across the arrow (neither)";
}

struct HsiFlagCase {
  const char* name;
  double source;         // 848
  double lateral_valid;  // 851
  double glideslope;     // 852
  int32_t supply_lost, radio_failed, heading_failed, reference_failed;  // 279, 285, 288, 282
  double volts;          // 755
  bool nav, vert;        // flags shown
  bool pointer_parked;   // at −1.4 rather than following 850
  bool hdg;
};

const HsiFlagCase hsi_flag_cases[] = {
    // name                         848 851 852  279 285 288 282  V    NAV    VERT   parked HDG
    {"radio_all_good", 0, 1, 1, 0, 0, 0, 0, 28, false, false, false, false},
    {"gps_radio_failed_15v", 1, 1, 1, 0, 1, 0, 0, 15, false, false, true, false},
    {"gps_no_glideslope", 1, 1, 0, 0, 0, 0, 0, 28, false, true, true, false},
    {"gps_supply_lost", 1, 1, 1, 1, 0, 0, 0, 28, true, false, true, true},
    {"radio_15v", 0, 1, 1, 0, 0, 0, 0, 15, true, true, false, false},
    {"radio_at_20v", 0, 1, 1, 0, 0, 0, 0, 20, false, false, false, false},
    {"radio_failed", 0, 1, 1, 0, 1, 0, 0, 28, true, true, false, false},
    {"radio_no_glideslope", 0, 1, 0, 0, 0, 0, 0, 28, false, true, true, false},
    {"radio_no_lateral_guidance", 0, 0, 1, 0, 0, 0, 0, 28, true, false, false, false},
    {"supply_lost", 0, 1, 1, 1, 0, 0, 0, 28, true, true, false, true},
    {"heading_reference_failed", 0, 1, 1, 0, 0, 0, 1, 28, false, false, false, true},
    {"heading_system_unusable", 0, 1, 1, 0, 0, 1, 0, 28, false, false, false, true},
};

class HsiFlags : public Hsi, public testing::WithParamInterface<HsiFlagCase> {};

// Two updates: the NAV flag reads the source the bar stored, and the glideslope pointer the
// validity the VERT flag stored, at the update before.
TEST_P(HsiFlags, ShowFaultsAndParkThePointer) {
  const HsiFlagCase& c = GetParam();
  panel.vars().set(848, c.source);
  panel.vars().set(851, c.lateral_valid);
  panel.vars().set(852, c.glideslope);
  panel.vars().set(850, 0.5);
  panel.vars().set_int(279, c.supply_lost);
  panel.vars().set_int(285, c.radio_failed);
  panel.vars().set_int(288, c.heading_failed);
  panel.vars().set_int(282, c.reference_failed);
  panel.vars().set(755, c.volts);
  panel.update(2);
  EXPECT_EQ(picture(gauge, HSI_NAV_FLAG), c.nav ? 320 : -1);
  EXPECT_EQ(picture(gauge, HSI_VERT_FLAG), c.vert ? 300 : -1);
  EXPECT_EQ(picture(gauge, HSI_HDG_FLAG), c.hdg ? 360 : -1);
  EXPECT_DOUBLE_EQ(drawn(gauge, HSI_GLIDESLOPE).dy, c.pointer_parked ? -56.0 : 20.0);
  EXPECT_EQ(drawn(gauge, HSI_GLIDESLOPE).dx, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HsiFlags, testing::ValuesIn(hsi_flag_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flags read the supply and fault variables the gauge callback refreshed at the start of
// the update, so a change shows at the next update and not between two.
TEST_F(Hsi, FlagsReadTheVariablesOfTheLastUpdate) {
  panel.vars().set(851, 1.0);
  panel.update(2);
  EXPECT_EQ(picture(gauge, HSI_NAV_FLAG), -1);
  panel.vars().set(755, 15.0);
  EXPECT_EQ(picture(gauge, HSI_NAV_FLAG), -1);
  panel.update();
  EXPECT_EQ(picture(gauge, HSI_NAV_FLAG), 320);
}

// Each knob: its left half steps down and its right half up, again and again while held.
TEST_F(Hsi, KnobHalvesSendTheirStepEvents) {
  struct Case {
    int32_t x, y;
    uint32_t event;
  };
  for (const Case c : {Case{240, 260, 0x10158}, Case{270, 260, 0x10157}, Case{25, 260, 0x1007e},
                       Case{55, 260, 0x1007f}}) {
    panel.clear_events();
    const host::MouseResult hit = panel.mouse(gauge, c.x, c.y, MOUSE_CLICK | MOUSE_REPEAT);
    EXPECT_TRUE(hit.hit);
    ASSERT_EQ(panel.events().size(), 1u);
    EXPECT_EQ(panel.events()[0].id, c.event) << c.x;
  }
}

// ================================================================================================
// Turn_Coordinator: face, ball, tube, power flag, pointer, bezel. Magnetic_Compass: housing,
// strip.
// ================================================================================================

enum : std::size_t { TC_FACE, TC_BALL, TC_TUBE, TC_FLAG, TC_POINTER, TC_BEZEL, TC_ELEMENTS };

// 256 units a step: 768 is 3, two thirds of the way from the top to the right stop; 4.5 and
// beyond hold the pointer at its stop, 45° from the top.
TEST_F(Instr, TurnPointerStopsAt4Point5) {
  host::Gauge& tc = install("Turn_Coordinator");
  struct Case {
    double rate;
    double deg_right_of_top;
  };
  for (const Case c : {Case{0, 0}, Case{768, 30}, Case{-768, -30}, Case{1152, 45},
                       Case{5000, 45}, Case{-100000, -45}}) {
    panel.vars().set(70, c.rate);
    panel.update();
    ASSERT_EQ(tc.drawn().size(), TC_ELEMENTS);
    EXPECT_NEAR(turn_deg(drawn(tc, TC_POINTER).angle_deg, -90.0 + c.deg_right_of_top), 0.0, 1e-9)
        << "rate " << c.rate;
  }
}

// The flag shows at 20 V or less; the ball moves 0.3046875 pixels per unit and rises v²/4096.
TEST_F(Instr, TurnCoordinatorFlagAndBall) {
  host::Gauge& tc = install("Turn_Coordinator");
  struct Case {
    double volts;
    int32_t flag;
  };
  for (const Case c : {Case{0, 1210}, Case{20, 1210}, Case{20.5, -1}, Case{28, -1}}) {
    panel.vars().set(753, c.volts);
    panel.update();
    EXPECT_EQ(picture(tc, TC_FLAG), c.flag) << c.volts << " V";
  }
  panel.vars().set(69, 64.0);
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(tc, TC_BALL).dx, 19.5);
  EXPECT_DOUBLE_EQ(drawn(tc, TC_BALL).dy, -1.0);
}

// The strip's range runs from 360 at its start to 0 at its end.
TEST_F(Instr, CompassStripSlidesWithTheHeading) {
  host::Gauge& compass = install("Magnetic_Compass");
  struct Case {
    double heading, strip;
  };
  for (const Case c : {Case{0, 1.0}, Case{90, 0.75}, Case{270, 0.25}, Case{360, 0.0}}) {
    panel.vars().set(83, c.heading);
    panel.update();
    EXPECT_DOUBLE_EQ(drawn(compass, 1).strip_x, c.strip) << c.heading;
  }
}

}  // namespace
