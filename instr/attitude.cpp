// attitude.cpp — "Attitude", the flight-director attitude indicator.
//
// Inputs: variable 78, pitch in degrees; 80, bank in degrees; 612, the aircraft symbol's
// position; 69, the inclinometer ball's displacement; 792, the flight director engaged (exactly
// 1.0); 793 and 794, the flight director's pitch and bank commands in degrees; 279, non-zero
// (as an integer) when the instruments have lost their supply; 285, non-zero (as an integer)
// when the navigation radio is unusable; 755, the supply voltage; 848, the navigation source
// (0 radio, 1 GPS).
// Output, from the frame up:
//   - the sky-and-ground sphere, moved 2.5 pixels per degree of pitch (held at ±35°) and turned
//     with the bank; the fixed bank scale over it and the bank pointer, turned the same way;
//   - the orange aircraft symbol, raised and lowered by its knob's position;
//   - the flight director's pitch bar (3 pixels per degree) and bank bar (2 pixels per degree),
//     each at most 30 pixels from the centre and centred while the flight director is off;
//   - the FD flag, shown unless the flight director is engaged, and the striped guidance flag,
//     shown without guidance: flight director off, no supply, or the radio selected as the
//     navigation source while it is unusable or the supply is under 10 V;
//   - the bezel, the inclinometer ball and its glass tube.
// The callbacks read the extra variables themselves at every call; the gauge keeps no state.
#include <cstdint>
#include <cstring>

#include "frame/elements.h"
#include "frame/host_services.h"
#include "instr/gauges.h"
#include "instr/inclinometer.h"

extern StaticElement attitude_frame;
extern SpriteElement attitude_sphere;
extern StaticElement attitude_bank_scale;
extern NeedleElement attitude_bank_pointer;
extern SliderElement attitude_aircraft_symbol;
extern SliderElement attitude_pitch_bar;
extern SliderElement attitude_bank_bar;
extern IconElement attitude_fd_flag;
extern IconElement attitude_guidance_flag;
extern StaticElement attitude_bezel;
extern SliderElement attitude_ball;
extern StaticElement attitude_tube;

double GAUGE_CALL attitude_pitch_cb(GaugeElement* element);
double GAUGE_CALL fd_pitch_bar_cb(GaugeElement* element);
double GAUGE_CALL fd_bank_bar_cb(GaugeElement* element);
double GAUGE_CALL fd_flag_cb(GaugeElement* element);
double GAUGE_CALL guidance_flag_cb(GaugeElement* element);

constexpr uint32_t VAR_PITCH_DEG = 78;
constexpr uint32_t VAR_BANK_DEG = 80;
constexpr uint32_t VAR_FD_ENGAGED = 792;
constexpr uint32_t VAR_FD_PITCH_DEG = 793;
constexpr uint32_t VAR_FD_BANK_DEG = 794;
constexpr uint32_t VAR_SUPPLY_LOST = 279;
constexpr uint32_t VAR_NAV_RADIO_FAILED = 285;
constexpr uint32_t VAR_SUPPLY_VOLTS = 755;
constexpr uint32_t VAR_NAV_SOURCE = 848;

constexpr double SPHERE_PITCH_LIMIT_DEG = 35.0;
constexpr double FD_BAR_TRAVEL_PX = 30.0;
constexpr double GUIDANCE_MIN_SUPPLY_VOLTS = 10.0;
constexpr double GUIDANCE_ENGAGED_ABOVE = 0.5;

CalibrationTable<2> attitude_bank_table = calibration({
    // x,  y,   value (deg)
    {160, 140, -90.0},
    {140, 140, 90.0},
});

FailureBinding attitude_gyro_failures[] = {{8, 0}, {0, 0}};
FailureBinding attitude_flag_failures[] = {{20, 3}, {0, 0}};

auto attitude_elements = children(attitude_frame);
auto attitude_frame_children = children(attitude_sphere);
auto attitude_sphere_children = children(attitude_bank_scale);
auto attitude_bank_scale_children = children(attitude_bank_pointer);
auto attitude_bank_pointer_children = children(attitude_aircraft_symbol);
auto attitude_aircraft_symbol_children = children(attitude_pitch_bar);
auto attitude_pitch_bar_children = children(attitude_bank_bar);
auto attitude_bank_bar_children = children(attitude_fd_flag);
auto attitude_fd_flag_children = children(attitude_guidance_flag);
auto attitude_guidance_flag_children = children(attitude_bezel);
auto attitude_bezel_children = children(attitude_ball);
auto attitude_ball_children = children(attitude_tube);

