// instr_bytes_test.cpp — Orvik_Instr's air-data gauges as the panel host sees them: bytes at
// fixed offsets in the built 32-bit library.
//
// The library is opened directly, `Linkage` looked up by name, and every record reached from
// it is read with memcpy at the offsets of the host's record layout — deliberately without the
// record structs, so that a wrong field order, a wrong packing or a widened field in those
// structs shows up here as a wrong value. Only the 32-bit builds have the host's layout (the
// i386 library, and the Windows DLL under Wine); the 64-bit build reports the test as skipped.
#include <gtest/gtest.h>

#if defined(__i386__)

#include "tests/support/raw_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace raw;

// ------------------------------------------------------------------------------------------------
// What the gauges hold
// ------------------------------------------------------------------------------------------------

enum Kind : uint32_t { STATIC = 0, NEEDLE = 1, ICON = 4, MOVING = 5 };

struct Cal {
  int32_t x, y;
  double value;
};

// One element in tree order. `token` is the Needle or Icon variable, or the Moving element's
// y variable; `range_end` the Moving y range's end (its start is 0); `failure_key` 0 for none
// (every binding here has action 1).
struct Element {
  Kind kind;
  int32_t bitmap;
  int32_t x, y;
  int32_t pivot_x, pivot_y;
  uint32_t image_flags;
  uint32_t failure_key;
  uint32_t token;
  bool has_callback;
  std::vector<Cal> table = {};
  double range_end = 0;
  uint32_t icon_count = 0;
  double icon_factor = 0;
};

struct Mouse {
  uint32_t kind;
  int32_t x, y, w, h;
  int32_t cursor;
  uint32_t help;
  uint32_t flags;
  uint32_t event;
};

struct GaugeData {
  const char* name;
  uint32_t width_mm;
  std::vector<Element> elements;
  std::vector<Mouse> mouse;
};

const std::vector<Cal> airspeed_table_a = {
    {128, 43, 0},    {148, 50, 60},   {250, 132, 100}, {240, 165, 120}, {206, 237, 140},
    {78, 221, 200},  {46, 143, 250},  {91, 65, 320},   {91, 65, 400},
};

const std::vector<Cal> vertical_speed_table_b = {
    {265, 167, -9103.35970869249},   {265, 167, -7802.879750307849},
    {261, 184, -6502.399791923207},  {251, 207, -5201.919833538565},
    {229, 233, -3901.4398751539243}, {181, 260, -2600.9599167692827},
    {101, 247, -1300.4799583846413}, {100, 57, 1300.4799583846413},
    {182, 45, 2600.9599167692827},   {229, 71, 3901.4398751539243},
    {251, 97, 5201.919833538565},    {260, 123, 6502.399791923207},
    {265, 137, 7802.879750307849},   {265, 137, 9103.35970869249},
};

const GaugeData vertical_speed = {
    "Vertical_Speed",
    100,
    {
        // kind  bitmap  x    y   pivot    flags   fail token callback
        {STATIC, 370, 0, 0, 0, 0, 0x4003, 0, 0, false},
        {NEEDLE, 380, 150, 150, 14, 13, 0x4083, 19, 65, false, vertical_speed_table_b},
        {STATIC, 390, 0, 0, 0, 0, 0x3, 0, 0, false},
    },
    {
        {1, 0, 0, 0, 0, -1, 0xab76, 0, 0},
        {3, 0, 0, 0, 0, 0, 0, 0, 0},
    },
};

const GaugeData airspeed = {
    "Airspeed",
    100,
    {
        {STATIC, 1010, 0, 0, 0, 0, 0x4003, 0, 0, false},
        {NEEDLE, 1040, 148, 150, 18, 9, 0x4083, 0, 63, true, airspeed_table_a},
        {NEEDLE, 1020, 148, 150, 40, 13, 0x4083, 6, 61, false, airspeed_table_a},
        {STATIC, 1030, 0, 0, 0, 0, 0x3, 0, 0, false},
    },
    {
        {1, 0, 0, 0, 0, -1, 0xab02, 0, 0},
        {3, 0, 0, 0, 0, 0, 0, 0, 0},
    },
};

Element drum(int32_t bitmap, int32_t x, int32_t y, uint32_t failure_key, uint32_t token,
             double range_end) {
  Element e{MOVING, bitmap, x, y, 0, 0, 0x4083, failure_key, token, true};
  e.range_end = range_end;
  return e;
}

Element flag() {
  Element e{ICON, 1450, 116, 120, 0, 0, 0x4083, 3, 74, true};
  e.icon_count = 1;
  e.icon_factor = 0.0;
  return e;
}

