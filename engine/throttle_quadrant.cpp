// throttle_quadrant.cpp — "Throttle_Quadrant": power, prop and condition levers of both
// engines, two pitch-trim wheels and the trim mark.
//
// Inputs:
//   558, 568  power lever position, engines 1 and 2 (1 = lever at the top of its slot)
//   559, 569  prop lever position
//   560, 570  condition lever position
//   783       pitch-trim angle, radians: the trim mark slides 11/3 pixels per degree and the
//             wheels turn through their three pictures every 3/7 of a degree
// The levers are sliders that show their variable; a click or a drag in a lever's slot sends
// the simulator the position under the pointer (0 at the bottom edge to 16384 at the top).
// The narrow strip between the two slots of a pair moves both levers of the pair at once. The
// lever handlers find their slot's height in the mouse list of the quadrant the host last
// notified, so the quadrant records its header at every notification. The trim wheels send
// their step events straight from their mouse areas.
#include <cmath>
#include <iterator>

#include "engine/gauges.h"
#include "frame/elements.h"
#include "frame/host_services.h"

double GAUGE_CALL trim_wheel_cb(GaugeElement* element);
void GAUGE_CALL throttle_quadrant_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);

// The quadrant for which the gauge callback was last called; none until its first
// notification, and none again once that quadrant is taken down.
GaugeHeader* throttle_gauge = nullptr;

// Lever events: position 0 .. 16384.
enum : uint32_t {
  EVENT_POWER_LEVER_1 = 0x1011c,
  EVENT_POWER_LEVER_2 = 0x1011d,
  EVENT_PROP_LEVER_1 = 0x10183,
  EVENT_PROP_LEVER_2 = 0x10184,
  EVENT_CONDITION_LEVER_1 = 0x1017f,
  EVENT_CONDITION_LEVER_2 = 0x10180,
  EVENT_PITCH_TRIM_WHEEL_UP = 0x10047,    // upper half of a wheel
  EVENT_PITCH_TRIM_WHEEL_DOWN = 0x1004f,  // lower half of a wheel
};

constexpr double LEVER_FULL_TRAVEL = 16384.0;

// The lever position for a pointer `y` pixels below the top of a slot `h` pixels high: 1 at
// the top edge, 0 at the bottom edge and below, 1 above the top.
double lever_fraction(int32_t y, int32_t h) {
  const double c = 1.0 - static_cast<double>(y) / static_cast<double>(h);
  if (!(c > 0.0)) return 0.0;  // also a slot without height, which gives no number
  if (c >= 1.0) return 1.0;
  return c;
}

// One lever click area: mouse row AREA of the quadrant's list, sending EVENT and, on a middle
// strip, SECOND after it with the same position. Before the quadrant has been notified there
// is no slot height to work with, and the click sends nothing.
template <uint32_t AREA, uint32_t EVENT, uint32_t SECOND = 0>
int32_t GAUGE_CALL lever_mouse(MousePoint* point, uint32_t) {
  if (throttle_gauge == nullptr || throttle_gauge->mouse == nullptr || point == nullptr) return 0;
  const int32_t h = throttle_gauge->mouse[AREA].h;
  const double f = lever_fraction(point->y, h);
  const auto position = static_cast<int32_t>(f * LEVER_FULL_TRAVEL);
  host_send_event(EVENT, static_cast<uint32_t>(position));
  if constexpr (SECOND != 0) host_send_event(SECOND, static_cast<uint32_t>(position));
  return 0;
}

// ================================================================================================
// The quadrant
// ================================================================================================

extern StaticElement throttle_plate;
extern SliderElement throttle_trim_mark;
extern IconElement throttle_right_trim_wheel;
extern IconElement throttle_left_trim_wheel;
extern SliderElement throttle_condition_lever_2;
extern SliderElement throttle_condition_lever_1;
extern SliderElement throttle_prop_lever_2;
extern SliderElement throttle_prop_lever_1;
extern SliderElement throttle_power_lever_2;
extern SliderElement throttle_power_lever_1;

// The trim mark: 660/π pixels per radian, 11/3 pixels per degree.
constexpr double TRIM_MARK_PX_PER_RAD = 210.08452488130186;

// A lever value of 1 puts the knob at the top of its slot, 0 this many pixels lower.
constexpr double POWER_LEVER_TRAVEL_PX = 232.0;
constexpr double PROP_LEVER_TRAVEL_PX = 219.0;
constexpr double CONDITION_LEVER_TRAVEL_PX = 192.0;

