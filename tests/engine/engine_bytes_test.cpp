// engine_bytes_test.cpp — Orvik_Engine's engine, fuel and control gauges as the panel host
// sees them: bytes at fixed offsets in the built 32-bit library, and their callbacks and mouse
// handlers called by address with a service table of the test's own.
//
// The library is opened directly, `Linkage` looked up by name, and every record reached from
// it is read with memcpy at the offsets of the host's record layout — deliberately without the
// record structs, so that a wrong field order, a wrong packing or a widened field in those
// structs shows up here as a wrong value. Only the 32-bit builds have the host's layout (the
// i386 library, and the Windows DLL under Wine); the 64-bit build reports the test as skipped.
#include <gtest/gtest.h>

#if defined(__i386__)

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/engine_gauge_table.h"
#include "tests/support/raw_host.h"
#include "tests/support/raw_record.h"

namespace {

using namespace raw;

// ------------------------------------------------------------------------------------------------
// What the gauges hold
// ------------------------------------------------------------------------------------------------

enum Kind : uint32_t { STATIC = 0, NEEDLE = 1, SLIDER = 3, ICON = 4, MOVING = 5 };

// One element in tree order. `token`: the Needle or Icon variable, the Slider's vertical one.
struct Element {
  // The builders below fill these fields by position up to `token`, the tenth, so reordering them
  // would silently shift values. Fields that a kind does not use keep their zero defaults.
  Kind kind;
  int32_t bitmap;
  int32_t x, y;
  int32_t pivot_x = 0, pivot_y = 0;
  uint32_t flags = 0;
  uint32_t failure_key = 0, failure_action = 0;  // key 0: no binding
  uint32_t token = 0;
  std::vector<Cal> table = {};
  double scale_y = 0;
  uint32_t icon_count = 0;
  bool callback = false;
  // Start and end of the two ranges of a MOVING element. The drums leave `y_end` at its default,
  // because their y range runs down to 0.
  double x_start = 0, x_end = 0, y_start = 0, y_end = 0;
};

// The default flags suit a dial with needles. Gauges without a needle pass 0x3 instead, which are
// the flags a bezel has.
Element face(int32_t bitmap, uint32_t flags = 0x4003) { return {STATIC, bitmap, 0, 0, 0, 0, flags}; }
Element bezel(int32_t bitmap) { return {STATIC, bitmap, 0, 0, 0, 0, 0x3}; }

// A key of 0 means the needle has no failure binding, and the action is then given as 0 too. The
// flags are 0x4083 for every needle. The table is taken by value and moved in, so the shared
// tables stay intact for the next gauge.
Element needle(int32_t bitmap, int32_t x, int32_t y, int32_t px, int32_t py, uint32_t key,
               uint32_t action, uint32_t token, std::vector<Cal> table) {
  Element e{NEEDLE, bitmap, x, y, px, py, 0x4083, key, action, token};
  e.table = std::move(table);
  return e;
}

// A lever moves vertically only: `token` and `scale` describe its y source, and the record check
// expects the x source to be zero. A negative scale, as on the quadrant's power levers, is stored
// as it stands.
Element lever(int32_t bitmap, int32_t x, int32_t y, uint32_t token, double scale) {
  Element e{SLIDER, bitmap, x, y, 0, 0, 0x3, 0, 0, token};
  e.scale_y = scale;
  return e;
}

// Pictures are the ICON elements. `count` is compared with the record's own count, while the
// factor is expected to be 1.0 for each of them.
Element picture(int32_t bitmap, int32_t x, int32_t y, uint32_t flags, uint32_t key,
                uint32_t action, uint32_t token, uint32_t count) {
  Element e{ICON, bitmap, x, y, 0, 0, flags, key, action, token};
  e.icon_count = count;
  e.callback = true;
  return e;
}

// A fuel counter drum of place value P: x range P / 0.1, y range 10 P / 0.
Element drum(int32_t x, double place) {
  // The drums share one bitmap and one height and differ in x and place. For place 10 this gives
  // an x range from 10 to 0.1 and a y range from 100 to 0.
  Element e{MOVING, 1170, x, 39, 0, 0, 0x4083};
  e.callback = true;
  e.x_start = place;
  e.x_end = 0.1;
  e.y_start = 10 * place;
  return e;
}

using Mouse = MouseRow;

// Just the row kind is given; the other fields keep their defaults. One such row closes one open
// parent, so nested parents need one each.
const Mouse END_PARENT = {3};

std::vector<Mouse> tooltip_only(uint32_t help) { return {{1, 0, 0, 0, 0, -1, help}, END_PARENT}; }

// Two parents side by side inside an outer one that has no tooltip. Each half is closed before the
// next opens, and the last row closes the outer parent. With a half width of 135 the right half
// covers x 135 to 270.
std::vector<Mouse> two_halves(int32_t half_w, int32_t h, uint32_t left_help, uint32_t right_help) {
  return {{1, 0, 0, 0, 0, -1, 0},
          {1, 0, 0, half_w, h, -1, left_help},
          END_PARENT,
          {1, half_w, 0, half_w, h, -1, right_help},
          END_PARENT,
          END_PARENT};
}

// What the header's callback field must hold: `none` stands for no callback, `engine_select` for
// the same address as Torque's, and `own` for an address that differs from Torque's.
enum class Callback { none, engine_select, own };

// The expected content of one gauge. `elements` follows the order in which the tree is walked and
// `mouse` the order of the rows, since elements are matched by index.
struct GaugeData {
  const char* name;
  uint32_t width_mm;
  Callback callback;
  std::vector<Element> elements;
  std::vector<Mouse> mouse;
};

// Tables as the dials give them, in stored order.
const std::vector<Cal> torque_table = {{235, 237, -1}, {235, 237, 0}, {206, 46, 1.10565}, {206, 46, 1.11}};
const std::vector<Cal> t5_table = {
    {236, 236, 491.67},  {229, 245, 671.67},  {216, 252, 851.67}, {202, 261, 1031.67},
    {184, 267, 1211.67}, {154, 272, 1391.67}, {115, 267, 1481.67}, {56, 74, 1931.67},
    {88, 47, 2111.67},   {142, 30, 2651.67},  {142, 30, 3191.67}};
const std::vector<Cal> oil_temp_table = {{265, 150, 473.67}, {267, 170, 491.67}, {150, 275, 581.67},
                                         {150, 30, 761.67},  {170, 36, 779.67},  {170, 36, 2291.67}};
// Both needles of Oil_Press use this table; they differ in their variable, 562 and 572.
const std::vector<Cal> oil_press_table = {{259, 190, 0}, {266, 120, 18720}};
const std::vector<Cal> fuel_press_table = {
    {38, 120, -1}, {38, 120, 0}, {271, 140, 55}, {42, 200, 110}, {42, 200, 120}};
const std::vector<Cal> oat_table = {{222, 249, -70}, {96, 256, -30}, {62, 230, -20}, {39, 188, -10},
                                    {38, 150, 0},    {41, 127, 10},  {56, 84, 20},   {155, 33, 60},
                                    {229, 65, 80},   {229, 65, 100}};
const std::vector<Cal> fuel_flow_table = {{38, 144, 0}, {162, 144, 500}, {162, 144, 600}};
// The left and the right gauge share this table. Its first two points differ in position, unlike
// the -1 and 0 points of the torque and fuel pressure tables.
const std::vector<Cal> fuel_quantity_table = {
    {53, 161, -1}, {40, 151, 0}, {159, 157, 249.9408094719387}, {159, 157, 257.5147733953308}};
// Stored with falling values, from 31 down to -1, whereas the amps table rises. The order belongs
// to what is expected, so it must not be sorted.
const std::vector<Cal> volts_table = {{94, 69, 31}, {94, 69, 30}, {94, 204, 0}, {94, 204, -1}};
const std::vector<Cal> amps_table = {{178, 204, -60}, {150, 135, 0}, {179, 69, 60}};

// The hydraulic tables in steps of `step` (72000 lb/ft² = 500 psi); the brake dial's are the
// same points in steps of 75600.
std::vector<Cal> pressure_left(double step) {
  // Each point pairs with the entry of `steps` at the same index. The first two are equal on
  // purpose: 20 steps and 10 steps give the same needle position.
  const std::pair<int32_t, int32_t> points[] = {{120, 84},  {120, 84},  {125, 94},  {130, 104},
                                                {135, 117}, {136, 134}, {140, 150}, {134, 167},
                                                {134, 184}, {130, 197}, {126, 208}, {122, 219}};
  std::vector<Cal> table;
  const int steps[] = {20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // With a step of 72000 the table begins {120, 84, 1440000}, {120, 84, 720000}, {125, 94, 648000}
  // and comes down to {122, 219, 0}.
  for (int i = 0; i < 12; ++i) table.push_back({points[i].first, points[i].second, steps[i] * step});
  // The closing point has the fixed value -1, not a multiple of `step`, so it is the same on the
  // hydraulic and the brake dial.
  table.push_back({110, 230, -1});
  return table;
}

// The right-hand scale is stored the other way round from the left: it starts at the fixed -1
// point, rises from 0 to 10 steps, and repeats its last position for 20 steps.
std::vector<Cal> pressure_right(double step) {
  const std::pair<int32_t, int32_t> points[] = {{178, 215}, {176, 207}, {171, 196}, {166, 184},
                                                {165, 167}, {160, 150}, {165, 133}, {167, 117},
                                                {173, 104}, {177, 94},  {184, 88},  {184, 88}};
  std::vector<Cal> table = {{190, 230, -1}};
  const int steps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20};
  for (int i = 0; i < 12; ++i) table.push_back({points[i].first, points[i].second, steps[i] * step});
  return table;
}

// The four bitmaps are numbered in tens from `first_bitmap`: 70 gives face 70, needles 80 and 90,
// and bezel 100. Both needles read the same variable, the first over 0 to `five_percent` and the
// second over 0 to `full`. The two limits carry the unit: 5 and 100 for one gauge, 0.05 and 1 for
// the other.
GaugeData speed_dial(const char* name, int32_t first_bitmap, uint32_t help, uint32_t token,
                     double five_percent, double full) {
  return {name,
          100,
          Callback::engine_select,
          {face(first_bitmap),
           needle(first_bitmap + 10, 101, 90, 30, 7, 2, 0, token, {{101, 53, 0}, {101, 127, five_percent}}),
           needle(first_bitmap + 20, 150, 150, 17, 17, 2, 0, token, {{150, 30, 0}, {30, 150, full}}),
           bezel(first_bitmap + 30)},
          tooltip_only(help)};
}

// Both needles use one bitmap and the same pivot; their variables, 732 and 734, and their mirrored
// tables tell them apart. `step` sets the scale: ten steps are 720000 on the hydraulic dial and
// 756000 on the brake dial.
GaugeData pressure_dial(const char* name, int32_t face_bitmap, int32_t needle_bitmap,
                        int32_t bezel_bitmap, double step) {
  return {name,
          100,
          Callback::engine_select,
          {face(face_bitmap),
           needle(needle_bitmap, 68, 150, 0, 5, 2, 0, 732, pressure_left(step)),
           needle(needle_bitmap, 232, 150, 0, 5, 2, 0, 734, pressure_right(step)),
           bezel(bezel_bitmap)},
          two_halves(150, 300, 0xa41b, 0xa41b)};
}

GaugeData fuel_quantity(const char* name, uint32_t token) {
  return {name,
          100,
          Callback::none,
          {face(260), needle(270, 100, 100, 5, 6, 20, 2, token, fuel_quantity_table), bezel(280)},
          tooltip_only(0xab26)};
}

// All three share the bit 0x20000000. DRAG adds 0x00800000 to it and REPEAT adds 0x00200000.
const uint32_t DRAG = 0x20800000, REPEAT = 0x20200000, CLICK = 0x20000000;

// Built at program start from the tables above, which are copied in. Those tables must stay
// defined earlier in this file, or they would be read before their constructors have run.
const std::vector<GaugeData> gauges = {
    {"Torque", 100, Callback::engine_select,
     {face(10), needle(20, 150, 150, 5, 12, 20, 1, 629, torque_table), bezel(30)},
     tooltip_only(0xab70)},
    {"T5_Temp", 100, Callback::engine_select,
     {face(40), needle(50, 150, 150, 5, 12, 2, 0, 631, t5_table), bezel(60)},
     tooltip_only(0xab23)},
    speed_dial("Gas Generator RPM", 70, 0xab2f, 624, 5, 100),
    speed_dial("Propeller RPM", 110, 0xab58, 701, 0.05, 1),
    {"Oil_Press", 100, Callback::none,
     {face(150), needle(160, 150, 150, 0, 16, 20, 1, 562, oil_press_table),
      needle(170, 150, 150, 0, 16, 20, 1, 572, oil_press_table), bezel(180)},
     tooltip_only(0xab4e)},
    {"Oil_Temp", 100, Callback::engine_select,
     {face(190), needle(200, 150, 150, 0, 8, 20, 2, 561, oil_temp_table), bezel(210)},
     tooltip_only(0xab4f)},
    {"OAT_Indicator", 100, Callback::none,
     {face(300), needle(310, 150, 150, 8, 0, 0, 0, 341, oat_table), bezel(320)},
     tooltip_only(0xab39)},
    {"Fuel_Press", 100, Callback::none,
     {face(220), needle(230, 150, 150, 0, 16, 20, 1, 625, fuel_press_table),
      needle(240, 150, 150, 0, 16, 20, 1, 644, fuel_press_table), bezel(250)},
     tooltip_only(0xab2c)},
    pressure_dial("Hydr_Press_Indicator", 330, 340, 350, 72000),
    {"Amp_Volt_Meter", 100, Callback::engine_select,
     {face(1070), needle(1080, 25, 135, 0, 6, 2, 0, 761, volts_table),
      needle(1080, 245, 135, 0, 6, 2, 0, 762, amps_table), bezel(1090)},
     two_halves(135, 270, 0, 0xab0b)},
    {"Fuel_Flow", 100, Callback::engine_select,
     {face(360), needle(370, 100, 100, 12, 12, 20, 1, 638, fuel_flow_table), bezel(380)},
     tooltip_only(0xab28)},
    fuel_quantity("Fuel_Quantity_Left", 304),
    fuel_quantity("Fuel_Quantity_Right", 303),
    {"Fuel_Consumption", 70, Callback::own,
     {face(1160, 0x3), drum(122, 0.1), drum(104, 1), drum(90, 10), drum(76, 100), drum(62, 1000),
      drum(48, 10000), drum(34, 100000)},
     {{1, 0, 0, 0, 0, -1, 0xaa3f}, {2, 0, 0, 34, 108, 5, 0, CLICK, 0, true}, END_PARENT}},
    pressure_dial("Brakes_Press_Indicator", 1340, 1350, 1360, 75600),
    {"Throttle_Quadrant", 200, Callback::own,
     {face(1200, 0x3), lever(1260, 52, 216, 783, 210.08452488130186),
      picture(1270, 371, 91, 0x3, 0, 0, 783, 3), picture(1270, 11, 91, 0x3, 0, 0, 783, 3),
      lever(1250, 306, 291, 570, -192), lever(1250, 282, 291, 560, -192),
      lever(1240, 246, 281, 569, -219), lever(1230, 191, 281, 559, -219),
      lever(1220, 130, 294, 568, -232), lever(1210, 36, 294, 558, -232)},
     {{1, 0, 0, 0, 0, -1, 0},
      {1, 36, 62, 188, 318, -1, 0xab6c},
      {2, 0, 0, 92, 318, 5, 0, DRAG, 0, true},
      {2, 92, 0, 4, 318, 5, 0, DRAG, 0, true},
      {2, 96, 0, 92, 318, 5, 0, DRAG, 0, true},
      END_PARENT,
      {1, 191, 62, 96, 289, -1, 0xab6a},
      {2, 0, 0, 54, 289, 5, 0, DRAG, 0, true},
      {2, 54, 0, 6, 289, 5, 0, DRAG, 0, true},
      {2, 60, 0, 36, 289, 5, 0, DRAG, 0, true},
      END_PARENT,
      {1, 282, 99, 99, 228, -1, 0xab6b},
      {2, 0, 0, 70, 228, 5, 0, DRAG, 0, true},
      {2, 70, 0, 6, 228, 5, 0, DRAG, 0, true},
      {2, 76, 0, 23, 228, 5, 0, DRAG, 0, true},
      END_PARENT,
      {1, 39, 161, 23, 127, -1, 0xab54},
      END_PARENT,
      {1, 11, 91, 17, 270, -1, 0xab53},
      {2, 0, 0, 17, 135, 2, 0, REPEAT, 0x10047},
      {2, 0, 135, 17, 135, 1, 0, REPEAT, 0x1004f},
      END_PARENT,
      {1, 371, 91, 17, 270, -1, 0xab53},
      {2, 0, 0, 17, 135, 2, 0, REPEAT, 0x10047},
      {2, 0, 135, 17, 135, 1, 0, REPEAT, 0x1004f},
      END_PARENT,
      END_PARENT}},
    {"Flaps_Lever", 50, Callback::none,
     {face(1370, 0x3), lever(1380, 18, 0, 328, 0.00616455078125)},
     {{1, 0, 0, 0, 0, -1, 0xab7d},
      {2, 18, 0, 50, 67, 2, 0, CLICK, 0x100df},
      {2, 18, 67, 50, 67, 1, 0, CLICK, 0x100de},
      END_PARENT}},
    {"Autofeather", 100, Callback::none,
     {face(1390, 0x3), picture(1400, 88, 2, 0x3, 0, 0, 741, 3),
      picture(1410, 156, 10, 0x7, 20, 3, 715, 1), picture(1410, 13, 10, 0x7, 20, 3, 707, 1)},
     {{1, 0, 0, 0, 0, -1, 0},
      {1, 88, 2, 23, 15, -1, 0xad01},
      {2, 0, 0, 23, 15, 5, 0, CLICK, 0, true},
      END_PARENT,
      {1, 88, 17, 23, 15, -1, 0xad01},
      {2, 0, 0, 23, 15, 5, 0, CLICK, 0, true},
      END_PARENT,
      {1, 88, 32, 23, 15, -1, 0xad01},
      {2, 0, 0, 23, 15, 5, 0, REPEAT, 0, true},
      END_PARENT,
      {1, 13, 10, 30, 30, -1, 0xad00},
      END_PARENT,
      {1, 156, 10, 30, 30, -1, 0xad00},
      END_PARENT,
      END_PARENT}},
};

// ------------------------------------------------------------------------------------------------
// The test's own service table serves the variables and records the events
// ------------------------------------------------------------------------------------------------

using host::set_real;

using ElementCallback = double(RAW_HOST_CALL*)(void* element);
using GaugeCallback = void(RAW_HOST_CALL*)(void* header, uint32_t code, uintptr_t extra);
using MouseHandler = int32_t(RAW_HOST_CALL*)(int32_t* point, uint32_t flags);

// ------------------------------------------------------------------------------------------------
// Fixture: the library, opened once
// ------------------------------------------------------------------------------------------------

constexpr char ENGINE_LIBRARY[] = "Orvik_Engine";

// The library stays loaded for the whole suite, so whatever a test writes into a record or leaves
// in a gauge's counters is still there for the next one. The tests below therefore put values back
// or work on copies.
class EngineBytes : public LibraryTest<ENGINE_LIBRARY> {
 protected:
  // This hides the base class's function of the same name, so the base must be called explicitly,
  // and first: `import_table` is tested right after it. Without a table there is nowhere to
  // install the test's services.
  static void SetUpTestSuite() {
    LibraryTest::SetUpTestSuite();
    if (import_table == nullptr) return;
    host::install(import_table);
  }
  void SetUp() override { host::reset(); }