// Tree indices of the Altimeter's elements.
enum : std::size_t {
  ALT_UNITS_HPA = 1,
  ALT_THOUSANDS_HPA = 4,
  ALT_TENS_FT = 5,
  ALT_HUNDREDS_FT = 6,
  ALT_TEN_THOUSANDS_FT = 8,
  ALT_FLAG = 9
};

const GaugeData altimeter = {
    "Altimeter",
    100,
    {
        {STATIC, 1400, 0, 0, 0, 0, 0x4003, 0, 0, false},
        drum(1420, 138, 207, 0, 75, 10),
        drum(1420, 126, 207, 0, 75, 100),
        drum(1420, 114, 207, 0, 75, 1000),
        drum(1420, 102, 207, 0, 75, 10000),
        drum(1430, 189, 120, 3, 74, 100),
        drum(1440, 160, 106, 3, 74, 1000),
        drum(1460, 116, 120, 3, 74, 10000),
        drum(1470, 92, 120, 3, 74, 100000),
        flag(),
        {NEEDLE, 1410, 150, 150, 15, 12, 0x4083, 3, 74, false, {{150, 100, 0}, {150, 200, 500}}},
        {STATIC, 1490, 0, 0, 0, 0, 0x3, 0, 0, false},
        {NEEDLE, 1480, 26, 260, 21, 21, 0x83, 0, 75, false, {{47, 260, 1013}, {5, 260, 1070}}},
    },
    {
        // kind x   y    w   h   cursor help    flags       event
        {1, 0, 0, 0, 0, -1, 0xab07, 0, 0},
        {1, 5, 239, 21, 42, -1, 0xab3a, 0, 0},
        {2, 0, 0, 21, 42, 2, 0, 0x20200000, 0x1015c},
        {3, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 26, 239, 21, 42, -1, 0xab3a, 0, 0},
        {2, 0, 0, 21, 42, 1, 0, 0x20200000, 0x1015b},
        {3, 0, 0, 0, 0, 0, 0, 0, 0},
        {3, 0, 0, 0, 0, 0, 0, 0, 0},
    },
};

// ------------------------------------------------------------------------------------------------
// Fixture: the library, opened once
// ------------------------------------------------------------------------------------------------

class InstrBytes : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    library = open_library("Orvik_Instr", &error);
    ASSERT_NE(library, nullptr) << error;
    linkage = static_cast<Bytes>(library_symbol(library, "Linkage"));
    ASSERT_NE(linkage, nullptr);
  }
  static void TearDownTestSuite() {
    if (library != nullptr) close_library(library);
    library = nullptr;
    linkage = nullptr;
  }

  // The header of the gauge of that name in the gauge table, or null.
  static Bytes header_of(const char* name) {
    for (uint32_t header : address_list(address_of(linkage + LINKAGE_GAUGES))) {
      if (std::strcmp(reinterpret_cast<const char*>(at(u32(at(header), GH_NAME))), name) == 0) {
        return at(header);
      }
    }
    return nullptr;
  }

  // The gauge's elements in tree order; every list on the way holds exactly one entry.
  static std::vector<Bytes> tree_of(Bytes header) {
    std::vector<Bytes> tree;
    std::vector<uint32_t> list = address_list(u32(header, GH_ELEMENTS));
    while (!list.empty()) {
      EXPECT_EQ(list.size(), 1u) << "element list of element " << tree.size();
      tree.push_back(at(list[0]));
      list = address_list(u32(tree.back(), EL_CHILDREN));
    }
    return tree;
  }

  static void* library;
  static Bytes linkage;
};

void* InstrBytes::library = nullptr;
Bytes InstrBytes::linkage = nullptr;

// ------------------------------------------------------------------------------------------------
// Tests
// ------------------------------------------------------------------------------------------------

// The gauge table lists the air-data gauges in table order: Vertical_Speed first, Airspeed
// before Altimeter.
TEST_F(InstrBytes, LinkageAndGaugeTable) {
  EXPECT_EQ(u32(linkage, LINKAGE_MODULE_ID), 0x13u);
  EXPECT_EQ(u32(linkage, LINKAGE_VERSION), 0x800u);
  std::vector<std::string> names;
  for (uint32_t header : address_list(address_of(linkage + LINKAGE_GAUGES))) {
    names.emplace_back(reinterpret_cast<const char*>(at(u32(at(header), GH_NAME))));
  }
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "Vertical_Speed");
  const auto airspeed_at = std::find(names.begin(), names.end(), "Airspeed");
  const auto altimeter_at = std::find(names.begin(), names.end(), "Altimeter");
  ASSERT_NE(altimeter_at, names.end());
  EXPECT_LT(airspeed_at, altimeter_at);
}

class GaugeBytes : public InstrBytes, public testing::WithParamInterface<const GaugeData*> {};