auto throttle_elements = children(throttle_plate);
auto throttle_plate_children = children(throttle_trim_mark);
auto throttle_trim_mark_children = children(throttle_right_trim_wheel);
auto throttle_right_trim_wheel_children = children(throttle_left_trim_wheel);
auto throttle_left_trim_wheel_children = children(throttle_condition_lever_2);
auto throttle_condition_lever_2_children = children(throttle_condition_lever_1);
auto throttle_condition_lever_1_children = children(throttle_prop_lever_2);
auto throttle_prop_lever_2_children = children(throttle_prop_lever_1);
auto throttle_prop_lever_1_children = children(throttle_power_lever_2);
auto throttle_power_lever_2_children = children(throttle_power_lever_1);

StaticElement throttle_plate = static_image(
    {.bitmap = 1200, .at = {0, 0}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_plate_children.items});
SliderElement throttle_trim_mark = slider(
    {.bitmap = 1260, .at = {52, 216}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_trim_mark_children.items},
    {.y_token = 783, .y_scale = TRIM_MARK_PX_PER_RAD});
IconElement throttle_right_trim_wheel = icon(
    {.bitmap = 1270, .at = {371, 91}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_right_trim_wheel_children.items},
    {.token = 783, .count = 3, .callback = trim_wheel_cb});
IconElement throttle_left_trim_wheel = icon(
    {.bitmap = 1270, .at = {11, 91}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_left_trim_wheel_children.items},
    {.token = 783, .count = 3, .callback = trim_wheel_cb});
SliderElement throttle_condition_lever_2 = slider(
    {.bitmap = 1250, .at = {306, 291}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_condition_lever_2_children.items},
    {.y_token = 570, .y_scale = -CONDITION_LEVER_TRAVEL_PX});
SliderElement throttle_condition_lever_1 = slider(
    {.bitmap = 1250, .at = {282, 291}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_condition_lever_1_children.items},
    {.y_token = 560, .y_scale = -CONDITION_LEVER_TRAVEL_PX});
SliderElement throttle_prop_lever_2 = slider(
    {.bitmap = 1240, .at = {246, 281}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_prop_lever_2_children.items},
    {.y_token = 569, .y_scale = -PROP_LEVER_TRAVEL_PX});
SliderElement throttle_prop_lever_1 = slider(
    {.bitmap = 1230, .at = {191, 281}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_prop_lever_1_children.items},
    {.y_token = 559, .y_scale = -PROP_LEVER_TRAVEL_PX});
SliderElement throttle_power_lever_2 = slider(
    {.bitmap = 1220, .at = {130, 294}, .flags = 0x3, .gauge = &throttle_quadrant_gauge,
     .children = throttle_power_lever_2_children.items},
    {.y_token = 568, .y_scale = -POWER_LEVER_TRAVEL_PX});
SliderElement throttle_power_lever_1 = slider(
    {.bitmap = 1210, .at = {36, 294}, .flags = 0x3, .gauge = &throttle_quadrant_gauge},
    {.y_token = 558, .y_scale = -POWER_LEVER_TRAVEL_PX});

// Mouse areas; a lever handler is bound to its own row number in this list.
constexpr uint32_t DRAG = MOUSE_CLICK | MOUSE_DRAG;
constexpr uint32_t REPEAT = MOUSE_CLICK | MOUSE_REPEAT;

