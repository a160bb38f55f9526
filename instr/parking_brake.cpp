// parking_brake.cpp — "Parking_Brake", the parking and emergency brake handle.
//
// Input: variable 323, the parking brake: 0 released, 1 set.
// Output: the handle stowed or pulled, and the brake's sound (WAVE 2450) once each time the
// variable changes. The value remembered starts at 0, so a brake already set when the panel
// loads sounds once at the first update. A click on the handle asks the simulator to set or
// release the brake.
#include <cstdint>

#include "frame/elements.h"
#include "instr/gauges.h"
#include "sound/sound.h"

extern StaticElement brake_placard;
extern IconElement brake_handle;

double GAUGE_CALL parking_brake_cb(GaugeElement* element);
void GAUGE_CALL parking_brake_gauge_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);

constexpr uint16_t WAVE_PARKING_BRAKE = 2450;

double brake_last_value = 0.0;  // variable 323 at the last update, 0 at load, never reset

// The brake's sound objects are module variables: a gauge installed twice shares them, made by
// the first copy and released by the last.
SoundDevice brake_device = nullptr;
SoundBuffer brake_sound = nullptr;
uintptr_t brake_module = 0;
uint32_t brake_users = 0;

auto brake_elements = children(brake_placard);
auto brake_placard_children = children(brake_handle);

// Placard lettered PARKING AND EMERG BRAKE.
StaticElement brake_placard = static_image(
    {.bitmap = 2430, .at = {0, 0}, .flags = 0x3, .gauge = &parking_brake_gauge,
     .children = brake_placard_children.items});
// Handle 2440 stowed, 2441 pulled.
IconElement brake_handle = icon(
    {.bitmap = 2440, .at = {0, 0}, .flags = 0x3, .gauge = &parking_brake_gauge},
    {.token = 323, .count = 2, .callback = parking_brake_cb});

auto brake_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab51),
    child_event({40, 0, 45, 45}, CURSOR_PUSH, MOUSE_CLICK, 0x100d8),
    end_parent(),
    end_list(),
});

GaugeHeader parking_brake_gauge = gauge_header({
    .name = "Parking_Brake",
    .width_mm = 52,
    .elements = brake_elements.items,
    .mouse = brake_mouse.rows,
    .callback = parking_brake_gauge_cb,
});

// Sounds the brake once when the variable changed since the last update; the value is the
// handle's picture.
double GAUGE_CALL parking_brake_cb(GaugeElement* element) {
  const double brake = reinterpret_cast<const IconElement*>(element)->var.value.real;
  if (brake != brake_last_value) sound_play(&brake_sound, 0);
  brake_last_value = brake;
  return brake;
}

void GAUGE_CALL parking_brake_gauge_cb(GaugeHeader*, uint32_t code, uintptr_t extra) {
  switch (code) {
    case NOTIFY_INSTALL:
      if (!sound_first_user(&brake_users)) return;
      brake_module = extra;
      sound_create_device(find_sim_window(), &brake_device);
      sound_load_wave(&brake_device, &brake_sound, WAVE_PARKING_BRAKE, brake_module);
      break;
    case NOTIFY_KILL:
      if (!sound_last_user(&brake_users)) return;
      sound_release_buffer(&brake_sound);
      sound_release_device(&brake_device);
      break;
  }
}
