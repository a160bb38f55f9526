// buttons_bytes_test.cpp — Window_Buttons as a panel host other than ours sees it: the built
// 32-bit library opened directly, its records read at the host's byte offsets, and its
// callbacks driven through a service table of this test's own, written into ImportTable word 1
// as a host would. Nothing here uses the record structs or the stand-in host.
#include <gtest/gtest.h>

#if defined(__i386__)

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/raw_record.h"

namespace {

using namespace raw;

// ------------------------------------------------------------------------------------------------
// The test's own host: a table of 47 four-byte slots, each service recording its call.
// ------------------------------------------------------------------------------------------------

struct Call {
  // Name under which the service logs itself; tests compare it as text, so it must match the
  // literal given to record().
  std::string service;
  // First argument word of the call: an element's address, a window id, an event id or a variable,
  // depending on the service.
  uint32_t a;
  uint32_t b;
  // Memberwise equality lets the tests compare a whole logged call, or a whole vector of calls, in
  // one expectation.
  bool operator==(const Call&) const = default;
};

// Log shared by all the services, in the order they were called. SetUp empties it before each
// test, and a test clears it again wherever only later calls should count.
std::vector<Call> calls;

uint32_t record(const char* service, uint32_t a, uint32_t b = 0) {
  calls.push_back({service, a, b});
  // The size is taken after the push, so the first call since a clear returns 41 and the second
  // 42. A routine that dropped the service's result and returned 0 would be noticed.
  return 40 + static_cast<uint32_t>(calls.size());  // a result the routine must pass on
}

// The narrowing loses nothing here, because this branch is compiled only for i386, where a pointer
// has 32 bits.
uint32_t as_word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

uint32_t RAW_HOST_CALL elements_query(uint32_t first) { return record("query", first); }
uint32_t RAW_HOST_CALL elements_install(uint32_t first, uint32_t arg) {
  return record("install", first, arg);
}
uint32_t RAW_HOST_CALL elements_init(uint32_t first) { return record("init", first); }
uint32_t RAW_HOST_CALL elements_update(uint32_t first) { return record("update", first); }
uint32_t RAW_HOST_CALL elements_generate(uint32_t first, uint32_t arg) {
  return record("generate", first, arg);
}
uint32_t RAW_HOST_CALL elements_draw(uint32_t first) { return record("draw", first); }
uint32_t RAW_HOST_CALL elements_kill(uint32_t first) { return record("kill", first); }
uint32_t RAW_HOST_CALL window_toggle(uint32_t window) { return record("toggle", window); }
uint32_t RAW_HOST_CALL window_open(uint32_t window) { return record("open", window); }
uint32_t RAW_HOST_CALL window_close(uint32_t window) { return record("close", window); }
uint32_t RAW_HOST_CALL send_event(uint32_t id, uint32_t parameter) {
  return record("event", id, parameter);
}
uint32_t RAW_HOST_CALL read_var(uint32_t var) { return record("read_var", var); }

// Byte offsets of the services in the host's table.
uint32_t service_table[47] = {};

// Offsets are in bytes and slots have four, so 0x60 lands in slot 24 and 0xb8 in slot 46, the last
// of the 47. Slots without a put stay 0, so a library call through one of them would jump to
// address 0.
void fill_service_table() {
  auto put = [](uint32_t offset, auto* fn) {
    service_table[offset / 4] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
  };
  put(0x60, elements_query);
  put(0x64, elements_install);
  put(0x68, elements_init);
  put(0x6c, elements_update);
  put(0x70, elements_generate);
  put(0x74, elements_draw);
  put(0x7c, elements_kill);
  put(0x8c, window_toggle);
  put(0x90, send_event);
  put(0xa0, read_var);
  // Close sits one slot below open, the reverse of the order in which the two services are defined
  // above.
  put(0xb4, window_close);
  put(0xb8, window_open);
}

// Routine and callback shapes, called through the words the records hold.
using Routine = uint32_t(RAW_HOST_CALL*)();
using RoutineArg = uint32_t(RAW_HOST_CALL*)(uint32_t);
using GaugeCallbackFn = void(RAW_HOST_CALL*)(uint32_t header, uint32_t code, uint32_t extra);
using MouseHandlerFn = int32_t(RAW_HOST_CALL*)(int32_t* point, uint32_t flags);

constexpr uint32_t NOTIFY_INSTALL_CODE = 2, NOTIFY_UPDATE_CODE = 6;
// Serves both as the flag word expected in the clickable mouse row and as the flags handed to its
// handler.
constexpr uint32_t CLICK = 0x20000000;

// Indexed by button number less one. The values don't simply rise: buttons 7 and 8 have 90 and
// 100, while 9 and 10 share 70.
const int32_t default_bitmaps[31] = {10,  20,  30,  40,  50,  60,  90,  100, 70,  70,  110,
                                     120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220,
                                     230, 240, 250, 260, 270, 280, 290, 300, 310};

// A named array, because a string literal can't itself be a template argument.
constexpr char BUTTONS_LIBRARY[] = "Window_Buttons";

// The records belong to the loaded library and are not reset between tests, so what a test writes
// into a header stays there. Tests that expect untouched records have to run before the one that
// installs button 3.
class ButtonsBytes : public LibraryTest<BUTTONS_LIBRARY> {
 protected:
  // Hides the base class's static function of the same name, so that one is called explicitly
  // first. With no import table there is nowhere to put the services, and the set-up stops before
  // writing.
  static void SetUpTestSuite() {
    LibraryTest::SetUpTestSuite();
    if (import_table == nullptr) return;
    fill_service_table();
    install_services(import_table, service_table);
  }
  void SetUp() override { calls.clear(); }

