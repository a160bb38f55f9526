// autopilot_bytes_test.cpp — the autopilot gauges of Orvik_Instr as a panel host other than
// ours sees them: the built 32-bit library (the i386 .so, or the Windows DLL under Wine) opened
// directly, its records read at the host's byte offsets, and its callbacks and mouse handlers
// called by the addresses the records hold, with a service table of this test's own written
// into ImportTable word 1. The test's host answers
// host_read_var from its own variables and records every read and event in one log, so the
// cases state the order of both. Nothing here uses the record structs or the stand-in host.
#include <gtest/gtest.h>

#if defined(__i386__)

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/raw_host.h"
#include "tests/support/raw_record.h"

namespace {

using namespace raw;

// ------------------------------------------------------------------------------------------------
// The test's own host
// ------------------------------------------------------------------------------------------------

using host::Op;
using host::set_int;
using host::set_real;

Op r(uint32_t token) { return {true, token}; }
Op e(uint32_t id, int32_t parameter = 0) { return {false, id, parameter}; }

using GaugeCallbackFn = void(RAW_HOST_CALL*)(uint32_t header, uint32_t code, uint32_t extra);
using ElementCallbackFn = double(RAW_HOST_CALL*)(uint32_t element);
using MouseHandlerFn = int32_t(RAW_HOST_CALL*)(int32_t* point, uint32_t flags);

constexpr uint32_t NOTIFY_INSTALL_CODE = 2, NOTIFY_UPDATE_CODE = 6, NOTIFY_KILL_CODE = 12,
                   NOTIFY_ATTACH_CODE = 14;
constexpr uint32_t CLICK = 0x20000000, CLICK_REPEAT = 0x20200000;

// ------------------------------------------------------------------------------------------------
// What the gauges hold
// ------------------------------------------------------------------------------------------------

enum Kind : uint32_t { STATIC = 0, NEEDLE = 1, ICON = 4 };

// One element in tree order; `count` is an Icon's bitmap count, `failure` its binding
// (key << 8 | action, 0 for none). Every Icon here has no variable and factor 1; the one
// Needle has no variable and no table.
struct Element {
  Kind kind;
  int32_t bitmap;
  int32_t x, y;
  int32_t pivot_x, pivot_y;
  uint32_t image_flags;
  uint32_t failure;
  uint32_t count;
};

using Mouse = MouseRow;

struct GaugeData {
  const char* name;
  uint32_t width_mm;
  bool has_callback;
  std::vector<Element> elements;
  std::vector<Mouse> mouse;  // before the end-of-list row
};

Element legend(int32_t bitmap, int32_t x, int32_t y) {
  return {ICON, bitmap, x, y, 0, 0, 0x7, 0, 1};
}
Element lamp(int32_t bitmap, int32_t x, int32_t y) {
  return {ICON, bitmap, x, y, 0, 0, 0x7, 20 << 8 | 3, 1};
}
Mouse parent(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t help) {
  return {1, x, y, w, h, -1, help, 0, 0, false};
}
Mouse event_child(int32_t w, int32_t h, uint32_t event) {
  return {2, 0, 0, w, h, 5, 0, CLICK, event, false};
}
Mouse handler_child(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cursor, uint32_t flags) {
  return {2, x, y, w, h, cursor, 0, flags, 0, true};
}
const Mouse END_PARENT = {3, 0, 0, 0, 0, 0, 0, 0, 0, false};

const GaugeData selector = {
    "Autopilot_FD_Selector",
    100,
    false,
    {
        {STATIC, 3000, 0, 0, 0, 0, 0x3, 0, 0},
        legend(3150, 157, 16),  // PITCH COUPLE
        legend(3140, 125, 16),  // ROLL COUPLE
        legend(3120, 156, 91),  // Y/D ENGAGE
        legend(3110, 124, 91),  // A/P ENGAGE
        legend(3100, 39, 12),   // GO AROUND
        legend(3090, 15, 67),   // V/L
        legend(3080, 43, 94),   // SBY
        legend(3070, 15, 94),   // REV
        legend(3060, 71, 40),   // IAS
        legend(3050, 15, 40),   // HDG
        legend(3040, 71, 94),   // GS EXT
        legend(3030, 71, 67),   // GS
        legend(3020, 43, 67),   // APP ARM
        legend(3010, 43, 40),   // ALT
    },
    {
        parent(0, 0, 0, 0, 0xac00),
        parent(43, 40, 22, 22, 0xad8c), event_child(22, 22, 0x100be), END_PARENT,
        parent(43, 67, 22, 22, 0xad83), event_child(22, 22, 0x100bc), END_PARENT,
        parent(71, 67, 22, 22, 0), handler_child(0, 0, 22, 22, 5, CLICK), END_PARENT,
        parent(71, 94, 22, 22, 0xab0a), handler_child(0, 0, 22, 22, 5, CLICK), END_PARENT,
        parent(15, 40, 22, 22, 0xad87), event_child(22, 22, 0x100bd), END_PARENT,
        parent(71, 40, 22, 22, 0xad81), event_child(22, 22, 0x10143), END_PARENT,
        parent(15, 94, 22, 22, 0xad82), event_child(22, 22, 0x100c0), END_PARENT,
        parent(43, 94, 22, 22, 0xab3b), handler_child(0, 0, 22, 22, 5, CLICK_REPEAT), END_PARENT,
        parent(15, 67, 22, 22, 0xad85), event_child(22, 22, 0x100c1), END_PARENT,
        parent(39, 12, 30, 22, 0xa438), event_child(30, 22, 0x10145), END_PARENT,
        parent(124, 91, 32, 32, 0xab0e), event_child(32, 32, 0x1002c), END_PARENT,
        parent(156, 91, 32, 32, 0xad84), event_child(32, 32, 0x10101), END_PARENT,
        parent(125, 16, 30, 22, 0xad80), event_child(30, 22, 0x100bf), END_PARENT,
        parent(157, 16, 30, 22, 0xad8a), event_child(30, 22, 0x100ba), END_PARENT,
        END_PARENT,
    },
};

const GaugeData lights = {
    "Autopilot_Lights",
    200,
    true,
    {
        {STATIC, 2280, 0, 0, 0, 0, 0x3, 0, 0},
        lamp(2420, 312, 55),  // Y/D ENG
        lamp(2410, 267, 55),  // A/P ENG
        lamp(2380, 132, 55),  // GS
        lamp(2370, 87, 55),   // APP ARM
        lamp(2360, 42, 55),   // V/L
        lamp(2350, 312, 10),  // ROL CPL
        lamp(2340, 267, 10),  // PTC CPL
        lamp(2330, 222, 10),  // S/R
        lamp(2320, 177, 10),  // REV
        lamp(2310, 132, 10),  // IAS
        lamp(2300, 87, 10),   // ALT
        lamp(2290, 42, 10),   // HDG
    },
    {parent(0, 0, 0, 0, 0xab3b), END_PARENT},
};

const GaugeData manual = {
    "Manual_Autopilot",
    150,
    false,
    {
        {STATIC, 3300, 0, 0, 0, 0, 0x3, 0, 0},
        {ICON, 3340, 97, 81, 0, 0, 0x7, 20 << 8 | 2, 2},
        {NEEDLE, 3320, 161, 55, 32, 32, 0x83, 0, 0},
        {ICON, 3310, 33, 31, 0, 0, 0x3, 0, 6},
    },
    {
        parent(0, 0, 0, 0, 0xab3b),
        parent(33, 31, 24, 53, 0),
        handler_child(0, 0, 24, 26, 2, CLICK_REPEAT),
        handler_child(0, 26, 24, 26, 1, CLICK_REPEAT),
        END_PARENT,
        parent(129, 23, 64, 30, 0),
        handler_child(0, 0, 21, 30, 2, CLICK_REPEAT),
        handler_child(21, 0, 21, 30, 5, CLICK_REPEAT),
        handler_child(42, 0, 21, 30, 1, CLICK_REPEAT),
        END_PARENT,
        END_PARENT,
    },
};

// The module's gauge table, in order: name, default width, whether it has a gauge callback.
struct TableEntry {
  const char* name;
  uint32_t width_mm;
  bool has_callback;
};

const TableEntry GAUGE_TABLE[] = {
    {"Vertical_Speed", 100, false},   {"OMI", 100, false},
    {"HSI", 100, true},               {"Flaps_Position", 100, false},
    {"Landing_Gear", 100, false},     {"Parking_Brake", 52, true},
    {"Airspeed", 100, false},         {"RMI", 100, false},
    {"Orvik_DME_1", 100, false},      {"Orvik_DME_2", 100, false},
    {"Radio_Altimeter", 90, true},    {"Radio_Alt_Switch", 50, true},
    {"Turn_Coordinator", 100, false}, {"Nav_GPS_Switch", 30, false},
    {"Magnetic_Compass", 100, false}, {"Clock", 100, false},
    {"Altimeter", 100, false},        {"Gear_Lamps", 80, false},
    {"Annunciator", 150, false},      {"Autopilot_Lights", 200, true},
    {"Autopilot_FD_Selector", 100, false}, {"Attitude", 100, false},
    {"Go_Around_Light", 25, false},   {"Timer", 100, false},
    {"Manual_Autopilot", 150, false},
};

// ------------------------------------------------------------------------------------------------
// Fixture
// ------------------------------------------------------------------------------------------------

constexpr char INSTR_LIBRARY[] = "Orvik_Instr";

class AutopilotBytes : public LibraryTest<INSTR_LIBRARY> {
 protected:
  static void SetUpTestSuite() {
    LibraryTest::SetUpTestSuite();
    if (import_table == nullptr) return;
    host::install(import_table);
  }
  void SetUp() override { host::reset(); }
  void TearDown() override { EXPECT_EQ(host::unclean_reads, 0) << "a read of a record not zeroed"; }

