// systems_test.cpp — the systems switches and annunciators of Orvik_Engine through the stand-in
// host: what a click on each switch does to its lever, its lamp, the simulator and the sound
// trace; the switch state table on a fresh module and across copies; the click sounds of a
// switch installed twice or without sound; the fuel-supply and cross-feed logic; the lamp rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "platform/sound_device.h"
#include "platform/trace.h"

namespace {

using host::SentEvent;

std::filesystem::path engine_library() {
  return std::filesystem::path(ORVIK_PLUGIN_DIR) / "Orvik_Engine.so";
}

// The WAVE ids of every play in the trace since the last trace_clear, in order.
std::vector<uint32_t> plays() {
  std::vector<uint32_t> ids;
  for (const TraceEntry& e : trace_entries()) {
    if (e.op == TRACE_PLAY) ids.push_back(e.resource);
  }
  return ids;
}

std::vector<SentEvent> events_between(const host::PanelHost& panel, uint32_t low, uint32_t high) {
  std::vector<SentEvent> out;
  for (const SentEvent& e : panel.events()) {
    if (e.id >= low && e.id <= high) out.push_back(e);
  }
  return out;
}

class Systems : public testing::Test {
 protected:
  void SetUp() override {
    audio_reset();
    trace_clear();
  }
  void TearDown() override { audio_fail_clear(); }

  host::PanelHost panel;
  host::Module& engine = panel.load(engine_library());

  host::Gauge& install(const char* name) { return panel.install(engine, name); }
  host::Gauge& install(const char* name, const char* parameters) {
    return panel.install(engine, name, std::string(parameters));
  }

