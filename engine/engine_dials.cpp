// engine_dials.cpp — the dials of one engine each: "Torque", "T5_Temp", "Gas Generator RPM",
// "Propeller RPM", "Oil_Temp" and "Fuel_Flow".
//
// Each is a face, one or two needles driven straight by an engine-1 variable through its
// calibration table, and a bezel on top; no element has a callback. The gauge callback
// engine_select_cb re-targets the variables to engine 2 (3, 4) when the gauge is installed
// with the parameter "2" ("3", "4").
//
// Inputs (engine 1):
//   629  torque; 1.10565 stands at the 1 800 lb·ft mark
//   631  T5 temperature, degrees Rankine (1.8 × °C + 491.67)
//   624  gas generator speed, percent
//   701  propeller speed, fraction (1 = 100 %)
//   561  oil temperature, degrees Rankine
//   638  fuel flow, pounds per hour
// Stops: a table whose last (or first) two rows share a dial point holds the needle there.
// The small pointers of the two speed dials have two-point tables over half a turn and rely on
// the host carrying the end segment on, so they turn once per 10 % over the whole range.
#include "engine/engine_select.h"
#include "engine/gauges.h"
#include "frame/elements.h"

// Describes six engine dials as static records: a header points to an element list and a mouse
// list, and the elements form a chain in which each one's child list holds the next. The chain
// sets the drawing order, and it is also the path engine_select_cb follows at installation to find
// the needles' variables. That callback changes tokens only, so one set of records written for
// engine 1 serves every engine. After installation nothing here runs code: each needle follows its
// own token through its own table. The dials share nothing but the failure lists.
FailureBinding engine_dial_failures_20_1[] = {{20, 1}, {0, 0}};
// The engine re-targeting rewrites variable tokens and mouse events but not failure lists, so a
// dial installed for engine 2 keeps the same pairs as one for engine 1.
FailureBinding engine_dial_failures_20_2[] = {{20, 2}, {0, 0}};
// Shared by the T5 needle and all four speed pointers, so an edit here changes three gauges. The
// first pair already has a zero second number; the closing entry is the one with both numbers
// zero.
FailureBinding engine_dial_failures_2_0[] = {{2, 0}, {0, 0}};

// ================================================================================================
// "Torque"
// ================================================================================================

extern StaticElement torque_face;
// The declarations come first because the child lists below take these elements before they are
// defined, while the definitions in turn take the child lists.
extern NeedleElement torque_needle;
extern StaticElement torque_bezel;

// Both ends are flat. A reading of -0.5 lies between two rows with the same point and shows as 0,
// and 1.108 shows the same as 1.10565. Each flat pair needs its two values to differ while the
// points stay equal; moving just one point of a pair would turn the stop into a moving segment.
CalibrationTable<4> torque_table = calibration({
    // x,  y,   value
    {235, 237, -1.0},
    {235, 237, 0.0},
    {206, 46, 1.10565},  // 1 800 lb·ft
    {206, 46, 1.11},
});

// Only the face is listed at the top level; the needle and bezel are reached through it. The lists
// end in a null pointer, which is where the re-targeting walk stops.
auto torque_elements = children(torque_face);
auto torque_face_children = children(torque_needle);
auto torque_needle_children = children(torque_bezel);

StaticElement torque_face = static_image(
    {.bitmap = 10, .at = {0, 0}, .flags = 0x4003, .gauge = &torque_gauge,
     .children = torque_face_children.items});
// Token 629 lies in the variable block 624 to 642 with stride 19, so the parameter "2" makes it
// 648, "3" makes it 667 and "4" makes it 686. The table is not touched, so each engine's torque
// must use the same scale.
NeedleElement torque_needle = needle(
    {.bitmap = 20, .at = {150, 150}, .pivot = {5, 12}, .flags = 0x4083, .gauge = &torque_gauge,
     .children = torque_needle_children.items, .failures = engine_dial_failures_20_1},
    {.token = 629, .table = torque_table});
StaticElement torque_bezel = static_image(
    {.bitmap = 30, .at = {0, 0}, .flags = 0x3, .gauge = &torque_gauge});

// There is no child area, so the callback finds no event to re-target here. The closing list row
// is still required, because the callback steps through the rows until it meets it.
auto torque_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab70),
    end_parent(),
    end_list(),
});