  static uint32_t header_of(const char* name) { return address_of(find_gauge(linkage, name)); }

  // Element addresses in tree order (every list holds one entry).
  static std::vector<uint32_t> tree_of(uint32_t header) {
    std::vector<uint32_t> tree;
    for (Bytes element : element_tree(at(header), Lists::chain)) tree.push_back(address_of(element));
    return tree;
  }

  // Calls the callback of element `index` of the gauge.
  static double element_cb(const char* gauge, std::size_t index) {
    const uint32_t element = tree_of(header_of(gauge)).at(index);
    const uint32_t kind = u32(at(element), EL_KIND);
    const uint32_t offset = kind == NEEDLE ? NEEDLE_CALLBACK : ICON_CALLBACK;
    return function_at<ElementCallbackFn>(u32(at(element), offset))(element);
  }

  // Calls the handler of mouse row `row` of the gauge, as the host does.
  static void press(const char* gauge, int row, uint32_t flags = CLICK) {
    const Bytes m = at(u32(at(header_of(gauge)), GH_MOUSE)) + row * MR_SIZE;
    int32_t point[2] = {3, 4};
    EXPECT_EQ(function_at<MouseHandlerFn>(u32(m, MR_HANDLER))(point, flags), 0);
  }

  static void notify_lights(uint32_t code) {
    const uint32_t header = header_of("Autopilot_Lights");
    function_at<GaugeCallbackFn>(u32(at(header), GH_CALLBACK))(header, code, 0);
  }

