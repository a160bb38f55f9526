// systems_bytes_test.cpp — Orvik_Engine's switches and annunciators as the panel host sees them:
// bytes at fixed offsets in the built 32-bit library.
//
// The library is opened directly, `Linkage` looked up by name, and every record reached from it
// is read with memcpy at the host's offsets, without the record structs, so that a wrong field
// order, packing or width shows up as a wrong value. The callbacks are called by address as the
// host calls them. Only the 32-bit builds have the host's layout (the i386 library, and the
// Windows DLL under Wine); the 64-bit build skips.
#include <gtest/gtest.h>

#if defined(__i386__)

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine_gauge_table.h"
#include "tests/support/raw_record.h"

namespace {

using namespace raw;

// ------------------------------------------------------------------------------------------------
// What the gauges hold
// ------------------------------------------------------------------------------------------------

enum Kind : uint32_t { STATIC = 0, ICON = 4 };

// One element in tree order; `children` is the length of its child list.
struct Element {
  Kind kind;
  int32_t bitmap;
  int32_t x, y;
  uint32_t image_flags;
  bool failure_2_0;  // one binding, key 2 action 0
  uint32_t token;    // Icon source variable
  bool has_callback;
  uint32_t icon_count;
  uint32_t children;
};

using Mouse = MouseRow;

struct GaugeData {
  const char* name;
  uint32_t width_mm;
  bool has_callback;
  std::vector<Element> elements;
  std::vector<Mouse> mouse;  // before the end-of-list row
};

Element plate(int32_t bitmap, uint32_t children = 1) {
  return {STATIC, bitmap, 0, 0, 0x3, false, 0, false, 0, children};
}

// A switch: plate, lever (two pictures), a whole-gauge parent with the help id and one child.
GaugeData switch_gauge(const char* name, uint32_t width, bool has_callback, int32_t plate_id,
                       int32_t lever, uint32_t token, bool lever_callback, Mouse child,
                       uint32_t help) {
  return {name, width, has_callback,
          {plate(plate_id), {ICON, lever, 0, 0, 0x3, false, token, lever_callback, 2, 0}},
          {{1, 0, 0, 0, 0, -1, help, 0, 0, false}, child, {3, 0, 0, 0, 0, 0, 0, 0, 0, false}}};
}

constexpr uint32_t CLICK = 0x20000000;

Mouse handler_at(int32_t x, int32_t y, int32_t w, int32_t h) {
  return {2, x, y, w, h, 5, 0, CLICK, 0, true};
}

// State-held: the lever asks its callback.
GaugeData toggle(const char* name, int32_t plate_id, Mouse child, uint32_t help = 0,
                 uint32_t width = 30) {
  return switch_gauge(name, width, true, plate_id, plate_id + 10, 0, true, child, help);
}

// Simulator-held: the lever shows its variable.
GaugeData sim_held(const char* name, uint32_t token, uint32_t help) {
  return switch_gauge(name, 30, true, 440, 450, token, false, handler_at(2, 2, 26, 42), help);
}

// A lamp: plate, one lit picture with failure 2 → 0, no click.
GaugeData lamp(const char* name, uint32_t width, int32_t plate_id, int32_t lit, uint32_t flags,
               uint32_t token = 0, bool has_callback = false) {
  return {name, width, has_callback,
          {plate(plate_id), {ICON, lit, 0, 0, flags, true, token, true, 1, 0}},
          {{1, 0, 0, 0, 0, -1, 0, 0, 0, false}, {3, 0, 0, 0, 0, 0, 0, 0, 0, false}}};
}

const Mouse AT_00 = handler_at(0, 0, 26, 42);
const Mouse AT_22 = handler_at(2, 2, 26, 42);

GaugeData prop_synch() {
  return {"Prop_Synch", 80, true,
          {plate(400, 2), {ICON, 420, 11, 23, 0x7, true, 788, false, 2, 0},
           {ICON, 410, 17, 95, 0x3, false, 788, false, 2, 0}},
          {{1, 0, 0, 0, 0, -1, 0xab59, 0, 0, false}, handler_at(17, 95, 30, 46),
           {3, 0, 0, 0, 0, 0, 0, 0, 0, false}}};
}

const std::vector<GaugeData> systems = {
    prop_synch(),
    sim_held("Taxi_Lights_Switch", 369, 0xab43),
    sim_held("Strobe_Lights_Switch", 11, 0xab42),
    sim_held("Nav_Lights_Switch", 619, 0xab3f),
    sim_held("Landing_Lights_Switch", 14, 0xab3e),
    sim_held("Panel_Lights_Switch", 10, 0xab40),
    sim_held("Beacon_Lights_Switch", 368, 0xab3d),
    toggle("Dummy_Switch1", 440, AT_00),
    toggle("Dummy_Switch2", 440, AT_00),
    toggle("Dummy_Switch3", 440, AT_00),
    toggle("Dummy_Switch4", 440, AT_00),
    toggle("SeatBelts_Switch", 440, AT_00),
    toggle("NoSmoking_Switch", 440, AT_00),
    lamp("SeatBelts_Annunciator", 32, 460, 470, 0x7),
    lamp("NoSmoking_Annunciator", 32, 1010, 1020, 0x7),
    sim_held("Generator_Left", 565, 0xab80),
    sim_held("Generator_Right", 575, 0xab81),
    sim_held("Battery_Switch", 364, 0xab81),
    lamp("Annunciator_Gen_Left", 25, 480, 481, 0x3, 761),
    lamp("Annunciator_Gen_Right", 25, 480, 481, 0x3, 763),
    lamp("Annunciator_Battery", 25, 480, 481, 0x3, 759),
    lamp("OpenLeft_Annunciator", 32, 1030, 1040, 0x7),
    lamp("OpenRight_Annunciator", 32, 1030, 1040, 0x7),
    toggle("OpenLeft_Switch", 440, AT_00),
    toggle("OpenRight_Switch", 440, AT_00),
    switch_gauge("Starter_Switch", 40, true, 440, 450, 401, false,
                 {2, 0, 0, 30, 46, 5, 0, 0x20200000, 0x102fc, false}, 0xab65),
    lamp("Annunciator_Starter", 25, 1050, 1060, 0x7, 563, true),
    lamp("Annunciator_ACBus1", 25, 480, 481, 0x3),
    lamp("Annunciator_ACBus2", 25, 480, 481, 0x3),
    toggle("ACBus1_Switch", 440, AT_00),
    toggle("ACBus2_Switch", 440, AT_00),
    toggle("Shut_Off_Valve_Left", 1120, handler_at(0, 0, 38, 94), 0xab27, 40),
    toggle("Shut_Off_Valve_Right", 1120, handler_at(0, 0, 38, 94), 0xab27, 40),
    lamp("Fire_Valve_Light_Left", 25, 1300, 1310, 0x7),
    lamp("Fire_Valve_Light_Right", 25, 1300, 1310, 0x7),
    toggle("Main_Fuel_Pump_Switch_Left", 1280, AT_22, 0xab67),
    toggle("Main_Fuel_Pump_Switch_Right", 1280, AT_22, 0xab67),
    lamp("FuelPump_Light_Left", 25, 1100, 1110, 0x7),
    lamp("FuelPump_Light_Right", 25, 1100, 1110, 0x7),
    // The lever reads 307 and still asks its callback.
    switch_gauge("Cross_Feed_Switch", 24, true, 1140, 1150, 307, true, handler_at(0, 0, 24, 60),
                 0xab2e),
    lamp("CrossFeed_Lamp", 32, 1320, 1330, 0x7),
};

// ------------------------------------------------------------------------------------------------
// Fixture: the library, opened once
// ------------------------------------------------------------------------------------------------

constexpr char ENGINE_LIBRARY[] = "Orvik_Engine";

class SystemsBytes : public LibraryTest<ENGINE_LIBRARY> {
 protected:
  // The header's element list holds exactly the background.
  static std::vector<unsigned char*> tree_of(Bytes header) {
    return element_tree(header, Lists::one_background);
  }
};

using Callback = double(RAW_HOST_CALL*)(const void* element);
using Handler = int32_t(RAW_HOST_CALL*)(int32_t* point, uint32_t flags);

// ------------------------------------------------------------------------------------------------
// Tests
// ------------------------------------------------------------------------------------------------

// All 59 gauges, in table order, the switches and lamps among the instruments.
TEST_F(SystemsBytes, GaugeTableOrder) {
  EXPECT_EQ(u32(linkage, LINKAGE_MODULE_ID), 0x13u);
  EXPECT_EQ(u32(linkage, LINKAGE_VERSION), 0x800u);
  const auto& table = ENGINE_GAUGE_TABLE;
  EXPECT_EQ(gauge_names(linkage), std::vector<std::string>(std::begin(table), std::end(table)));
}

class SystemsGaugeBytes : public SystemsBytes, public testing::WithParamInterface<GaugeData> {};

TEST_P(SystemsGaugeBytes, HeaderElementsAndMouse) {
  const GaugeData& g = GetParam();
  Bytes header = header_of(g.name);
  ASSERT_NE(header, nullptr) << g.name;

  expect_header(header, g.width_mm, g.has_callback);

  const std::vector<unsigned char*> tree = tree_of(header);
  ASSERT_EQ(tree.size(), g.elements.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    Bytes e = tree[i];
    const Element& want = g.elements[i];
    SCOPED_TRACE(std::string(g.name) + " element " + std::to_string(i));
    expect_head(e, header,
                {want.kind, want.bitmap, want.x, want.y, 0, 0, want.image_flags,
                 want.failure_2_0 ? 2u : 0u, 0});
    EXPECT_EQ(address_list(u32(e, EL_CHILDREN)).size(), want.children);
    if (want.kind == ICON) {
      EXPECT_EQ(u32(e, ICON_VAR), want.token);
      expect_zero_words(e, ICON_VAR + 4, 6, "variable");
      EXPECT_EQ(f64(e, ICON_FACTOR), 1.0);
      EXPECT_EQ(u32(e, ICON_COUNT), want.icon_count);
      EXPECT_EQ(u32(e, ICON_CALLBACK) != 0, want.has_callback);
    }
  }

  expect_mouse_list(header, g.mouse, g.name);
}

INSTANTIATE_TEST_SUITE_P(Systems, SystemsGaugeBytes, testing::ValuesIn(systems),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

// Each clicking switch has its own handler and its own gauge callback; each state-held lever
// its own callback. The lamps on a variable share one callback.
TEST_F(SystemsBytes, EverySwitchHasItsOwnCallbacks) {
  std::set<uint32_t> handlers, gauge_callbacks, lever_callbacks, positive;
  std::size_t handler_rows = 0, sounding = 0, levers = 0, positives = 0;
  for (const GaugeData& g : systems) {
    Bytes header = header_of(g.name);
    ASSERT_NE(header, nullptr) << g.name;
    const std::vector<unsigned char*> tree = tree_of(header);
    if (g.mouse.size() == 3 && g.mouse[1].handler) {
      ++handler_rows;
      handlers.insert(u32(at(u32(header, GH_MOUSE)), MR_SIZE + MR_HANDLER));
    }
    if (g.mouse.size() == 3 && g.has_callback && g.mouse[1].event == 0 &&
        std::string(g.name) != "Cross_Feed_Switch") {
      ++sounding;
      gauge_callbacks.insert(u32(header, GH_CALLBACK));
    }
    if (g.elements.back().has_callback && g.elements.back().icon_count == 2) {
      ++levers;
      lever_callbacks.insert(u32(tree.back(), ICON_CALLBACK));
    }
    if (g.elements.back().icon_count == 1 && g.elements.back().token != 0) {
      ++positives;
      positive.insert(u32(tree.back(), ICON_CALLBACK));
    }
  }
  EXPECT_EQ(handler_rows, 25u);
  EXPECT_EQ(handlers.size(), handler_rows);
  EXPECT_EQ(sounding, 24u);
  EXPECT_EQ(gauge_callbacks.size(), sounding);
  EXPECT_EQ(levers, 15u);
  EXPECT_EQ(lever_callbacks.size(), levers);
  EXPECT_EQ(positives, 4u);
  EXPECT_EQ(positive.size(), 1u);
}

// Called by address as the host calls them: a switch's handler flips the state that its lever
// and its lamp read; the variable lamp reads the value 12 bytes into its variable.
TEST_F(SystemsBytes, CallbacksCalledByAddress) {
  Bytes sw = header_of("ACBus1_Switch");
  Bytes lit = header_of("Annunciator_ACBus1");
  Bytes valve_light = header_of("Fire_Valve_Light_Left");
  Bytes valve = header_of("Shut_Off_Valve_Left");
  ASSERT_TRUE(sw && lit && valve_light && valve);
  const auto lever_cb = function_at<Callback>(u32(tree_of(sw)[1], ICON_CALLBACK));
  const auto lamp_cb = function_at<Callback>(u32(tree_of(lit)[1], ICON_CALLBACK));
  const auto click = function_at<Handler>(u32(at(u32(sw, GH_MOUSE)), MR_SIZE + MR_HANDLER));
  const auto valve_light_cb = function_at<Callback>(u32(tree_of(valve_light)[1], ICON_CALLBACK));
  const auto valve_click = function_at<Handler>(u32(at(u32(valve, GH_MOUSE)), MR_SIZE + MR_HANDLER));

  int32_t point[2] = {1, 1};
  EXPECT_EQ(lever_cb(tree_of(sw)[1]), 0.0);
  EXPECT_EQ(lamp_cb(tree_of(lit)[1]), -1.0);
  EXPECT_EQ(click(point, CLICK), 0);
  EXPECT_EQ(lever_cb(tree_of(sw)[1]), 1.0);
  EXPECT_EQ(lamp_cb(tree_of(lit)[1]), 0.0);
  click(point, CLICK);
  EXPECT_EQ(lever_cb(tree_of(sw)[1]), 0.0);

  EXPECT_EQ(valve_light_cb(tree_of(valve_light)[1]), -1.0);
  valve_click(point, CLICK);
  EXPECT_EQ(valve_light_cb(tree_of(valve_light)[1]), 0.0);
  valve_click(point, CLICK);

  unsigned char* gen = tree_of(header_of("Annunciator_Gen_Left"))[1];
  const auto positive_cb = function_at<Callback>(u32(gen, ICON_CALLBACK));
  for (const auto& [volts, result] : {std::pair{28.0, 0.0}, {0.0, -1.0}, {-1.0, -1.0}}) {
    std::memcpy(gen + ICON_VAR + VAR_VALUE, &volts, sizeof volts);
    EXPECT_EQ(positive_cb(gen), result) << volts;
  }
  const double zero = 0.0;
  std::memcpy(gen + ICON_VAR + VAR_VALUE, &zero, sizeof zero);
}

}  // namespace

#else

TEST(SystemsBytes, NeedsThe32BitBuild) {
  GTEST_SKIP() << "the host's record layout exists only in the 32-bit builds";
}

#endif