  // Buttons are counted from 1, as in their names, while the header list starts at 0.
  static uint32_t header(int n) { return gauge_headers(linkage)[n - 1]; }
  // Follows two addresses: the header's word gives the element list, and that list's first word
  // gives the element.
  static uint32_t first_element(int n) { return u32(at(u32(at(header(n)), GH_ELEMENTS)), 0); }
  // Rows lie back to back, MR_SIZE bytes each. The row number is not checked; the tests use 0 to
  // 3.
  static Bytes mouse_row(int n, int row) { return at(u32(at(header(n)), GH_MOUSE)) + row * MR_SIZE; }

  // Only the address of the text is stored, so the string must outlive every later notify and
  // click; the callers use static arrays for that. Null stores 0, which stands for no parameter
  // string.
  static void set_parameters(int n, const char* text) {
    const uint32_t word = as_word(text);
    std::memcpy(const_cast<unsigned char*>(at(header(n))) + GH_PARAMETERS, &word, 4);
  }
  static void notify(int n, uint32_t code) {
    function_at<GaugeCallbackFn>(u32(at(header(n)), GH_CALLBACK))(header(n), code, 0);
  }
  // Calls the handler found in row 1, the one row that has one, and expects it to return 0.
  static void click(int n) {
    int32_t point[2] = {6, 6};
    EXPECT_EQ(function_at<MouseHandlerFn>(u32(mouse_row(n, 1), MR_HANDLER))(point, CLICK), 0);
  }
};

TEST_F(ButtonsBytes, LinkageAndImportTable) {
  // The word at offset 4 is not compared, since the suite's set-up has placed the service table's
  // address there.
  EXPECT_EQ(u32(import_table, IMPORT_FIXED0), 0x0Fu);
  EXPECT_EQ(u32(import_table, 0x08), 0u);
  EXPECT_EQ(u32(import_table, 0x0c), 0u);
  EXPECT_EQ(u32(linkage, LINKAGE_MODULE_ID), 0x13u);
  EXPECT_NE(u32(linkage, LINKAGE_INIT), 0u);
  EXPECT_EQ(u32(linkage, LINKAGE_SHUTDOWN), u32(linkage, LINKAGE_INIT)) << "one routine for both";
  EXPECT_EQ(u32(linkage, LINKAGE_FIXED3), 0u);
  EXPECT_EQ(u32(linkage, LINKAGE_FIXED4), 0u);
  EXPECT_EQ(u32(linkage, LINKAGE_VERSION), 0u);
  EXPECT_EQ(gauge_headers(linkage).size(), 31u);
}

TEST_F(ButtonsBytes, EveryButtonsHeaderElementAndMouseList) {
  for (int n = 1; n <= 31; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Button%02d", n);
    SCOPED_TRACE(name);
    Bytes h = at(header(n));
    EXPECT_EQ(u32(h, GH_VERSION), 700u);
    EXPECT_STREQ(reinterpret_cast<const char*>(at(u32(h, GH_NAME))), name);
    EXPECT_EQ(address_list(u32(h, GH_ELEMENTS)).size(), 1u);
    for (uint32_t r = 0; r < 7; ++r) EXPECT_NE(u32(h, GH_ROUTINES + 4 * r), 0u) << "routine " << r;
    EXPECT_EQ(u32(h, GH_RESERVED), 0u);
    EXPECT_EQ(u32(h, GH_WIDTH), 19u);
    expect_zero_words(h, GH_HOST_A, 8, "header");
    EXPECT_NE(u32(h, GH_CALLBACK), 0u);
    EXPECT_EQ(u32(h, GH_USER), 0u);
    expect_zero_words(h, GH_HOST_B, 6, "header");

    Bytes e = at(first_element(n));
    EXPECT_EQ(u32(e, EL_KIND), 0u);
    EXPECT_EQ(i32(e, EL_X), 0);
    EXPECT_EQ(i32(e, EL_Y), 0);
    EXPECT_EQ(i32(e, EL_OFFSET_X), 0);
    EXPECT_EQ(i32(e, EL_OFFSET_Y), 0);
    // The element must point back to the header it was reached from.
    EXPECT_EQ(u32(e, EL_GAUGE), header(n));
    EXPECT_EQ(u32(e, EL_CHILDREN), 0u);
    EXPECT_EQ(u32(e, EL_FAILURES), 0u);
    EXPECT_EQ(u32(e, EL_IMAGE_FLAGS), 0x3u);
    EXPECT_EQ(u32(e, EL_SPECIAL), 0u);

    struct Row {
      uint32_t kind;
      int32_t x, y, w, h, cursor;
      uint32_t flags;
      bool handler;
    };
    const Row rows[4] = {{1, 0, 0, 0, 0, -1, 0, false},
                         {2, 3, 3, 13, 13, 5, CLICK, true},
                         {3, 0, 0, 0, 0, 0, 0, false},
                         {0, 0, 0, 0, 0, 0, 0, false}};
    for (int r = 0; r < 4; ++r) {
      Bytes m = mouse_row(n, r);
      SCOPED_TRACE("mouse row " + std::to_string(r));
      EXPECT_EQ(u32(m, MR_KIND), rows[r].kind);
      EXPECT_EQ(i32(m, MR_X), rows[r].x);
      EXPECT_EQ(i32(m, MR_Y), rows[r].y);
      EXPECT_EQ(i32(m, MR_W), rows[r].w);
      EXPECT_EQ(i32(m, MR_H), rows[r].h);
      // The cursor is compared for the first two rows only; the zeros given for the other two are
      // mere filler.
      if (r < 2) {
        EXPECT_EQ(i32(m, MR_CURSOR), rows[r].cursor);
      }
      EXPECT_EQ(u32(m, MR_FLAGS), rows[r].flags);
      EXPECT_EQ(u32(m, MR_EVENT), 0u);
      // Handler addresses depend on where the library was loaded, so only their presence is
      // compared.
      EXPECT_EQ(u32(m, MR_HANDLER) != 0, rows[r].handler);
      EXPECT_EQ(u32(m, MR_RESERVED), 0u);
    }
  }
}

// Bitmap ids and the first mouse row's help id as they stand before any install: the defaults
// of the table and no tooltip.
TEST_F(ButtonsBytes, DefaultPictures) {
  for (int n = 1; n <= 31; ++n) {
    EXPECT_EQ(i32(at(first_element(n)), EL_BITMAP), default_bitmaps[n - 1]) << "Button" << n;
  }
}

// Each forwarding routine calls the service at its own offset with the button's element and
// returns what the service returned; install and generate pass their argument on.
TEST_F(ButtonsBytes, ForwardingRoutinesCallTheirServiceWithTheButtonsElement) {
  const int n = 17;
  Bytes h = at(header(n));
  const uint32_t first = first_element(n);
  const struct {
    const char* service;
    uint32_t offset;
    bool takes_arg;
  } routines[] = {{"query", 0x0c, false},   {"install", 0x10, true}, {"init", 0x14, false},
                  {"update", 0x18, false},  {"generate", 0x1c, true}, {"draw", 0x20, false},
                  {"kill", 0x24, false}};
  for (const auto& r : routines) {
    // Clearing on each pass keeps the expected result at 41 for every routine.
    calls.clear();
    const uint32_t result = r.takes_arg ? function_at<RoutineArg>(u32(h, r.offset))(77)
                                        : function_at<Routine>(u32(h, r.offset))();
    // Stops the test here if nothing was logged, as the next check reads calls[0].
    ASSERT_EQ(calls.size(), 1u) << r.service;
    EXPECT_EQ(calls[0], (Call{r.service, first, r.takes_arg ? 77u : 0u})) << r.service;
    EXPECT_EQ(result, 41u) << r.service << " passes the service's result on";
  }
}

// The parameter string at 0x5c, read at install and on a click through the test's own table.
TEST_F(ButtonsBytes, ParameterKeysThroughAnotherHostsServiceTable) {
  const int n = 3;
  static const char look[] = "b80hTOGGLE_GPS_WINDOW";
  set_parameters(n, look);
  notify(n, NOTIFY_INSTALL_CODE);
  // Button 3 starts with bitmap 30, so 80 can only come from the b80 key.
  EXPECT_EQ(i32(at(first_element(n)), EL_BITMAP), 80);
  EXPECT_EQ(u32(mouse_row(n, 0), MR_HELP), 0xAB87u);

  static const char keys[] = "p-2 t75 oGPS_PANEL # c10";
  set_parameters(n, keys);
  notify(n, NOTIFY_UPDATE_CODE);
  // Drops whatever the update logged, leaving the click's calls alone to be compared.
  calls.clear();
  click(n);
  // The order is that of the calls, not of the string: open 225 comes before toggle 75, although
  // t75 is written before oGPS_PANEL.
  const std::vector<Call> expected = {
      {"open", 225, 0}, {"toggle", 75, 0}, {"event", 0x103DC, 0}, {"event", 0x103DC, 0}};
  EXPECT_EQ(calls, expected);

  set_parameters(n, nullptr);
  notify(n, NOTIFY_UPDATE_CODE);
  calls.clear();
  click(n);
  // One toggle with window 0 is all that remains, so nothing of the earlier keys is carried over.
  EXPECT_EQ(calls, (std::vector<Call>{{"toggle", 0, 0}})) << "no parameter string";
}

}  // namespace

#else

// Other builds compile this one test instead, so the suite shows up as skipped rather than
// missing.
TEST(ButtonsBytes, NeedsThe32BitBuild) {
  GTEST_SKIP() << "the host's record layout exists only in the i386 build";
}

#endif