// The callback reads the engine from the parameter string, trying "1" first and "4" last, so a
// string holding both "1" and "2" selects engine 1. With no parameter the tokens stay as written.
GaugeHeader torque_gauge = gauge_header({
    .name = "Torque",
    .width_mm = 100,
    .elements = torque_elements.items,
    .mouse = torque_mouse.rows,
    .callback = engine_select_cb,
});

// ================================================================================================
// "T5_Temp"
// ================================================================================================

extern StaticElement t5_face;
extern NeedleElement t5_needle;
extern StaticElement t5_bezel;

// The values are degrees Rankine as printed for each Celsius row.
CalibrationTable<11> t5_table = calibration({
    // x,  y,   value (°R)   °C
    {236, 236, 491.67},   //    0
    {229, 245, 671.67},   //  100
    {216, 252, 851.67},   //  200
    {202, 261, 1031.67},  //  300
    {184, 267, 1211.67},  //  400
    {154, 272, 1391.67},  //  500
    {115, 267, 1481.67},  //  550
    {56, 74, 1931.67},    //  800
    {88, 47, 2111.67},    //  900
    {142, 30, 2651.67},   // 1200
    {142, 30, 3191.67},   // 1500
});

auto t5_elements = children(t5_face);
// An element left out of this chain would miss re-targeting as well as drawing, since the walk
// knows no other way to reach it.
auto t5_face_children = children(t5_needle);
auto t5_needle_children = children(t5_bezel);

StaticElement t5_face = static_image(
    {.bitmap = 40, .at = {0, 0}, .flags = 0x4003, .gauge = &t5_temp_gauge,
     .children = t5_face_children.items});
// The T5 scale is uneven: around the centre {150, 150}, 0 to 100 °C takes about 5 degrees of arc,
// while 550 to 800 °C takes about 112. From 1200 °C on the needle stands still. A new row must be
// given in Rankine, for example 600 °C as 600 × 1.8 + 491.67 = 1571.67.
NeedleElement t5_needle = needle(
    {.bitmap = 50, .at = {150, 150}, .pivot = {5, 12}, .flags = 0x4083, .gauge = &t5_temp_gauge,
     .children = t5_needle_children.items, .failures = engine_dial_failures_2_0},
    {.token = 631, .table = t5_table});
StaticElement t5_bezel = static_image(
    {.bitmap = 60, .at = {0, 0}, .flags = 0x3, .gauge = &t5_temp_gauge});

auto t5_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab23),
    end_parent(),
    end_list(),
});

GaugeHeader t5_temp_gauge = gauge_header({
    .name = "T5_Temp",
    .width_mm = 100,
    .elements = t5_elements.items,
    .mouse = t5_mouse.rows,
    .callback = engine_select_cb,
});

// ================================================================================================
// "Gas Generator RPM": a large pointer over 0 to 100 % and a small one turning once per 10 %.
// ================================================================================================

extern StaticElement gas_generator_face;
extern NeedleElement gas_generator_small_pointer;
extern NeedleElement gas_generator_large_pointer;
extern StaticElement gas_generator_bezel;

// The points lie 37 pixels straight above and straight below the pointer's centre {101, 90}, so 5
// % is half a turn. At 87 % the pointer has made 8.7 turns and stands where it would at 7 %. A
// flat end pair, as on the other dials, would stop it after the first half turn.
CalibrationTable<2> gas_generator_small_table = calibration({
    // x,  y,   value (%)
    {101, 53, 0.0},
    {101, 127, 5.0},
});

// Zero is straight up and 100 % is straight left of the centre {150, 150}. There is no flat pair
// at the end, so this table sets no stop at 100 %.
CalibrationTable<2> gas_generator_large_table = calibration({
    // x,  y,   value (%)
    {150, 30, 0.0},
    {30, 150, 100.0},
});

auto gas_generator_elements = children(gas_generator_face);
auto gas_generator_face_children = children(gas_generator_small_pointer);
// The large pointer is the small one's child, so it is drawn over it where the two cross.
auto gas_generator_small_pointer_children = children(gas_generator_large_pointer);
auto gas_generator_large_pointer_children = children(gas_generator_bezel);