  // Every list on the way holds exactly one entry.
  static std::vector<unsigned char*> tree_of(Bytes header) {
    // With one entry in every list the tree is a single line, and an index into the result is a
    // depth: 0 is the face, 1 its child, and so on. The pointers lead into the loaded module, not
    // to copies.
    return element_tree(header, Lists::chain);
  }

  // Plays the host's part by storing a value in the element's variable. `var_offset` is where that
  // variable starts in the element, and the value lies VAR_VALUE further on. memcpy makes the
  // write independent of the double's alignment.
  static void set_value(unsigned char* element, uint32_t var_offset, double value) {
    std::memcpy(element + var_offset + VAR_VALUE, &value, sizeof value);
  }

  // `row` counts every row of the list, parents and end rows included. In Autofeather the first
  // clickable area is therefore row 2, after two parent rows. The row must be one with a handler,
  // because the address is called as it stands.
  static MouseHandler handler(Bytes header, std::size_t row) {
    return function_at<MouseHandler>(u32(at(u32(header, GH_MOUSE)) + MR_SIZE * row, MR_HANDLER));
  }
};

// ------------------------------------------------------------------------------------------------
// Records
// ------------------------------------------------------------------------------------------------

// Every gauge here is in the table, and the table keeps the module's order.
TEST_F(EngineBytes, LinkageAndGaugeTableOrder) {
  EXPECT_EQ(u32(linkage, LINKAGE_MODULE_ID), 0x13u);
  EXPECT_EQ(u32(linkage, LINKAGE_VERSION), 0x800u);
  const std::vector<std::string> names = gauge_names(linkage);
  const auto& table = ENGINE_GAUGE_TABLE;
  // Holds each module gauge's position in the reference table. The module may leave gauges out,
  // since gaps in the positions are accepted.
  std::vector<std::ptrdiff_t> order;
  for (const std::string& name : names) {
    const auto at_order = std::find(std::begin(table), std::end(table), name);
    // Must stop the test here: a name that was not found would otherwise enter `order` as the
    // position one past the end.
    ASSERT_NE(at_order, std::end(table)) << name << " is not a gauge of this module";
    order.push_back(at_order - std::begin(table));
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // is_sorted accepts equal neighbours, so duplicates need their own check. Positions 0, 2, 2
  // count as sorted, but fail here.
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end()) << "a gauge twice";
  for (const GaugeData& g : gauges) {
    EXPECT_NE(std::find(names.begin(), names.end(), g.name), names.end()) << g.name;
  }
}

// The parameter is a pointer into `gauges`, which lives as long as the program and is not changed
// after it is built.
class GaugeBytes : public EngineBytes, public testing::WithParamInterface<const GaugeData*> {};

TEST_P(GaugeBytes, HeaderElementsAndMouse) {
  const GaugeData& g = *GetParam();
  Bytes header = header_of(g.name);
  ASSERT_NE(header, nullptr) << g.name;

  expect_header(header, g.width_mm, g.callback != Callback::none);
  // The shared callback is recognised by its address, with Torque as the reference. For Torque
  // itself the comparison holds trivially.
  if (g.callback == Callback::engine_select) {
    EXPECT_EQ(u32(header, GH_CALLBACK), u32(header_of("Torque"), GH_CALLBACK))
        << "the engine gauges share one callback";
  } else if (g.callback == Callback::own) {
    EXPECT_NE(u32(header, GH_CALLBACK), u32(header_of("Torque"), GH_CALLBACK));
  }

  const std::vector<unsigned char*> tree = tree_of(header);
  // The loop indexes `g.elements` by tree position, so a differing size has to end the test before
  // it.
  ASSERT_EQ(tree.size(), g.elements.size()) << g.name;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    Bytes e = tree[i];
    const Element& want = g.elements[i];
    SCOPED_TRACE(std::string(g.name) + " element " + std::to_string(i));
    // Checks the fields that all kinds have in common, including the link to the header; the
    // switch then covers what follows for each kind.
    expect_head(e, header,
                {want.kind, want.bitmap, want.x, want.y, want.pivot_x, want.pivot_y, want.flags,
                 want.failure_key, want.failure_action});

    switch (want.kind) {
      case NEEDLE: {
        EXPECT_EQ(u32(e, NEEDLE_VAR), want.token);
        EXPECT_EQ(u32(e, NEEDLE_CALLBACK), 0u);
        // The count must match before the tables are compared, as the comparison is made over the
        // expected points.
        ASSERT_EQ(u32(e, NEEDLE_COUNT), want.table.size());
        expect_calibration(at(u32(e, NEEDLE_TABLE)), want.table);
        // The six words behind the token must still be zero in the module's own record.
        expect_zero_words(e, NEEDLE_VAR + 4, 6, "variable host");
        break;
      }
      case SLIDER:
        EXPECT_EQ(u32(e, SLIDER_VAR_X), 0u) << "no horizontal source";
        EXPECT_EQ(f64(e, SLIDER_SCALE_X), 0.0);
        EXPECT_EQ(u32(e, SLIDER_VAR_Y), want.token);
        EXPECT_EQ(f64(e, SLIDER_SCALE_Y), want.scale_y);
        EXPECT_EQ(u32(e, SLIDER_CALLBACK_X), 0u);
        EXPECT_EQ(u32(e, SLIDER_CALLBACK_Y), 0u);
        break;
      case ICON:
        EXPECT_EQ(u32(e, ICON_VAR), want.token);
        EXPECT_EQ(f64(e, ICON_FACTOR), 1.0);
        EXPECT_EQ(u32(e, ICON_COUNT), want.icon_count);
        EXPECT_NE(u32(e, ICON_CALLBACK), 0u);
        break;
      // A drum has no variable on either axis; its position comes from the callback alone, so the
      // callback must be there.
      case MOVING:
        EXPECT_EQ(u32(e, MOVING_VAR_X), 0u);
        EXPECT_EQ(u32(e, MOVING_VAR_Y), 0u);
        EXPECT_EQ(f64(e, MOVING_X_START), want.x_start);
        EXPECT_EQ(f64(e, MOVING_X_END), want.x_end);
        EXPECT_EQ(f64(e, MOVING_Y_START), want.y_start);
        EXPECT_EQ(f64(e, MOVING_Y_END), want.y_end);
        EXPECT_NE(u32(e, MOVING_CALLBACK), 0u);
        break;
      case STATIC:
        break;
    }
  }

