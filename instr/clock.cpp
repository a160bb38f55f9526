// clock.cpp — "Clock", the panel clock, and "Timer", the chronograph.
//
// Inputs: variable 557, time of day in seconds; 604, running simulator time in seconds (only
// its changes count); 336, the value of the clock's digital window.
// "Clock": a 12-hour face with hour, minute and second hands and a six-character digital
// window showing variable 336 with two decimals; the window's halves raise and lower that value
// through the simulator.
// "Timer": the hour and minute hands of the same time of day, a sweep hand (one turn a minute)
// and a 15-minute subdial hand showing an elapsed time in whole seconds that the pilot starts
// and stops with the push button and sets back to 0 with the reset lever, and a bezel ring
// turned in 6° clicks either way.
// Both gauges have a setting knob that moves the simulator's clock by one minute per click and
// four per repeat while held: it reads the time of day and sends the new hour and minute.
#include <cmath>
#include <cstdint>

#include "frame/elements.h"
#include "frame/host_services.h"
#include "instr/gauges.h"
#include "instr/readout.h"

extern StaticElement clock_face;
extern StringElement clock_window;
extern NeedleElement clock_hour_hand;
extern NeedleElement clock_minute_hand;
extern NeedleElement clock_second_hand;
extern StaticElement clock_bezel;
extern StaticElement timer_face;
extern SpriteElement timer_bezel_ring;
extern NeedleElement timer_hour_hand;
extern NeedleElement timer_minute_hand;
extern NeedleElement timer_subdial_hand;
extern NeedleElement timer_sweep_hand;
extern StaticElement timer_case;

double GAUGE_CALL clock_window_cb(GaugeElement* element);
double GAUGE_CALL timer_hand_cb(GaugeElement* element);
double GAUGE_CALL timer_bezel_cb(GaugeElement* element);
int32_t GAUGE_CALL clock_set_up_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL clock_set_down_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL timer_start_stop_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL timer_reset_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL timer_bezel_up_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL timer_bezel_down_cb(MousePoint* point, uint32_t flags);
void set_clock_by(int32_t delta_s);

constexpr uint32_t VAR_TIME_OF_DAY_S = 557;
constexpr uint32_t VAR_SIM_TIME_S = 604;
constexpr uint32_t EVENT_CLOCK_HOUR = 0x101fc;
constexpr uint32_t EVENT_CLOCK_MINUTE = 0x101fd;

constexpr int32_t CLOCK_STEP_S = 60;         // one click
constexpr int32_t CLOCK_REPEAT_STEP_S = 240;  // each repeat while held
constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t TWO_DAYS_S = 172800;       // keeps the sum positive before the remainder
constexpr int32_t BEZEL_CLICKS_PER_TURN = 60;
constexpr double BEZEL_DEG_PER_CLICK = 6.0;

// ------------------------------------------------------------------------------------------------
// Timer state: 0 at load (stopped, reset, bezel at zero), never reset by the host.
// ------------------------------------------------------------------------------------------------

int32_t timer_running = 0;
double timer_last_time = 0.0;  // simulator time at the last call, seconds
double timer_elapsed = 0.0;    // seconds
int32_t timer_bezel_step = 0;  // −59 … 59 clicks of 6°

// ------------------------------------------------------------------------------------------------
// "Clock"
// ------------------------------------------------------------------------------------------------

// The two-row tables map 0 to the top and a value to the bottom of the same circle: one turn
// per twice that value.
CalibrationTable<2> clock_hour_table = calibration({{150, 133, 0.0}, {150, 173, 21600.0}});
CalibrationTable<2> clock_minute_table = calibration({{150, 133, 0.0}, {150, 173, 1800.0}});
CalibrationTable<2> clock_second_table = calibration({{150, 133, 0.0}, {150, 173, 30.0}});

FailureBinding clock_window_failures[] = {{20, 3}, {0, 0}};

// One row (23, 0, 5), then the all-zero end row; nothing selects it.
const int32_t clock_window_highlights[] = {23, 0, 5, 0, 0, 0};

auto clock_elements = children(clock_face);
auto clock_face_children = children(clock_window);
auto clock_window_children = children(clock_hour_hand);
auto clock_hour_hand_children = children(clock_minute_hand);
auto clock_minute_hand_children = children(clock_second_hand);
auto clock_second_hand_children = children(clock_bezel);

StaticElement clock_face = static_image(
    {.bitmap = 1340, .at = {0, 0}, .flags = 0x4003, .gauge = &clock_gauge,
     .children = clock_face_children.items});