StaticElement attitude_frame = static_image(
    {.bitmap = 3290, .at = {0, 0}, .flags = 0x4003, .gauge = &attitude_gauge,
     .children = attitude_frame_children.items});

// Sphere 3280 behind mask 3281 (256 × 256), turning about (150,140).
SpriteElement attitude_sphere = sprite(
    {.bitmap = 3280, .at = {22, 12}, .pivot = {150, 140}, .flags = 0x4083,
     .gauge = &attitude_gauge, .children = attitude_sphere_children.items,
     .failures = attitude_gyro_failures},
    {.y_token = VAR_PITCH_DEG, .y_scale = 2.5, .y_callback = attitude_pitch_cb,
     .angle_token = VAR_BANK_DEG, .angle_scale = -1.0, .texture_x = 1.0f, .texture_y = 0.7f});
StaticElement attitude_bank_scale = static_image(
    {.bitmap = 3270, .at = {22, 12}, .flags = 0x4003, .gauge = &attitude_gauge,
     .children = attitude_bank_scale_children.items});
NeedleElement attitude_bank_pointer = needle(
    {.bitmap = 3260, .at = {150, 140}, .pivot = {83, 11}, .flags = 0x4083,
     .gauge = &attitude_gauge, .children = attitude_bank_pointer_children.items,
     .failures = attitude_gyro_failures},
    {.token = VAR_BANK_DEG, .table = attitude_bank_table});
SliderElement attitude_aircraft_symbol = slider(
    {.bitmap = 3250, .at = {57, 136}, .flags = 0x4003, .gauge = &attitude_gauge,
     .children = attitude_aircraft_symbol_children.items},
    {.y_token = 612, .y_scale = -0.28});
SliderElement attitude_pitch_bar = slider(
    {.bitmap = 3210, .at = {37, 135}, .flags = 0x4083, .gauge = &attitude_gauge,
     .children = attitude_pitch_bar_children.items},
    {.y_scale = 3.0, .y_callback = fd_pitch_bar_cb});
SliderElement attitude_bank_bar = slider(
    {.bitmap = 3200, .at = {142, 40}, .flags = 0x4083, .gauge = &attitude_gauge,
     .children = attitude_bank_bar_children.items},
    {.x_scale = 2.0, .x_callback = fd_bank_bar_cb});
IconElement attitude_fd_flag = icon(
    {.bitmap = 3220, .at = {48, 151}, .flags = 0x4083, .gauge = &attitude_gauge,
     .children = attitude_fd_flag_children.items, .failures = attitude_flag_failures},
    {.token = VAR_FD_ENGAGED, .count = 1, .callback = fd_flag_cb});
IconElement attitude_guidance_flag = icon(
    {.bitmap = 3240, .at = {119, 152}, .flags = 0x4083, .gauge = &attitude_gauge,
     .children = attitude_guidance_flag_children.items, .failures = attitude_flag_failures},
    {.token = VAR_FD_ENGAGED, .count = 1, .callback = guidance_flag_cb});
StaticElement attitude_bezel = static_image(
    {.bitmap = 3190, .at = {0, 0}, .flags = 0x3, .gauge = &attitude_gauge,
     .children = attitude_bezel_children.items});
SliderElement attitude_ball = slider(
    {.bitmap = 3180, .at = {140, 264}, .flags = 0x4083, .gauge = &attitude_gauge,
     .children = attitude_ball_children.items},
    {.x_token = 69, .x_scale = 0.2265625, .y_token = 69, .y_scale = -0.000244140625,
     .y_callback = ball_lift_cb});
StaticElement attitude_tube = static_image(
    {.bitmap = 3170, .at = {70, 242}, .flags = 0x3, .gauge = &attitude_gauge});

