// radio_altimeter.cpp — "Radio_Altimeter", the radio altimeter with its decision height and
// spoken height callouts, and "Radio_Alt_Switch", its power switch.
//
// Inputs: variable 614, radio height in metres; 615, decision height in metres; 616, the
// decision-height alert (1 lights the lamp); 65, vertical speed in m/s × 256; 279, non-zero
// (as an integer) when the instruments have lost their supply; 755, supply voltage.
// Output, from the dial up:
//   - the OFF flag, shown while the switch is off or the instruments have no supply;
//   - the height pointer over a non-linear dial from 0 to 2 500 ft (table H), dropping to 0
//     while the switch is off;
//   - the orange decision-height pointer on the same table;
//   - the bezel, the red decision-height lamp and the decision-height knob, whose picture turns
//     twenty times as far as the decision-height pointer. The knob's left half lowers the
//     decision height, its right half raises it, in finer steps below 300 ft.
// Callouts: installed with the parameter "s1" the gauge speaks 2 500, 1 000, 500 … 10 ft and
// the decision height while the aircraft descends through them fast enough, one callout per
// update, never restarting a callout still sounding, and only with the switch on and 20 V or
// more on the supply. The vertical speed it tests is low-pass filtered at every update.
//
// Heights are metres, feet / 3.28084 (2 500 ft is 761.9999756160008 m).
#include <cstdint>

#include "frame/calibration.h"
#include "frame/elements.h"
#include "frame/host_services.h"
#include "frame/keyword.h"
#include "instr/gauges.h"
#include "instr/radio_altimeter.h"
#include "sound/sound.h"

extern StaticElement ra_dial;
extern IconElement ra_off_flag;
extern NeedleElement ra_height_pointer;
extern NeedleElement ra_dh_pointer;
extern StaticElement ra_bezel;
extern IconElement ra_dh_lamp;
extern NeedleElement ra_dh_knob;
extern StaticElement ra_switch_plate;
extern IconElement ra_switch_lever;

double GAUGE_CALL ra_height_cb(GaugeElement* element);
double GAUGE_CALL ra_off_flag_cb(GaugeElement* element);
double GAUGE_CALL ra_dh_lamp_cb(GaugeElement* element);
double GAUGE_CALL ra_dh_knob_cb(GaugeElement* element);
double GAUGE_CALL ra_switch_icon_cb(GaugeElement* element);
int32_t GAUGE_CALL ra_dh_up_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL ra_dh_down_cb(MousePoint* point, uint32_t flags);
int32_t GAUGE_CALL ra_switch_click_cb(MousePoint* point, uint32_t flags);
void GAUGE_CALL radio_altimeter_gauge_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);
void GAUGE_CALL ra_switch_gauge_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);

// ================================================================================================
// Module state
// ================================================================================================

int32_t radio_altimeter_on = 1;

constexpr uint32_t VAR_RADIO_HEIGHT_M = 614;
constexpr uint32_t VAR_DECISION_HEIGHT_M = 615;
constexpr uint32_t VAR_VERTICAL_SPEED = 65;  // m/s × 256
constexpr uint32_t VAR_SUPPLY_VOLTS = 755;

constexpr uint32_t EVENT_DH_UP = 0x10311;
constexpr uint32_t EVENT_DH_DOWN = 0x10312;

constexpr double DH_KNOB_MAX_M = 761.9999756160008;   // 2 500 ft: the knob raises no further
constexpr double DH_FINE_BELOW_M = 91.4399970739201;  // 300 ft: finer steps below
constexpr double DH_KNOB_TURNS_PER_POINTER_TURN = 20.0;

constexpr double CALLOUT_MIN_SUPPLY_VOLTS = 20.0;
constexpr int32_t CALLOUT_VOLUME = -500;  // hundredths of a decibel
constexpr double VS_FILTER_KEEP = 0.9;    // weight of the filtered value at each update
constexpr double VS_FILTER_NEW = 0.09999999999999998;  // weight of the new sample, 1 − 0.9
constexpr double FT_PER_M = 3.28084;

constexpr uint16_t WAVE_CLICK = 80;

// One spoken callout: it speaks once when the height passes its threshold downwards while the
// aircraft descends at least at the descent limit.
struct CalloutRecord {
  double threshold_m;
  double descent_limit_fpm;
  SoundBuffer sound;
  uint16_t wave_id;
  int32_t volume;
};