  expect_mouse_list(header, g.mouse, g.name);
}

std::vector<const GaugeData*> all_gauges() {
  std::vector<const GaugeData*> list;
  for (const GaugeData& g : gauges) list.push_back(&g);
  return list;
}

INSTANTIATE_TEST_SUITE_P(Engine, GaugeBytes, testing::ValuesIn(all_gauges()),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "Gas Generator RPM" becomes Gas_Generator_RPM.
                           std::string name = info.param->name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Each lever handler is its own, bound to its own row.
TEST_F(EngineBytes, NineDistinctLeverHandlers) {
  Bytes quadrant = header_of("Throttle_Quadrant");
  std::vector<uint32_t> seen;
  // These are the three areas of each of the three lever pairs. The rows skipped between them, 5,
  // 6, 10 and 11, close one parent and open the next.
  for (std::size_t row : {2, 3, 4, 7, 8, 9, 12, 13, 14}) {
    seen.push_back(u32(at(u32(quadrant, GH_MOUSE)) + MR_SIZE * row, MR_HANDLER));
  }
  // std::unique removes only neighbouring duplicates, so the addresses have to be sorted first.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

// ------------------------------------------------------------------------------------------------
// Callbacks and handlers called by address
// ------------------------------------------------------------------------------------------------

// The engine-selection callback on a copy of "Torque" that the test lays out as a host would:
// the copy's needle reads engine 3's torque, the module's own record still engine 1's.
TEST_F(EngineBytes, EngineSelectionRewritesTheCopy) {
  Bytes torque = header_of("Torque");
  const std::vector<unsigned char*> tree = tree_of(torque);
  ASSERT_EQ(tree.size(), 3u);

  // The copied bytes still hold the module's pointers. Until the links are replaced further down,
  // a change made through this header would land in the module's own records.
  std::vector<unsigned char> header(torque, torque + 120);
  std::vector<unsigned char> face(tree[0], tree[0] + STATIC_SIZE);
  std::vector<unsigned char> needle(tree[1], tree[1] + NEEDLE_SIZE);
  std::vector<unsigned char> bezel(tree[2], tree[2] + STATIC_SIZE);
  // Three rows: the tooltip parent, its end row and the row that ends the list.
  std::vector<unsigned char> mouse(at(u32(torque, GH_MOUSE)), at(u32(torque, GH_MOUSE)) + 3 * MR_SIZE);
  auto address = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
  // Each list is one address followed by a zero that ends it. The arrays and the vectors must
  // outlive the callback, which follows these addresses.
  uint32_t elements[2] = {address(face.data()), 0};
  uint32_t face_children[2] = {address(needle.data()), 0};
  uint32_t needle_children[2] = {address(bezel.data()), 0};
  const char parameters[] = "3";
  auto put = [](std::vector<unsigned char>& record, uint32_t offset, uint32_t word) {
    std::memcpy(record.data() + offset, &word, sizeof word);
  };
  put(header, GH_ELEMENTS, address(elements));
  put(header, GH_MOUSE, address(mouse.data()));
  put(header, GH_PARAMETERS, address(parameters));
  put(face, EL_CHILDREN, address(face_children));
  put(needle, EL_CHILDREN, address(needle_children));

  // The callback's address comes from the module's header, but the header passed in is the copy.
  // Code 2 is the installation call, at which the parameter string "3" is applied.
  function_at<GaugeCallback>(u32(torque, GH_CALLBACK))(header.data(), 2, 0);
  EXPECT_EQ(u32(needle.data(), NEEDLE_VAR), 667u);
  // The module's record must keep 629, which is also what the record test expects of it.
  EXPECT_EQ(u32(tree[1], NEEDLE_VAR), 629u);
}

// The levers after the quadrant's callback has run: the position under the pointer, the middle
// strips sending both events of their pair.
TEST_F(EngineBytes, LeverHandlers) {
  unsigned char* quadrant = header_of("Throttle_Quadrant");
  function_at<GaugeCallback>(u32(quadrant, GH_CALLBACK))(quadrant, 6, 0);
  struct Call {
    std::size_t row;
    int32_t y;
    std::vector<std::pair<uint32_t, uint32_t>> events;
  };
  // The value falls linearly from 16384 at the top of the area to 0 at its full height, with the
  // fraction cut off. In row 9, 289 high, y 100 gives 16384 * 189 / 289 = 10714.8, so 10714. A y
  // outside the area is held at the ends: 400 in an area 318 high gives 0, and -3 gives 16384.
  const Call calls[] = {
      {2, 0, {{0x1011c, 16384}}},
      {2, 1, {{0x1011c, 16332}}},
      {2, 159, {{0x1011c, 8192}}},
      {2, 318, {{0x1011c, 0}}},
      {3, 159, {{0x1011c, 8192}, {0x1011d, 8192}}},
      {4, 400, {{0x1011d, 0}}},
      {8, 0, {{0x10183, 16384}, {0x10184, 16384}}},
      {9, 100, {{0x10184, 10714}}},
      {13, 57, {{0x1017f, 12288}, {0x10180, 12288}}},
      {14, -3, {{0x10180, 16384}}},
  };
  for (const Call& c : calls) {
    // The log gathers events across calls, so it is emptied to leave those of this call alone.
    host::log.clear();
    int32_t point[2] = {1, c.y};
    EXPECT_EQ(handler(quadrant, c.row)(point, DRAG), 0);
    EXPECT_EQ(host::sent(), c.events) << "row " << c.row << " y " << c.y;
  }
}

TEST_F(EngineBytes, TrimWheelPictures) {
  unsigned char* wheel = tree_of(header_of("Throttle_Quadrant"))[2];
  const auto trim_wheel = function_at<ElementCallback>(u32(wheel, ICON_CALLBACK));
  const std::pair<double, double> cases[] = {{0.0, 0.0}, {1.0, 1.0}, {-20.0, -2.0}};
  for (const auto& [degrees, result] : cases) {
    // The callback reads the angle in radians, so the degrees of the case are converted before
    // they are stored.
    set_value(wheel, ICON_VAR, degrees / 57.29577951308232);
    EXPECT_DOUBLE_EQ(trim_wheel(wheel), result) << degrees;
  }
  // The record belongs to the loaded library, so the variable goes back to zero for later tests.
  set_value(wheel, ICON_VAR, 0.0);
}

// SET, TEST and the shared lamp test, with the switch's picture, by address.
TEST_F(EngineBytes, AutofeatherHandlersAndLamps) {
  unsigned char* af = header_of("Autofeather");
  const std::vector<unsigned char*> tree = tree_of(af);
  // The tree holds the face, the switch picture (741), then the lamps for 715 and 707, at indexes
  // 0 to 3.
  const auto switch_cb = function_at<ElementCallback>(u32(tree[1], ICON_CALLBACK));
  const auto lamp_cb = function_at<ElementCallback>(u32(tree[3], ICON_CALLBACK));
  EXPECT_EQ(u32(tree[2], ICON_CALLBACK), u32(tree[3], ICON_CALLBACK)) << "one lamp callback";
  int32_t point[2] = {0, 0};

  set_real(741, 0.0);
  handler(af, 2)(point, CLICK);  // SET
  EXPECT_EQ(host::sent(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x102f9, 1}}));
  set_value(tree[3], ICON_VAR, 1.0);
  EXPECT_EQ(lamp_cb(tree[3]), 0.0) << "set: lit by 707";
  set_value(tree[3], ICON_VAR, 0.0);
  EXPECT_EQ(lamp_cb(tree[3]), -1.0) << "set: dark by 707";

  host::log.clear();
  set_real(741, 1.0);
  handler(af, 8)(point, CLICK);  // TEST while armed
  EXPECT_EQ(host::sent(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x102f9, 0}}));
  // The switch variable says armed, and the picture must still be 1 although TEST has been
  // pressed, as no lamp has been evaluated yet. Asking a lamp before this line would change the
  // result.
  set_value(tree[1], ICON_VAR, 1.0);
  EXPECT_EQ(switch_cb(tree[1]), 1.0) << "the test starts at the first lamp evaluation";
  // The two lamps are evaluated in turn and draw on one shared count of 18. The lamp at index 3
  // shows lit although its variable was set to 0 above, so the test overrides the variable.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(lamp_cb(tree[i % 2 ? 2 : 3]), 0.0) << i;
  EXPECT_EQ(switch_cb(tree[1]), 2.0);
  // With the count used up the lamp follows its variable again, which is 0, and the switch picture
  // returns to 1.
  EXPECT_EQ(lamp_cb(tree[3]), -1.0) << "19th evaluation";
  EXPECT_EQ(switch_cb(tree[1]), 1.0);

  host::log.clear();
  set_real(741, 0.0);
  handler(af, 5)(point, CLICK);  // OFF while disarmed
  EXPECT_TRUE(host::sent().empty());
  set_value(tree[1], ICON_VAR, 0.0);
}