constexpr MouseRow THROTTLE_MOUSE_ROWS[] = {
    parent_area({0, 0, 0, 0}),                                                            //  0
    parent_area({36, 62, 188, 318}, 0xab6c),  // power levers                                  1
    child_area({0, 0, 92, 318}, CURSOR_PUSH, DRAG, lever_mouse<2, EVENT_POWER_LEVER_1>),  //  2
    child_area({92, 0, 4, 318}, CURSOR_PUSH, DRAG,
               lever_mouse<3, EVENT_POWER_LEVER_1, EVENT_POWER_LEVER_2>),                 //  3
    child_area({96, 0, 92, 318}, CURSOR_PUSH, DRAG, lever_mouse<4, EVENT_POWER_LEVER_2>), //  4
    end_parent(),                                                                         //  5
    parent_area({191, 62, 96, 289}, 0xab6a),  // prop levers                                   6
    child_area({0, 0, 54, 289}, CURSOR_PUSH, DRAG, lever_mouse<7, EVENT_PROP_LEVER_1>),   //  7
    child_area({54, 0, 6, 289}, CURSOR_PUSH, DRAG,
               lever_mouse<8, EVENT_PROP_LEVER_1, EVENT_PROP_LEVER_2>),                   //  8
    child_area({60, 0, 36, 289}, CURSOR_PUSH, DRAG, lever_mouse<9, EVENT_PROP_LEVER_2>),  //  9
    end_parent(),                                                                         // 10
    parent_area({282, 99, 99, 228}, 0xab6b),  // condition levers                             11
    child_area({0, 0, 70, 228}, CURSOR_PUSH, DRAG,
               lever_mouse<12, EVENT_CONDITION_LEVER_1>),                                 // 12
    child_area({70, 0, 6, 228}, CURSOR_PUSH, DRAG,
               lever_mouse<13, EVENT_CONDITION_LEVER_1, EVENT_CONDITION_LEVER_2>),        // 13
    child_area({76, 0, 23, 228}, CURSOR_PUSH, DRAG,
               lever_mouse<14, EVENT_CONDITION_LEVER_2>),                                 // 14
    end_parent(),                                                                         // 15
    parent_area({39, 161, 23, 127}, 0xab54),  // over the trim mark                           16
    end_parent(),                                                                         // 17
    parent_area({11, 91, 17, 270}, 0xab53),  // left trim wheel                               18
    child_event({0, 0, 17, 135}, CURSOR_DOWN, REPEAT, EVENT_PITCH_TRIM_WHEEL_UP),         // 19
    child_event({0, 135, 17, 135}, CURSOR_UP, REPEAT, EVENT_PITCH_TRIM_WHEEL_DOWN),       // 20
    end_parent(),                                                                         // 21
    parent_area({371, 91, 17, 270}, 0xab53),  // right trim wheel                             22
    child_event({0, 0, 17, 135}, CURSOR_DOWN, REPEAT, EVENT_PITCH_TRIM_WHEEL_UP),         // 23
    child_event({0, 135, 17, 135}, CURSOR_UP, REPEAT, EVENT_PITCH_TRIM_WHEEL_DOWN),       // 24
    end_parent(),                                                                         // 25
    end_parent(),                                                                         // 26
    end_list(),                                                                           // 27
};

// Each lever handler reads the height of the row it is bound to; that row must be its own.
consteval bool lever_rows_hold_their_handlers() {
  const uint32_t rows[] = {2, 3, 4, 7, 8, 9, 12, 13, 14};
  const int32_t heights[] = {318, 318, 318, 289, 289, 289, 228, 228, 228};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const MouseRect& row = THROTTLE_MOUSE_ROWS[rows[i]].rect;
    if (row.kind != MOUSE_ROW_CHILD || row.h != heights[i] || row.mouse_flags != DRAG) return false;
  }
  return true;
}
static_assert(lever_rows_hold_their_handlers(), "a lever handler is bound to another row");

auto throttle_mouse = mouse_list(THROTTLE_MOUSE_ROWS);

GaugeHeader throttle_quadrant_gauge = gauge_header({
    .name = "Throttle_Quadrant",
    .width_mm = 200,
    .elements = throttle_elements.items,
    .mouse = throttle_mouse.rows,
    .callback = throttle_quadrant_cb,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// Whatever the notification: the lever handlers work in this quadrant's mouse list. Taken
// down, the quadrant is forgotten if it was the one kept (a host may free its records at once),
// and a click then sends nothing until another quadrant is notified; another quadrant's kill
// leaves the kept one.
void GAUGE_CALL throttle_quadrant_cb(GaugeHeader* gauge, uint32_t code, uintptr_t) {
  if (code == NOTIFY_KILL) {
    if (throttle_gauge == gauge) throttle_gauge = nullptr;
    return;
  }
  throttle_gauge = gauge;
}

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// The wheel picture for the trim angle: the three pictures follow one another every 3/7 of a
// degree from −15° up; below −15° the result is negative and no wheel is drawn.
double GAUGE_CALL trim_wheel_cb(GaugeElement* element) {
  const auto* wheel = reinterpret_cast<const IconElement*>(element);
  const double trim_deg = wheel->var.value.real * DEGREES_PER_RADIAN;
  return std::fmod((trim_deg + 15.0) * 7.0, 3.0);
}
