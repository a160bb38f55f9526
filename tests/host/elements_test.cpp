// The element steps: calibration fill, each kind's mapping, values that are not finite,
// failure actions, and the callbacks' once-per-update rhythm.
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "frame/calibration.h"
#include "frame/gauge.h"
#include "tests/host/host_test.h"

using namespace fixture;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Angles of a needle's table after install.
std::vector<double> table_angles(const GaugeElement* element) {
  // The cast holds only for an element whose kind is ELEMENT_NEEDLE, and nothing here checks it,
  // so callers must pick the element by its place in the tree or by its kind.
  auto* needle = reinterpret_cast<const NeedleElement*>(element);
  std::vector<double> out;
  for (uint32_t i = 0; i < needle->point_count; ++i) out.push_back(needle->calibration[i].angle);
  return out;
}

// 325.19°: from (100, 100) to (182, 43).
const double long_arc_deg = 360.0 - std::atan2(57.0, 82.0) * 180.0 / M_PI;

}  // namespace

// ------------------------------------------------------------------------------------------------
// Calibration fill
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, CalibrationFillTurnsClockwiseFromPointToPoint) {
  struct Case {
    const char* name;
    int element;  // in Dials' tree order
    // One angle per calibration row, accumulated from the first row on and never wrapped: the
    // falling-values dial ends at 360, not at 0.
    std::vector<double> angles;
  };
  // Each turn is the clockwise difference between the directions of neighbouring points. Equal
  // directions add 0 rather than a full circle (90, 90), and a point on the pivot counts as
  // direction 0, so going up-left from it gives 225.
  const Case cases[] = {
      {"two opposite points give a half turn", 1, {0, 180}},
      {"a 325 degree segment", 2, {0, long_arc_deg}},
      {"rows sharing a dial point turn 0", 3, {0, 90, 90, 180}},
      {"falling values, turn runs past 360", 4, {270, 360}},
      {"first point on the pivot, then up-left", 5, {0, 225}},
  };
  // No update follows, because the tables must already be filled when install returns.
  host::Gauge& dials = panel.install(fixture, "Dials");
  for (const Case& c : cases) {
    const std::vector<double> got = table_angles(dials.elements()[c.element]);
    // Has to be an ASSERT: the loop below indexes c.angles by the size of got, so a longer table
    // would read past the expected values.
    ASSERT_EQ(got.size(), c.angles.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // A tolerance is needed because long_arc_deg comes from atan2 here, and its last bits may
      // differ from those of the fill.
      EXPECT_NEAR(got[i], c.angles[i], 1e-9) << c.name << ", point " << i;
    }
  }
}

TEST_F(HostTest, NeedleFollowsTheFilledTableAndExtrapolates) {
  struct Case {
    const char* name;
    double value;
    double angle;
  };
  // The expected angles follow 9 degrees per unit, and the end segments carry on past the table:
  // 25 gives 180 + 5 × 9 = 225, and -10 gives -90. Neither is clamped to an end point nor brought
  // back into 0 to 360.
  const Case cases[] = {
      {"first point", 0, 0},       {"between the first two", 5, 45}, {"interior point", 10, 90},
      {"last point", 20, 180},     {"past the last", 25, 225},       {"before the first", -10, -90},
  };
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  for (const Case& c : cases) {
    // A value set on the panel is looked for in the drawn records only after an update, so each
    // case goes through set, update and read in that order.
    panel.vars().set(TOKEN_NEEDLE, c.value);
    panel.update();
    const host::Drawn& d = kinds.drawn()[KINDS_NEEDLE];
    EXPECT_DOUBLE_EQ(d.angle_deg, c.angle) << c.name;
    EXPECT_EQ(d.value_x, c.value) << c.name;
    EXPECT_EQ(d.x, 100) << c.name;  // the pivot stays on the position
    EXPECT_TRUE(d.visible) << c.name;
  }
}