constexpr uint32_t CALLOUT_ROWS = 12;

CalloutRecord callouts[CALLOUT_ROWS] = {
    // threshold (m)        descent (ft/min)  sound  WAVE  volume        callout
    {761.9999756160008, 100, nullptr, 90, CALLOUT_VOLUME},    // 2 500 ft
    {304.79999024640034, 100, nullptr, 100, CALLOUT_VOLUME},  // 1 000 ft
    {152.39999512320017, 50, nullptr, 110, CALLOUT_VOLUME},   //   500 ft
    {121.91999609856012, 50, nullptr, 120, CALLOUT_VOLUME},   //   400 ft
    {91.4399970739201, 50, nullptr, 130, CALLOUT_VOLUME},     //   300 ft
    {60.95999804928006, 50, nullptr, 140, CALLOUT_VOLUME},    //   200 ft
    {30.47999902464003, 50, nullptr, 150, CALLOUT_VOLUME},    //   100 ft
    {15.239999512320015, 10, nullptr, 160, CALLOUT_VOLUME},   //    50 ft
    {12.191999609856012, 10, nullptr, 170, CALLOUT_VOLUME},   //    40 ft
    {9.143999707392009, 10, nullptr, 180, CALLOUT_VOLUME},    //    30 ft
    {6.095999804928006, 10, nullptr, 190, CALLOUT_VOLUME},    //    20 ft
    {3.047999902464003, 10, nullptr, 200, CALLOUT_VOLUME},    //    10 ft
};

// The decision height: its threshold is copied from variable 615 at every update.
CalloutRecord decision_height_callout = {0.0, 50, nullptr, 210, CALLOUT_VOLUME};

int32_t callouts_armed = 0;
uint32_t callout_count = CALLOUT_ROWS;
double previous_height = 0.0;          // metres, the height at the last update
double filtered_vertical_speed = 0.0;  // ft/min

SoundDevice ra_device = nullptr;
uintptr_t ra_module = 0;
uint32_t ra_sound_users = 0;  // installed copies that armed the callouts and own the sounds

SimVar ra_height_var = sim_var(VAR_RADIO_HEIGHT_M);
SimVar ra_decision_height_var = sim_var(VAR_DECISION_HEIGHT_M);
SimVar ra_vertical_speed_var = sim_var(VAR_VERTICAL_SPEED);
SimVar ra_supply_var = sim_var(VAR_SUPPLY_VOLTS);

SoundDevice ra_switch_device = nullptr;
SoundBuffer ra_switch_click = nullptr;
uintptr_t ra_switch_module = 0;
uint32_t ra_switch_users = 0;  // installed copies of the switch

// ================================================================================================
// "Radio_Altimeter"
// ================================================================================================

// Table H, shared by both pointers.
CalibrationTable<11> ra_table_h = calibration({
    // x,  y,   value (m)              ft
    {128, 63, -0.3047999902464003},   // −1
    {150, 64, 0.0},                   // 0
    {258, 150, 45.71999853696005},    // 150
    {150, 256, 91.4399970739201},     // 300
    {100, 239, 152.39999512320017},   // 500
    {54, 177, 304.79999024640034},    // 1 000
    {48, 150, 380.9999878080004},     // 1 250
    {50, 129, 457.1999853696005},     // 1 500
    {65, 101, 609.5999804928007},     // 2 000
    {87, 87, 761.9999756160008},      // 2 500
    {107, 76, 30479.694224649786},    // 99 999
});

FailureBinding ra_height_failures[] = {{20, 2}, {0, 0}};
FailureBinding ra_lamp_failures[] = {{20, 3}, {0, 0}};

auto ra_elements = children(ra_dial);
auto ra_dial_children = children(ra_off_flag);
auto ra_off_flag_children = children(ra_height_pointer);
auto ra_height_pointer_children = children(ra_dh_pointer);
auto ra_dh_pointer_children = children(ra_bezel);
auto ra_bezel_children = children(ra_dh_lamp);
auto ra_dh_lamp_children = children(ra_dh_knob);

StaticElement ra_dial = static_image(
    {.bitmap = 10, .at = {0, 0}, .flags = 0x4003, .gauge = &radio_altimeter_gauge,
     .children = ra_dial_children.items});
IconElement ra_off_flag = icon(
    {.bitmap = 50, .at = {162, 36}, .flags = 0x4083, .gauge = &radio_altimeter_gauge,
     .children = ra_off_flag_children.items},
    {.token = 279, .count = 1, .callback = ra_off_flag_cb});
