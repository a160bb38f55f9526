// layout.h — what the served panel holds: its windows, the gauges placed in each, and the
// aircraft states a tester can put the simulator in.
//
//   serve::PanelLayout layout = serve::default_layout();
//   layout.windows[0].gauges.push_back({"Orvik_Instr", "Altimeter", std::nullopt, 10, 10, 300, 300});
//
// A window is a panel window of the host by its number (0 is the main panel, shown at start;
// every other window starts hidden, as in the host). Gauge boxes are pixels of the window; a
// gauge's picture is drawn at the size of its box and mouse points come back in the same pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace serve {

struct GaugePlacement {
  std::string library;                    // "Orvik_Instr", "Orvik_Engine", "Window_Buttons"
  std::string gauge;                      // the name in the library's gauge table
  std::optional<std::string> parameters;  // the instance's parameter string, absent = none
  int32_t x = 0, y = 0;                   // top-left in the window, pixels
  int32_t width = 0, height = 0;          // the gauge's own pixels (its background's size)
};

struct WindowLayout {
  uint32_t number = 0;  // the host's panel window number
  std::string title;
  int32_t x = 0, y = 0;  // where the page puts the window, pixels from the page's top-left
  int32_t width = 0, height = 0;
  std::vector<GaugePlacement> gauges;
};

// One aircraft state: variables set by token, in order (integer tokens set as integers).
struct PresetVar {
  uint32_t token;
  double value;
  bool integer = false;
};

struct Preset {
  std::string name;   // the name requests use: "cold_and_dark"
  std::string title;  // shown to the tester: "On the ground, cold and dark"
  std::vector<PresetVar> vars;
};

struct PanelLayout {
  std::vector<WindowLayout> windows;
  std::vector<Preset> presets;  // the first is applied at start
};

// The default panel: the main panel with its instruments and window buttons, and the windows
// those buttons open.
PanelLayout default_layout();

}  // namespace serve
