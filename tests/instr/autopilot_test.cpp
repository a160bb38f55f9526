// autopilot_test.cpp — "Autopilot_FD_Selector", "Autopilot_Lights" and "Manual_Autopilot"
// through the stand-in host, and the autopilot flying the stand-in simulator.
//
// The gauges are installed, the simulator variables set, the mouse clicked where a pilot would
// click, and the tests look at what the host would draw and at the events it received. The
// closed-loop cases at the end install the simulator model, so that the control events move
// the aircraft and the mode events switch the modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"

namespace {

std::filesystem::path instr_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "Orvik_Instr.so";
}

using Lit = std::set<std::size_t>;

// A variable and the value the simulator gives it.
struct Var {
  uint32_t token;
  double value;
};

// Selector elements in tree order.
enum : std::size_t {
  SEL_FACE,
  SEL_PITCH_COUPLE,
  SEL_ROLL_COUPLE,
  SEL_YD,
  SEL_AP,
  SEL_GO_AROUND,
  SEL_VL,
  SEL_SBY,
  SEL_REV,
  SEL_IAS,
  SEL_HDG,
  SEL_GS_EXT,
  SEL_GS,
  SEL_APP_ARM,
  SEL_ALT,
  SEL_ELEMENTS
};

// Annunciator strip elements in tree order.
enum : std::size_t {
  LAMP_FACE,
  LAMP_YD_ENG,
  LAMP_AP_ENG,
  LAMP_GS,
  LAMP_APP_ARM,
  LAMP_VL,
  LAMP_ROL_CPL,
  LAMP_PTC_CPL,
  LAMP_SR,
  LAMP_REV,
  LAMP_IAS,
  LAMP_ALT,
  LAMP_HDG,
  LAMP_ELEMENTS
};

// Manual autopilot elements in tree order.
enum : std::size_t { MAN_FACE, MAN_LAMP, MAN_KNOB, MAN_WHEEL, MAN_ELEMENTS };

// Where a pilot clicks: inside each button of the selector and each area of the control box.
struct Spot {
  int32_t x, y;
};
constexpr Spot GS_BUTTON = {76, 72};
constexpr Spot GS_EXT_BUTTON = {76, 99};
constexpr Spot SBY_BUTTON = {48, 99};
constexpr Spot AP_ENGAGE_BUTTON = {130, 100};
constexpr Spot WHEEL_UPPER = {40, 40};
constexpr Spot WHEEL_LOWER = {40, 70};
constexpr Spot KNOB_LEFT = {135, 35};
constexpr Spot KNOB_CENTRE = {160, 35};
constexpr Spot KNOB_RIGHT = {180, 35};

const std::vector<uint32_t> ROLL_ENGAGE_EVENTS = {0x10117, 0x1011b, 0x10116, 0x10119, 0x1011a};

class AutopilotGauges : public testing::Test {
 protected:
  host::PanelHost panel;
  host::Module& instr = panel.load(instr_library());
  host::SimVars& vars = panel.vars();

  void set(const std::vector<Var>& list) {
    for (const Var& v : list) vars.set(v.token, v.value);
  }

  // The elements drawn over the face, by tree index; checks that each shows its own picture.
  static Lit lit(host::Gauge& gauge) {
    Lit out;
    const auto& drawn = gauge.drawn();
    for (std::size_t i = 1; i < drawn.size(); ++i) {
      if (!drawn[i].visible) continue;
      EXPECT_EQ(drawn[i].bitmap, drawn[i].element->bitmap) << "element " << i;
      out.insert(i);
    }
    return out;
  }

  host::MouseResult click(host::Gauge& gauge, Spot spot, uint32_t flags = MOUSE_CLICK) {
    return panel.mouse(gauge, spot.x, spot.y, flags);
  }
  void clicks(host::Gauge& gauge, Spot spot, int n) {
    for (int i = 0; i < n; ++i) click(gauge, spot);
  }

  std::vector<uint32_t> event_ids() const {
    std::vector<uint32_t> ids;
    for (const host::SentEvent& e : panel.events()) ids.push_back(e.id);
    return ids;
  }
  std::vector<int32_t> parameters_of(uint32_t id) const {
    std::vector<int32_t> out;
    for (const host::SentEvent& e : panel.events()) {
      if (e.id == id) out.push_back(static_cast<int32_t>(e.parameter));
    }
    return out;
  }

