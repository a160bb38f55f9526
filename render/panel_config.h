// panel_config.h — the panel configuration: which panel windows the aircraft has, where they
// stand, which gauges each holds, and the simulator state the panel starts in.
//
// The file is INI-style text. Lines starting with ";" or "#" are comments; blank lines are
// ignored; a section header, or a value other than a gauge line, may end in "; comment".
//
//   [screen]
//   size = 1600, 1100                  ; the whole panel picture, pixels
//
//   [window.main]                      ; one section per window, named window.<anything>
//   title = Main panel
//   number = 0                         ; the window number the buttons open and close
//   position = 0, 420                  ; top-left on the screen, pixels
//   size = 1600, 680
//   visible = yes                      ; shown at start (yes / no)
//   background = 38, 41, 44            ; panel colour, red, green, blue
//   gauge = Orvik_Instr!Airspeed, 40, 40, 240
//   gauge = Window_Buttons!Button20, 10, 10, 38, , t175 hTOGGLE_GPS_WINDOW
//
//   [state]                            ; simulator variables at start, by token
//   61 = 140                           ; a real
//   5 = int 1                          ; a 32-bit integer variable
//
// A gauge line is `Module!Gauge, x, y, width[, height[, parameter string]]`: position and width
// in the window's pixels, the height from the gauge's own proportions when left out or empty,
// and the parameter string verbatim to the end of the line (it may hold commas and the gauges'
// own comment characters). To give a parameter string without a height, leave the height empty.
//
// Every error names the file and line: "panel.cfg:12: gauge: x 'ten' is not a number".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace render {

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PanelGauge {
  std::string module;  // "Orvik_Instr"
  std::string gauge;   // "Airspeed"
  int x = 0, y = 0, width = 0;
  int height = 0;      // 0: from the gauge's proportions
  std::optional<std::string> parameters;
  int line = 0;        // where it was given
};

struct PanelWindow {
  std::string section;  // "main" of [window.main]
  std::string title;
  uint32_t number = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  uint32_t background = 0x2c2926;  // 0x00BBGGRR
  std::vector<PanelGauge> gauges;
  int line = 0;
};

struct StateValue {
  uint32_t token = 0;
  double value = 0;
  bool integer = false;
  int line = 0;
};

struct PanelConfig {
  std::filesystem::path file;
  int screen_width = 0, screen_height = 0;  // 0: the box around every window
  std::vector<PanelWindow> windows;
  std::vector<StateValue> state;

  const PanelWindow* window(uint32_t number) const;
};

// Reads a panel configuration from text (`file` names it in errors) or from a file.
PanelConfig parse_panel_config(const std::string& text, const std::filesystem::path& file);
PanelConfig read_panel_config(const std::filesystem::path& file);

}  // namespace render
