// nav_gps_switch.cpp — "Nav_GPS_Switch", the navigation source selector.
//
// Input: variable 848, the navigation source: 0 the navigation radio, 1 the GPS. The attitude
// indicator and the HSI read the same variable.
// Output: a column of four push buttons, V 1, V 2, TAC and GPS, with V 1 or GPS lit by the
// variable's value itself (no callback). The V 1 and GPS buttons both send the one switching
// event, so pressing the lit button switches away from it too; V 2 and TAC do nothing.
#include "frame/elements.h"
#include "instr/gauges.h"

extern StaticElement nav_source_buttons;
extern IconElement nav_source_lit;

auto nav_source_elements = children(nav_source_buttons);
auto nav_source_buttons_children = children(nav_source_lit);

StaticElement nav_source_buttons = static_image(
    {.bitmap = 1260, .at = {0, 0}, .flags = 0x3, .gauge = &nav_gps_switch_gauge,
     .children = nav_source_buttons_children.items});
// 1270 V 1 lit, 1271 GPS lit.
IconElement nav_source_lit = icon(
    {.bitmap = 1270, .at = {21, 16}, .flags = 0x7, .gauge = &nav_gps_switch_gauge},
    {.token = 848, .count = 2});

auto nav_source_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab4d),
    parent_area({21, 16, 31, 25}, 0xab4d),  // V 1
    child_event({0, 0, 31, 25}, CURSOR_PUSH, MOUSE_CLICK, 0x10347),
    end_parent(),
    parent_area({21, 91, 31, 25}, 0xab4d),  // GPS
    child_event({0, 0, 31, 25}, CURSOR_PUSH, MOUSE_CLICK, 0x10347),
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader nav_gps_switch_gauge = gauge_header({
    .name = "Nav_GPS_Switch",
    .width_mm = 30,
    .elements = nav_source_elements.items,
    .mouse = nav_source_mouse.rows,
});