  // The bank command, read back from the knob's turn (90 degrees at 27.5).
  static double knob_command(host::Gauge& manual) {
    return manual.drawn().at(MAN_KNOB).angle_deg / 90.0 * 27.5;
  }
};

// ------------------------------------------------------------------------------------------------
// Selector legends
// ------------------------------------------------------------------------------------------------

// Each mode legend with its variables: lit from its mode, dark from its inhibit or 279.
struct LegendCase {
  const char* name;
  std::size_t element;
  uint32_t mode;
  uint32_t inhibit;  // 0: 279 only
};

void PrintTo(const LegendCase& c, std::ostream* out) { *out << c.name; }

const LegendCase legend_cases[] = {
    // name            element            mode inhibit
    {"pitch_couple", SEL_PITCH_COUPLE, 110, 276},
    {"roll_couple", SEL_ROLL_COUPLE, 104, 276},
    {"yd_engage", SEL_YD, 114, 0},
    {"ap_engage", SEL_AP, 103, 0},
    {"go_around", SEL_GO_AROUND, 124, 0},
    {"vl", SEL_VL, 105, 285},
    {"rev", SEL_REV, 113, 285},
    {"ias", SEL_IAS, 115, 274},
    {"hdg", SEL_HDG, 106, 282},
    {"app_arm", SEL_APP_ARM, 112, 285},
    {"alt", SEL_ALT, 108, 275},
};

class SelectorLegend : public AutopilotGauges, public testing::WithParamInterface<LegendCase> {};