  // The picture an Icon shows after the last update: its bitmap id, or -1 for none.
  static int32_t picture(host::Gauge& gauge, std::size_t index) {
    const host::Drawn& d = gauge.drawn().at(index);
    return d.visible ? d.bitmap : -1;
  }
};

// ================================================================================================
// Every switch: a click, its lever, its lamp, its event and its sound
// ================================================================================================

enum SwitchKind { STATE_HELD, SIM_HELD, STARTER, CROSS_FEED };

struct SwitchCase {
  const char* name;
  SwitchKind kind;
  int32_t lever;          // picture 0, lever down
  std::size_t lever_at;   // index of the lever in tree order
  int32_t click_x, click_y;  // a point inside the click area, not inside the (0,0) one only
  bool initially_on;
  uint32_t event;         // the event a click sends, first
  uint32_t wave;          // the click sound, 0 for none
  const char* lamp;       // the annunciator that follows the switch, or null
  int32_t lamp_lit;       // its lit picture
  bool lamp_lit_when_on;  // false: lit while the switch is off (the fire valve lights)
};

constexpr int32_t LEVER = 450;
constexpr uint32_t CLICK = 430;
constexpr uint32_t CHIME = 490;

// Points near the far corner of each click area: (0,0,26,42) ends at 25,41; (2,2,26,42) at
// 27,43, so (27, 43) lies in the inset areas only and (1, 1) in the plate-440 areas only.
const SwitchCase switch_cases[] = {
    // name                           kind        lever ix  click     on     event    wave   lamp                     lit   on-lit
    {"ACBus1_Switch",                 STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, "Annunciator_ACBus1",    481,  true},
    {"ACBus2_Switch",                 STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, "Annunciator_ACBus2",    481,  true},
    {"SeatBelts_Switch",              STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CHIME, "SeatBelts_Annunciator", 470,  true},
    {"NoSmoking_Switch",              STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CHIME, "NoSmoking_Annunciator", 1020, true},
    {"OpenLeft_Switch",               STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, "OpenLeft_Annunciator",  1040, true},
    {"OpenRight_Switch",              STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, "OpenRight_Annunciator", 1040, true},
    {"Dummy_Switch1",                 STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, nullptr,                 0,    true},
    {"Dummy_Switch2",                 STATE_HELD, LEVER, 1, 25, 41,   false, 0,       CLICK, nullptr,                 0,    true},
    {"Dummy_Switch3",                 STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, nullptr,                 0,    true},
    {"Dummy_Switch4",                 STATE_HELD, LEVER, 1, 1, 1,     false, 0,       CLICK, nullptr,                 0,    true},
    {"Main_Fuel_Pump_Switch_Left",    STATE_HELD, 1290,  1, 27, 43,   true,  0,       CLICK, "FuelPump_Light_Left",   1110, true},
    {"Main_Fuel_Pump_Switch_Right",   STATE_HELD, 1290,  1, 27, 43,   true,  0,       CLICK, "FuelPump_Light_Right",  1110, true},
    {"Shut_Off_Valve_Left",           STATE_HELD, 1130,  1, 37, 93,   true,  0,       CLICK, "Fire_Valve_Light_Left", 1310, false},
    {"Shut_Off_Valve_Right",          STATE_HELD, 1130,  1, 1, 1,     true,  0,       CLICK, "Fire_Valve_Light_Right", 1310, false},
    {"Battery_Switch",                SIM_HELD,   LEVER, 1, 27, 43,   false, 0x102c1, CLICK, "Annunciator_Battery",   481,  true},
    {"Generator_Left",                SIM_HELD,   LEVER, 1, 27, 43,   false, 0x1033b, CLICK, "Annunciator_Gen_Left",  481,  true},
    {"Generator_Right",               SIM_HELD,   LEVER, 1, 27, 43,   false, 0x1033c, CLICK, "Annunciator_Gen_Right", 481,  true},
    {"Beacon_Lights_Switch",          SIM_HELD,   LEVER, 1, 27, 43,   false, 0x102bf, CLICK, nullptr,                 0,    true},
    {"Landing_Lights_Switch",         SIM_HELD,   LEVER, 1, 27, 43,   false, 0x100d7, CLICK, nullptr,                 0,    true},
    {"Nav_Lights_Switch",             SIM_HELD,   LEVER, 1, 27, 43,   false, 0x1034b, CLICK, nullptr,                 0,    true},
    {"Panel_Lights_Switch",           SIM_HELD,   LEVER, 1, 27, 43,   false, 0x100d6, CLICK, nullptr,                 0,    true},
    {"Strobe_Lights_Switch",          SIM_HELD,   LEVER, 1, 27, 43,   false, 0x10018, CLICK, nullptr,                 0,    true},
    {"Taxi_Lights_Switch",            SIM_HELD,   LEVER, 1, 27, 43,   false, 0x102c0, CLICK, nullptr,                 0,    true},
    // The lever lies under the lamp in tree order; its area starts at (17, 95).
    {"Prop_Synch",                    SIM_HELD,   410,   2, 46, 140,  false, 0x102ef, CLICK, nullptr,                 0,    true},
    {"Starter_Switch",                STARTER,    LEVER, 1, 29, 45,   false, 0x102fc, 0,     "Annunciator_Starter",   1060, true},
    {"Cross_Feed_Switch",             CROSS_FEED, 1150,  1, 23, 59,   false, 0x101a4, 0,     "CrossFeed_Lamp",        1330, true},
};

class EverySwitch : public Systems, public testing::WithParamInterface<SwitchCase> {};

// With the simulator answering: the click shows on the lever and on its lamp one update later,
// sends the switch's event with parameter 0 (or none), and plays the switch's own sound once.
TEST_P(EverySwitch, AClickShowsOnTheLeverAndItsLampAtTheNextUpdate) {
  const SwitchCase& c = GetParam();
  host::SimModel sim(panel);
  // Both engines running, so that a generator switched on comes on line.
  for (const uint32_t token : {624u, 643u}) panel.vars().set(token, 80.0);
  for (const uint32_t token : {560u, 570u, 895u, 896u}) panel.vars().set(token, 1.0);
  host::Gauge& gauge = install(c.name);
  host::Gauge* lamp = c.lamp != nullptr ? &install(c.lamp) : nullptr;
  panel.update();

  const auto expect_shows = [&](bool on, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(picture(gauge, c.lever_at), c.lever + (on ? 1 : 0));
    if (lamp != nullptr) {
      EXPECT_EQ(picture(*lamp, 1), on == c.lamp_lit_when_on ? c.lamp_lit : -1) << c.lamp;
    }
  };
  expect_shows(c.initially_on, "before the click");

  panel.clear_events();
  trace_clear();
  const host::MouseResult hit = panel.mouse(gauge, c.click_x, c.click_y);
  ASSERT_TRUE(hit.hit) << "no click area at " << c.click_x << "," << c.click_y;
  EXPECT_EQ(hit.handler_called, c.kind != STARTER);
  if (c.event != 0) {
    ASSERT_FALSE(panel.events().empty());
    EXPECT_EQ(panel.events().front(), (SentEvent{c.event, 0}));
  } else {
    EXPECT_TRUE(panel.events().empty());
  }

  panel.update();
  expect_shows(!c.initially_on, "at the next update");
  EXPECT_EQ(plays(), c.wave != 0 ? std::vector<uint32_t>{c.wave} : std::vector<uint32_t>{});
}

INSTANTIATE_TEST_SUITE_P(Switches, EverySwitch, testing::ValuesIn(switch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ================================================================================================
// The switch state table
// ================================================================================================

struct StateLamp {
  const char* name;
  int32_t lit;
  bool lit_on_fresh;
};

// On a fresh module the pumps and valves are on and open, everything else off; the lamps say
// so. A second module load starts again from these values whatever the first one did.
TEST_F(Systems, AFreshModuleStartsWithPumpsOnValvesOpenAndEverythingElseOff) {
  const StateLamp lamps[] = {
      {"SeatBelts_Annunciator", 470, false}, {"NoSmoking_Annunciator", 1020, false},
      {"OpenLeft_Annunciator", 1040, false}, {"OpenRight_Annunciator", 1040, false},
      {"Annunciator_ACBus1", 481, false},    {"Annunciator_ACBus2", 481, false},
      {"FuelPump_Light_Left", 1110, true},   {"FuelPump_Light_Right", 1110, true},
      {"CrossFeed_Lamp", 1330, false},       {"Fire_Valve_Light_Left", 1310, false},
      {"Fire_Valve_Light_Right", 1310, false},
  };
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load == 0 ? "first load" : "second load");
    host::Module& module = load == 0 ? engine : panel.load(engine_library());
    std::vector<host::Gauge*> switches, lit;
    for (const SwitchCase& c : switch_cases) {
      if (c.kind == STATE_HELD) switches.push_back(&panel.install(module, c.name));
    }
    for (const StateLamp& l : lamps) lit.push_back(&panel.install(module, l.name));
    panel.update();
    std::size_t s = 0;
    for (const SwitchCase& c : switch_cases) {
      if (c.kind != STATE_HELD) continue;
      EXPECT_EQ(picture(*switches[s++], 1), c.lever + (c.initially_on ? 1 : 0)) << c.name;
    }
    for (std::size_t i = 0; i < std::size(lamps); ++i) {
      EXPECT_EQ(picture(*lit[i], 1), lamps[i].lit_on_fresh ? lamps[i].lit : -1) << lamps[i].name;
    }
    // Turn everything over before the module goes, so the second load has something to undo.
    s = 0;
    for (const SwitchCase& c : switch_cases) {
      if (c.kind == STATE_HELD) panel.mouse(*switches[s++], c.click_x, c.click_y);
    }
    panel.unload(module);
  }
}

// Every copy of a switch reads the one state; a click on either copy flips it once. Taking a
// copy down and installing it again leaves the state where it was.
TEST_F(Systems, CopiesOfASwitchShareItsStateAndNoNotificationResetsIt) {
  host::Gauge& first = install("ACBus1_Switch");
  host::Gauge& second = install("ACBus1_Switch");
  host::Gauge& lamp_a = install("Annunciator_ACBus1");
  host::Gauge& lamp_b = install("Annunciator_ACBus1");
  panel.mouse(second, 1, 1);
  panel.update();
  EXPECT_EQ(picture(first, 1), 451);
  EXPECT_EQ(picture(second, 1), 451);
  EXPECT_EQ(picture(lamp_a, 1), 481);
  EXPECT_EQ(picture(lamp_b, 1), 481);

  panel.mouse(first, 1, 1);
  panel.update();
  EXPECT_EQ(picture(first, 1), 450);
  EXPECT_EQ(picture(second, 1), 450);

  panel.mouse(first, 1, 1);
  panel.remove(first);
  panel.remove(second);
  host::Gauge& again = install("ACBus1_Switch");
  panel.update();
  EXPECT_EQ(picture(again, 1), 451);
}

// ================================================================================================
// Click sounds
// ================================================================================================

// Two copies of a sounding switch share one device and one buffer: both click, taking either
// down leaves the other clicking, and the last one taken down releases them.
TEST_F(Systems, ASwitchInstalledTwiceClicksInBothCopiesAndReleasesItsSoundOnce) {
  const AudioLiveCount before = audio_live_objects();
  host::Gauge& first = install("SeatBelts_Switch");
  host::Gauge& second = install("SeatBelts_Switch");
  EXPECT_EQ(audio_live_objects().devices, before.devices + 1);
  EXPECT_EQ(audio_live_objects().buffers, before.buffers + 1);

  panel.mouse(first, 1, 1);
  panel.mouse(second, 1, 1);
  EXPECT_EQ(plays(), (std::vector<uint32_t>{CHIME, CHIME}));

  panel.remove(first);
  EXPECT_EQ(audio_live_objects().buffers, before.buffers + 1);
  trace_clear();
  panel.mouse(second, 1, 1);
  EXPECT_EQ(plays(), std::vector<uint32_t>{CHIME});

  panel.remove(second);
  EXPECT_EQ(audio_live_objects().devices, before.devices);
  EXPECT_EQ(audio_live_objects().buffers, before.buffers);

  // Installed again afterwards, it makes its sound afresh.
  host::Gauge& third = install("SeatBelts_Switch");
  trace_clear();
  panel.mouse(third, 1, 1);
  EXPECT_EQ(plays(), std::vector<uint32_t>{CHIME});
}

// Every clicking switch has a device of its own.
TEST_F(Systems, EveryClickingSwitchMakesItsOwnDevice) {
  const AudioLiveCount before = audio_live_objects();
  int clicking = 0;
  for (const SwitchCase& c : switch_cases) {
    install(c.name);
    if (c.wave != 0) ++clicking;
  }
  EXPECT_EQ(clicking, 24);
  EXPECT_EQ(audio_live_objects().devices, before.devices + 24);
  EXPECT_EQ(audio_live_objects().buffers, before.buffers + 24);
}

// With no sound device to be had, the module is silent and every switch works as before.
TEST_F(Systems, SwitchesWhoseSoundFailedStillSwitchSilently) {
  audio_fail_next(AUDIO_STEP_DEVICE_CREATE);
  host::Gauge& belts = install("SeatBelts_Switch");
  host::Gauge& battery = install("Battery_Switch");
  host::Gauge& valve = install("Shut_Off_Valve_Left");
  trace_clear();
  panel.update();
  for (int i = 0; i < 2; ++i) {
    panel.clear_events();
    panel.mouse(belts, 1, 1);
    panel.mouse(battery, 27, 43);
    panel.mouse(valve, 1, 1);
    EXPECT_EQ(panel.events(), (std::vector<SentEvent>{{0x102c1, 0}})) << "click " << i;
  }
  panel.mouse(belts, 1, 1);
  panel.update();
  EXPECT_EQ(picture(belts, 1), 451);
  EXPECT_EQ(picture(valve, 1), 1131);
  EXPECT_TRUE(plays().empty());
}

// ================================================================================================
// Fuel supply
// ================================================================================================

constexpr uint32_t SUPPLY_1 = 0x103be, SUPPLY_2 = 0x103bf;

// The fuel supply events of one update, in order.
std::vector<SentEvent> supply_events(const host::PanelHost& panel) {
  return events_between(panel, SUPPLY_1, SUPPLY_2);
}

// On a fresh module both valves want fuel: while the supply reads 0.0 each update sends one
// open event per engine; once the simulator has followed, nothing.
TEST_F(Systems, ValveGaugesOpenAShutFuelSupplyAtEachUpdateUntilItFollows) {
  install("Shut_Off_Valve_Left");
  install("Shut_Off_Valve_Right");
  for (int update = 0; update < 3; ++update) {
    panel.clear_events();
    panel.update();
    EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_1, 1}, {SUPPLY_2, 1}}))
        << "update " << update;
  }
  panel.vars().set(895, 1.0);
  panel.clear_events();
  panel.update();
  EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_2, 1}}));
  panel.vars().set(896, 0.25);
  panel.clear_events();
  panel.update(3);
  EXPECT_TRUE(supply_events(panel).empty());
}