NeedleElement ra_height_pointer = needle(
    {.bitmap = 20, .at = {150, 150}, .pivot = {15, 15}, .flags = 0x4083,
     .gauge = &radio_altimeter_gauge, .children = ra_height_pointer_children.items,
     .failures = ra_height_failures},
    {.token = VAR_RADIO_HEIGHT_M, .table = ra_table_h, .callback = ra_height_cb});
NeedleElement ra_dh_pointer = needle(
    {.bitmap = 30, .at = {150, 150}, .pivot = {0, 15}, .flags = 0x4083,
     .gauge = &radio_altimeter_gauge, .children = ra_dh_pointer_children.items},
    {.token = VAR_DECISION_HEIGHT_M, .table = ra_table_h});
StaticElement ra_bezel = static_image(
    {.bitmap = 70, .at = {0, 0}, .flags = 0x3, .gauge = &radio_altimeter_gauge,
     .children = ra_bezel_children.items});
IconElement ra_dh_lamp = icon(
    {.bitmap = 40, .at = {22, 26}, .flags = 0x7, .gauge = &radio_altimeter_gauge,
     .children = ra_dh_lamp_children.items, .failures = ra_lamp_failures},
    {.token = 616, .count = 1, .callback = ra_dh_lamp_cb});
NeedleElement ra_dh_knob = needle(
    {.bitmap = 60, .at = {31, 261}, .pivot = {22, 22}, .flags = 0x83,
     .gauge = &radio_altimeter_gauge},
    {.token = VAR_DECISION_HEIGHT_M, .callback = ra_dh_knob_cb});

auto ra_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xaa14),                                                  // 0
    child_area({9, 239, 22, 44}, CURSOR_DOWN, MOUSE_CLICK | MOUSE_REPEAT, ra_dh_down_cb),  // 1
    child_area({31, 239, 22, 44}, CURSOR_UP, MOUSE_CLICK | MOUSE_REPEAT, ra_dh_up_cb),     // 2
    end_parent(),                                                                       // 3
    end_list(),                                                                         // 4
});

GaugeHeader radio_altimeter_gauge = gauge_header({
    .name = "Radio_Altimeter",
    .width_mm = 90,
    .elements = ra_elements.items,
    .mouse = ra_mouse.rows,
    .callback = radio_altimeter_gauge_cb,
});

// ================================================================================================
// "Radio_Alt_Switch"
// ================================================================================================

auto ra_switch_elements = children(ra_switch_plate);
auto ra_switch_plate_children = children(ra_switch_lever);

// The plate shows the lever down at OFF; the lever picture over it shows it up at ON.
StaticElement ra_switch_plate = static_image(
    {.bitmap = 220, .at = {0, 0}, .flags = 0x3, .gauge = &radio_alt_switch_gauge,
     .children = ra_switch_plate_children.items});
IconElement ra_switch_lever = icon(
    {.bitmap = 230, .at = {0, 0}, .flags = 0x3, .gauge = &radio_alt_switch_gauge},
    {.count = 1, .callback = ra_switch_icon_cb});

auto ra_switch_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    child_area({20, 13, 60, 73}, CURSOR_PUSH, MOUSE_CLICK, ra_switch_click_cb),
    end_parent(),
    end_list(),
});

GaugeHeader radio_alt_switch_gauge = gauge_header({
    .name = "Radio_Alt_Switch",
    .width_mm = 50,
    .elements = ra_switch_elements.items,
    .mouse = ra_switch_mouse.rows,
    .callback = ra_switch_gauge_cb,
});

// ================================================================================================
// Element callbacks
// ================================================================================================

// The radio height, or 0 (the pointer drops to the bottom of the scale) with the switch off.
double GAUGE_CALL ra_height_cb(GaugeElement* element) {
  const auto* pointer = reinterpret_cast<const NeedleElement*>(element);
  return radio_altimeter_on != 0 ? pointer->var.value.real : 0.0;
}

// Shown (0) with the switch off; otherwise variable 279's integer value − 1: hidden (−1) with
// the supply good, shown (0) when it is lost.
double GAUGE_CALL ra_off_flag_cb(GaugeElement* element) {
  if (radio_altimeter_on == 0) return 0.0;
  const auto* flag = reinterpret_cast<const IconElement*>(element);
  return static_cast<double>(static_cast<int64_t>(flag->var.value.integer) - 1);
}