TEST_P(SelectorLegend, LitFromItsModeDarkFromItsInhibits) {
  const LegendCase& c = GetParam();
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  const struct {
    const char* what;
    double mode, inhibit, engage_inhibit;
    bool lit;
  } steps[] = {
      {"mode_1", 1, 0, 0, true},
      {"mode_half_is_on", 0.5, 0, 0, true},
      {"mode_off", 0, 0, 0, false},
      {"mode_negative", -1, 0, 0, false},
      {"inhibit_set", 1, 1, 0, c.inhibit == 0},
      {"inhibit_small", 1, 1e-300, 0, c.inhibit == 0},
      {"engage_inhibit_279", 1, 0, 0.5, false},
  };
  for (const auto& s : steps) {
    vars.set(c.mode, s.mode);
    if (c.inhibit != 0) vars.set(c.inhibit, s.inhibit);
    vars.set(279, s.engage_inhibit);
    panel.update();
    EXPECT_EQ(lit(selector), s.lit ? Lit{c.element} : Lit{}) << s.what;
  }
  // An integer variable is on when non-zero, and an integer inhibit inhibits.
  vars.set(279, 0);
  vars.set_int(c.mode, 1);
  if (c.inhibit != 0) vars.set(c.inhibit, 0);
  panel.update();
  EXPECT_EQ(lit(selector), Lit{c.element}) << "integer mode";
  if (c.inhibit != 0) {
    vars.set_int(c.inhibit, 1);
    panel.update();
    EXPECT_EQ(lit(selector), Lit{}) << "integer inhibit";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectorLegend, testing::ValuesIn(legend_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every button: the event its row makes the host send, or the handler it calls; its tooltip.
struct ButtonCase {
  const char* name;
  Spot at;
  uint32_t event;  // 0: a handler
  uint32_t help;
  uint32_t flags;
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

const ButtonCase button_cases[] = {
    // name            spot        event    help    flags that reach it
    {"alt", {50, 45}, 0x100be, 0xad8c, MOUSE_CLICK},
    {"app_arm", {50, 72}, 0x100bc, 0xad83, MOUSE_CLICK},
    {"gs", GS_BUTTON, 0, 0xac00, MOUSE_CLICK},
    {"gs_ext", GS_EXT_BUTTON, 0, 0xab0a, MOUSE_CLICK},
    {"hdg", {20, 45}, 0x100bd, 0xad87, MOUSE_CLICK},
    {"ias", {90, 60}, 0x10143, 0xad81, MOUSE_CLICK},
    {"rev", {16, 115}, 0x100c0, 0xad82, MOUSE_CLICK},
    {"sby", SBY_BUTTON, 0, 0xab3b, MOUSE_CLICK | MOUSE_REPEAT},
    {"vl", {20, 70}, 0x100c1, 0xad85, MOUSE_CLICK},
    {"go_around", {60, 20}, 0x10145, 0xa438, MOUSE_CLICK},
    {"ap_engage", AP_ENGAGE_BUTTON, 0x1002c, 0xab0e, MOUSE_CLICK},
    {"yd_engage", {187, 122}, 0x10101, 0xad84, MOUSE_CLICK},
    {"roll_couple_left", {125, 16}, 0x100bf, 0xad80, MOUSE_CLICK},
    {"pitch_couple_right", {186, 37}, 0x100ba, 0xad8a, MOUSE_CLICK},
};

class SelectorButton : public AutopilotGauges, public testing::WithParamInterface<ButtonCase> {};

TEST_P(SelectorButton, SendsOrCallsItsHandler) {
  const ButtonCase& c = GetParam();
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  panel.update();
  EXPECT_EQ(panel.tooltip(selector, c.at.x, c.at.y), c.help);
  const host::MouseResult result = click(selector, c.at, c.flags);
  EXPECT_TRUE(result.hit);
  EXPECT_EQ(result.event_id, c.event);
  EXPECT_EQ(result.handler_called, c.event == 0);
  EXPECT_EQ(event_ids(), c.event == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{c.event});
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectorButton, testing::ValuesIn(button_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutopilotGauges, SelectorFaceOutsideTheButtonsDoesNothing) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  for (Spot s : {Spot{5, 5}, Spot{110, 60}, Spot{100, 130}}) {
    EXPECT_FALSE(click(selector, s).hit) << s.x << "," << s.y;
    EXPECT_EQ(panel.tooltip(selector, s.x, s.y), 0xac00u);
  }
}

TEST_F(AutopilotGauges, GsAndGsExtLatchesPushOnPushOff) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  const struct {
    Spot button;
    Lit lit_after;
  } presses[] = {
      {GS_BUTTON, {SEL_GS}},
      {GS_EXT_BUTTON, {SEL_GS, SEL_GS_EXT}},
      {GS_BUTTON, {SEL_GS_EXT}},
      {GS_EXT_BUTTON, {}},
  };
  int n = 0;
  for (const auto& p : presses) {
    click(selector, p.button);
    panel.update();
    EXPECT_EQ(lit(selector), p.lit_after) << "press " << ++n;
  }
  EXPECT_TRUE(panel.events().empty());
}

// A GS EXT press made while the radio altimeter is switched off sets the latch; the legend
// lights once the radio altimeter is back on, without another press.
TEST_F(AutopilotGauges, GsExtWaitsForTheRadioAltimeter) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  host::Gauge& power = panel.install(instr, "Radio_Alt_Switch");
  constexpr Spot POWER_LEVER = {30, 30};
  click(power, POWER_LEVER);  // off
  click(selector, GS_EXT_BUTTON);
  panel.update();
  EXPECT_EQ(lit(selector), Lit{});
  click(power, POWER_LEVER);  // on
  panel.update();
  EXPECT_EQ(lit(selector), Lit{SEL_GS_EXT});
}

// SBY: the legend is lit on the next 18 updates and dark from the 19th; the GS and GS EXT
// latches are cleared on the first and stay clear.
TEST_F(AutopilotGauges, StandbyLightsSby18UpdatesAndClearsTheLatches) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  click(selector, GS_BUTTON);
  click(selector, GS_EXT_BUTTON);
  panel.update();
  ASSERT_EQ(lit(selector), (Lit{SEL_GS, SEL_GS_EXT}));

  click(selector, SBY_BUTTON);
  for (int update = 1; update <= 22; ++update) {
    panel.update();
    EXPECT_EQ(lit(selector), update <= 18 ? Lit{SEL_SBY} : Lit{}) << "update " << update;
  }
}

// Held, the button restarts the sequence on every repeat.
TEST_F(AutopilotGauges, StandbyHeldRestartsTheSequence) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  click(selector, SBY_BUTTON);
  panel.update(10);
  click(selector, SBY_BUTTON, MOUSE_REPEAT);
  int lit_updates = 0;
  for (int update = 0; update < 30; ++update) {
    panel.update();
    lit_updates += lit(selector).count(SEL_SBY) != 0;
  }
  EXPECT_EQ(lit_updates, 18);
}