// The needle's angle is calibration_angle's to the bit, whatever the table's direction or the
// value: on a point, between points, beyond either end, and values that are not finite.
TEST_F(HostTest, NeedleAngleIsTheCalibrationAngleToTheBit) {
  // 9.999, 10 and 10.001 lie close around one value, where a different choice of segment would
  // show. -0.0, the huge values and the non-finite ones catch arithmetic that is equal on paper
  // but rounds or propagates differently.
  const double values[] = {0,    -0.0, 0.5,  5,     9.999, 10,   10.001, 19,  20,   25,  -10,
                           1e-300, 1e300, -1e300, 7e15, NaN, INF,  -INF,   3.3, 17.2, 0.1};
  host::Gauge& dials = panel.install(fixture, "Dials");
  std::vector<GaugeElement*> needles;
  for (GaugeElement* e : dials.elements()) {
    if (e->kind == ELEMENT_NEEDLE) needles.push_back(e);
  }
  // The loops below rely on exactly five needles, at places 1 to 5 of the drawn list.
  ASSERT_EQ(needles.size(), 5u);
  // Points every needle at the same variable, so that one set() drives all five tables. This is
  // done before the first update and relies on the token being read from the element's record at
  // update time.
  for (GaugeElement* e : needles) reinterpret_cast<NeedleElement*>(e)->var.token = TOKEN_NEEDLE;
  for (double value : values) {
    panel.vars().set(TOKEN_NEEDLE, value);
    panel.update();
    for (std::size_t k = 0; k < needles.size(); ++k) {
      auto* needle = reinterpret_cast<const NeedleElement*>(needles[k]);
      // The expected angle is computed from the needle's own installed table, so this compares two
      // ways to the same number and says nothing about whether the table itself is right;
      // CalibrationFillTurnsClockwiseFromPointToPoint covers that.
      const double want = calibration_angle(value, needle->calibration, needle->point_count);
      // The drawn list is in tree order and its entry 0 is not a needle, hence the shift by one.
      const double got = dials.drawn()[k + 1].angle_deg;
      // Compared as bits because == on doubles would fail for a NaN against the same NaN and would
      // pass 0.0 against -0.0.
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
          << "needle " << k << ", value " << value << ": " << got << " against " << want;
    }
  }
}

// ------------------------------------------------------------------------------------------------
// Mapping per kind
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, TreeOrderWithDepth) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.update();
  // This array and depths run in parallel, with one entry per element of Kinds, a parent before
  // its children. An element added to the gauge needs an entry at the same place in both.
  const uint32_t kinds_in_order[] = {ELEMENT_STATIC, ELEMENT_NEEDLE, ELEMENT_STATIC,
                                     ELEMENT_NEEDLE, ELEMENT_STRING, ELEMENT_SLIDER,
                                     ELEMENT_ICON,   ELEMENT_MOVING, ELEMENT_SPRITE};
  const int depths[] = {0, 1, 2, 1, 1, 1, 1, 1, 1};
  // Both sizes are asserted before the loop because it indexes both lists up to
  // KINDS_ELEMENT_COUNT.
  ASSERT_EQ(kinds.drawn().size(), std::size_t{KINDS_ELEMENT_COUNT});
  ASSERT_EQ(kinds.elements().size(), std::size_t{KINDS_ELEMENT_COUNT});
  for (int i = 0; i < KINDS_ELEMENT_COUNT; ++i) {
    const host::Drawn& d = kinds.drawn()[i];
    EXPECT_EQ(d.kind, kinds_in_order[i]) << "element " << i;
    EXPECT_EQ(d.depth, depths[i]) << "element " << i;
    // Entry i of the drawn list belongs to element i of the tree. The other tests depend on this
    // when they use one KINDS_ constant as an index into drawn().
    EXPECT_EQ(d.element, kinds.elements()[i]) << "element " << i;
  }
  EXPECT_EQ(kinds.drawn()[KINDS_CAP].bitmap, 111);
  EXPECT_EQ(kinds.drawn()[KINDS_CAP].x, 95);
}