  static std::vector<Op> events() { return host::events(); }
};

// Mouse rows of the gauges' handlers.
enum : int { SEL_GS_ROW = 8, SEL_GS_EXT_ROW = 11, SEL_SBY_ROW = 23 };
enum : int { MAN_WHEEL_UP = 2, MAN_WHEEL_DOWN = 3, MAN_KNOB_LEFT = 6, MAN_KNOB_CENTRE = 7,
             MAN_KNOB_RIGHT = 8 };
// Tree indices used below.
enum : std::size_t { SEL_PITCH_COUPLE = 1, SEL_AP = 4, SEL_SBY = 7, SEL_GS_EXT = 11,
                     SEL_GS = 12, SEL_ALT = 14 };
enum : std::size_t { LAMP_AP_ENG = 2, LAMP_ROL_CPL = 6, LAMP_SR = 8 };
enum : std::size_t { MAN_LAMP = 1, MAN_KNOB = 2, MAN_WHEEL = 3 };

// ------------------------------------------------------------------------------------------------
// Records
// ------------------------------------------------------------------------------------------------

// The whole module: all 25 gauges in table order, each with its width and gauge callback.
TEST_F(AutopilotBytes, TheModulesGaugeTable) {
  const std::vector<uint32_t> headers = gauge_headers(linkage);
  ASSERT_EQ(headers.size(), std::size(GAUGE_TABLE));
  for (std::size_t i = 0; i < headers.size(); ++i) {
    Bytes h = at(headers[i]);
    const TableEntry& want = GAUGE_TABLE[i];
    EXPECT_STREQ(reinterpret_cast<const char*>(at(u32(h, GH_NAME))), want.name) << "entry " << i;
    EXPECT_EQ(u32(h, GH_VERSION), 800u) << want.name;
    EXPECT_EQ(u32(h, GH_WIDTH), want.width_mm) << want.name;
    EXPECT_EQ(u32(h, GH_CALLBACK) != 0, want.has_callback) << want.name;
  }
}

class GaugeRecords : public AutopilotBytes, public testing::WithParamInterface<const GaugeData*> {};

TEST_P(GaugeRecords, HeaderElementsAndMouse) {
  const GaugeData& g = *GetParam();
  const uint32_t header = header_of(g.name);
  ASSERT_NE(header, 0u);
  Bytes h = at(header);
  expect_header(h, g.width_mm, g.has_callback);

  const std::vector<uint32_t> tree = tree_of(header);
  ASSERT_EQ(tree.size(), g.elements.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    Bytes el = at(tree[i]);
    const Element& want = g.elements[i];
    SCOPED_TRACE(std::string(g.name) + " element " + std::to_string(i));
    expect_head(el, h,
                {want.kind, want.bitmap, want.x, want.y, want.pivot_x, want.pivot_y,
                 want.image_flags, want.failure >> 8, want.failure & 0xff});
    switch (want.kind) {
      case ICON:
        EXPECT_EQ(u32(el, ICON_VAR), 0u) << "no source variable";
        expect_zero_words(el, ICON_VAR + 4, 6, "variable");
        EXPECT_EQ(f64(el, ICON_FACTOR), 1.0);
        EXPECT_EQ(u32(el, ICON_COUNT), want.count);
        EXPECT_NE(u32(el, ICON_CALLBACK), 0u);
        break;
      case NEEDLE:
        EXPECT_EQ(u32(el, NEEDLE_VAR), 0u);
        EXPECT_EQ(u32(el, NEEDLE_TABLE), 0u);
        EXPECT_EQ(u32(el, NEEDLE_COUNT), 0u);
        EXPECT_NE(u32(el, NEEDLE_CALLBACK), 0u);
        break;
      case STATIC:
        EXPECT_EQ(u32(el, EL_CHILDREN) != 0, i + 1 < tree.size());
        break;
    }
  }

  expect_mouse_list(h, g.mouse, g.name);
}

INSTANTIATE_TEST_SUITE_P(Autopilot, GaugeRecords, testing::Values(&selector, &lights, &manual),
                         [](const auto& info) { return std::string(info.param->name); });

// Each legend and lamp has a callback bound to its own variables: no two share one.
TEST_F(AutopilotBytes, EveryLightHasItsOwnCallback) {
  for (const char* gauge : {"Autopilot_FD_Selector", "Autopilot_Lights"}) {
    std::vector<uint32_t> callbacks;
    for (uint32_t element : tree_of(header_of(gauge))) {
      if (u32(at(element), EL_KIND) == ICON) callbacks.push_back(u32(at(element), ICON_CALLBACK));
    }
    std::sort(callbacks.begin(), callbacks.end());
    EXPECT_EQ(std::adjacent_find(callbacks.begin(), callbacks.end()), callbacks.end()) << gauge;
  }
}

// ------------------------------------------------------------------------------------------------
// Driven through the test's own services
// ------------------------------------------------------------------------------------------------

TEST_F(AutopilotBytes, GaugeCallbackRunsTheUpdateOnNotifyUpdateOnly) {
  set_real(103, 1.0);
  set_real(322, 16000.0);
  for (uint32_t code : {NOTIFY_INSTALL_CODE, NOTIFY_ATTACH_CODE, NOTIFY_KILL_CODE, 7u}) {
    notify_lights(code);
  }
  EXPECT_TRUE(host::log.empty());

  notify_lights(NOTIFY_UPDATE_CODE);
  const std::vector<Op> want = {
      r(60), r(103), r(322),  // monitor
      e(0x10115), e(0x10117), e(0x10119), e(0x1011a), e(0x1011b), e(0x10114), e(0x10118),
      e(0x10116),
      r(103), r(108), r(119), r(111), r(112), r(41), r(44),  // coupling, not active
      r(103), r(104), r(105), r(106), r(112), r(113), r(80),  // roll channel, disengaged
      r(103), r(108), r(110), r(119), r(783), r(78), r(111), r(112), r(41), r(44),  // pitch
  };
  EXPECT_EQ(host::log, want);
}

// The A/P delivered as an integer 1 is on and non-zero but never 1: the monitor runs, the
// manual roll channel does not.
TEST_F(AutopilotBytes, IntegerApIsNonZeroButNotOne) {
  set_int(103, 1);
  set_real(322, 20000.0);
  set_real(80, 0.0);
  press("Manual_Autopilot", MAN_KNOB_RIGHT);  // engages the roll channel
  host::log.clear();
  notify_lights(NOTIFY_UPDATE_CODE);
  const std::vector<Op> sent = events();
  EXPECT_EQ(sent.size(), 8u) << "the eight releases and no roll control";
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_AP), 0.0) << "the A/P legend is lit";
}