// Without the simulator model nothing switches the modes off, so a mode still on gets its
// event again at every call of the sequence.
TEST_F(AutopilotGauges, StandbySendsTheEventsOfModesStillOn) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  set({{108, 1}, {110, 1}});
  click(selector, SBY_BUTTON);
  panel.update(20);
  std::vector<uint32_t> want;
  for (int i = 0; i < 18; ++i) want.insert(want.end(), {0x100be, 0x100ba});
  EXPECT_EQ(event_ids(), want);
}

// ------------------------------------------------------------------------------------------------
// Annunciator strip
// ------------------------------------------------------------------------------------------------

struct StripCase {
  const char* name;
  std::vector<Var> vars;
  Lit lit;
};

void PrintTo(const StripCase& c, std::ostream* out) { *out << c.name; }

const StripCase strip_cases[] = {
    {"nothing", {}, {}},
    {"ap_and_yd", {{103, 1}, {114, 1}}, {LAMP_AP_ENG, LAMP_YD_ENG, LAMP_PTC_CPL, LAMP_ROL_CPL}},
    {"ap_and_yd_halves_are_on",
     {{103, 0.5}, {114, 0.5}},
     {LAMP_AP_ENG, LAMP_YD_ENG, LAMP_PTC_CPL, LAMP_ROL_CPL}},
    {"ap_and_yd_with_279", {{103, 1}, {114, 1}, {279, 1}}, {LAMP_PTC_CPL, LAMP_ROL_CPL}},
    {"ap_alone", {{103, 1}}, {LAMP_AP_ENG}},
    {"yd_alone", {{114, 1}}, {LAMP_YD_ENG}},
    {"alt", {{108, 1}}, {LAMP_ALT, LAMP_PTC_CPL}},
    {"alt_with_275", {{108, 1}, {275, 1}}, {LAMP_PTC_CPL}},
    {"pitch_couple", {{110, 1}}, {LAMP_PTC_CPL}},
    {"roll_couple", {{104, 1}}, {LAMP_SR, LAMP_ROL_CPL}},
    {"roll_couple_with_287", {{104, 1}, {287, 1}}, {LAMP_ROL_CPL}},
    {"hdg", {{106, 1}}, {LAMP_HDG, LAMP_ROL_CPL}},
    {"hdg_with_282", {{106, 1}, {282, 1}}, {LAMP_ROL_CPL}},
    {"ias", {{115, 1}}, {LAMP_IAS}},
    {"ias_with_274", {{115, 1}, {274, 1}}, {}},
    {"nav_modes", {{105, 1}, {111, 1}, {112, 1}, {113, 1}},
     {LAMP_VL, LAMP_GS, LAMP_APP_ARM, LAMP_REV}},
    {"nav_modes_with_285", {{105, 1}, {111, 1}, {112, 1}, {113, 1}, {285, 1}}, {}},
    {"279_only_darkens_ap_and_yd",
     {{279, 1}, {103, 1}, {114, 1}, {106, 1}, {108, 1}, {115, 1}, {113, 1}, {104, 1}, {105, 1},
      {111, 1}, {112, 1}},
     {LAMP_HDG, LAMP_ALT, LAMP_IAS, LAMP_REV, LAMP_SR, LAMP_PTC_CPL, LAMP_ROL_CPL, LAMP_VL,
      LAMP_APP_ARM, LAMP_GS}},
    {"negative_modes_are_off", {{103, -1}, {114, -1}, {106, -1}, {110, -1}}, {}},
};

class Strip : public AutopilotGauges, public testing::WithParamInterface<StripCase> {};

TEST_P(Strip, LampRules) {
  const StripCase& c = GetParam();
  host::Gauge& strip = panel.install(instr, "Autopilot_Lights");
  set(c.vars);
  panel.update();
  EXPECT_EQ(lit(strip), c.lit);
}