// The pump off shuts engine 1's supply until it reads 0.0; the pump on again opens it while it
// reads 0.0. Engine 2 is left alone throughout.
TEST_F(Systems, APumpSwitchedOffShutsItsEnginesSupplyAndOnAgainOpensIt) {
  host::Gauge& pump = install("Main_Fuel_Pump_Switch_Left");
  install("Shut_Off_Valve_Left");
  install("Shut_Off_Valve_Right");
  panel.vars().set(895, 1.0);
  panel.vars().set(896, 1.0);
  panel.update();

  panel.mouse(pump, 27, 43);
  for (int update = 0; update < 2; ++update) {
    panel.clear_events();
    panel.update();
    EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_1, 0}}));
  }
  panel.vars().set(895, 0.0);
  panel.clear_events();
  panel.update();
  EXPECT_TRUE(supply_events(panel).empty());

  panel.mouse(pump, 27, 43);
  for (int update = 0; update < 2; ++update) {
    panel.clear_events();
    panel.update();
    EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_1, 1}}));
  }
}

// The valve shut wants no fuel whatever the pump says, and any supply that is not 0.0 counts as
// open, even one that is not a number.
TEST_F(Systems, AShutValveShutsAnySupplyThatIsNotZero) {
  host::Gauge& valve = install("Shut_Off_Valve_Right");
  panel.mouse(valve, 1, 1);
  for (double supply : {1.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    panel.vars().set(896, supply);
    panel.clear_events();
    panel.update();
    EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_2, 0}})) << supply;
  }
  panel.vars().set(896, 0.0);
  panel.clear_events();
  panel.update();
  EXPECT_TRUE(supply_events(panel).empty());
}

