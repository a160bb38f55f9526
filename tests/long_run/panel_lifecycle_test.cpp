// Every gauge of every gauge library installed and removed a thousand times, with updates and
// mouse work between: each removal gives back every sound device and buffer the gauge made,
// and the next install takes over the removed instance's records rather than adding more, so
// a panel whose gauges come and go holds its memory. The sanitizer build's leak check sees
// that nothing is left allocated once the libraries unload.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/panel_host.h"
#include "host/sim_model.h"
#include "platform/sound_device.h"
#include "tools/panel_drive.h"

namespace {

constexpr int CYCLES = 1000;

// One cycle of a gauge's life: installed, updated, every mouse row worked with each action it
// takes, updated again, removed. Returns what failed, or "" when nothing did.
std::string one_life(host::PanelHost& panel, host::Module& module,
                     const host::PanelInstance& instance, const GaugeHeader*& records) {
  host::Gauge& gauge = panel.install(module, instance.gauge, instance.parameters);
  if (records == nullptr) records = &gauge.header();
  if (&gauge.header() != records) return "the install made new records instead of reusing";
  panel.update();
  for (const host::MouseTarget& t : host::mouse_targets(gauge)) {
    const int32_t x = t.x + t.w / 2, y = t.y + t.h / 2;
    panel.mouse(gauge, x, y, MOUSE_CLICK);
    if (t.flags & MOUSE_REPEAT) panel.mouse(gauge, x, y, MOUSE_REPEAT);
    if (t.flags & MOUSE_DRAG) panel.mouse(gauge, x, y + 3, MOUSE_DRAG);
  }
  panel.update(2);
  panel.remove(gauge);
  const AudioLiveCount live = audio_live_objects();
  if (live.devices != 0 || live.buffers != 0) {
    return std::to_string(live.devices) + " sound devices and " + std::to_string(live.buffers) +
           " buffers still live after the removal";
  }
  return "";
}

TEST(PanelLifecycle, EveryGaugeComesAndGoesAThousandTimesAndGivesEverythingBack) {
  audio_reset();
  host::PanelHost panel;
  host::SimModel sim(panel);
  int gauges = 0;
  for (const char* library : host::PANEL_LIBRARIES) {
    const std::filesystem::path file =
        std::filesystem::path(ORVIK_PLUGIN_DIR) / (std::string(library) + ".so");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    host::Module& module = panel.load(file);
    // An engine gauge alternates between its two engines; both instances share its records.
    std::vector<host::PanelInstance> instances = host::panel_instances(module);
    for (std::size_t i = 0; i < instances.size();) {
      std::size_t same = i + 1;
      while (same < instances.size() && instances[same].gauge == instances[i].gauge) ++same;
      const GaugeHeader* records = nullptr;
      for (int cycle = 0; cycle < CYCLES; ++cycle) {
        const host::PanelInstance& instance = instances[i + cycle % (same - i)];
        const std::string fault = one_life(panel, module, instance, records);
        ASSERT_EQ(fault, "") << library << " \"" << instance.gauge << "\" parameters \""
                             << instance.parameters.value_or("") << "\", cycle " << cycle;
      }
      ++gauges;
      i = same;
    }
    EXPECT_TRUE(panel.gauges().empty());
  }
  EXPECT_GT(gauges, 0);
}

}  // namespace