StringElement clock_window = text_readout(
    {.at = {120, 175}, .flags = 0x7, .gauge = &clock_gauge,
     .children = clock_window_children.items, .failures = clock_window_failures},
    {.tokens = {336, 0, 0}, .box = {60, 18}, .colour = 0x0000ff, .background = 0x000000,
     .highlight = 0x00ff00, .length = 6, .highlight_rows = clock_window_highlights,
     .callback = clock_window_cb});
NeedleElement clock_hour_hand = needle(
    {.bitmap = 1370, .at = {150, 153}, .pivot = {11, 12}, .flags = 0x4083, .gauge = &clock_gauge,
     .children = clock_hour_hand_children.items},
    {.token = VAR_TIME_OF_DAY_S, .table = clock_hour_table});
NeedleElement clock_minute_hand = needle(
    {.bitmap = 1360, .at = {150, 153}, .pivot = {9, 10}, .flags = 0x4083, .gauge = &clock_gauge,
     .children = clock_minute_hand_children.items},
    {.token = VAR_TIME_OF_DAY_S, .table = clock_minute_table});
NeedleElement clock_second_hand = needle(
    {.bitmap = 1350, .at = {150, 153}, .pivot = {47, 10}, .flags = 0x4083, .gauge = &clock_gauge,
     .children = clock_second_hand_children.items},
    {.token = VAR_TIME_OF_DAY_S, .table = clock_second_table});
StaticElement clock_bezel = static_image(
    {.bitmap = 1380, .at = {0, 0}, .flags = 0x3, .gauge = &clock_gauge});

auto clock_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab16),                                                      // 0
    child_area({43, 209, 28, 56}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, clock_set_up_cb),     // 1
    child_area({15, 209, 28, 56}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, clock_set_down_cb), // 2
    parent_area({120, 175, 60, 18}, 0xab60),                                                // 3 window
    child_event({30, 0, 30, 18}, CURSOR_UP, MOUSE_CLICK, 0x100fd),                          // 4
    child_event({0, 0, 30, 18}, CURSOR_DOWN, MOUSE_CLICK, 0x100fe),                         // 5
    end_parent(),                                                                           // 6
    end_parent(),                                                                           // 7
    end_list(),                                                                             // 8
});

GaugeHeader clock_gauge = gauge_header({
    .name = "Clock",
    .width_mm = 100,
    .elements = clock_elements.items,
    .mouse = clock_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// "Timer"
// ------------------------------------------------------------------------------------------------

CalibrationTable<2> timer_hour_table = calibration({{138, 79, 0.0}, {138, 279, 21600.0}});
CalibrationTable<2> timer_minute_table = calibration({{138, 79, 0.0}, {138, 279, 1800.0}});
// One turn per 15 minutes of elapsed time.
CalibrationTable<2> timer_subdial_table = calibration({{138, 193, 0.0}, {138, 253, 450.0}});
// One turn per minute of elapsed time.
CalibrationTable<2> timer_sweep_table = calibration({{138, 79, 0.0}, {138, 279, 30.0}});

auto timer_elements = children(timer_face);
auto timer_face_children = children(timer_bezel_ring);
auto timer_bezel_ring_children = children(timer_hour_hand);
auto timer_hour_hand_children = children(timer_minute_hand);
auto timer_minute_hand_children = children(timer_subdial_hand);
auto timer_subdial_hand_children = children(timer_sweep_hand);
auto timer_sweep_hand_children = children(timer_case);

// Face 400, 280 × 404.
StaticElement timer_face = static_image(
    {.bitmap = 400, .at = {0, 0}, .flags = 0x4003, .gauge = &timer_gauge,
     .children = timer_face_children.items});
// Ring 470 behind mask 471, turning about (138,179).
SpriteElement timer_bezel_ring = sprite(
    {.bitmap = 470, .at = {21, 62}, .pivot = {138, 179}, .flags = 0x4083, .gauge = &timer_gauge,
     .children = timer_bezel_ring_children.items},
    {.angle_scale = 1.0, .angle_callback = timer_bezel_cb});
NeedleElement timer_hour_hand = needle(
    {.bitmap = 450, .at = {138, 179}, .pivot = {6, 6}, .flags = 0x4083, .gauge = &timer_gauge,
     .children = timer_hour_hand_children.items},
    {.token = VAR_TIME_OF_DAY_S, .table = timer_hour_table});
NeedleElement timer_minute_hand = needle(
    {.bitmap = 440, .at = {138, 179}, .pivot = {7, 7}, .flags = 0x4083, .gauge = &timer_gauge,
     .children = timer_minute_hand_children.items},
    {.token = VAR_TIME_OF_DAY_S, .table = timer_minute_table});
NeedleElement timer_subdial_hand = needle(
    {.bitmap = 420, .at = {138, 223}, .pivot = {6, 6}, .flags = 0x4083, .gauge = &timer_gauge,
     .children = timer_subdial_hand_children.items},
    {.token = VAR_SIM_TIME_S, .table = timer_subdial_table, .callback = timer_hand_cb});
NeedleElement timer_sweep_hand = needle(
    {.bitmap = 410, .at = {138, 179}, .pivot = {8, 8}, .flags = 0x4083, .gauge = &timer_gauge,
     .children = timer_sweep_hand_children.items},
    {.token = VAR_SIM_TIME_S, .table = timer_sweep_table, .callback = timer_hand_cb});
StaticElement timer_case = static_image(
    {.bitmap = 460, .at = {0, 0}, .flags = 0x3, .gauge = &timer_gauge});

auto timer_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab16),                                                          // 0
    child_area({135, 368, 35, 35}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, clock_set_up_cb),        // 1
    child_area({100, 368, 35, 35}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, clock_set_down_cb),    // 2
    child_area({110, 302, 45, 45}, CURSOR_PUSH, MOUSE_CLICK, timer_start_stop_cb),                 // 3
    child_area({197, 313, 30, 40}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, timer_reset_cb),         // 4
    child_area({22, 125, 30, 103}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, timer_bezel_up_cb),      // 5
    child_area({223, 125, 30, 103}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, timer_bezel_down_cb), // 6
    end_parent(),                                                                               // 7
    end_list(),                                                                                 // 8
});

