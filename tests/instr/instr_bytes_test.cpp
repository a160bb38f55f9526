// instr_bytes_test.cpp — Orvik_Instr's flight instruments as the panel host sees them: bytes at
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
#include <utility>
#include <vector>

namespace {

using namespace raw;

// ------------------------------------------------------------------------------------------------
// What the gauges hold
// ------------------------------------------------------------------------------------------------

enum Kind : uint32_t { STATIC = 0, NEEDLE = 1, STRING = 2, SLIDER = 3, ICON = 4, MOVING = 5,
                      SPRITE = 6 };

// One axis of a Slider or Sprite: its variable, its scale and whether a callback gives it.
struct Axis {
  // An axis left as {} is all zero, and the test then demands variable 0, scale 0.0 and no
  // callback in the record. It is not a wildcard.
  uint32_t token;
  double scale;
  bool callback;
};

// The fields of a String.
struct Text {
  // Unused slots must hold 0 in the record, so a window with a single variable is written {336, 0,
  // 0}.
  uint32_t tokens[3];
  int32_t box_w, box_h;
  uint32_t colour, background, highlight;
  // Characters the window shows. The host's buffer has one byte more, for the NUL.
  uint32_t length;
  std::vector<int32_t> highlight_rows;  // without the all-zero end row
};

// One element in tree order (an element, then its children in list order). `token` is the
// Needle or Icon variable, or the Moving element's y variable; `range_end` the Moving y range's
// end; `failure_key` 0 for none.
struct Element {
  // The members from here to `table` are filled by position in the rows and builders below, so
  // their order is part of every row. A new member belongs after them, with a default, or the
  // existing rows shift.
  Kind kind;
  int32_t bitmap;
  int32_t x, y;
  // For a Sprite these two hold the centre, which `masked` passes as cx and cy.
  int32_t pivot_x, pivot_y;
  uint32_t image_flags;
  uint32_t failure_key;
  uint32_t token;
  // Compared for the Needle, Icon and Moving kinds. A Slider or Sprite has one callback per axis,
  // so its flags are in `axes` and this stays false. A String must have a callback whatever this
  // says.
  bool has_callback;
  std::vector<Cal> table = {};
  // The end of the y range alone. For an altimeter drum it is also the drum's full turn, which its
  // callback reads back from the record.
  double range_end = 0;
  uint32_t icon_count = 0;
  double icon_factor = 0;
  // Rows written out in braces, and those from `still`, `drum` and `flag`, keep this 1. The
  // builders that take a Failure overwrite it, and NONE gives 0. So a background expects action 1
  // and a needle without a failure expects 0, though both have failure key 0.
  uint32_t failure_action = 1;
  uint32_t special = 0;
  Axis axes[3] = {};  // Slider x, y; Sprite x, y, angle
  // Only the y factor varies between the sprites. The x factor is compared with a fixed 1.0f.
  float texture_y = 1.0f;
  Text text = {};
  uint32_t x_token = 0;  // Moving
  double x_start = 0, x_end = 0, y_start = 0;
};

using Mouse = MouseRow;

// What one gauge must hold. `elements` is compared by index with the flattened tree, so moving a
// row changes which record it is checked against, and also the element numbers used in
// CallbacksReadTheirOwnRecord.
struct GaugeData {
  const char* name;
  uint32_t width_mm;
  std::vector<Element> elements;
  std::vector<Mouse> mouse;
  bool gauge_callback = false;
};

// Builders for the rows below, one element a line.
struct Failure {
  uint32_t key = 0, action = 0;
};

// Takes no Failure, so the expected action stays at the member's default of 1, unlike the result
// of the other builders given NONE.
Element still(int32_t bitmap, int32_t x, int32_t y, uint32_t flags) {
  return {STATIC, bitmap, x, y, 0, 0, flags, 0, 0, false};
}

// Without a table the element expects a count of 0 and a null table address, which is the case for
// needles whose callback gives the angle itself.
Element pointer(int32_t bitmap, int32_t x, int32_t y, int32_t px, int32_t py, uint32_t flags,
                Failure failure, uint32_t token, bool callback, std::vector<Cal> table = {}) {
  Element e{NEEDLE, bitmap, x, y, px, py, flags, failure.key, token, callback, std::move(table)};
  e.failure_action = failure.action;
  return e;
}

// Sets the factor to 1.0. An icon with any other factor needs its own builder, as `flag` does with
// 0.0.
Element picture(int32_t bitmap, int32_t x, int32_t y, uint32_t flags, Failure failure,
                uint32_t token, uint32_t count, bool callback) {
  Element e{ICON, bitmap, x, y, 0, 0, flags, failure.key, token, callback};
  e.icon_count = count;
  e.icon_factor = 1.0;
  e.failure_action = failure.action;
  return e;
}

// The token 0 and the false are placeholders for the shared members, which the Slider branch of
// the test does not read. What counts is in the two axes.
Element slide(int32_t bitmap, int32_t x, int32_t y, uint32_t flags, Failure failure, Axis ax,
              Axis ay) {
  Element e{SLIDER, bitmap, x, y, 0, 0, flags, failure.key, 0, false};
  e.failure_action = failure.action;
  e.axes[0] = ax;
  e.axes[1] = ay;
  return e;
}

Element masked(int32_t bitmap, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags,
               Failure failure, Axis ax, Axis ay, Axis angle, float texture_y = 1.0f) {
  Element e{SPRITE, bitmap, x, y, cx, cy, flags, failure.key, 0, false};
  e.failure_action = failure.action;
  e.axes[0] = ax;
  e.axes[1] = ay;
  e.axes[2] = angle;
  e.texture_y = texture_y;
  return e;
}

// Bitmap −1 and image flags 0x7 are the same for every text window, so they are fixed here. The
// font, weight, character set and format are the same too and are checked as constants in the
// test.
Element readout(int32_t x, int32_t y, Failure failure, Text text) {
  Element e{STRING, -1, x, y, 0, 0, 0x7, failure.key, 0, true};
  e.failure_action = failure.action;
  e.text = std::move(text);
  return e;
}

// Mouse rows: a parent, a child sending an event, a child calling a handler, ends.
Mouse parent(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t help) {
  // A first column of 1 opens a level that a matching END_PARENT must close. Child rectangles
  // count from the parent's corner: with a parent at (80, 18) and a child at (0, 0, 15, 15), a
  // click at (85, 22) lands 5 right and 4 down inside the child.
  return {1, x, y, w, h, -1, help, 0, 0};
}
Mouse sends(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cursor, uint32_t flags,
            uint32_t event) {
  return {2, x, y, w, h, cursor, 0, flags, event};
}
// The event is 0 and the last member is true: such a row has a handler address in place of an
// event number.
Mouse calls(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cursor, uint32_t flags) {
  return {2, x, y, w, h, cursor, 0, flags, 0, true};
}
const Mouse END_PARENT = {3, 0, 0, 0, 0, 0, 0, 0, 0};

// The two differ in the single bit 0x00200000, which is set on the areas that go on acting while
// the button is held.
constexpr uint32_t CLICK = 0x20000000, CLICK_REPEAT = 0x20200000;

// Rows are x, y and the value at that point. The last two share one point, so the needle stands
// still from 320 to 400. Both airspeed needles use this table. Tables are copied into the gauges
// during static initialisation, which runs in order of definition, so each must stand above the
// gauges that use it.
const std::vector<Cal> airspeed_table_a = {
    {128, 43, 0},    {148, 50, 60},   {250, 132, 100}, {240, 165, 120}, {206, 237, 140},
    {78, 221, 200},  {46, 143, 250},  {91, 65, 320},   {91, 65, 400},
};

// The values are −7 to 7 times 1300.4799583846413 without the 0, so zero falls between the two
// middle rows. The outermost two rows at either end share a point, which holds the needle there:
// from 7802.88 to 9103.36 it stays at (265, 137).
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

// The two needles share a centre and a table but not a unit. The first one's variable is 128 times
// the table's value and its callback divides, so 32000 reads 250. The second has no callback and
// feeds its variable to the table directly.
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

// The y range starts at 0 and ends at the drum's turn, and the x axis stays unused with variable 0
// and range 0 to 0. The failure action keeps its default of 1, even for the drums with failure key
// 0.
Element drum(int32_t bitmap, int32_t x, int32_t y, uint32_t failure_key, uint32_t token,
             double range_end) {
  Element e{MOVING, bitmap, x, y, 0, 0, 0x4083, failure_key, token, true};
  e.range_end = range_end;
  return e;
}

// The factor is 0.0 here, not the 1.0 of the other icons, and the callback alone decides: it
// returns picture 0 at 999 and −1, which shows none, at 1000.
Element flag() {
  Element e{ICON, 1450, 116, 120, 0, 0, 0x4083, 3, 74, true};
  e.icon_count = 1;
  e.icon_factor = 0.0;
  return e;
}

// Tree indices of the Altimeter's elements.
enum : std::size_t {
  // These index the flattened tree, and so also `altimeter.elements`, where 0 is the background.
  // The drums of each counter must stay contiguous, 1 to 4 and 5 to 8, because the callback test
  // loops over those ranges.
  ALT_UNITS_HPA = 1,
  ALT_THOUSANDS_HPA = 4,
  ALT_TENS_FT = 5,
  ALT_HUNDREDS_FT = 6,
  ALT_TEN_THOUSANDS_FT = 8,
  ALT_FLAG = 9
};

// The four drums of a counter differ in position and in turn, each ten times the one before, which
// is how one callback can serve them all. The needle's two table points lie opposite each other
// across its centre (150, 150), so 500 is half a turn and 1000 a full one.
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
// The other flight instruments, element by element in tree order
// ------------------------------------------------------------------------------------------------

const Failure NONE = {}, F20_0 = {20, 0}, F20_1 = {20, 1}, F20_2 = {20, 2}, F20_3 = {20, 3},
              F21_3 = {21, 3};

// Element 1 has texture factor 0.7 and its y callback applies the same 0.7, so 50 becomes 35. In
// element 10 both axes read variable 69, x in proportion and y through a callback that squares it:
// −8 gives 64. With the y scale of −1/4096 the offset therefore has the same sign on both sides of
// the centre.
const GaugeData attitude = {
    "Attitude",
    100,
    {
        still(3290, 0, 0, 0x4003),
        masked(3280, 22, 12, 150, 140, 0x4083, {8, 0}, {}, {78, 2.5, true}, {80, -1.0, false},
               0.7f),
        still(3270, 22, 12, 0x4003),
        pointer(3260, 150, 140, 83, 11, 0x4083, {8, 0}, 80, false,
                {{160, 140, -90}, {140, 140, 90}}),
        slide(3250, 57, 136, 0x4003, NONE, {}, {612, -0.28, false}),
        slide(3210, 37, 135, 0x4083, NONE, {}, {0, 3, true}),
        slide(3200, 142, 40, 0x4083, NONE, {0, 2, true}, {}),
        picture(3220, 48, 151, 0x4083, F20_3, 792, 1, true),
        picture(3240, 119, 152, 0x4083, F20_3, 792, 1, true),
        still(3190, 0, 0, 0x3),
        slide(3180, 140, 264, 0x4083, NONE, {69, 0.2265625, false},
              {69, -0.000244140625, true}),
        still(3170, 70, 242, 0x3),
    },
    {parent(0, 0, 0, 0, 0xab0d), parent(70, 242, 155, 58, 0xab61), END_PARENT, END_PARENT},
};

// The one element here with a non-zero `special` word, which `pointer` cannot set. Its table makes
// 30 half a turn, so the knob turns six degrees for each unit of variable 855.
Element hsi_heading_knob() {
  Element e = pointer(330, 259, 266, 24, 24, 0x83, NONE, 855, false, {{259, 246, 0}, {259, 286, 30}});
  e.special = 0x2;
  return e;
}

// Element 1's callback negates its variable, 90 giving −90, so the card turns against the heading.
// The slider's x axis names variable 852 but has scale 0 and no callback, so only y moves it. Each
// 48 by 48 knob area is split into a left and a right half, 24 wide, that send different events.
const GaugeData hsi = {
    "HSI",
    100,
    {
        still(240, 0, 0, 0x4003),
        pointer(250, 151, 145, 103, 103, 0x4083, F20_1, 84, true),
        pointer(270, 151, 145, 10, 103, 0x4083, NONE, 855, true),
        picture(320, 0, 0, 0x4003, NONE, 851, 1, true),
        pointer(260, 151, 145, 11, 32, 0x4083, F20_3, 853, true),
        pointer(280, 151, 145, 103, 103, 0x4083, F20_1, 854, true),
        masked(290, 48, 42, 151, 145, 0x4083, F20_2, {849, -36, true}, {848, 1, true},
               {854, -1, true}),
        picture(360, 157, 28, 0x4003, NONE, 282, 1, true),
        slide(310, 260, 138, 0x4083, F20_3, {852, 0, false}, {850, 40, true}),
        picture(300, 244, 114, 0x4003, NONE, 852, 1, true),
        still(340, 0, 0, 0x3),
        pointer(350, 43, 266, 24, 24, 0x83, NONE, 45, false, {{43, 246, 0}, {43, 286, 30}}),
        hsi_heading_knob(),
    },
    {
        parent(0, 0, 0, 0, 0xab36),
        parent(235, 242, 48, 48, 0xab33),
        sends(0, 0, 24, 48, 2, CLICK_REPEAT, 0x10158),
        sends(24, 0, 24, 48, 1, CLICK_REPEAT, 0x10157),
        END_PARENT,
        parent(19, 242, 48, 48, 0xab38),
        sends(0, 0, 24, 48, 2, CLICK_REPEAT, 0x1007e),
        sends(24, 0, 24, 48, 1, CLICK_REPEAT, 0x1007f),
        END_PARENT,
        END_PARENT,
    },
    true,
};

// Straight up at 0 and straight down at 180: the table passes degrees through unchanged, and the
// callbacks only have to supply an angle.
const std::vector<Cal> rmi_bearing_table = {{150, 50, 0}, {150, 250, 180}};

// The last two icons have variable 0, so their callbacks must take the picture from elsewhere.
// Their mouse areas have the same corners as the icons, (35, 206) and (206, 206), and must move
// together with them.
const GaugeData rmi = {
    "RMI",
    100,
    {
        still(1100, 0, 0, 0x4003),
        pointer(1110, 150, 150, 115, 115, 0x4083, F20_1, 84, true),
        pointer(1140, 150, 150, 85, 14, 0x4083, F20_1, 59, true, rmi_bearing_table),
        pointer(1150, 150, 150, 87, 9, 0x4083, F20_1, 550, true, rmi_bearing_table),
        still(1160, 0, 0, 0x3),
        picture(1130, 35, 206, 0x3, NONE, 0, 2, true),
        picture(1120, 206, 206, 0x3, NONE, 0, 2, true),
    },
    {parent(0, 0, 0, 0, 0xab5a), calls(35, 206, 59, 59, 5, CLICK),
     calls(206, 206, 59, 59, 5, CLICK), END_PARENT},
};

// The handler's area sits directly under the outermost parent. The second parent has no children
// and only lends its help id to the upper 27 by 80 rectangle.
const GaugeData omi = {
    "OMI",
    100,
    {still(480, 0, 0, 0x3), picture(490, 0, 0, 0x7, F21_3, 354, 5, true)},
    {parent(0, 0, 0, 0, 0), calls(7, 97, 13, 13, 5, CLICK_REPEAT), parent(0, 0, 27, 80, 0xab50),
     END_PARENT, END_PARENT},
};

// The slider again pairs a linear x with a callback on y for variable 69. The needle's callback
// divides by 256, so 768 reads 3, and the table is in those divided units. Its outer rows repeat a
// point, so the needle stops at ±4.5 and stays there up to ±5.
const GaugeData turn_coordinator = {
    "Turn_Coordinator",
    100,
    {
        still(1170, 0, 0, 0x4003),
        slide(1190, 62, 80, 0x4083, NONE, {69, 0.3046875, false}, {69, -0.000244140625, true}),
        still(1200, 0, 0, 0x3),
        picture(1210, 95, 47, 0x4003, NONE, 753, 1, true),
        pointer(1180, 70, 70, 7, 7, 0x4083, {18, 1}, 70, true,
                {{37, 37, -5}, {37, 37, -4.5}, {103, 37, 4.5}, {103, 37, 5}}),
        still(1220, 0, 0, 0x3),
    },
    {parent(0, 0, 0, 0, 0), parent(0, 0, 140, 80, 0xab71), END_PARENT,
     parent(0, 60, 140, 60, 0xab61), END_PARENT, END_PARENT},
};

// The one Moving element driven along x: variable 83 runs over a range that falls from 360 to 0.
// The y range is 360 to 360 with variable 0, so the strip does not move vertically. `drum` fills
// in the opposite axis, hence the separate builder.
Element compass_strip() {
  Element e{MOVING, 1330, 0, 0, 0, 0, 0x4083, 12, 0, false};
  e.failure_action = 0;
  e.x_token = 83;
  e.x_start = 360;
  e.x_end = 0;
  e.y_start = 360;
  e.range_end = 360;
  return e;
}

const GaugeData magnetic_compass = {
    "Magnetic_Compass",
    100,
    {still(1320, 0, 0, 0x3), compass_strip()},
    {parent(0, 0, 0, 0, 0xab77), END_PARENT},
};

// All three hands read variable 557, the time of day in seconds, without a callback; the tables
// alone set their speed, at 21600, 1800 and 30 seconds for half a turn. At 03:15:45, or 11745 s,
// the hour hand stands at 11745 / 21600 × 180 = 97.875 degrees.
const GaugeData clock = {
    "Clock",
    100,
    {
        still(1340, 0, 0, 0x4003),
        readout(120, 175, F20_3,
                {{336, 0, 0}, 60, 18, 0x0000ff, 0x000000, 0x00ff00, 6, {23, 0, 5}}),
        pointer(1370, 150, 153, 11, 12, 0x4083, NONE, 557, false,
                {{150, 133, 0}, {150, 173, 21600}}),
        pointer(1360, 150, 153, 9, 10, 0x4083, NONE, 557, false,
                {{150, 133, 0}, {150, 173, 1800}}),
        pointer(1350, 150, 153, 47, 10, 0x4083, NONE, 557, false, {{150, 133, 0}, {150, 173, 30}}),
        still(1380, 0, 0, 0x3),
    },
    {
        parent(0, 0, 0, 0, 0xab16),
        calls(43, 209, 28, 56, 1, CLICK_REPEAT),
        calls(15, 209, 28, 56, 2, CLICK_REPEAT),
        parent(120, 175, 60, 18, 0xab60),
        sends(30, 0, 30, 18, 1, CLICK, 0x100fd),
        sends(0, 0, 30, 18, 2, CLICK, 0x100fe),
        END_PARENT,
        END_PARENT,
    },
};

// The bezel ring has variable 0 and takes its angle from a callback. Variable 604 drives two hands
// through callbacks that return one elapsed time, and the tables set them apart with a full turn
// in 900 s and in 60 s: 71 s is 28.4 degrees on the first and 426, or 66, on the second.
const GaugeData timer = {
    "Timer",
    100,
    {
        still(400, 0, 0, 0x4003),
        masked(470, 21, 62, 138, 179, 0x4083, NONE, {}, {}, {0, 1, true}),
        pointer(450, 138, 179, 6, 6, 0x4083, NONE, 557, false, {{138, 79, 0}, {138, 279, 21600}}),
        pointer(440, 138, 179, 7, 7, 0x4083, NONE, 557, false, {{138, 79, 0}, {138, 279, 1800}}),
        pointer(420, 138, 223, 6, 6, 0x4083, NONE, 604, true, {{138, 193, 0}, {138, 253, 450}}),
        pointer(410, 138, 179, 8, 8, 0x4083, NONE, 604, true, {{138, 79, 0}, {138, 279, 30}}),
        still(460, 0, 0, 0x3),
    },
    {
        parent(0, 0, 0, 0, 0xab16),
        calls(135, 368, 35, 35, 1, CLICK_REPEAT),
        calls(100, 368, 35, 35, 2, CLICK_REPEAT),
        calls(110, 302, 45, 45, 5, CLICK),
        calls(197, 313, 30, 40, 1, CLICK_REPEAT),
        calls(22, 125, 30, 103, 1, CLICK_REPEAT),
        calls(223, 125, 30, 103, 2, CLICK_REPEAT),
        END_PARENT,
    },
};

// Shared by both DME gauges. Variable 372 fills two of the three slots, and both are checked. The
// empty highlight list means the record's row address must be null.
const Text dme_window = {{372, 372, 0}, 48, 18, 0x00ff00, 0x000000, 0xffffff, 4, {}};

const GaugeData dme1 = {
    "Orvik_DME_1",
    100,
    {still(1070, 0, 0, 0x3), readout(30, 20, F21_3, dme_window)},
    {parent(0, 0, 0, 0, 0xa704), END_PARENT},
};

// The plate has two children: the window, then the selector knob.
const GaugeData dme2 = {
    "Orvik_DME_2",
    100,
    {still(1080, 0, 0, 0x3), readout(30, 20, F21_3, dme_window),
     picture(1090, 80, 18, 0x3, NONE, 355, 2, true)},
    {parent(0, 0, 0, 0, 0xa704), parent(80, 18, 15, 15, 0xa708), sends(0, 0, 15, 15, 5, CLICK, 0x102ee),
     END_PARENT, END_PARENT},
};

// The points are spaced unevenly over the values, and the −0.3 row lets the needle go slightly
// below zero. Between the last two rows it moves only about 20 pixels while the value climbs from
// 762 to 30480, so anything above 762 hardly shows.
const std::vector<Cal> ra_table_h = {
    {128, 63, -0.3047999902464003}, {150, 64, 0.0},
    {258, 150, 45.71999853696005},  {150, 256, 91.4399970739201},
    {100, 239, 152.39999512320017}, {54, 177, 304.79999024640034},
    {48, 150, 380.9999878080004},   {50, 129, 457.1999853696005},
    {65, 101, 609.5999804928007},   {87, 87, 761.9999756160008},
    {107, 76, 30479.694224649786},
};

// Both needles use one table, so equal values of variables 614 and 615 point to the same mark. The
// last needle also reads 615 but has no table, and its angle comes from its callback.
const GaugeData radio_altimeter = {
    "Radio_Altimeter",
    90,
    {
        still(10, 0, 0, 0x4003),
        picture(50, 162, 36, 0x4083, NONE, 279, 1, true),
        pointer(20, 150, 150, 15, 15, 0x4083, F20_2, 614, true, ra_table_h),
        pointer(30, 150, 150, 0, 15, 0x4083, NONE, 615, false, ra_table_h),
        still(70, 0, 0, 0x3),
        picture(40, 22, 26, 0x7, F20_3, 616, 1, true),
        pointer(60, 31, 261, 22, 22, 0x83, NONE, 615, true),
    },
    {parent(0, 0, 0, 0, 0xaa14), calls(9, 239, 22, 44, 2, CLICK_REPEAT),
     calls(31, 239, 22, 44, 1, CLICK_REPEAT), END_PARENT},
    true,
};

// The icon has variable 0, so its picture comes from the callback, and the click goes to a handler
// and not to an event.
const GaugeData radio_alt_switch = {
    "Radio_Alt_Switch",
    50,
    {still(220, 0, 0, 0x3), picture(230, 0, 0, 0x3, NONE, 0, 1, true)},
    {parent(0, 0, 0, 0, 0), calls(20, 13, 60, 73, 5, CLICK), END_PARENT},
    true,
};

// The picture changes between 16382, which gives 0, and 16383, which gives 1. The two mouse halves
// are 32 high in a parent of 65, so its bottom row of pixels belongs to neither.
const GaugeData landing_gear = {
    "Landing_Gear",
    100,
    {still(1280, 0, 0, 0x3), picture(1290, 12, 48, 0x3, NONE, 331, 2, true)},
    {parent(0, 0, 0, 0, 0), parent(12, 48, 25, 65, 0xab30), sends(0, 0, 25, 32, 1, CLICK, 0x1021f),
     sends(0, 32, 25, 32, 2, CLICK, 0x10220), END_PARENT, END_PARENT},
};

// Bitmap 2020 is used twice, at x 138 and x 31, so position and variable tell those lamps apart. A
// lamp is dark, −1, up to 16300 and shows picture 0 from 16301.
const GaugeData gear_lamps = {
    "Gear_Lamps",
    80,
    {
        still(2000, 0, 0, 0x3),
        picture(2010, 72, 29, 0x7, F20_3, 0, 1, true),
        picture(2020, 138, 60, 0x7, F20_3, 334, 1, true),
        picture(2030, 84, 60, 0x7, F20_3, 332, 1, true),
        picture(2020, 31, 60, 0x7, F20_3, 333, 1, true),
    },
    {parent(0, 0, 0, 0, 0xab31), END_PARENT},
};

// Three calibration points, because the movement is not uniform: the first quarter of the range, 0
// to 4096, has its own arc and the rest up to 16382 another.
const GaugeData flaps_position = {
    "Flaps_Position",
    100,
    {
        still(1230, 0, 0, 0x4003),
        pointer(1240, 100, 100, 33, 8, 0x4083, F20_0, 330, true,
                {{100, 24, 0}, {175, 69, 4096}, {87, 176, 16382}}),
        still(1250, 0, 0, 0x3),
    },
    {parent(0, 0, 0, 0, 0xab24), END_PARENT},
};

const GaugeData go_around_light = {
    "Go_Around_Light",
    25,
    {still(2250, 0, 0, 0x3), picture(2260, 0, 0, 0x7, F20_3, 0, 1, true)},
    {parent(0, 0, 0, 0, 0xab3b), END_PARENT},
};

// The event area lies directly under the outermost parent, without a help parent of its own, and
// reaches past nothing but its own 45 by 45 square starting at x 40.
const GaugeData parking_brake = {
    "Parking_Brake",
    52,
    {still(2430, 0, 0, 0x3), picture(2440, 0, 0, 0x3, NONE, 323, 2, true)},
    {parent(0, 0, 0, 0, 0xab51), sends(40, 0, 45, 45, 5, CLICK, 0x100d8), END_PARENT},
    true,
};

const GaugeData annunciator = {
    "Annunciator",
    150,
    {still(2040, 0, 0, 0x3), picture(2100, 106, 86, 0x7, F20_3, 0, 1, true)},
    {parent(0, 0, 0, 0, 0xab0c), END_PARENT},
};

// The one icon without a callback: variable 848 picks among its two pictures directly. Both mouse
// areas send the same event, so a click on either one asks for the same switch.
const GaugeData nav_gps_switch = {
    "Nav_GPS_Switch",
    30,
    {still(1260, 0, 0, 0x3), picture(1270, 21, 16, 0x7, NONE, 848, 2, false)},
    {
        parent(0, 0, 0, 0, 0xab4d),
        parent(21, 16, 31, 25, 0xab4d),
        sends(0, 0, 31, 25, 5, CLICK, 0x10347),
        END_PARENT,
        parent(21, 91, 31, 25, 0xab4d),
        sends(0, 0, 31, 25, 5, CLICK, 0x10347),
        END_PARENT,
        END_PARENT,
    },
};

// ------------------------------------------------------------------------------------------------
// Fixture: the library, opened once
// ------------------------------------------------------------------------------------------------

constexpr char INSTR_LIBRARY[] = "Orvik_Instr";

// The library's name is a template argument, which must be an object with static storage and not a
// string literal, hence the named array above. The base class supplies `linkage`, from which the
// tests reach every record.
class InstrBytes : public LibraryTest<INSTR_LIBRARY> {
 protected:
  // The header's element list holds exactly the background.
  static std::vector<unsigned char*> tree_of(Bytes header) {
    return element_tree(header, Lists::one_background);
  }
};

// ------------------------------------------------------------------------------------------------
// Tests
// ------------------------------------------------------------------------------------------------

// The gauge table lists the flight instruments in table order; the autopilot's gauges stand
// between them and are checked with the autopilot.
TEST_F(InstrBytes, LinkageAndGaugeTable) {
  EXPECT_EQ(u32(linkage, LINKAGE_MODULE_ID), 0x13u);
  EXPECT_EQ(u32(linkage, LINKAGE_VERSION), 0x800u);
  // These names are taken out before the comparison. `erase_if` keeps the order of the rest, so
  // the test still fails on a missing, extra or moved flight instrument.
  const std::vector<std::string> autopilot = {"Autopilot_Lights", "Autopilot_FD_Selector",
                                              "Manual_Autopilot"};
  std::vector<std::string> names = gauge_names(linkage);
  std::erase_if(names, [&](const std::string& name) {
    return std::find(autopilot.begin(), autopilot.end(), name) != autopilot.end();
  });
  const std::vector<std::string> want = {
      "Vertical_Speed", "OMI", "HSI", "Flaps_Position", "Landing_Gear", "Parking_Brake",
      "Airspeed", "RMI", "Orvik_DME_1", "Orvik_DME_2", "Radio_Altimeter", "Radio_Alt_Switch",
      "Turn_Coordinator", "Nav_GPS_Switch", "Magnetic_Compass", "Clock", "Altimeter",
      "Gear_Lamps", "Annunciator", "Attitude", "Go_Around_Light", "Timer"};
  EXPECT_EQ(names, want);
}

class GaugeBytes : public InstrBytes, public testing::WithParamInterface<const GaugeData*> {};

// The parameter is a pointer to a constant at namespace scope, so nothing is copied and the data
// outlives every test.
TEST_P(GaugeBytes, HeaderElementsAndMouse) {
  const GaugeData& g = *GetParam();
  Bytes header = header_of(g.name);
  ASSERT_NE(header, nullptr) << g.name;

  expect_header(header, g.width_mm, g.gauge_callback);

  // Elements
  const std::vector<unsigned char*> tree = tree_of(header);
  // Fatal, because the loop indexes `g.elements` with the tree's indices.
  ASSERT_EQ(tree.size(), g.elements.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    Bytes e = tree[i];
    const Element& want = g.elements[i];
    SCOPED_TRACE(std::string(g.name) + " element " + std::to_string(i));
    expect_head(e, header,
                {want.kind, want.bitmap, want.x, want.y, want.pivot_x, want.pivot_y,
                 want.image_flags, want.failure_key, want.failure_action, want.special});

    // Goes by the expected kind, not the one in the record: the fields after the common head lie
    // at offsets that depend on the kind.
    switch (want.kind) {
      case NEEDLE: {
        EXPECT_EQ(u32(e, NEEDLE_VAR), want.token);
        EXPECT_EQ(u32(e, NEEDLE_CALLBACK) != 0, want.has_callback);
        // Fatal and ahead of the table, so that no row is read beyond the count the record
        // declares.
        ASSERT_EQ(u32(e, NEEDLE_COUNT), want.table.size());
        if (want.table.empty()) {
          EXPECT_EQ(u32(e, NEEDLE_TABLE), 0u) << "no calibration table";
          break;
        }
        expect_calibration(at(u32(e, NEEDLE_TABLE)), want.table);
        break;
      }
      case STRING: {
        const Text& t = want.text;
        EXPECT_EQ(u32(e, STRING_VAR1), t.tokens[0]);
        EXPECT_EQ(u32(e, STRING_VAR2), t.tokens[1]);
        EXPECT_EQ(u32(e, STRING_VAR3), t.tokens[2]);
        EXPECT_EQ(u32(e, STRING_TEXT), 0u) << "the host supplies the buffer";
        EXPECT_EQ(i32(e, STRING_BOX_W), t.box_w);
        EXPECT_EQ(i32(e, STRING_BOX_H), t.box_h);
        EXPECT_EQ(u32(e, STRING_COLOUR), t.colour);
        EXPECT_EQ(u32(e, STRING_BACKGROUND), t.background);
        EXPECT_EQ(u32(e, STRING_HIGHLIGHT), t.highlight);
        // One byte longer than the field and zeroed, so the name ends in a NUL even if the record
        // fills all its bytes. The loop below then starts at 6, the length of "Quartz", and
        // demands zeros in the rest.
        char font[STRING_FONT_SIZE + 1] = {};
        std::memcpy(font, e + STRING_FONT, STRING_FONT_SIZE);
        EXPECT_STREQ(font, "Quartz");
        for (uint32_t i = 6; i < STRING_FONT_SIZE; ++i) EXPECT_EQ(font[i], 0) << "font pad " << i;
        EXPECT_EQ(u32(e, STRING_WEIGHT), 400u);
        EXPECT_EQ(u32(e, STRING_CHARSET), 1u);
        EXPECT_EQ(u32(e, STRING_FORMAT), 0x25u);
        EXPECT_EQ(u32(e, STRING_LENGTH), t.length);
        EXPECT_NE(u32(e, STRING_CALLBACK), 0u);
        const uint32_t rows = u32(e, STRING_HIGHLIGHT_ROWS);
        if (t.highlight_rows.empty()) {
          EXPECT_EQ(rows, 0u);
        } else {
          ASSERT_NE(rows, 0u);
          const std::size_t n = t.highlight_rows.size();
          // The end row is three zero words, so three more than the listed ones are read. For the
          // clock that is six words: 23, 0, 5, 0, 0, 0.
          for (std::size_t i = 0; i < n + 3; ++i) {
            EXPECT_EQ(i32(at(rows), 4 * static_cast<uint32_t>(i)),
                      i < n ? t.highlight_rows[i] : 0)
                << "highlight word " << i;
          }
        }
        break;
      }
      case SLIDER: {
        const uint32_t var[2] = {SLIDER_VAR_X, SLIDER_VAR_Y};
        const uint32_t scale[2] = {SLIDER_SCALE_X, SLIDER_SCALE_Y};
        const uint32_t callback[2] = {SLIDER_CALLBACK_X, SLIDER_CALLBACK_Y};
        for (int a = 0; a < 2; ++a) {
          // Scales are compared exactly, with no tolerance, so a value in the rows must be the
          // very double the library holds.
          EXPECT_EQ(u32(e, var[a]), want.axes[a].token) << "axis " << a;
          EXPECT_EQ(f64(e, scale[a]), want.axes[a].scale) << "axis " << a;
          EXPECT_EQ(u32(e, callback[a]) != 0, want.axes[a].callback) << "axis " << a;
        }
        break;
      }
      case SPRITE: {
        const uint32_t var[3] = {SPRITE_VAR_X, SPRITE_VAR_Y, SPRITE_VAR_ANGLE};
        const uint32_t scale[3] = {SPRITE_SCALE_X, SPRITE_SCALE_Y, SPRITE_SCALE_ANGLE};
        const uint32_t callback[3] = {SPRITE_CALLBACK_X, SPRITE_CALLBACK_Y, SPRITE_CALLBACK_ANGLE};
        for (int a = 0; a < 3; ++a) {
          EXPECT_EQ(u32(e, var[a]), want.axes[a].token) << "axis " << a;
          EXPECT_EQ(f64(e, scale[a]), want.axes[a].scale) << "axis " << a;
          EXPECT_EQ(u32(e, callback[a]) != 0, want.axes[a].callback) << "axis " << a;
        }
        // Single-precision fields: 0.7f and 0.7 are different numbers, so the expected value has
        // to be a float as well.
        EXPECT_EQ(field<float>(e, SPRITE_TEXTURE_X), 1.0f);
        EXPECT_EQ(field<float>(e, SPRITE_TEXTURE_Y), want.texture_y);
        break;
      }
      case ICON:
        EXPECT_EQ(u32(e, ICON_VAR), want.token);
        EXPECT_EQ(f64(e, ICON_FACTOR), want.icon_factor);
        EXPECT_EQ(u32(e, ICON_COUNT), want.icon_count);
        EXPECT_EQ(u32(e, ICON_CALLBACK) != 0, want.has_callback);
        break;
      // A Moving element has two axes but one callback, so `has_callback` covers it, while the
      // ranges are checked for each axis.
      case MOVING:
        EXPECT_EQ(u32(e, MOVING_VAR_X), want.x_token);
        EXPECT_EQ(f64(e, MOVING_X_START), want.x_start);
        EXPECT_EQ(f64(e, MOVING_X_END), want.x_end);
        EXPECT_EQ(u32(e, MOVING_VAR_Y), want.token);
        EXPECT_EQ(f64(e, MOVING_Y_START), want.y_start);
        EXPECT_EQ(f64(e, MOVING_Y_END), want.range_end);
        EXPECT_EQ(u32(e, MOVING_CALLBACK) != 0, want.has_callback);
        break;
      // Has no fields beyond the common head checked above.
      case STATIC:
        break;
    }
  }

  expect_mouse_list(header, g.mouse, g.name);
}

// A gauge's bytes are checked only if it is listed here. The gauge name becomes part of the test
// name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FlightInstruments, GaugeBytes,
                         testing::Values(&vertical_speed, &omi, &hsi, &flaps_position,
                                         &landing_gear, &parking_brake, &airspeed, &rmi, &dme1,
                                         &dme2, &radio_altimeter, &radio_alt_switch,
                                         &turn_coordinator, &nav_gps_switch, &magnetic_compass,
                                         &clock, &altimeter, &gear_lamps, &annunciator, &attitude,
                                         &go_around_light, &timer),
                         [](const auto& info) { return std::string(info.param->name); });