INSTANTIATE_TEST_SUITE_P(Cases, Strip, testing::ValuesIn(strip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// While the standby sequence runs every lamp is lit, whatever the variables read; the GS EXT
// and SBY positions of the face have no lamp.
TEST_F(AutopilotGauges, StripUnderStandbyLightsEveryLamp) {
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  host::Gauge& strip = panel.install(instr, "Autopilot_Lights");
  set({{274, 1}, {275, 1}, {279, 1}, {282, 1}, {285, 1}, {287, 1}, {103, -1}});
  Lit all;
  for (std::size_t i = 1; i < LAMP_ELEMENTS; ++i) all.insert(i);

  click(selector, SBY_BUTTON);
  for (int update = 1; update <= 19; ++update) {
    panel.update();
    EXPECT_EQ(lit(strip), update <= 18 ? all : Lit{}) << "update " << update;
  }
  for (const GaugeElement* e : strip.elements()) {
    EXPECT_FALSE(e->y == 55 && (e->x == 177 || e->x == 222)) << "a lamp under GS EXT or SBY";
  }
}

// ------------------------------------------------------------------------------------------------
// Manual autopilot
// ------------------------------------------------------------------------------------------------

// The lamp shows the simulator's A/P and Y/D, not the manual channels.
TEST_F(AutopilotGauges, EngageLampFollowsApAndYd) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  panel.install(instr, "Autopilot_Lights");
  const struct {
    const char* name;
    double ap, yd;
    bool engage_channels;
    bool lit;
  } cases[] = {
      {"both_on", 1, 1, false, true},
      {"both_half", 0.5, 0.5, false, true},
      {"ap_off", 0, 1, true, false},
      {"yd_off", 1, 0, true, false},
      {"both_on_channels_engaged", 1, 1, true, true},
  };
  for (const auto& c : cases) {
    vars.set(103, c.ap);
    vars.set(114, c.yd);
    if (c.engage_channels) {
      click(manual, WHEEL_LOWER);
      click(manual, KNOB_RIGHT);
    }
    panel.update();
    const host::Drawn& lamp = manual.drawn().at(MAN_LAMP);
    EXPECT_TRUE(lamp.visible) << c.name;
    EXPECT_EQ(lamp.bitmap, c.lit ? 3341 : 3340) << c.name;
  }
}

TEST_F(AutopilotGauges, KnobEngagesOnTheFirstThreeClicksAndStopsAt27_5) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  for (int n = 1; n <= 28; ++n) {
    panel.clear_events();
    click(manual, KNOB_RIGHT);
    EXPECT_EQ(event_ids(), n <= 3 ? ROLL_ENGAGE_EVENTS : std::vector<uint32_t>{}) << "click " << n;
  }
  panel.update();
  EXPECT_EQ(knob_command(manual), 27.5);
  EXPECT_EQ(manual.drawn().at(MAN_KNOB).angle_deg, 90.0);

  clicks(manual, KNOB_LEFT, 60);
  panel.update();
  EXPECT_EQ(manual.drawn().at(MAN_KNOB).angle_deg, -90.0);
}

// Each row follows the rows above it; the knob starts at 0.
TEST_F(AutopilotGauges, KnobCentreDividesBy1_25) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  const struct {
    const char* name;
    Spot area;
    int clicks;
    double command_after;
    bool last_click_engages;
  } steps[] = {
      {"right_to_10", KNOB_RIGHT, 10, 10.0, false},
      {"centre_at_10_gives_8", KNOB_CENTRE, 1, 8.0, false},
      {"left_to_3", KNOB_LEFT, 5, 3.0, false},
      {"left_from_3_does_not_engage", KNOB_LEFT, 1, 2.0, false},
      {"centre_at_2_engages_gives_1_6", KNOB_CENTRE, 1, 1.6, true},
      {"centre_again", KNOB_CENTRE, 1, 1.28, true},
  };
  for (const auto& s : steps) {
    clicks(manual, s.area, s.clicks - 1);
    panel.clear_events();
    click(manual, s.area);
    panel.update();
    EXPECT_NEAR(knob_command(manual), s.command_after, 1e-12) << s.name;
    EXPECT_EQ(event_ids(), s.last_click_engages ? ROLL_ENGAGE_EVENTS : std::vector<uint32_t>{})
        << s.name;
  }
}