TEST_P(GaugeBytes, HeaderElementsAndMouse) {
  const GaugeData& g = *GetParam();
  Bytes header = header_of(g.name);
  ASSERT_NE(header, nullptr) << g.name;

  // Header
  EXPECT_EQ(u32(header, GH_VERSION), 800u);
  EXPECT_EQ(u32(header, GH_WIDTH), g.width_mm);
  EXPECT_EQ(u32(header, GH_CALLBACK), 0u) << "no gauge callback";
  EXPECT_EQ(u32(header, GH_PARAMETERS), 0u);
  EXPECT_EQ(u32(header, GH_USER), 0u);
  EXPECT_EQ(u32(header, GH_RESERVED), 0u);
  expect_zero_words(header, GH_ROUTINES, 7, "version-700 routine");
  expect_zero_words(header, GH_HOST_A, 8, "header host");
  expect_zero_words(header, GH_HOST_B, 6, "header host");

  // Elements
  const std::vector<Bytes> tree = tree_of(header);
  ASSERT_EQ(tree.size(), g.elements.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    Bytes e = tree[i];
    const Element& want = g.elements[i];
    SCOPED_TRACE(std::string(g.name) + " element " + std::to_string(i));
    EXPECT_EQ(u32(e, EL_KIND), want.kind);
    EXPECT_EQ(i32(e, EL_BITMAP), want.bitmap);
    EXPECT_EQ(i32(e, EL_X), want.x);
    EXPECT_EQ(i32(e, EL_Y), want.y);
    EXPECT_EQ(i32(e, EL_OFFSET_X), want.pivot_x);
    EXPECT_EQ(i32(e, EL_OFFSET_Y), want.pivot_y);
    EXPECT_EQ(u32(e, EL_GAUGE), address_of(header));
    EXPECT_EQ(u32(e, EL_IMAGE_FLAGS), want.image_flags);
    EXPECT_EQ(u32(e, EL_SPECIAL), 0u);
    EXPECT_EQ(u32(e, EL_RESERVED), 0u);
    expect_zero_words(e, EL_HOST_A, 2, "head host");
    expect_zero_words(e, EL_HOST_B, 1, "head host");

    const uint32_t failures = u32(e, EL_FAILURES);
    if (want.failure_key == 0) {
      EXPECT_EQ(failures, 0u);
    } else {
      ASSERT_NE(failures, 0u);
      EXPECT_EQ(u32(at(failures), FB_KEY), want.failure_key);
      EXPECT_EQ(u32(at(failures), FB_ACTION), 1u);
      EXPECT_EQ(u32(at(failures), FB_SIZE + FB_KEY), 0u) << "end row after one binding";
    }

    switch (want.kind) {
      case NEEDLE: {
        EXPECT_EQ(u32(e, NEEDLE_VAR), want.token);
        EXPECT_EQ(u32(e, NEEDLE_CALLBACK) != 0, want.has_callback);
        ASSERT_EQ(u32(e, NEEDLE_COUNT), want.table.size());
        Bytes table = at(u32(e, NEEDLE_TABLE));
        ASSERT_NE(table, nullptr);
        for (std::size_t p = 0; p < want.table.size(); ++p) {
          Bytes point = table + CAL_SIZE * p;
          EXPECT_EQ(i32(point, CAL_X), want.table[p].x) << "point " << p;
          EXPECT_EQ(i32(point, CAL_Y), want.table[p].y) << "point " << p;
          EXPECT_EQ(f64(point, CAL_VALUE), want.table[p].value) << "point " << p;
          EXPECT_EQ(f64(point, CAL_ANGLE), 0.0) << "point " << p << ": the host fills it";
        }
        break;
      }
      case ICON:
        EXPECT_EQ(u32(e, ICON_VAR), want.token);
        EXPECT_EQ(f64(e, ICON_FACTOR), want.icon_factor);
        EXPECT_EQ(u32(e, ICON_COUNT), want.icon_count);
        EXPECT_EQ(u32(e, ICON_CALLBACK) != 0, want.has_callback);
        break;
      case MOVING:
        EXPECT_EQ(u32(e, MOVING_VAR_X), 0u) << "no horizontal source";
        EXPECT_EQ(f64(e, MOVING_X_START), 0.0);
        EXPECT_EQ(f64(e, MOVING_X_END), 0.0);
        EXPECT_EQ(u32(e, MOVING_VAR_Y), want.token);
        EXPECT_EQ(f64(e, MOVING_Y_START), 0.0);
        EXPECT_EQ(f64(e, MOVING_Y_END), want.range_end);
        EXPECT_NE(u32(e, MOVING_CALLBACK), 0u);
        break;
      case STATIC:
        break;
    }
  }

  // Mouse list, then its end row
  Bytes mouse = at(u32(header, GH_MOUSE));
  ASSERT_NE(mouse, nullptr);
  for (std::size_t r = 0; r <= g.mouse.size(); ++r) {
    Bytes row = mouse + MR_SIZE * r;
    SCOPED_TRACE(std::string(g.name) + " mouse row " + std::to_string(r));
    const Mouse want = r < g.mouse.size() ? g.mouse[r] : Mouse{0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(u32(row, MR_KIND), want.kind);
    if (want.kind == 1 || want.kind == 2) {
      EXPECT_EQ(i32(row, MR_X), want.x);
      EXPECT_EQ(i32(row, MR_Y), want.y);
      EXPECT_EQ(i32(row, MR_W), want.w);
      EXPECT_EQ(i32(row, MR_H), want.h);
      EXPECT_EQ(i32(row, MR_CURSOR), want.cursor);
    }
    EXPECT_EQ(u32(row, MR_HELP), want.help);
    EXPECT_EQ(u32(row, MR_FLAGS), want.flags);
    EXPECT_EQ(u32(row, MR_EVENT), want.event);
    EXPECT_EQ(u32(row, MR_HANDLER), 0u) << "the host sends the events itself";
    EXPECT_EQ(u32(row, MR_RESERVED), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(AirData, GaugeBytes,
                         testing::Values(&vertical_speed, &airspeed, &altimeter),
                         [](const auto& info) { return std::string(info.param->name); });

// Each counter's drums share one callback, and the two counters' callbacks differ: the drum
// finds its turn in its own record.
TEST_F(InstrBytes, AltimeterCountersShareTheirDrumCallback) {
  const std::vector<Bytes> tree = tree_of(header_of("Altimeter"));
  ASSERT_EQ(tree.size(), altimeter.elements.size());
  const uint32_t baro_cb = u32(tree[ALT_UNITS_HPA], MOVING_CALLBACK);
  const uint32_t altitude_cb = u32(tree[ALT_TENS_FT], MOVING_CALLBACK);
  EXPECT_NE(baro_cb, altitude_cb);
  for (std::size_t i = ALT_UNITS_HPA; i <= ALT_THOUSANDS_HPA; ++i) {
    EXPECT_EQ(u32(tree[i], MOVING_CALLBACK), baro_cb) << "element " << i;
  }
  for (std::size_t i = ALT_TENS_FT; i <= ALT_TEN_THOUSANDS_FT; ++i) {
    EXPECT_EQ(u32(tree[i], MOVING_CALLBACK), altitude_cb) << "element " << i;
  }
}

// A callback called as the host calls it, by address with its element's address, reads the
// variable's value 12 bytes into the variable and a drum's turn at the end of its y range.
TEST_F(InstrBytes, CallbacksReadTheirOwnRecord) {
  using Callback = double(RAW_HOST_CALL*)(void* element);
  struct Call {
    const char* gauge;
    std::size_t element;
    uint32_t var_offset;
    uint32_t callback_offset;
    double value;
    double result;
  };
  const Call calls[] = {
      // gauge        element               variable      callback         value   result
      {"Altimeter", ALT_HUNDREDS_FT, MOVING_VAR_Y, MOVING_CALLBACK, 995.0, 50.0},
      {"Altimeter", ALT_THOUSANDS_HPA, MOVING_VAR_Y, MOVING_CALLBACK, 1013.5, 9000.0},
      {"Altimeter", ALT_FLAG, ICON_VAR, ICON_CALLBACK, 999.0, 0.0},
      {"Altimeter", ALT_FLAG, ICON_VAR, ICON_CALLBACK, 1000.0, -1.0},
      {"Airspeed", 1, NEEDLE_VAR, NEEDLE_CALLBACK, 250.0 * 128, 250.0},
  };
  for (const Call& c : calls) {
    unsigned char* element = const_cast<unsigned char*>(tree_of(header_of(c.gauge))[c.element]);
    const uint32_t value_offset = c.var_offset + VAR_VALUE;
    double saved;
    std::memcpy(&saved, element + value_offset, sizeof saved);
    std::memcpy(element + value_offset, &c.value, sizeof c.value);
    const auto callback = reinterpret_cast<Callback>(
        static_cast<uintptr_t>(u32(element, c.callback_offset)));
    EXPECT_EQ(callback(element), c.result) << c.gauge << " element " << c.element;
    std::memcpy(element + value_offset, &saved, sizeof saved);
  }
}

}  // namespace

#else

TEST(InstrBytes, NeedsThe32BitBuild) {
  GTEST_SKIP() << "the host's record layout exists only in the i386 build";
}

#endif