GaugeHeader timer_gauge = gauge_header({
    .name = "Timer",
    .width_mm = 100,
    .elements = timer_elements.items,
    .mouse = timer_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// Moves the simulator's clock by `delta_s` seconds: reads the time of day, wraps it into the
// day and sends the hour, then the minute. The seconds of the day are not sent.
void set_clock_by(int32_t delta_s) {
  static SimVar time_of_day = sim_var(VAR_TIME_OF_DAY_S);
  host_read_var(&time_of_day);
  // 64-bit: a time of day near the 32-bit limit must not overflow the sum.
  const int64_t t = (static_cast<int64_t>(truncate_i32(time_of_day.value.real)) + delta_s +
                     TWO_DAYS_S) % SECONDS_PER_DAY;
  const int64_t minutes = t / 60;
  host_send_event(EVENT_CLOCK_HOUR, static_cast<uint32_t>(minutes / 60));
  host_send_event(EVENT_CLOCK_MINUTE, static_cast<uint32_t>(minutes % 60));
}

int32_t GAUGE_CALL clock_set_up_cb(MousePoint*, uint32_t flags) {
  set_clock_by((flags & MOUSE_REPEAT) != 0 ? CLOCK_REPEAT_STEP_S : CLOCK_STEP_S);
  return 0;
}

int32_t GAUGE_CALL clock_set_down_cb(MousePoint*, uint32_t flags) {
  set_clock_by((flags & MOUSE_REPEAT) != 0 ? -CLOCK_REPEAT_STEP_S : -CLOCK_STEP_S);
  return 0;
}

// Variable 336 with two decimals, six characters wide ("118.50", "  5.00"); a longer text is
// cut to its first six characters.
double GAUGE_CALL clock_window_cb(GaugeElement* element) {
  const double value = reinterpret_cast<const StringElement*>(element)->var[0].value.real;
  write_readout(element, "%6.2f", value);
  return value;
}

// Both timer hands: adds the simulator time passed since the last call while running (the
// second hand's call in an update adds nothing) and shows whole seconds.
double GAUGE_CALL timer_hand_cb(GaugeElement* element) {
  const double now = reinterpret_cast<const NeedleElement*>(element)->var.value.real;
  if (timer_running != 0) timer_elapsed += now - timer_last_time;
  timer_last_time = now;  // also while stopped, so that a restart does not count the pause
  return std::floor(timer_elapsed);
}

double GAUGE_CALL timer_bezel_cb(GaugeElement*) { return timer_bezel_step * BEZEL_DEG_PER_CLICK; }

int32_t GAUGE_CALL timer_start_stop_cb(MousePoint*, uint32_t) {
  timer_running = timer_running == 0 ? 1 : 0;
  return 0;
}

// Back to 0; the timer neither stops nor starts.
int32_t GAUGE_CALL timer_reset_cb(MousePoint*, uint32_t) {
  timer_elapsed = 0.0;
  return 0;
}

// The remainder keeps the sign of the dividend: clicks down from 0 go −1 … −59.
int32_t GAUGE_CALL timer_bezel_up_cb(MousePoint*, uint32_t) {
  timer_bezel_step = (timer_bezel_step + 1) % BEZEL_CLICKS_PER_TURN;
  return 0;
}

int32_t GAUGE_CALL timer_bezel_down_cb(MousePoint*, uint32_t) {
  timer_bezel_step = (timer_bezel_step - 1) % BEZEL_CLICKS_PER_TURN;
  return 0;
}