StaticElement gas_generator_face = static_image(
    {.bitmap = 70, .at = {0, 0}, .flags = 0x4003, .gauge = &gas_generator_rpm_gauge,
     .children = gas_generator_face_children.items});
NeedleElement gas_generator_small_pointer = needle(
    {.bitmap = 80, .at = {101, 90}, .pivot = {30, 7}, .flags = 0x4083,
     .gauge = &gas_generator_rpm_gauge, .children = gas_generator_small_pointer_children.items,
     .failures = engine_dial_failures_2_0},
    {.token = 624, .table = gas_generator_small_table});
// Both pointers must carry the same token to agree. The re-targeting walk passes through the small
// pointer to this one, so with the parameter "2" both change from 624 to 643.
NeedleElement gas_generator_large_pointer = needle(
    {.bitmap = 90, .at = {150, 150}, .pivot = {17, 17}, .flags = 0x4083,
     .gauge = &gas_generator_rpm_gauge, .children = gas_generator_large_pointer_children.items,
     .failures = engine_dial_failures_2_0},
    {.token = 624, .table = gas_generator_large_table});
StaticElement gas_generator_bezel = static_image(
    {.bitmap = 100, .at = {0, 0}, .flags = 0x3, .gauge = &gas_generator_rpm_gauge});

auto gas_generator_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab2f),
    end_parent(),
    end_list(),
});

GaugeHeader gas_generator_rpm_gauge = gauge_header({
    .name = "Gas Generator RPM",
    .width_mm = 100,
    .elements = gas_generator_elements.items,
    .mouse = gas_generator_mouse.rows,
    .callback = engine_select_cb,
});

// ================================================================================================
// "Propeller RPM": the same dial for the propeller speed, a fraction of 100 %.
// ================================================================================================

extern StaticElement propeller_face;
extern NeedleElement propeller_small_pointer;
extern NeedleElement propeller_large_pointer;
extern StaticElement propeller_bezel;

// The same geometry as the gas generator's small pointer, but the variable is a fraction: 0.05 is
// 5 % and half a turn. Entering 5.0 here would make the pointer turn a hundred times too slowly.
CalibrationTable<2> propeller_small_table = calibration({
    // x,  y,   value (fraction)
    {101, 53, 0.0},
    {101, 127, 0.05},
});

// Full scale is 1.0, not 100.0, and must stay in the same unit as the small table, or the two
// pointers would disagree.
CalibrationTable<2> propeller_large_table = calibration({
    // x,  y,   value (fraction)
    {150, 30, 0.0},
    {30, 150, 1.0},
});

auto propeller_elements = children(propeller_face);
auto propeller_face_children = children(propeller_small_pointer);
auto propeller_small_pointer_children = children(propeller_large_pointer);
auto propeller_large_pointer_children = children(propeller_bezel);

StaticElement propeller_face = static_image(
    {.bitmap = 110, .at = {0, 0}, .flags = 0x4003, .gauge = &propeller_rpm_gauge,
     .children = propeller_face_children.items});
NeedleElement propeller_small_pointer = needle(
    {.bitmap = 120, .at = {101, 90}, .pivot = {30, 7}, .flags = 0x4083,
     .gauge = &propeller_rpm_gauge, .children = propeller_small_pointer_children.items,
     .failures = engine_dial_failures_2_0},
    {.token = 701, .table = propeller_small_table});
// Token 701 belongs to a different block from the gas generator's, 700 to 707 with stride 8, so
// engine 2 reads 709 and engine 3 reads 717.
NeedleElement propeller_large_pointer = needle(
    {.bitmap = 130, .at = {150, 150}, .pivot = {17, 17}, .flags = 0x4083,
     .gauge = &propeller_rpm_gauge, .children = propeller_large_pointer_children.items,
     .failures = engine_dial_failures_2_0},
    {.token = 701, .table = propeller_large_table});
StaticElement propeller_bezel = static_image(
    {.bitmap = 140, .at = {0, 0}, .flags = 0x3, .gauge = &propeller_rpm_gauge});

auto propeller_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab58),
    end_parent(),
    end_list(),
});

GaugeHeader propeller_rpm_gauge = gauge_header({
    .name = "Propeller RPM",
    .width_mm = 100,
    .elements = propeller_elements.items,
    .mouse = propeller_mouse.rows,
    .callback = engine_select_cb,
});