// From 3.5 a click towards the centre gives 2.5 without engaging; the next one engages.
TEST_F(AutopilotGauges, KnobEngageTestIsOnTheCommandBeforeTheClick) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  clicks(manual, KNOB_RIGHT, 28);  // 27.5
  clicks(manual, KNOB_LEFT, 24);   // 3.5
  panel.clear_events();
  click(manual, KNOB_LEFT);
  panel.update();
  EXPECT_EQ(knob_command(manual), 2.5);
  EXPECT_TRUE(panel.events().empty());
  click(manual, KNOB_LEFT);
  EXPECT_EQ(event_ids(), ROLL_ENGAGE_EVENTS);
}

// One picture per half step of the wheel, six to a period, also below 0.
TEST_F(AutopilotGauges, PitchWheelPictures) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  const struct {
    Spot half;
    int clicks;
    int32_t picture;  // after these clicks and all above
  } steps[] = {
      {WHEEL_LOWER, 0, 3310}, {WHEEL_LOWER, 1, 3311}, {WHEEL_LOWER, 4, 3315},
      {WHEEL_LOWER, 1, 3310}, {WHEEL_UPPER, 1, 3315}, {WHEEL_UPPER, 1, 3314},
      {WHEEL_UPPER, 5, 3315}, {WHEEL_UPPER, 14, 3313},
  };
  int n = 0;
  for (const auto& s : steps) {
    clicks(manual, s.half, s.clicks);
    panel.update();
    EXPECT_EQ(manual.drawn().at(MAN_WHEEL).bitmap, s.picture) << "step " << ++n;
  }
}

// Every wheel click engages the pitch channel anew and sends its releases, the approach release
// too while the approach predicate holds.
TEST_F(AutopilotGauges, EveryWheelClickSendsThePitchReleases) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  clicks(manual, WHEEL_UPPER, 2);
  EXPECT_EQ(event_ids(), (std::vector<uint32_t>{0x10114, 0x10118, 0x10114, 0x10118}));
  set({{111, 1}, {112, 1}, {41, -18}, {44, 1}});
  panel.clear_events();
  click(manual, WHEEL_LOWER);
  EXPECT_EQ(event_ids(), (std::vector<uint32_t>{0x10114, 0x10118, 0x10116}));
}

// Synchronised to a pitch of 10 degrees (bias -10), one click on the upper half leaves the
// bias at -8, not -10.5: the next update flies an error of 2 degrees.
TEST_F(AutopilotGauges, PitchTargetStopsAt8Degrees) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  panel.install(instr, "Autopilot_Lights");
  set({{103, 1}, {78, 10}});
  panel.update();
  click(manual, WHEEL_UPPER);
  panel.clear_events();
  panel.update();
  EXPECT_EQ(parameters_of(0x100e2), std::vector<int32_t>{-1966});  // -1.2 x 2 x 16384 / 20
  EXPECT_EQ(manual.drawn().at(MAN_WHEEL).bitmap, 3315) << "the wheel still steps back";
}

// ------------------------------------------------------------------------------------------------
// The autopilot update rides on the strip's gauge callback
// ------------------------------------------------------------------------------------------------

TEST_F(AutopilotGauges, ChannelsFlyOnlyWhileTheStripIsLoaded) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  set({{103, 1}, {80, 0}});
  clicks(manual, KNOB_RIGHT, 10);
  panel.clear_events();
  panel.update(3);
  EXPECT_TRUE(panel.events().empty()) << "no strip, no autopilot";

  host::Gauge& strip = panel.install(instr, "Autopilot_Lights");
  // The channel was engaged by the clicks and its conditions hold: it flies now.
  panel.update();
  EXPECT_EQ(parameters_of(0x100e3), std::vector<int32_t>{-8192});

  // Two strips: the update runs once per strip.
  host::Gauge& second_strip = panel.install(instr, "Autopilot_Lights");
  panel.clear_events();
  panel.update();
  EXPECT_EQ(parameters_of(0x100e3), (std::vector<int32_t>{-8192, -8192}));

  panel.remove(strip);
  panel.remove(second_strip);
  panel.clear_events();
  panel.update();
  EXPECT_TRUE(panel.events().empty());
}