TEST_F(HostTest, IconPictureFromTheWholePartOfItsValue) {
  struct Case {
    const char* name;
    double value;
    bool visible;
    int32_t bitmap;
  };
  // The pictures are 140, 141 and 142. The fraction is dropped, so 1.7 picks index 1, and an index
  // of 3 or more is held at 2. The sign has to be judged before the fraction is dropped: -0.5 cut
  // to a whole number would be 0 and would show picture 140.
  const Case cases[] = {
      {"-1 shows nothing", -1, false, 0},
      {"-0.5 is negative: nothing", -0.5, false, 0},
      {"0 shows its own bitmap id", 0, true, 140},
      {"1.7 shows the second", 1.7, true, 141},
      {"the last picture", 2, true, 142},
      {"at the count: the last", 3, true, 142},
      {"far above the count: the last", 99, true, 142},
  };
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  for (const Case& c : cases) {
    panel.vars().set(TOKEN_ICON, c.value);
    panel.update();
    const host::Drawn& d = kinds.drawn()[KINDS_ICON];
    EXPECT_EQ(d.visible, c.visible) << c.name;
    // The bitmap of a hidden icon is left unchecked, so the 0 in the first two cases is only a
    // filler.
    if (c.visible) {
      EXPECT_EQ(d.bitmap, c.bitmap) << c.name;
    }
  }
}

TEST_F(HostTest, IntegerTokenGivesItsFirstFourBytes) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  // Stored as an integer, not a double: the 2 must arrive as the number 2 (picture 140 + 2), which
  // it would not if its bytes were read as a double.
  panel.vars().set_int(TOKEN_ICON, 2);
  panel.update();
  EXPECT_EQ(kinds.drawn()[KINDS_ICON].bitmap, 142);
  EXPECT_EQ(kinds.drawn()[KINDS_ICON].value_x, 2);
}

TEST_F(HostTest, SliderMovesOnlyAlongAnAxisWithASource) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.vars().set(TOKEN_SLIDER_X, 7);
  // Three updates with an unchanged value show that the displacement is worked out anew each time:
  // it stays 14 and does not grow to 42.
  panel.update(3);
  const host::Drawn& d = kinds.drawn()[KINDS_SLIDER];
  EXPECT_EQ(d.dx, 14);  // 7 × scale 2
  EXPECT_EQ(d.x, 34);
  EXPECT_EQ(d.dy, 0);   // no token, no callback: the y axis does not move
  EXPECT_EQ(d.y, 20);
  EXPECT_EQ(d.bitmap, 130);
}

TEST_F(HostTest, MovingStripOnARangeRunningDownwards) {
  struct Case {
    const char* name;
    double x_value;
    double strip_x;
  };
  // The strip position is (value - start) / (end - start), held within 0 and 1. With the range 360
  // to 0, 270 gives -90 / -360 = 0.25, while 400 would give about -0.11 and is held at 0.
  const Case cases[] = {
      {"at the start, 360", 360, 0},    {"a quarter, 270", 270, 0.25}, {"three quarters, 90", 90, 0.75},
      {"at the end, 0", 0, 1},          {"beyond the start", 400, 0},  {"beyond the end", -20, 1},
  };
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  // Set once before the loop: y must stay at 5 / 10 = 0.5 whatever x does.
  panel.vars().set(TOKEN_STRIP_Y, 5);  // read by the y callback; range 0 to 10
  for (const Case& c : cases) {
    panel.vars().set(TOKEN_STRIP_X, c.x_value);
    panel.update();
    const host::Drawn& d = kinds.drawn()[KINDS_STRIP];
    EXPECT_DOUBLE_EQ(d.strip_x, c.strip_x) << c.name;
    EXPECT_DOUBLE_EQ(d.strip_y, 0.5) << c.name;
    EXPECT_EQ(d.x, 40) << c.name;  // the mask stays at the position
    EXPECT_EQ(d.bitmap, 150) << c.name;
  }
}

