// sim_panel.h — the aircraft's panel in the simulator's own panel configuration format.
//
// The simulator reads an aircraft's panel from a panel.cfg file beside it: INI text, a
// [Window Titles] list, then one [WindowNN] section per panel window (NN from 00, in order)
// with the gauges of that window as gaugeNN lines. The default panel of this project
// (resources/panel/orvik.panel) is the one source of both panels: the stand-in host draws it
// and this code writes the same windows and gauges for the simulator.
//
//   host::PanelHost host;
//   render::Panel panel(host, render::read_panel_config("resources/panel/orvik.panel"), plugins);
//   std::string cfg = panelcfg::write_sim_panel(panelcfg::from_panel(panel), "orvik.panel");
//   panelcfg::SimPanel again = panelcfg::read_sim_panel(cfg, "panel.cfg");
//
// What is written, and the simulator's coordinate conventions:
//
//   [Window Titles]
//   Window00=Main panel                     ; the title of each window, in the panel's order
//
//   [Window00]
//   ident=0                                 ; the window number the window buttons open,
//                                           ; close and toggle ("t20" toggles ident=20)
//   size_mm=1600,640                        ; the window's design size: the units its gauge
//                                           ; lines are given in (the panel's pixels)
//   window_size_ratio=1.000                 ; drawn at that size on a screen as wide as [screen]
//   window_pos=0.000000,0.466667            ; top-left corner, as fractions of the screen's
//                                           ; width and height (0,0 top-left)
//   window_size=1.000000,0.533333           ; width and height, as fractions of the screen
//   visible=1                               ; shown when the flight starts (1) or not (0)
//   background_color=52,56,60               ; red, green, blue of the panel paint
//   gauge00=Orvik_Instr!Airspeed, 52,12,220,220
//   gauge01=Window_Buttons!Button12, 40,590,38,38, tRADIO_STACK_PANEL hTOGGLE_RADIO_WINDOW
//
// A gauge line is `<library>!<gauge>, x,y,w,h[, parameter string]`: the gauge's top-left
// corner, width and height in the window's design units (y grows downwards). The height is
// always written — where the default panel leaves it to the gauge's own proportions it is the
// height the stand-in host gives it — because the simulator reads a parameter string only after
// a height. The parameter string runs to the end of the line, commas and all.
//
// read_sim_panel reads such a file back; its errors name the file and line
// ("panel.cfg:12: gauge03: y 'ten' is not a number").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace render {
class Panel;
}

namespace panelcfg {

struct SimPanelError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SimGauge {
  std::string library;  // "Orvik_Instr"
  std::string gauge;    // "Airspeed", or a name with blanks ("Gas Generator RPM")
  int x = 0, y = 0, width = 0, height = 0;  // window design units
  std::optional<std::string> parameters;
};

struct SimWindow {
  std::string title;
  uint32_t ident = 0;                // the window number of the buttons
  int width = 0, height = 0;         // size_mm: the design size
  int x = 0, y = 0;                  // on the screen, pixels (window_pos × screen)
  bool visible = false;
  uint8_t red = 0, green = 0, blue = 0;
  std::vector<SimGauge> gauges;
};

struct SimPanel {
  int screen_width = 0, screen_height = 0;  // what window_pos and window_size are fractions of
  std::vector<SimWindow> windows;
};

// The windows and gauges of a panel as the stand-in host placed them (every gauge with the
// height it was given or took from its proportions).
SimPanel from_panel(const render::Panel& panel);

// The panel.cfg text. `source` is named in the opening comment ("written from …").
std::string write_sim_panel(const SimPanel& panel, const std::string& source);

// Reads a panel.cfg (as written above); `screen_width` and `screen_height` turn its fractions
// back into pixels. Throws SimPanelError naming `file` and the line.
SimPanel read_sim_panel(const std::string& text, const std::filesystem::path& file,
                        int screen_width, int screen_height);

}  // namespace panelcfg
