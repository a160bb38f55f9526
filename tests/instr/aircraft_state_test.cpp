// aircraft_state_test.cpp — "Landing_Gear", "Gear_Lamps", "Flaps_Position", "Go_Around_Light",
// "Parking_Brake", "Annunciator" and "Nav_GPS_Switch" through the stand-in host, and the
// simulator model's answers to the flight instruments' events.
#include <string>
#include <utility>
#include <vector>

#include "host/sim_model.h"
#include "platform/sound_device.h"
#include "platform/trace.h"
#include "tests/instr/instr_test.h"

namespace {

using namespace instr_test;

// Returns, in trace order, the update number of each brake sound played, so a test can check when
// a sound came as well as how often. The filter on both module and resource keeps other sounds
// out, and the whole trace is read, so it must be emptied before each test that uses this.
std::vector<uint64_t> brake_plays() {
  std::vector<uint64_t> out;
  for (const TraceEntry& e : trace_entries()) {
    if (e.op == TRACE_PLAY && e.module == "Orvik_Instr" && e.resource == 2450) {
      out.push_back(e.update);
    }
  }
  return out;
}

// ------------------------------------------------------------------------------------------------
// Gear
// ------------------------------------------------------------------------------------------------

TEST_F(Instr, GearLeverIsDownFrom16383) {
  host::Gauge& gear = install("Landing_Gear");
  struct Case {
    double lever;
    int32_t picture;
  };
  // 16382 and 16383 sit on either side of the limit: one unit short still shows 1290, the exact
  // value already shows 1291.
  for (const Case c : {Case{0, 1290}, Case{16382, 1290}, Case{16383, 1291}, Case{20000, 1291}}) {
    panel.vars().set(331, c.lever);
    panel.update();
    EXPECT_EQ(picture(gear, 1), c.picture) << c.lever;
  }
  panel.mouse(gear, 20, 55);
  panel.mouse(gear, 20, 95);
  // The whole event list is compared, so the upper click must send its event first, each click
  // must send exactly one, and the lever settings above must have sent none.
  const std::vector<host::SentEvent> want = {{0x1021f, 0}, {0x10220, 0}};
  EXPECT_EQ(panel.events(), want);
}

// One setting of the three legs and the lamps it must give. The legs are listed nose, left, right,
// which is not the order of the lamps in the gauge's tree.
struct GearLampCase {
  const char* name;
  double nose, left, right;  // 332, 333, 334
  bool transit, nose_lit, left_lit, right_lit;
};

// Both limits are exclusive: a leg at exactly 10 or exactly 16300 counts neither as moving nor as
// locked, so at 16300 no lamp is lit at all. In one_leg_moving the left leg at 11 lights the red
// lamp by itself while the nose and right stay green.
const GearLampCase gear_lamp_cases[] = {
    // name                   nose   left   right  transit nose   left   right
    {"all_up", 0, 0, 0, false, false, false, false},
    {"up_at_10", 10, 10, 10, false, false, false, false},
    {"all_moving", 8000, 8000, 8000, true, false, false, false},
    {"one_leg_moving", 16383, 11, 16383, true, true, false, true},
    {"at_16300_dark_not_moving", 16300, 16300, 16300, false, false, false, false},
    {"just_above_16300_locked", 16300.5, 16301, 16383, false, true, true, true},
    {"nose_just_below_lock", 16299.9, 16383, 16383, true, false, true, true},
};

class GearLamps : public Instr, public testing::WithParamInterface<GearLampCase> {};

// Tree: panel, transit lamp, right, nose, left. Green above 16300; the red lamp while any leg
// is between 10 and 16300.
TEST_P(GearLamps, ShowEachLegAndAnyInTransit) {
  const GearLampCase& c = GetParam();
  host::Gauge& lamps = install("Gear_Lamps");
  panel.vars().set(332, c.nose);
  panel.vars().set(333, c.left);
  panel.vars().set(334, c.right);
  panel.update();
  // A picture of -1 means the lamp is hidden. Left and right share picture 2020, so only the
  // element index tells a swapped pair apart; the cases with unequal legs catch that.
  EXPECT_EQ(picture(lamps, 1), c.transit ? 2010 : -1);
  EXPECT_EQ(picture(lamps, 2), c.right_lit ? 2020 : -1);
  EXPECT_EQ(picture(lamps, 3), c.nose_lit ? 2030 : -1);
  EXPECT_EQ(picture(lamps, 4), c.left_lit ? 2020 : -1);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GearLamps, testing::ValuesIn(gear_lamp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Flaps, lamps, legend, navigation source
// ------------------------------------------------------------------------------------------------

// One eighth of the way at each update: 1/8 of 16383, then 15/64, then on geometrically.
TEST_F(Instr, FlapsPointerLagsByAnEighthPerUpdate) {
  host::Gauge& flaps = install("Flaps_Position");
  panel.vars().set(330, 16383.0);
  panel.update();
  EXPECT_DOUBLE_EQ(drawn(flaps, 1).value_x, 16383.0 / 8);
  panel.update();
  // The second step covers an eighth of what is left: 1/8 + 7/8 × 1/8 = 15/64.
  EXPECT_DOUBLE_EQ(drawn(flaps, 1).value_x, 16383.0 * 15 / 64);
  // This makes 100 updates in all. The remaining gap is (7/8)^100, about 1.6e-6 of full travel,
  // which is inside the 1e-5 tolerance but still leaves the pointer short of its target.
  panel.update(98);
  EXPECT_NEAR(drawn(flaps, 1).value_x, 16383.0, 16383.0 * 1e-5);
  EXPECT_LT(drawn(flaps, 1).value_x, 16383.0);
}

TEST_F(Instr, GoAroundLampNeedsTheSupplyVariableExactlyZero) {
  host::Gauge& ga = install("Go_Around_Light");
  struct Case {
    double go_around, supply_lost;
    int32_t picture;
  };
  // Variable 124 lights the lamp at any tested value above zero, 0.5 included, but not at -1.
  // Variable 279 is written as a real here: 0.5 must darken the lamp, so a reading cut down to an
  // integer would fail.
  for (const Case c : {Case{1, 0, 2260}, Case{0.5, 0, 2260}, Case{1, 0.5, -1}, Case{0, 0, -1},
                       Case{-1, 0, -1}, Case{1, 1, -1}}) {
    panel.vars().set(124, c.go_around);
    panel.vars().set(279, c.supply_lost);
    panel.update();
    EXPECT_EQ(picture(ga, 1), c.picture) << c.go_around << " " << c.supply_lost;
  }
}

TEST_F(Instr, LandingOrTaxiLightLightsTheLegend) {
  host::Gauge& annunciator = install("Annunciator");
  struct Case {
    double landing, taxi;
    int32_t picture;
  };
  // Either variable above zero is enough; -1 does not count as on.
  for (const Case c : {Case{0, 0, -1}, Case{0, 1, 2100}, Case{1, 0, 2100}, Case{-1, 0, -1}}) {
    panel.vars().set(14, c.landing);
    panel.vars().set(369, c.taxi);
    panel.update();
    EXPECT_EQ(picture(annunciator, 1), c.picture) << c.landing << " " << c.taxi;
  }
}

// The lit button is the variable's value itself; both buttons send the one switching event.
TEST_F(Instr, NavSourceSwitchShowsAndSwitchesTheSource) {
  host::Gauge& nav = install("Nav_GPS_Switch");
  panel.vars().set(848, 0.0);
  panel.update();
  EXPECT_EQ(picture(nav, 1), 1270);
  panel.vars().set(848, 1.0);
  panel.update();
  EXPECT_EQ(picture(nav, 1), 1271);
  panel.mouse(nav, 30, 25);
  panel.mouse(nav, 30, 100);
  panel.mouse(nav, 30, 60);  // V 2 and TAC: nothing
  // Two entries for three clicks: the exact comparison also proves that the middle click sent
  // nothing.
  const std::vector<host::SentEvent> want = {{0x10347, 0}, {0x10347, 0}};
  EXPECT_EQ(panel.events(), want);
}

// ------------------------------------------------------------------------------------------------
// Parking brake
// ------------------------------------------------------------------------------------------------

class ParkingBrake : public Instr {
 protected:
  // Runs before the test body installs a gauge, so the plays and the live device and buffer counts
  // belong to that test alone.
  void SetUp() override {
    audio_reset();
    trace_clear();
  }
};

// The remembered value starts at 0: a brake set when the panel loads sounds at the first update;
// after that each change sounds once.
TEST_F(ParkingBrake, SoundsWhenTheBrakeMoves) {
  // Set before the gauge is installed, so that the first update already sees a change from the
  // remembered 0.
  panel.vars().set(323, 1.0);
  host::Gauge& brake = install("Parking_Brake");
  panel.update(3);
  EXPECT_EQ(picture(brake, 1), 2441);
  panel.vars().set(323, 0.0);
  panel.update(2);
  EXPECT_EQ(picture(brake, 1), 2440);
  // Updates 1 to 3 run with the brake set and 4 and 5 with it released, so only 1 and 4 see a
  // change.
  const std::vector<uint64_t> want = {1, 4};
  EXPECT_EQ(brake_plays(), want);
  panel.mouse(brake, 50, 10);
  // Stops the test here if the count is wrong, since the next line indexes the list.
  ASSERT_EQ(panel.events().size(), 1u);
  EXPECT_EQ(panel.events()[0].id, 0x100d8u);
}

// Installed twice: one device and buffer, kept until the last copy goes, heard either way.
TEST_F(ParkingBrake, InstalledTwiceSharesItsSound) {
  host::Gauge& first = install("Parking_Brake");
  host::Gauge& second = install("Parking_Brake");
  EXPECT_EQ(audio_live_objects().devices, 1u);
  EXPECT_EQ(audio_live_objects().buffers, 1u);
  // The copy installed first goes first, which shows that the buffer does not belong to the gauge
  // that was there when it was made.
  panel.remove(first);
  EXPECT_EQ(audio_live_objects().buffers, 1u);
  panel.vars().set(323, 1.0);
  panel.update();
  EXPECT_EQ(brake_plays().size(), 1u);
  panel.remove(second);
  EXPECT_EQ(audio_live_objects().devices, 0u);
  EXPECT_EQ(audio_live_objects().buffers, 0u);
}

// ------------------------------------------------------------------------------------------------
// The simulator model: what the flight instruments' events do to the variables
// ------------------------------------------------------------------------------------------------

class SimModelInstr : public Instr {
 protected:
  // Attached to the panel, the model turns the events sent by clicks into changes of variables,
  // which the tests below read back. As a member of the derived class it is destroyed before the
  // base class's members.
  host::SimModel sim{panel};
};

TEST_F(SimModelInstr, KnobsStepTheirVariables) {
  host::Gauge& hsi = install("HSI");
  // Both knobs are tried at the wrap: 359 + 1 gives 0 and 0 - 1 gives 359. Variable 45 must then
  // hold the same course as 854.
  panel.vars().set(855, 359.0);
  panel.vars().set(854, 0.0);
  panel.mouse(hsi, 270, 260);  // heading marker up
  panel.mouse(hsi, 25, 260);   // course down
  EXPECT_EQ(panel.vars().get(855), 0.0);
  EXPECT_EQ(panel.vars().get(854), 359.0);
  EXPECT_EQ(panel.vars().get(45), 359.0);

  host::Gauge& ra = install("Radio_Altimeter");
  // Variable 615 is in metres while the steps are in feet, hence the factor 3.28084 and the small
  // tolerance. The fine step is 10 ft (100 to 110) and the coarse one 50 ft (1000 to 950).
  panel.vars().set(615, 100.0 / 3.28084);
  panel.mouse(ra, 40, 260);  // below 300 ft: the fine step
  EXPECT_NEAR(panel.vars().get(615) * 3.28084, 110.0, 1e-9);
  panel.vars().set(615, 1000.0 / 3.28084);
  panel.mouse(ra, 15, 260);
  EXPECT_NEAR(panel.vars().get(615) * 3.28084, 950.0, 1e-9);

  host::Gauge& clock = install("Clock");
  // 23:59:30 is 86370 seconds; a minute more is 86430, which wraps at 86400 to 30.
  panel.vars().set(557, 23 * 3600 + 59 * 60 + 30.0);
  panel.mouse(clock, 50, 230);  // one minute on: 00:00, the seconds kept
  EXPECT_EQ(panel.vars().get(557), 30.0);
  panel.mouse(clock, 150, 185);  // the window's right half
  panel.mouse(clock, 150, 185);
  // Variable 336 is not set beforehand, so the expected 2 rests on its starting value as well as
  // on the two clicks.
  EXPECT_EQ(panel.vars().get(336), 2.0);

  host::Gauge& dme = install("Orvik_DME_2");
  // Variable 355 is written and read as an integer, unlike the real variables above.
  panel.vars().set_int(355, 1);
  panel.mouse(dme, 85, 22);
  EXPECT_EQ(panel.vars().get_int(355), 2);
}

TEST_F(SimModelInstr, SwitchesToggleAndTheGearFollowsItsLever) {
  host::Gauge& brake = install("Parking_Brake");
  host::Gauge& nav = install("Nav_GPS_Switch");
  host::Gauge& gear = install("Landing_Gear");
  host::Gauge& lamps = install("Gear_Lamps");
  panel.vars().set(364, 1.0);  // the battery: the lamps light only with the bus powered
  panel.mouse(brake, 50, 10);
  panel.mouse(nav, 30, 25);
  EXPECT_EQ(panel.vars().get(323), 1.0);
  EXPECT_EQ(panel.vars().get(848), 1.0);

  panel.mouse(gear, 20, 95);  // down
  panel.update();
  EXPECT_EQ(picture(gear, 1), 1291);
  EXPECT_EQ(picture(lamps, 1), 2010) << "in transit";
  panel.update(6 * 18);
  EXPECT_EQ(picture(lamps, 1), -1);
  EXPECT_EQ(picture(lamps, 2), 2020);
  EXPECT_EQ(picture(lamps, 3), 2030);
  EXPECT_EQ(picture(lamps, 4), 2020);
}

}  // namespace