// ALT with the approach predicate: the coupling flies the flight director's command and the
// pitch channel stays off even after a wheel click.
TEST_F(AutopilotGauges, AltWithApproachCouplesTheFlightDirector) {
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");
  panel.install(instr, "Autopilot_Lights");
  set({{103, 1}, {108, 1}, {111, 1}, {112, 1}, {41, 3}, {44, 1}, {793, 2.5}, {78, 0.5}});
  click(manual, WHEEL_LOWER);
  EXPECT_EQ(event_ids(), (std::vector<uint32_t>{0x10114, 0x10118, 0x10116}));
  panel.clear_events();
  panel.update(2);
  // 1.2 x 2 x 16384 / 20 = 1966.08, once per update, and no trim: the channel is off.
  EXPECT_EQ(event_ids(), (std::vector<uint32_t>{0x100e2, 0x100e2}));
  EXPECT_EQ(parameters_of(0x100e2), (std::vector<int32_t>{1966, 1966}));
}

// ------------------------------------------------------------------------------------------------
// Flying the stand-in simulator
// ------------------------------------------------------------------------------------------------

class AutopilotFlying : public AutopilotGauges {
 protected:
  host::SimModel sim{panel};
  host::Gauge& selector = panel.install(instr, "Autopilot_FD_Selector");
  host::Gauge& strip = panel.install(instr, "Autopilot_Lights");
  host::Gauge& manual = panel.install(instr, "Manual_Autopilot");

  // Airborne, at 6 000 ft and 160 kt, engines off, on the battery: the attitude is what the
  // channels make it.
  AutopilotFlying() {
    vars.set(364, 1.0);
    vars.set(74, 6000.0);
    vars.set(61, 160.0);
  }

  void engage_ap() {
    click(selector, AP_ENGAGE_BUTTON);
    ASSERT_EQ(vars.get(103), 1.0);
  }
};

// The knob at 20 flies the aircraft to where the roll channel's error 20 + bank is zero: bank
// -20, right wing down; it settles there and stays.
TEST_F(AutopilotFlying, RollChannelSettlesAtMinusTheKnobSetting) {
  engage_ap();
  clicks(manual, KNOB_RIGHT, 20);
  panel.update(150);
  EXPECT_NEAR(vars.get(80), -20.0, 1e-3);
  double lowest = 0, highest = -40;
  for (int update = 0; update < 150; ++update) {
    panel.update();
    lowest = std::min(lowest, vars.get(80));
    highest = std::max(highest, vars.get(80));
  }
  EXPECT_NEAR(lowest, -20.0, 1e-3);
  EXPECT_NEAR(highest, -20.0, 1e-3);
  EXPECT_EQ(lit(strip), (Lit{LAMP_AP_ENG}));
}

// Starting at a pitch of 2, four clicks towards DESCEND move the target to 4: the pitch channel
// flies there and holds it, and the trim has moved with it.
TEST_F(AutopilotFlying, PitchChannelHoldsThePitchTheWheelSets) {
  vars.set(78, 2.0);
  engage_ap();
  panel.update();
  clicks(manual, WHEEL_UPPER, 4);
  panel.update(300);
  EXPECT_NEAR(vars.get(78), 4.0, 2e-3);
  panel.update(100);
  EXPECT_NEAR(vars.get(78), 4.0, 2e-3);
  EXPECT_NE(vars.get(783), 0.0) << "the trim follows the integrated error";
}

// One sense of pitch from the wheel to the sphere: clicks towards CLIMB fly the nose up (pitch 78
// falls, as it reads positive nose down), the sphere then sits lower behind the symbol (more sky),
// and a flight-director command above the attitude puts the pitch bar above the symbol.
TEST_F(AutopilotFlying, ClimbOnTheWheelShowsMoreSkyAndACommandAboveSitsAbove) {
  host::Gauge& attitude = panel.install(instr, "Attitude");
  auto element = [&](int32_t bitmap) -> const host::Drawn& {
    for (const host::Drawn& d : attitude.drawn())
      if (d.element->bitmap == bitmap) return d;
    ADD_FAILURE() << "no element of bitmap " << bitmap;
    return attitude.drawn().front();
  };
  constexpr int32_t SPHERE = 3280, PITCH_BAR = 3210;
  engage_ap();
  panel.update();
  clicks(manual, WHEEL_LOWER, 8);  // the CLIMB end: a target of 4 degrees nose up
  panel.update(300);
  EXPECT_NEAR(vars.get(78), -4.0, 0.05) << "the nose is up";
  EXPECT_GT(element(SPHERE).dy, 9.0) << "the sphere moved down: the horizon is below the symbol";

  sim.hold(792);  // the director's engagement and command as set here, not as the model's
  sim.hold(793);
  vars.set(792, 1.0);
  vars.set(793, vars.get(78) - 2.0);  // two degrees more nose up than the attitude
  panel.update();
  EXPECT_LT(element(PITCH_BAR).dy, -5.0) << "the command bar stands above the symbol";
}