// Dark with the switch off; otherwise the alert (1) lights the lamp (0).
double GAUGE_CALL ra_dh_lamp_cb(GaugeElement* element) {
  if (radio_altimeter_on == 0) return -1.0;
  const auto* lamp = reinterpret_cast<const IconElement*>(element);
  return lamp->var.value.real - 1.0;
}

// The knob turns twenty times as far as the decision-height pointer: the pointer's angle on
// the dial for the decision height, from the height pointer's own table (the first child of
// the first child of the dial), times 20. 0 when the tree holds no such needle.
double GAUGE_CALL ra_dh_knob_cb(GaugeElement* element) {
  const auto* knob = reinterpret_cast<const NeedleElement*>(element);
  const GaugeHeader* gauge = element->gauge;
  if (gauge == nullptr || gauge->elements == nullptr) return 0.0;
  const GaugeElement* dial = gauge->elements[0];
  if (dial == nullptr || dial->children == nullptr) return 0.0;
  const GaugeElement* flag = dial->children[0];
  if (flag == nullptr || flag->children == nullptr) return 0.0;
  const GaugeElement* pointer = flag->children[0];
  if (pointer == nullptr || pointer->kind != ELEMENT_NEEDLE) return 0.0;
  const auto* height = reinterpret_cast<const NeedleElement*>(pointer);
  return DH_KNOB_TURNS_PER_POINTER_TURN *
         calibration_angle(knob->var.value.real, height->calibration, height->point_count);
}

// The lever up (1) while on, nothing over the plate (−1) while off.
double GAUGE_CALL ra_switch_icon_cb(GaugeElement*) { return radio_altimeter_on != 0 ? 1.0 : -1.0; }

// ================================================================================================
// Mouse handlers
// ================================================================================================

// Raises the decision height up to 2 500 ft: parameter 1 (a fine step) below 300 ft, else 0.
int32_t GAUGE_CALL ra_dh_up_cb(MousePoint*, uint32_t) {
  static SimVar decision_height = sim_var(VAR_DECISION_HEIGHT_M);
  host_read_var(&decision_height);
  const double dh = decision_height.value.real;
  if (dh < DH_KNOB_MAX_M) host_send_event(EVENT_DH_UP, dh < DH_FINE_BELOW_M ? 1 : 0);
  return 0;
}

// Lowers the decision height down to 0: parameter 1 (a fine step) below 300 ft, else 0.
int32_t GAUGE_CALL ra_dh_down_cb(MousePoint*, uint32_t) {
  static SimVar decision_height = sim_var(VAR_DECISION_HEIGHT_M);
  host_read_var(&decision_height);
  const double dh = decision_height.value.real;
  if (dh > 0.0) host_send_event(EVENT_DH_DOWN, dh < DH_FINE_BELOW_M ? 1 : 0);
  return 0;
}

// The switch clicks, then turns the radio altimeter on or off.
int32_t GAUGE_CALL ra_switch_click_cb(MousePoint*, uint32_t) {
  sound_play(&ra_switch_click, 0);
  radio_altimeter_on = radio_altimeter_on == 0 ? 1 : 0;
  return 0;
}

// ================================================================================================
// Gauge callbacks
// ================================================================================================