// The consumption counter: installation takes the time base, an update integrates, the drums
// read their constants from their own ranges, the lever resets.
TEST_F(EngineBytes, FuelCounterCallbacks) {
  unsigned char* counter = header_of("Fuel_Consumption");
  const std::vector<unsigned char*> tree = tree_of(counter);
  const auto gauge_cb = function_at<GaugeCallback>(u32(counter, GH_CALLBACK));
  const auto drum_cb = function_at<ElementCallback>(u32(tree[1], MOVING_CALLBACK));
  for (std::size_t i = 2; i < tree.size(); ++i) {
    EXPECT_EQ(u32(tree[i], MOVING_CALLBACK), u32(tree[1], MOVING_CALLBACK)) << "one drum callback";
  }
  int32_t point[2] = {0, 0};
  // Resets the counter first, so the amounts below start from zero whatever ran before.
  handler(counter, 1)(point, CLICK);
  EXPECT_EQ(drum_cb(tree[3]), 0.0);

  set_real(604, 500.0);
  // Code 2 takes 500 as the time base. The update at 590 then covers 90 seconds at 400 + 400 lb
  // per hour: 800 * 90 / 3600 = 20 lb.
  gauge_cb(counter, 2, 0);
  set_real(604, 590.0);
  set_real(638, 400.0);
  set_real(657, 400.0);
  set_real(753, 28.0);
  gauge_cb(counter, 6, 0);
  EXPECT_DOUBLE_EQ(drum_cb(tree[3]), 20.0) << "tens drum at 20 lb";
  EXPECT_DOUBLE_EQ(drum_cb(tree[2]), 0.0);

  handler(counter, 1)(point, CLICK);
  // The reset clears the amount but keeps the time base of 590, so 12.95 seconds are counted. At
  // 3600 lb per hour, one per second, that makes 12.95 lb.
  set_real(604, 590.0 + 12.95);
  set_real(638, 1800.0);
  set_real(657, 1800.0);
  gauge_cb(counter, 6, 0);
  EXPECT_NEAR(drum_cb(tree[1]), 0.95, 1e-9);
  // The ones drum stands at 2 and has turned halfway to 3, because the 0.95 on the tenths drum is
  // halfway from 0.9 to 1.0. The tens drum stays at 10, as the ones have not reached their last
  // step.
  EXPECT_NEAR(drum_cb(tree[2]), 2.5, 1e-9);
  EXPECT_NEAR(drum_cb(tree[3]), 10.0, 1e-9);
  EXPECT_NEAR(drum_cb(tree[4]), 0.0, 1e-9);

  set_real(753, 20.0);
  // At the flow still set, the 1397.05 seconds since the last update would add as many pounds, so
  // an unchanged drum shows that the low voltage stopped the count.
  set_real(604, 2000.0);
  gauge_cb(counter, 6, 0);
  EXPECT_NEAR(drum_cb(tree[2]), 2.5, 1e-9) << "nothing counted at 20 V";
  handler(counter, 1)(point, CLICK);
}

}  // namespace

#else

// Reuses the fixture's suite name. GoogleTest rejects TEST and TEST_F under one name, but the
// preprocessor lets only one of the two branches into a build.
TEST(EngineBytes, NeedsThe32BitBuild) {
  GTEST_SKIP() << "the host's record layout exists only in the 32-bit builds";
}

#endif