TEST_F(HostTest, SpriteOffsetTurnAndTextureScale) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.vars().set(TOKEN_SPRITE_X, 2);       // scale 1.5
  panel.vars().set(TOKEN_SPRITE_Y, 4);       // through its callback, scale -2
  panel.vars().set(TOKEN_SPRITE_ANGLE, 30);  // scale -1
  panel.update();
  // The offsets are value times scale: 2 × 1.5 = 3 across, and 4 × -2 = -8 on the upward axis. The
  // angle is 30 × -1 = -30.
  const host::Drawn& d = kinds.drawn()[KINDS_SPRITE];
  EXPECT_EQ(d.dx, 3);
  EXPECT_EQ(d.dy, 8);   // a sprite's vertical axis points up: -8 up is 8 down the screen
  EXPECT_EQ(d.x, 83);  // about the centre of turn (80, 80)
  EXPECT_EQ(d.y, 88);
  EXPECT_EQ(d.angle_deg, -30);  // counter-clockwise positive: 30° clockwise
  EXPECT_EQ(d.texture_scale_x, 1.0f);
  // The f suffix matters: 0.7f and 0.7 are different numbers, and this comparison is exact.
  EXPECT_EQ(d.texture_scale_y, 0.7f);
}

TEST_F(HostTest, StringShowsWhatItsCallbackWrote) {
  struct Case {
    const char* name;
    // No string and an empty string are different inputs: without one the readout shows its
    // variable, while an empty one shows empty text.
    std::optional<std::string> parameters;
    std::string text;
  };
  const Case cases[] = {
      {"its variable", std::nullopt, "42"},
      {"a parameter string cut to the length", "ABCDEFGHIJ", "ABCDEF"},
      {"an empty parameter string", "", ""},
  };
  for (const Case& c : cases) {
    // Parameters are given at install, so every case needs an instance of its own, removed again
    // at the end of the loop body.
    host::Gauge& kinds = panel.install(fixture, "Kinds", c.parameters);
    panel.vars().set(TOKEN_TEXT, 42);
    panel.update();
    const host::Drawn& d = kinds.drawn()[KINDS_TEXT];
    EXPECT_EQ(d.text, c.text) << c.name;
    EXPECT_EQ(d.box_w, 80) << c.name;
    EXPECT_EQ(d.box_h, 20) << c.name;
    EXPECT_EQ(d.text_colour, 0x0000FF00u) << c.name;
    EXPECT_EQ(d.background_colour, 0x00000010u) << c.name;
    EXPECT_EQ(d.text_format, 0x25u) << c.name;
    EXPECT_EQ(d.font, "Quartz") << c.name;
    EXPECT_EQ(d.bitmap, -1) << c.name;
    panel.remove(kinds);
  }
}

TEST_F(HostTest, ValuesThatAreNotFiniteDrawNothing) {
  struct Case {
    const char* name;
    uint32_t token;
    double value;
    int element;
  };
  const Case cases[] = {
      {"NaN needle angle", TOKEN_NEEDLE, NaN, KINDS_NEEDLE},
      {"infinite needle angle", TOKEN_NEEDLE, INF, KINDS_NEEDLE},
      {"infinite slider", TOKEN_SLIDER_X, -INF, KINDS_SLIDER},
      {"NaN icon", TOKEN_ICON, NaN, KINDS_ICON},
      {"infinite icon", TOKEN_ICON, INF, KINDS_ICON},
      {"NaN strip", TOKEN_STRIP_X, NaN, KINDS_STRIP},
      {"NaN sprite turn", TOKEN_SPRITE_ANGLE, NaN, KINDS_SPRITE},
      {"infinite sprite offset from a callback", TOKEN_SPRITE_Y, INF, KINDS_SPRITE},
  };
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  for (const Case& c : cases) {
    panel.vars().set(c.token, c.value);
    panel.update();
    EXPECT_FALSE(kinds.drawn()[c.element].visible) << c.name;
    // Returning to a finite value shows that hiding does not stick. It also clears the bad value
    // before the next case, so that one token at a time is at fault.
    panel.vars().set(c.token, 1);
    panel.update();
    EXPECT_TRUE(kinds.drawn()[c.element].visible) << c.name << ", once finite again";
  }
}