// The mode buttons toggle the modes; an engage click releases the modes that hold the channel
// off, and A/P off disengages both channels: the aircraft stays where it was.
TEST_F(AutopilotFlying, ModesReleasedOnEngageAndApOffDisengages) {
  engage_ap();
  click(selector, {20, 45});  // HDG
  click(selector, {50, 45});  // ALT
  ASSERT_EQ(vars.get(106), 1.0);
  ASSERT_EQ(vars.get(108), 1.0);
  click(manual, KNOB_LEFT);
  click(manual, WHEEL_LOWER);
  EXPECT_EQ(vars.get(106), 0.0) << "HDG released by the roll engage";
  EXPECT_EQ(vars.get(108), 0.0) << "ALT released by the pitch engage";

  panel.update(30);
  const double bank = vars.get(80);
  EXPECT_GT(bank, 0.5) << "a left command banks left";

  // The last control events of the channels move the aircraft on the next update; after that
  // nothing does.
  click(selector, AP_ENGAGE_BUTTON);
  ASSERT_EQ(vars.get(103), 0.0);
  panel.update(2);
  const double held_bank = vars.get(80);
  const double held_pitch = vars.get(78);
  panel.clear_events();
  panel.update(20);
  EXPECT_TRUE(parameters_of(0x100e3).empty());
  EXPECT_TRUE(parameters_of(0x100e2).empty());
  EXPECT_EQ(vars.get(80), held_bank);
  EXPECT_EQ(vars.get(78), held_pitch);

  // A/P back on: the channels stay off until the next click.
  click(selector, AP_ENGAGE_BUTTON);
  panel.clear_events();
  panel.update(5);
  EXPECT_TRUE(parameters_of(0x100e3).empty());
  EXPECT_TRUE(parameters_of(0x100e2).empty());
}

// Standby with ALT and PITCH COUPLE on: one call switches both off, ALT first, each once.
TEST_F(AutopilotFlying, StandbySwitchesTheModesOffOnce) {
  click(selector, {50, 45});    // ALT
  click(selector, {186, 37});   // PITCH COUPLE
  panel.clear_events();
  click(selector, SBY_BUTTON);
  panel.update(20);
  EXPECT_EQ(event_ids(), (std::vector<uint32_t>{0x100be, 0x100ba}));
  EXPECT_EQ(vars.get(108), 0.0);
  EXPECT_EQ(vars.get(110), 0.0);
}

// The monitor releases every mode while variable 322 is at or above 16000: in the air, the
// pilot's wheel pushed to the stop.
TEST_F(AutopilotFlying, MonitorReleasesTheModes) {
  engage_ap();
  for (Spot s : {Spot{20, 45}, Spot{50, 45}, Spot{90, 60}, Spot{16, 115}, Spot{20, 70},
                 Spot{50, 72}, Spot{125, 16}, Spot{186, 37}}) {
    click(selector, s);
  }
  vars.set(111, 1);
  vars.set(119, 1);
  sim.set_pilot({.pitch = -1.0});
  panel.update();
  ASSERT_EQ(vars.get(322), 16384.0);
  for (uint32_t mode : {104u, 105u, 106u, 108u, 110u, 111u, 112u, 113u, 115u, 119u}) {
    EXPECT_EQ(vars.get(mode), 0.0) << "mode " << mode;
  }
  EXPECT_EQ(vars.get(103), 1.0) << "the A/P itself stays engaged";
}

}  // namespace