// Without the valve gauges nothing drives the supply, whatever the pumps show.
TEST_F(Systems, WithoutTheValveGaugesTheFuelSupplyIsLeftAlone) {
  host::Gauge& left = install("Main_Fuel_Pump_Switch_Left");
  install("Main_Fuel_Pump_Switch_Right");
  install("FuelPump_Light_Left");
  panel.update();
  panel.mouse(left, 27, 43);
  panel.vars().set(895, 1.0);
  panel.update(3);
  EXPECT_TRUE(supply_events(panel).empty());
}

// With the simulator answering, a pump switched off shuts the supply with one event.
TEST_F(Systems, WithTheSimulatorTheSupplySettlesAfterOneEvent) {
  host::SimModel sim(panel);
  host::Gauge& pump = install("Main_Fuel_Pump_Switch_Right");
  install("Shut_Off_Valve_Right");
  panel.update(3);
  EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_2, 1}}));
  EXPECT_EQ(panel.vars().get(896), 1.0);
  panel.clear_events();
  panel.mouse(pump, 27, 43);
  panel.update(3);
  EXPECT_EQ(supply_events(panel), (std::vector<SentEvent>{{SUPPLY_2, 0}}));
  EXPECT_EQ(panel.vars().get(896), 0.0);
}

// ================================================================================================
// Cross-feed
// ================================================================================================