auto attitude_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab0d),
    parent_area({70, 242, 155, 58}, 0xab61),  // the inclinometer
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader attitude_gauge = gauge_header({
    .name = "Attitude",
    .width_mm = 100,
    .elements = attitude_elements.items,
    .mouse = attitude_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

namespace {

// Engaged means exactly 1.0: both 32-bit halves compared (low 0, high 0x3ff00000).
bool fd_engaged(const SimVar& var) {
  uint32_t halves[2];
  std::memcpy(halves, &var.value, sizeof halves);
  return halves[0] == 0 && halves[1] == 0x3ff00000u;
}

// One command bar: command − attitude, held to ±30 pixels of the bar's own scale, 0 while the
// flight director is not engaged. The limits come from the element's scale at every call.
double command_bar(SimVar& attitude, SimVar& command, SimVar& engaged, double scale) {
  host_read_var(&attitude);
  host_read_var(&command);
  host_read_var(&engaged);
  if (!fd_engaged(engaged)) return 0.0;
  const double limit = FD_BAR_TRAVEL_PX / scale;
  const double d = command.value.real - attitude.value.real;
  if (d <= -limit) return -limit;
  if (d >= limit) return limit;
  return d;
}

}  // namespace

// Pitch held to ±35°: the sphere moves at most 87.5 pixels.
double GAUGE_CALL attitude_pitch_cb(GaugeElement* element) {
  const auto* sphere = reinterpret_cast<const SpriteElement*>(element);
  const double pitch = sphere->var_y.value.real;
  if (pitch > SPHERE_PITCH_LIMIT_DEG) return SPHERE_PITCH_LIMIT_DEG;
  if (pitch < -SPHERE_PITCH_LIMIT_DEG) return -SPHERE_PITCH_LIMIT_DEG;
  return pitch;
}

double GAUGE_CALL ball_lift_cb(GaugeElement* element) {
  const auto* ball = reinterpret_cast<const SliderElement*>(element);
  const double v = ball->var_y.value.real;
  return v * v;
}

double GAUGE_CALL fd_pitch_bar_cb(GaugeElement* element) {
  static SimVar pitch = sim_var(VAR_PITCH_DEG);
  static SimVar command = sim_var(VAR_FD_PITCH_DEG);
  static SimVar engaged = sim_var(VAR_FD_ENGAGED);
  const auto* bar = reinterpret_cast<const SliderElement*>(element);
  return command_bar(pitch, command, engaged, bar->scale_y);
}

// The bank bar moves against the bank error: a command right of the bank moves it left.
double GAUGE_CALL fd_bank_bar_cb(GaugeElement* element) {
  static SimVar bank = sim_var(VAR_BANK_DEG);
  static SimVar command = sim_var(VAR_FD_BANK_DEG);
  static SimVar engaged = sim_var(VAR_FD_ENGAGED);
  const auto* bar = reinterpret_cast<const SliderElement*>(element);
  return -command_bar(bank, command, engaged, bar->scale_x);
}

// Hidden (−1) while the flight director is engaged, exactly 1.0; shown (0) otherwise.
double GAUGE_CALL fd_flag_cb(GaugeElement*) {
  static SimVar engaged = sim_var(VAR_FD_ENGAGED);
  host_read_var(&engaged);
  return engaged.value.real == 1.0 ? -1.0 : 0.0;
}

// Hidden (−1) while there is guidance, shown (1) otherwise. With the GPS selected the radio's
// state and the supply voltage are not read.
double GAUGE_CALL guidance_flag_cb(GaugeElement* element) {
  static SimVar supply_lost = sim_var(VAR_SUPPLY_LOST);
  static SimVar nav_source = sim_var(VAR_NAV_SOURCE);
  static SimVar radio_failed = sim_var(VAR_NAV_RADIO_FAILED);
  static SimVar supply = sim_var(VAR_SUPPLY_VOLTS);
  const auto* flag = reinterpret_cast<const IconElement*>(element);
  double x = flag->var.value.real;
  host_read_var(&supply_lost);
  if (supply_lost.value.integer != 0) x = 0.0;
  host_read_var(&nav_source);
  if (nav_source.value.real == 0.0) {
    host_read_var(&radio_failed);
    if (radio_failed.value.integer != 0) x = 0.0;
    host_read_var(&supply);
    if (supply.value.real < GUIDANCE_MIN_SUPPLY_VOLTS) x = 0.0;
  }
  return x > GUIDANCE_ENGAGED_ABOVE ? -1.0 : 1.0;
}