namespace {

// Whether a parameter string arms the callouts: the keyword "s" found outside a comment and
// followed directly by the decimal integer 1 ("s1", "s01"; not "s12", "s0", "s", "#s1").
bool arms_callouts(const char* parameters) {
  if (parameters == nullptr || parameters[0] == '\0') return false;
  const char* s = find_keyword(parameters, "s");
  if (s == nullptr) return false;
  const char* digit = s + 1;
  if (*digit < '0' || *digit > '9') return false;
  uint32_t value = 0;
  for (; *digit >= '0' && *digit <= '9'; ++digit) {
    value = value * 10 + static_cast<uint32_t>(*digit - '0');
    if (value > 1) return false;  // also keeps a long run of digits from overflowing
  }
  return value == 1;
}

// Tries one callout against the height's movement since the last update (p, the previous
// height; h, the current one) and the filtered vertical speed: true when it started its sound.
bool try_callout(CalloutRecord& row, double p, double h, double vs_fpm) {
  if (row.threshold_m < h) return false;                // still above it
  if (row.threshold_m > p) return false;                // already below it at the last update
  if (vs_fpm > -row.descent_limit_fpm) return false;    // not descending fast enough
  if (sound_is_playing(&row.sound) != 0) return false;  // still speaking: not restarted
  sound_play(&row.sound, 0);
  return true;
}

void ra_install(uintptr_t module) {
  ra_module = module;
  if (sound_create_device(find_sim_window(), &ra_device) == 0) return;
  // The decision height first, then the callouts in table order; the first failed load leaves
  // the rest without sound.
  if (sound_load_wave(&ra_device, &decision_height_callout.sound, decision_height_callout.wave_id,
                      ra_module) == 0) {
    return;
  }
  sound_set_volume(&decision_height_callout.sound, decision_height_callout.volume);
  for (uint32_t i = 0; i < callout_count && i < CALLOUT_ROWS; ++i) {
    CalloutRecord& row = callouts[i];
    if (sound_load_wave(&ra_device, &row.sound, row.wave_id, ra_module) == 0) return;
    sound_set_volume(&row.sound, row.volume);
  }
}

void ra_release() {
  for (uint32_t i = 0; i < callout_count && i < CALLOUT_ROWS; ++i) {
    sound_release_buffer(&callouts[i].sound);
  }
  sound_release_buffer(&decision_height_callout.sound);
  sound_release_device(&ra_device);
}

void ra_update() {
  // The height of the last update, then this update's height and decision height.
  previous_height = ra_height_var.value.real;
  host_read_var(&ra_height_var);
  host_read_var(&ra_decision_height_var);
  decision_height_callout.threshold_m = ra_decision_height_var.value.real;
  const double h = ra_height_var.value.real;

  // The vertical speed in ft/min, low-pass filtered at every update whatever the switch.
  host_read_var(&ra_vertical_speed_var);
  const double vs_fpm = ra_vertical_speed_var.value.real / 256.0 * FT_PER_M * 60.0;
  filtered_vertical_speed = vs_fpm * VS_FILTER_NEW + VS_FILTER_KEEP * filtered_vertical_speed;

  if (radio_altimeter_on == 0 || callouts_armed == 0) return;
  host_read_var(&ra_supply_var);
  if (ra_supply_var.value.real < CALLOUT_MIN_SUPPLY_VOLTS) return;

  // One callout per update: the decision height wins, then the first row that speaks.
  if (try_callout(decision_height_callout, previous_height, h, filtered_vertical_speed)) return;
  for (uint32_t i = 0; i < callout_count && i < CALLOUT_ROWS; ++i) {
    if (try_callout(callouts[i], previous_height, h, filtered_vertical_speed)) return;
  }
}

}  // namespace

// The callouts' sounds are module variables, so a gauge installed twice shares them: only the
// first armed copy makes them and only the last armed copy to go releases them. The callouts
// stay armed while any installed copy armed them.
void GAUGE_CALL radio_altimeter_gauge_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra) {
  switch (code) {
    case NOTIFY_INSTALL:
      if (!arms_callouts(gauge->parameters)) {
        callouts_armed = ra_sound_users != 0 ? 1 : 0;
        return;
      }
      callouts_armed = 1;
      if (sound_first_user(&ra_sound_users)) ra_install(extra);
      break;
    case NOTIFY_ATTACH:
      callout_count = CALLOUT_ROWS;
      host_read_var(&ra_height_var);
      previous_height = ra_height_var.value.real;
      break;
    case NOTIFY_UPDATE:
      ra_update();
      break;
    case NOTIFY_KILL:
      if (!arms_callouts(gauge->parameters)) return;
      if (sound_last_user(&ra_sound_users)) ra_release();
      callouts_armed = ra_sound_users != 0 ? 1 : 0;
      break;
  }
}

void GAUGE_CALL ra_switch_gauge_cb(GaugeHeader*, uint32_t code, uintptr_t extra) {
  switch (code) {
    case NOTIFY_INSTALL:
      if (!sound_first_user(&ra_switch_users)) return;
      ra_switch_module = extra;
      sound_create_device(find_sim_window(), &ra_switch_device);
      sound_load_wave(&ra_switch_device, &ra_switch_click, WAVE_CLICK, ra_switch_module);
      break;
    case NOTIFY_KILL:
      if (!sound_last_user(&ra_switch_users)) return;
      sound_release_buffer(&ra_switch_click);
      sound_release_device(&ra_switch_device);
      break;
  }
}