constexpr uint32_t XF_OPEN = 0x101a4, XF_NORMAL = 0x101a5;
constexpr uint32_t SEL_OFF = 0x103d4, SEL_CROSS = 0x103d5, SEL_NORMAL = 0x103d7;

std::vector<SentEvent> cross_feed_events(const host::PanelHost& panel) {
  std::vector<SentEvent> out;
  for (const SentEvent& e : panel.events()) {
    if (e.id == XF_OPEN || e.id == XF_NORMAL || e.id == SEL_OFF || e.id == SEL_CROSS ||
        e.id == SEL_NORMAL) {
      out.push_back(e);
    }
  }
  return out;
}

struct CrossFeedCase {
  const char* name;
  std::optional<int32_t> cross_feed;  // variable 307 as an integer; none: as the real 1.0
  int32_t selector;                   // variable 906
  std::vector<SentEvent> sent;        // at one update
  bool open;                          // lever up and lamp lit
};

class CrossFeedUpdate : public Systems, public testing::WithParamInterface<CrossFeedCase> {};

// One update from each pair of variables: what it sends, and whether lever and lamp show open.
TEST_P(CrossFeedUpdate, SendsWhatTheVariablesNeedAndShowsOpenOnlyAtOne) {
  const CrossFeedCase& c = GetParam();
  host::Gauge& lever = install("Cross_Feed_Switch");
  host::Gauge& lamp = install("CrossFeed_Lamp");
  panel.update();  // the first update attaches the gauge
  if (c.cross_feed) {
    panel.vars().set_int(307, *c.cross_feed);
  } else {
    panel.vars().set(307, 1.0);
  }
  panel.vars().set_int(906, c.selector);
  for (int update = 0; update < 2; ++update) {
    panel.clear_events();
    panel.update();
    EXPECT_EQ(cross_feed_events(panel), c.sent) << "update " << update;
    EXPECT_EQ(picture(lever, 1), c.open ? 1151 : 1150);
    EXPECT_EQ(picture(lamp, 1), c.open ? 1330 : -1);
  }
}