TEST_F(AutopilotBytes, SelectorLegendsReadModeInhibitThen279) {
  set_real(108, 1.0);
  host::log.clear();
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_ALT), 0.0);
  EXPECT_EQ(host::log, (std::vector<Op>{r(108), r(275), r(279)}));
  set_real(275, 2.0);
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_ALT), -1.0);

  set_real(110, 0.5);
  host::log.clear();
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_PITCH_COUPLE), 0.0);
  EXPECT_EQ(host::log, (std::vector<Op>{r(110), r(276), r(279)}));

  set_real(103, 1.0);
  host::log.clear();
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_AP), 0.0);
  EXPECT_EQ(host::log, (std::vector<Op>{r(103), r(279)}));
  set_int(279, 1);
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_AP), -1.0);
}

// GS and GS EXT flip their latches; SBY clears both and lights its legend on 18 calls.
TEST_F(AutopilotBytes, SelectorHandlersAndStandby) {
  const double gs_before = element_cb("Autopilot_FD_Selector", SEL_GS);
  press("Autopilot_FD_Selector", SEL_GS_ROW);
  EXPECT_NE(element_cb("Autopilot_FD_Selector", SEL_GS), gs_before);
  press("Autopilot_FD_Selector", SEL_GS_ROW);
  EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_GS), gs_before);
  if (gs_before != 0.0) press("Autopilot_FD_Selector", SEL_GS_ROW);
  if (element_cb("Autopilot_FD_Selector", SEL_GS_EXT) != 0.0) {
    press("Autopilot_FD_Selector", SEL_GS_EXT_ROW);
  }
  ASSERT_EQ(element_cb("Autopilot_FD_Selector", SEL_GS), 0.0);
  ASSERT_EQ(element_cb("Autopilot_FD_Selector", SEL_GS_EXT), 0.0);

  set_real(108, 1.0);
  set_real(110, 1.0);
  press("Autopilot_FD_Selector", SEL_SBY_ROW, CLICK_REPEAT);
  int lit = 0;
  for (int call = 1; call <= 20; ++call) {
    host::log.clear();
    const double shown = element_cb("Autopilot_FD_Selector", SEL_SBY);
    lit += shown == 0.0;
    EXPECT_EQ(shown, call <= 18 ? 0.0 : -1.0) << "call " << call;
    std::vector<Op> want = {r(108), r(112), r(106), r(115), r(113), r(105),
                            r(124), r(103), r(114), r(104), r(110)};
    if (call <= 18) want.insert(want.end(), {e(0x100be), e(0x100ba)});
    EXPECT_EQ(host::log, want) << "call " << call;
    if (call == 1) {
      EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_GS), -1.0);
      EXPECT_EQ(element_cb("Autopilot_FD_Selector", SEL_GS_EXT), -1.0);
      EXPECT_EQ(element_cb("Autopilot_Lights", LAMP_SR), 0.0) << "the strip lit by standby";
    }
  }
  EXPECT_EQ(lit, 18);
  EXPECT_EQ(element_cb("Autopilot_Lights", LAMP_SR), -1.0);
}