// Each counter's drums share one callback, and the two counters' callbacks differ: the drum
// finds its turn in its own record.
TEST_F(InstrBytes, AltimeterCountersShareTheirDrumCallback) {
  const std::vector<unsigned char*> tree = tree_of(header_of("Altimeter"));
  // Fatal, since the enum's indices are used on the tree without a further check.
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
    // Offset of the variable inside the element; VAR_VALUE is added to reach the number the
    // callback reads.
    uint32_t var_offset;
    uint32_t callback_offset;
    double value;
    double result;
  };
  // The drum rows show that the turn comes from the record: 995 on a drum of turn 1000 is halfway
  // from 9 to 0 and reads 950, giving 1000 − 950 = 50, and 1013.5 on a turn of 10000 rests on 1,
  // giving 9000. The paired rows for the icons stand on either side of a threshold.
  const Call calls[] = {
      // gauge        element               variable      callback         value   result
      {"Altimeter", ALT_HUNDREDS_FT, MOVING_VAR_Y, MOVING_CALLBACK, 995.0, 50.0},
      {"Altimeter", ALT_THOUSANDS_HPA, MOVING_VAR_Y, MOVING_CALLBACK, 1013.5, 9000.0},
      {"Altimeter", ALT_FLAG, ICON_VAR, ICON_CALLBACK, 999.0, 0.0},
      {"Altimeter", ALT_FLAG, ICON_VAR, ICON_CALLBACK, 1000.0, -1.0},
      {"Airspeed", 1, NEEDLE_VAR, NEEDLE_CALLBACK, 250.0 * 128, 250.0},
      {"Attitude", 1, SPRITE_VAR_Y, SPRITE_CALLBACK_Y, 50.0, 35.0},
      {"Attitude", 10, SLIDER_VAR_Y, SLIDER_CALLBACK_Y, -8.0, 64.0},
      {"HSI", 1, NEEDLE_VAR, NEEDLE_CALLBACK, 90.0, -90.0},
      {"HSI", 6, SPRITE_VAR_X, SPRITE_CALLBACK_X, 0.25, 0.25},
      {"RMI", 1, NEEDLE_VAR, NEEDLE_CALLBACK, 270.0, -270.0},
      {"OMI", 1, ICON_VAR, ICON_CALLBACK, 2.0, 2.0},
      {"Turn_Coordinator", 4, NEEDLE_VAR, NEEDLE_CALLBACK, 768.0, 3.0},
      {"Turn_Coordinator", 3, ICON_VAR, ICON_CALLBACK, 20.0, 1.0},
      {"Turn_Coordinator", 3, ICON_VAR, ICON_CALLBACK, 20.5, -1.0},
      {"Radio_Altimeter", 2, NEEDLE_VAR, NEEDLE_CALLBACK, 100.0, 100.0},
      {"Radio_Altimeter", 5, ICON_VAR, ICON_CALLBACK, 1.0, 0.0},
      {"Landing_Gear", 1, ICON_VAR, ICON_CALLBACK, 16382.0, 0.0},
      {"Landing_Gear", 1, ICON_VAR, ICON_CALLBACK, 16383.0, 1.0},
      {"Gear_Lamps", 2, ICON_VAR, ICON_CALLBACK, 16300.0, -1.0},
      {"Gear_Lamps", 4, ICON_VAR, ICON_CALLBACK, 16301.0, 0.0},
  };
  for (const Call& c : calls) {
    unsigned char* element = tree_of(header_of(c.gauge))[c.element];
    const uint32_t value_offset = c.var_offset + VAR_VALUE;
    // The record belongs to the loaded library, which the other tests share, so the value is put
    // back after the call. The check between is an EXPECT, which does not leave the loop, so the
    // restore runs even when the result is wrong.
    double saved;
    std::memcpy(&saved, element + value_offset, sizeof saved);
    std::memcpy(element + value_offset, &c.value, sizeof c.value);
    // The record holds the address as a 32-bit number. The pointer type carries RAW_HOST_CALL,
    // because calling with another convention would pass the element wrongly or unbalance the
    // stack.
    const auto callback = reinterpret_cast<Callback>(
        static_cast<uintptr_t>(u32(element, c.callback_offset)));
    EXPECT_EQ(callback(element), c.result) << c.gauge << " element " << c.element;
    std::memcpy(element + value_offset, &saved, sizeof saved);
  }
}

}  // namespace

#else

// Keeps the suite visible as skipped in a 64-bit run. It can reuse the fixture's name because the
// two stand in opposite branches of the #if and are never compiled together.
TEST(InstrBytes, NeedsThe32BitBuild) {
  GTEST_SKIP() << "the host's record layout exists only in the i386 build";
}

#endif
