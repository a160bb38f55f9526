// sound_probe.cpp — "Sound_Probe", a test library's one sounding gauge: it loads WAVE 1 of its
// own module at install and plays it once each time variable 900 turns to 1.0, the way a
// gauge plays a callout when a value it watches changes. Its library also carries the
// fixture WAVE files that the player's tests load.
#include "frame/elements.h"
#include "frame/host_services.h"
#include "frame/module.h"
#include "sound/sound.h"

extern GaugeHeader sound_probe_gauge;
extern StaticElement sound_probe_face;

constexpr uint32_t PROBE_TRIGGER_TOKEN = 900;
constexpr uint16_t PROBE_WAVE_ID = 1;

SoundDevice probe_device;
SoundBuffer probe_buffer;
SimVar probe_trigger = sim_var(PROBE_TRIGGER_TOKEN);
bool probe_triggered;  // the trigger was 1.0 at the last update

void GAUGE_CALL sound_probe_cb(GaugeHeader*, uint32_t code, uintptr_t extra) {
  switch (code) {
    case NOTIFY_INSTALL:
      sound_create_device(find_sim_window(), &probe_device);
      sound_load_wave(&probe_device, &probe_buffer, PROBE_WAVE_ID, extra);
      break;
    case NOTIFY_UPDATE: {
      host_read_var(&probe_trigger);
      const bool triggered = probe_trigger.value.real == 1.0;
      if (triggered && !probe_triggered) sound_play(&probe_buffer, 0);
      probe_triggered = triggered;
      break;
    }
    case NOTIFY_KILL:
      sound_release_buffer(&probe_buffer);
      sound_release_device(&probe_device);
      break;
  }
}

auto sound_probe_elements = children(sound_probe_face);

StaticElement sound_probe_face =
    static_image({.bitmap = 1, .at = {0, 0}, .flags = 0x3, .gauge = &sound_probe_gauge});

auto sound_probe_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    end_parent(),
    end_list(),
});

GaugeHeader sound_probe_gauge = gauge_header({
    .name = "Sound_Probe",
    .width_mm = 10,
    .elements = sound_probe_elements.items,
    .mouse = sound_probe_mouse.rows,
    .callback = sound_probe_cb,
});

namespace {

void GAUGE_CALL probe_init() {}
void GAUGE_CALL probe_shutdown() {}

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

ORVIK_EXPORT auto Linkage = linkage(0x800, probe_init, probe_shutdown, &sound_probe_gauge);
}