// ================================================================================================
// "Oil_Temp"
// ================================================================================================

extern StaticElement oil_temp_face;
extern NeedleElement oil_temp_needle;
extern StaticElement oil_temp_bezel;

// The rows for 50 and 150 °C lie exactly opposite each other, below and above the centre {150,
// 150}, so that segment turns 1.8 degrees of arc per °C. The upper stop begins at 160 °C; the
// lower end has no flat pair.
CalibrationTable<6> oil_temp_table = calibration({
    // x,  y,   value (°R)   °C
    {265, 150, 473.67},   //  −10
    {267, 170, 491.67},   //    0
    {150, 275, 581.67},   //   50
    {150, 30, 761.67},    //  150
    {170, 36, 779.67},    //  160
    {170, 36, 2291.67},   // 1000
});

auto oil_temp_elements = children(oil_temp_face);
auto oil_temp_face_children = children(oil_temp_needle);
auto oil_temp_needle_children = children(oil_temp_bezel);

StaticElement oil_temp_face = static_image(
    {.bitmap = 190, .at = {0, 0}, .flags = 0x4003, .gauge = &oil_temp_gauge,
     .children = oil_temp_face_children.items});
// Token 561 is in the block 558 to 567 with stride 10, so engine 2 reads 571. This is the one
// needle here that uses the {20, 2} failure list.
NeedleElement oil_temp_needle = needle(
    {.bitmap = 200, .at = {150, 150}, .pivot = {0, 8}, .flags = 0x4083, .gauge = &oil_temp_gauge,
     .children = oil_temp_needle_children.items, .failures = engine_dial_failures_20_2},
    {.token = 561, .table = oil_temp_table});
StaticElement oil_temp_bezel = static_image(
    {.bitmap = 210, .at = {0, 0}, .flags = 0x3, .gauge = &oil_temp_gauge});

auto oil_temp_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab4f),
    end_parent(),
    end_list(),
});

GaugeHeader oil_temp_gauge = gauge_header({
    .name = "Oil_Temp",
    .width_mm = 100,
    .elements = oil_temp_elements.items,
    .mouse = oil_temp_mouse.rows,
    .callback = engine_select_cb,
});

// ================================================================================================
// "Fuel_Flow"
// ================================================================================================

extern StaticElement fuel_flow_face;
extern NeedleElement fuel_flow_needle;
extern StaticElement fuel_flow_bezel;

// The two end points mirror each other about the centre {100, 100}, 62 pixels to either side and
// 44 below, so 250 lb/h stands halfway along the sweep. The needle stops at 500 lb/h.
CalibrationTable<3> fuel_flow_table = calibration({
    // x,  y,   value (lb/h)
    {38, 144, 0.0},
    {162, 144, 500.0},
    {162, 144, 600.0},
});

auto fuel_flow_elements = children(fuel_flow_face);
auto fuel_flow_face_children = children(fuel_flow_needle);
auto fuel_flow_needle_children = children(fuel_flow_bezel);

StaticElement fuel_flow_face = static_image(
    {.bitmap = 360, .at = {0, 0}, .flags = 0x4003, .gauge = &fuel_flow_gauge,
     .children = fuel_flow_face_children.items});
// With the parameter "2" token 638 becomes 657, the same variable the consumption counter reads
// for engine 2. The centre is {100, 100} here, not {150, 150}, so table points cannot be copied
// over from the larger dials.
NeedleElement fuel_flow_needle = needle(
    {.bitmap = 370, .at = {100, 100}, .pivot = {12, 12}, .flags = 0x4083,
     .gauge = &fuel_flow_gauge, .children = fuel_flow_needle_children.items,
     .failures = engine_dial_failures_20_1},
    {.token = 638, .table = fuel_flow_table});
StaticElement fuel_flow_bezel = static_image(
    {.bitmap = 380, .at = {0, 0}, .flags = 0x3, .gauge = &fuel_flow_gauge});

auto fuel_flow_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab28),
    end_parent(),
    end_list(),
});

GaugeHeader fuel_flow_gauge = gauge_header({
    .name = "Fuel_Flow",
    .width_mm = 100,
    .elements = fuel_flow_elements.items,
    .mouse = fuel_flow_mouse.rows,
    .callback = engine_select_cb,
});