TEST_F(AutopilotBytes, StripRulesReadTheirVariablesInOrder) {
  set_real(103, 1.0);
  host::log.clear();
  EXPECT_EQ(element_cb("Autopilot_Lights", LAMP_AP_ENG), 0.0);
  EXPECT_EQ(host::log, (std::vector<Op>{r(103), r(279)}));

  set_real(104, 1.0);
  host::log.clear();
  EXPECT_EQ(element_cb("Autopilot_Lights", LAMP_ROL_CPL), 0.0);
  EXPECT_EQ(host::log, (std::vector<Op>{r(103), r(114), r(106), r(104)}));
  set_real(104, 0.0);
  EXPECT_EQ(element_cb("Autopilot_Lights", LAMP_ROL_CPL), -1.0);
}

// The control box's callbacks and handlers: the knob from its present setting back to the
// right-hand stop, the engage events on the clicks made near wings level, the wheel limit.
TEST_F(AutopilotBytes, ManualAutopilotHandlers) {
  for (int i = 0; i < 60; ++i) press("Manual_Autopilot", MAN_KNOB_LEFT);
  EXPECT_EQ(element_cb("Manual_Autopilot", MAN_KNOB), -90.0);
  for (int i = 0; i < 27; ++i) press("Manual_Autopilot", MAN_KNOB_RIGHT);  // -0.5
  host::log.clear();
  press("Manual_Autopilot", MAN_KNOB_RIGHT);  // 0.5, engages
  EXPECT_EQ(host::log, (std::vector<Op>{e(0x10117), e(0x1011b), e(0x10116), e(0x10119),
                                   e(0x1011a)}));
  EXPECT_DOUBLE_EQ(element_cb("Manual_Autopilot", MAN_KNOB), 0.5 / 27.5 * 90.0);
  for (int i = 0; i < 30; ++i) press("Manual_Autopilot", MAN_KNOB_RIGHT);
  EXPECT_EQ(element_cb("Manual_Autopilot", MAN_KNOB), 90.0);
  host::log.clear();
  press("Manual_Autopilot", MAN_KNOB_CENTRE);  // 22, no engagement
  EXPECT_TRUE(host::log.empty());
  EXPECT_DOUBLE_EQ(element_cb("Manual_Autopilot", MAN_KNOB), 22.0 / 27.5 * 90.0);

  host::log.clear();
  press("Manual_Autopilot", MAN_WHEEL_UP);
  EXPECT_EQ(host::log, (std::vector<Op>{e(0x10114), e(0x10118), r(111), r(112), r(41), r(44)}));

  host::log.clear();
  set_real(78, 3.0);
  set_real(103, 1.0);
  EXPECT_EQ(element_cb("Manual_Autopilot", MAN_LAMP), 0.0);
  EXPECT_EQ(host::log, (std::vector<Op>{r(103), r(114)}));
  set_real(114, 0.5);
  EXPECT_EQ(element_cb("Manual_Autopilot", MAN_LAMP), 1.0);

  // The wheel's picture steps by one per click, whatever it showed before.
  const double picture = element_cb("Manual_Autopilot", MAN_WHEEL);
  press("Manual_Autopilot", MAN_WHEEL_DOWN);
  const double next = element_cb("Manual_Autopilot", MAN_WHEEL);
  EXPECT_EQ(next, picture == 5.0 ? 0.0 : picture + 1.0);
  press("Manual_Autopilot", MAN_WHEEL_UP);
  EXPECT_EQ(element_cb("Manual_Autopilot", MAN_WHEEL), picture);
}

}  // namespace

#else

TEST(AutopilotBytes, NeedsThe32BitBuild) {
  GTEST_SKIP() << "the host's record layout exists only in the 32-bit builds";
}

#endif
