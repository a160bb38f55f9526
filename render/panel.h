// panel.h — a panel configuration brought to life in the stand-in host, and drawn.
//
//   host::PanelHost host;
//   host::SimModel sim(host);
//   render::Panel panel(host, render::read_panel_config("resources/panel/orvik.panel"),
//                       "build/x86_64/plugins");   // sets [state], then installs the gauges
//   host.update(18);
//   render::Renderer renderer;
//   render::write_png(panel.panel_image(renderer), "panel.png", nullptr);
//
// The panel first sets the configuration's [state] in the host's variable store, as the
// simulator's state exists before any gauge is installed (a gauge may take a reading at
// installation). Then it loads every library its gauge lines name from the plugins folder and
// installs the gauges window by window, in the order of the file, each with its parameter string. A library
// that is missing or a gauge its library does not have is skipped with a note (the panel of a
// partly built aircraft still shows); the host's own refusals throw host::HostError.
//
// Windows are shown as the host says (host::PanelHost::window_shown): at start as the file's
// `visible` says, later as the window buttons open and close them.
//
// Pictures are kept between calls and drawn again only where something changed: a gauge whose
// Drawn list is the same as last time is not drawn again, a window is composed again only
// within the rectangles of the gauges that changed, the screen copies only those rectangles
// of the windows, and the whole panel is composed again only when the lighting changed or a
// window was shown or hidden (or after invalidate()). With Renderer::set_reference(true) every
// window and the screen are composed whole instead, with the same pixels.
//
// panel_image() hands every changed gauge of the shown windows to the renderer at once (drawn
// side by side on its threads; a gauge no other gauge of its window overlaps is composed into
// the window, where it changed, by the thread that drew it), then composes bands of rows of the
// windows and the screen on the same threads. A shown window that no other shown window overlaps and that lies on the
// screen is composed in the screen's own pixels (its window_image() is that part of the
// screen); the others are copied to the screen after, in the order of the file.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "render/panel_config.h"
#include "render/renderer.h"

namespace render {

// Sets a configuration's [state] variables in a variable store: reals, and `int` values as
// 32-bit integers.
void apply_state(const PanelConfig& config, host::SimVars& vars);

class Panel {
 public:
  struct Placed {
    const PanelGauge* line;  // its line in the configuration
    host::Gauge* gauge;
    int width, height;       // on the window, pixels
  };

  // `note` receives what was skipped (default: standard error).
  Panel(host::PanelHost& host, PanelConfig config, const std::filesystem::path& plugins,
        std::function<void(const std::string&)> note = {});

  const PanelConfig& config() const { return config_; }
  host::PanelHost& host() { return host_; }
  // The gauges of window `index` (of config().windows), as placed.
  const std::vector<Placed>& gauges(std::size_t index) const { return placed_[index]; }
  host::Module* module(const std::string& name) const;

  // Sets the [state] variables in the host's store again (the constructor set them first).
  void apply_state();

  // Whether window `index` is shown now.
  bool shown(std::size_t index) const;

  // The window's picture at its size; `redrawn` says whether anything was drawn again.
  cairo_surface_t* window_image(std::size_t index, Renderer& renderer, bool* redrawn = nullptr);
  // Every shown window at its place on the screen.
  cairo_surface_t* panel_image(Renderer& renderer, bool* redrawn = nullptr);
  int screen_width() const { return screen_w_; }
  int screen_height() const { return screen_h_; }

  // The next call draws everything again (into the pictures it keeps).
  void invalidate(Renderer& renderer);

 private:
  host::PanelHost& host_;
  PanelConfig config_;
  std::vector<std::vector<Placed>> placed_;
  std::vector<std::vector<bool>> solo_;  // by window and gauge: no other gauge of it overlaps
  std::vector<std::array<uint32_t, 2>> panel_pixels_;  // by window: by day, at night
  uint32_t screen_pixel_ = 0;
  std::vector<std::pair<std::string, host::Module*>> modules_;
  struct WindowPicture {
    Surface image;
    bool night = false;
    bool stale = false;
    std::vector<cairo_rectangle_int_t> pending;  // composed again since the screen took it
    bool view = false;                           // `image` is the window's part of the screen
  };
  // A shown window being composed.
  struct Composition {
    std::size_t index;                      // of config().windows
    const Renderer::Request* pictures;      // its gauges' pictures, in the order of gauges()
    cairo_region_t* changed;                // composed again, in the window's pixels
    cairo_region_t* to_screen = nullptr;    // copied to the screen, in the window's pixels
    bool alone = false;                     // no other shown window overlaps it
  };
  std::vector<Renderer::Request> requests(std::size_t index) const;
  // Whether window `index` is composed whole this frame (new, stale, lighting changed, reference).
  bool composed_whole(std::size_t index, const Renderer& renderer) const;
  cairo_region_t* window_changes(std::size_t index, const Renderer& renderer,
                                 const Renderer::Request* pictures);
  bool begin_window(Composition& c, const Renderer& renderer);
  void compose(std::vector<Composition>& windows, Renderer& renderer, cairo_region_t* bare);
  std::vector<WindowPicture> windows_;
  Surface screen_;
  std::vector<bool> screen_shown_;
  bool screen_night_ = false;
  bool screen_stale_ = false;
  int screen_w_ = 0, screen_h_ = 0;
};

}  // namespace render