// ------------------------------------------------------------------------------------------------
// Failures and callbacks
// ------------------------------------------------------------------------------------------------

TEST_F(HostTest, FailureActionsWhileTheirKeyIsActive) {
  struct Case {
    const char* name;
    uint32_t key;
    int element;
    bool visible;
    // Selects which drawn value to compare; null where the action hides the element and visibility
    // is all there is to check.
    double host::Drawn::*field;
    double expected;  // of the field while failed
  };
  const Case cases[] = {
      {"needle parks at its first row", FAIL_NEEDLE_PARK, KINDS_NEEDLE, true,
       &host::Drawn::angle_deg, 0},
      {"readout hidden", FAIL_TEXT_HIDE, KINDS_TEXT, false, nullptr, 0},
      {"slider parks undisplaced", FAIL_SLIDER_PARK, KINDS_SLIDER, true, &host::Drawn::dx, 0},
      {"icon hidden", FAIL_ICON_HIDE, KINDS_ICON, false, nullptr, 0},
      {"strip parks at its range start", FAIL_STRIP_PARK, KINDS_STRIP, true,
       &host::Drawn::value_x, 360},
      {"sprite parks unturned", FAIL_SPRITE_PARK, KINDS_SPRITE, true, &host::Drawn::angle_deg, 0},
      {"picture hidden", FAIL_CAP_HIDE, KINDS_CAP, false, nullptr, 0},
  };
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  // These values keep every live reading away from its parked one, for example 15 puts the needle
  // at 135 degrees rather than 0. Without that, a park would look the same as normal running, and
  // the EXPECT_NE after the repair would fail.
  panel.vars().set(TOKEN_NEEDLE, 15);
  panel.vars().set(TOKEN_SLIDER_X, 7);
  panel.vars().set(TOKEN_ICON, 2);
  panel.vars().set(TOKEN_STRIP_X, 90);
  panel.vars().set(TOKEN_SPRITE_ANGLE, 30);
  for (const Case& c : cases) {
    panel.set_failure(c.key, true);
    panel.update();
    const host::Drawn& d = kinds.drawn()[c.element];
    EXPECT_EQ(d.visible, c.visible) << c.name;
    if (c.field) {
      EXPECT_EQ(d.*c.field, c.expected) << c.name;
    }
    // Cleared before the next case, so that each key is tested alone.
    panel.set_failure(c.key, false);
    panel.update();
    EXPECT_TRUE(kinds.drawn()[c.element].visible) << c.name << ", repaired";
    if (c.field) {
      EXPECT_NE(kinds.drawn()[c.element].*c.field, c.expected) << c.name << ", repaired";
    }
  }
}

// A binding whose action has no effect does not hide the one after it from being read, and
// zero blanks a readout while its callback still runs.
TEST_F(HostTest, ActionNoneLeavesTheIconAndZeroBlanksTheReadout) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.vars().set(TOKEN_ICON, 2);
  panel.vars().set(TOKEN_TEXT, 42);
  panel.set_failure(FAIL_ICON_NONE, true);
  panel.set_failure(FAIL_TEXT_BLANK, true);
  panel.update();
  EXPECT_EQ(kinds.drawn()[KINDS_ICON].bitmap, 142);
  EXPECT_TRUE(kinds.drawn()[KINDS_ICON].visible);
  // Blanking empties the text but leaves the element visible, unlike FAIL_TEXT_HIDE, which makes
  // it invisible.
  EXPECT_EQ(kinds.drawn()[KINDS_TEXT].text, "");
  EXPECT_TRUE(kinds.drawn()[KINDS_TEXT].visible);
  // FAIL_ICON_NONE is still set here, so the icon disappears only if the search goes on past an
  // active binding without effect.
  panel.set_failure(FAIL_ICON_HIDE, true);
  panel.update();
  EXPECT_FALSE(kinds.drawn()[KINDS_ICON].visible) << "the binding after the one without effect";
}