const CrossFeedCase cross_feed_cases[] = {
    {"OpenWithCrossSelector", 1, 1, {{SEL_CROSS, 0}}, true},
    {"OpenWhateverTheSelector", 1, 3, {{SEL_CROSS, 0}}, true},
    {"OffCopiedIntoTheSelector", 0, 3, {{SEL_OFF, 0}}, false},
    {"ClosedAndSettled", 2, 3, {}, false},
    {"ClosedSelectorNotNormal", 2, 1, {{SEL_NORMAL, 0}}, false},
    {"ThreeIsClosedAgain", 3, 3, {{XF_NORMAL, 0}}, false},
    {"ThreeWithSelectorOff", 3, 0, {{XF_NORMAL, 0}, {SEL_NORMAL, 0}}, false},
    {"NegativeIsClosedAgain", -1, 2, {{XF_NORMAL, 0}, {SEL_NORMAL, 0}}, false},
    // A real 1.0 has zero in its first four bytes: the integer read sees 0.
    {"ReadAsAnInteger", std::nullopt, 3, {{SEL_OFF, 0}}, false},
};

INSTANTIATE_TEST_SUITE_P(CrossFeed, CrossFeedUpdate, testing::ValuesIn(cross_feed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The gauge closes the cross-feed when it starts running, then runs its update.
TEST_F(Systems, CrossFeedClosesWhenItStartsRunning) {
  install("Cross_Feed_Switch");
  panel.vars().set_int(307, 2);
  panel.vars().set_int(906, 3);
  panel.update();
  EXPECT_EQ(cross_feed_events(panel), (std::vector<SentEvent>{{XF_NORMAL, 0}, {SEL_NORMAL, 0}}));
  panel.clear_events();
  panel.update();
  EXPECT_TRUE(cross_feed_events(panel).empty());
}

// A click asks to open a closed cross-feed and to close an open one; it changes nothing itself.
TEST_F(Systems, CrossFeedClickAsksTheSimulatorAndWaitsForIt) {
  host::Gauge& lever = install("Cross_Feed_Switch");
  panel.vars().set_int(307, 2);
  panel.vars().set_int(906, 3);
  panel.update();

  panel.clear_events();
  panel.mouse(lever, 12, 30);
  EXPECT_EQ(cross_feed_events(panel), (std::vector<SentEvent>{{XF_OPEN, 0}, {SEL_CROSS, 0}}));
  panel.update();
  EXPECT_EQ(picture(lever, 1), 1150) << "the simulator has not answered";

  panel.vars().set_int(307, 1);
  panel.update();
  EXPECT_EQ(picture(lever, 1), 1151);
  panel.clear_events();
  panel.mouse(lever, 12, 30);
  EXPECT_EQ(cross_feed_events(panel), (std::vector<SentEvent>{{XF_NORMAL, 0}, {SEL_NORMAL, 0}}));
}

// With the simulator answering, the pair settles at (1, 1) open and (2, 3) closed.
TEST_F(Systems, CrossFeedSettlesWithTheSimulator) {
  host::SimModel sim(panel);
  host::Gauge& lever = install("Cross_Feed_Switch");
  host::Gauge& lamp = install("CrossFeed_Lamp");
  panel.update(2);
  EXPECT_EQ(panel.vars().get_int(307), 2);
  EXPECT_EQ(panel.vars().get_int(906), 3);

  panel.mouse(lever, 12, 30);
  panel.update(3);
  EXPECT_EQ(panel.vars().get_int(307), 1);
  EXPECT_EQ(panel.vars().get_int(906), 1);
  EXPECT_EQ(picture(lamp, 1), 1330);

  panel.mouse(lever, 12, 30);
  panel.update();
  panel.clear_events();
  panel.update(2);
  EXPECT_EQ(panel.vars().get_int(307), 2);
  EXPECT_EQ(panel.vars().get_int(906), 3);
  EXPECT_EQ(picture(lamp, 1), -1);
  EXPECT_TRUE(cross_feed_events(panel).empty()) << "closed and settled: nothing more to send";

  // A 0 set elsewhere in the simulator is copied into the selector.
  panel.vars().set_int(307, 0);
  panel.update();
  EXPECT_EQ(panel.vars().get_int(906), 0);
}

// ================================================================================================
// Lamps on a variable
// ================================================================================================

// Lit only strictly above 0.
TEST_F(Systems, AVariableLampIsLitOnlyAboveZero) {
  struct Reading {
    double volts;
    bool lit;
  };
  const Reading readings[] = {
      {0.0, false},
      {-0.0, false},
      {-28.0, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {-std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::denorm_min(), true},
      {28.0, true},
      {std::numeric_limits<double>::infinity(), true},
  };
  host::Gauge& gen = install("Annunciator_Gen_Left");
  host::Gauge& battery = install("Annunciator_Battery");
  host::Gauge& right = install("Annunciator_Gen_Right");
  for (const Reading& r : readings) {
    panel.vars().set(761, r.volts);
    panel.vars().set(759, r.volts);
    panel.vars().set(763, r.volts);
    panel.update();
    EXPECT_EQ(picture(gen, 1), r.lit ? 481 : -1) << r.volts;
    EXPECT_EQ(picture(battery, 1), r.lit ? 481 : -1) << r.volts;
    EXPECT_EQ(picture(right, 1), r.lit ? 481 : -1) << r.volts;
    EXPECT_EQ(picture(gen, 0), 480) << "the plate always shows";
  }
}

// The starter light follows engine 1's starter, or engine 2's when installed with "2".
TEST_F(Systems, TheStarterLightFollowsTheEngineOfItsParameter) {
  host::Gauge& one = install("Annunciator_Starter");
  host::Gauge& two = install("Annunciator_Starter", "2");
  panel.vars().set(563, 1.0);
  panel.vars().set(573, 0.0);
  panel.update();
  EXPECT_EQ(picture(one, 1), 1060);
  EXPECT_EQ(picture(two, 1), -1);
  panel.vars().set(563, 0.0);
  panel.vars().set(573, 2.0);
  panel.update();
  EXPECT_EQ(picture(one, 1), -1);
  EXPECT_EQ(picture(two, 1), 1060);
}

// Engine 2's starter switch shows 440 and sends 0x102fd; with the simulator it lights engine
// 2's starter light and leaves engine 1's dark.
TEST_F(Systems, TheStarterSwitchOfEngineTwo) {
  host::SimModel sim(panel);
  host::Gauge& starter = install("Starter_Switch", "2");
  host::Gauge& light_one = install("Annunciator_Starter");
  host::Gauge& light_two = install("Annunciator_Starter", "2");
  panel.update();
  const host::MouseResult hit = panel.mouse(starter, 15, 20, MOUSE_CLICK | MOUSE_REPEAT);
  EXPECT_EQ(hit.event_id, 0x102fdu);
  panel.update();
  EXPECT_EQ(panel.vars().get(440), 1.0);
  EXPECT_EQ(picture(starter, 1), 451);
  EXPECT_EQ(picture(light_two, 1), 1060);
  EXPECT_EQ(picture(light_one, 1), -1);
}

}  // namespace