// The supply's failures and the user's are two inputs to one key: each holds it in effect
// until both have let go, and failure_active() tells the user's alone.
TEST_F(HostTest, SupplyAndUserFailuresHoldTheKeyApart) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  // Each call runs an update first, since a changed key shows in the drawn records only after one.
  auto hidden = [&] {
    panel.update();
    return !kinds.drawn()[KINDS_TEXT].visible;
  };
  panel.set_supply_failure(FAIL_TEXT_HIDE, true);
  EXPECT_TRUE(hidden());
  EXPECT_FALSE(panel.failure_active(FAIL_TEXT_HIDE));
  EXPECT_TRUE(panel.failure_in_effect(FAIL_TEXT_HIDE));
  panel.set_failure(FAIL_TEXT_HIDE, true);
  panel.set_supply_failure(FAIL_TEXT_HIDE, false);  // power back: the user's failure stays
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(panel.failure_active(FAIL_TEXT_HIDE));
  panel.set_supply_failure(FAIL_TEXT_HIDE, true);
  panel.set_failure(FAIL_TEXT_HIDE, false);  // the user repairs it: still no power
  EXPECT_TRUE(hidden());
  panel.set_supply_failure(FAIL_TEXT_HIDE, false);
  EXPECT_FALSE(hidden());
  EXPECT_FALSE(panel.failure_in_effect(FAIL_TEXT_HIDE));
  // Key 0 is refused with an exception rather than ignored.
  EXPECT_THROW(panel.set_supply_failure(0, true), host::HostError);
}

TEST_F(HostTest, FrozenElementKeepsItsPictureAndItsCallbackRests) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  panel.update(3);
  EXPECT_EQ(kinds.drawn()[KINDS_COUNTER].angle_deg, 3);  // the callback's third call
  panel.set_failure(FAIL_COUNTER_FREEZE, true);
  // If the callback still ran behind the frozen picture, the angle after the repair would be 3 + 5
  // + 1 = 9 instead of 4.
  panel.update(5);
  EXPECT_EQ(kinds.drawn()[KINDS_COUNTER].angle_deg, 3);
  panel.set_failure(FAIL_COUNTER_FREEZE, false);
  panel.update();
  EXPECT_EQ(kinds.drawn()[KINDS_COUNTER].angle_deg, 4);  // not called while frozen
}

TEST_F(HostTest, EachCallbackOncePerUpdateAndCounted) {
  host::Gauge& kinds = panel.install(fixture, "Kinds");
  // The count belongs to the module, not to one gauge, so the sums below hold only while Kinds is
  // the sole instance installed from it.
  const uint64_t after_install = fixture.callbacks_called();
  EXPECT_EQ(after_install, 1u);  // NOTIFY_INSTALL
  panel.update(4);
  // NOTIFY_ATTACH once; per update NOTIFY_UPDATE and each element callback once.
  EXPECT_EQ(fixture.callbacks_called(), after_install + 1 + 4 * (1 + KINDS_ELEMENT_CALLBACKS));
  EXPECT_EQ(kinds.drawn()[KINDS_COUNTER].angle_deg, 4);
  // The point lies in a mouse row with a handler, and that handler counts as one more callback
  // although no update runs.
  panel.mouse(kinds, 105, 120);
  EXPECT_EQ(fixture.callbacks_called(), after_install + 1 + 4 * (1 + KINDS_ELEMENT_CALLBACKS) + 1);
}
