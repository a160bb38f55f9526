// panel_host.h — the stand-in panel host: loads gauge libraries, installs and updates their
// gauges, routes the mouse, keeps the simulator's variables, events and panel windows.
//
// A panel developer drives any gauge of these libraries with it:
//
//   host::PanelHost panel;
//   host::Module& instr = panel.load("build/x86_64/plugins/Orvik_Instr.so");
//   host::Gauge& alt = panel.install(instr, "Altimeter");
//   panel.vars().set(74, 995.0);           // altitude, feet
//   panel.update();
//   const host::Drawn& needle = alt.drawn()[9];   // what the host would draw, in tree order
//   panel.mouse(alt, 30, 250);             // the knob's right half: sends 0x1015b
//
// Errors in what the caller asks for (a file that is not a gauge library, an unknown gauge
// name) throw host::HostError with a message that names the file or gauge. Nothing a gauge
// returns can crash the host: a NaN or infinite angle or position draws nothing.
//
// One PanelHost exists at a time: the service table the libraries call is process-wide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frame/gauge.h"

namespace host {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ------------------------------------------------------------------------------------------------
// What the host would draw for one element after an update (the renderer draws exactly this).
// ------------------------------------------------------------------------------------------------
struct Drawn {
  const GaugeElement* element = nullptr;  // the instance's copy
  uint32_t kind = ELEMENT_STATIC;
  int depth = 0;         // 0 for the background
  bool visible = true;   // false: nothing drawn (negative Icon, NaN, failure action "hide")
  int32_t bitmap = 0;    // the picture drawn: an Icon's chosen id, a strip or sprite image
  double x = 0, y = 0;   // Static, Icon, String: top-left; Needle: pivot position;
                         // Slider: top-left after displacement; Moving: mask top-left;
                         // Sprite: the image centre after displacement
  double value_x = 0, value_y = 0, value_angle = 0;  // the axes' values used this update
  double angle_deg = 0;  // Needle: clockwise from +x with a table, else the clockwise turn
                         // from the bitmap as drawn; Sprite: counter-clockwise turn
  double dx = 0, dy = 0; // Slider: displacement in pixels; Sprite: offset of the centre
  double strip_x = 0, strip_y = 0;  // Moving: where the value lies between range start (0)
                                    // and end (1), clamped
  float texture_scale_x = 1, texture_scale_y = 1;  // Sprite
  std::string text;      // String: what the callback wrote
  int32_t box_w = 0, box_h = 0;
  uint32_t text_colour = 0, background_colour = 0, text_format = 0;
  std::string font;
};

struct SentEvent {
  uint32_t id;
  uint32_t parameter;
  bool operator==(const SentEvent&) const = default;
};

enum class WindowAction { open, close, toggle };
struct WindowRequest {
  WindowAction action;
  uint32_t window;
  bool operator==(const WindowRequest&) const = default;
};

// What a mouse action reached.
struct MouseResult {
  bool hit = false;          // a child row took the action
  int row = -1;              // its index in the mouse list
  uint32_t event_id = 0;     // the event the host sent, or 0
  bool handler_called = false;
  int32_t local_x = 0, local_y = 0;  // the point passed to the handler
  uint32_t help_id = 0;      // tooltip of the innermost parent
};

// Failure actions, as this host applies them while a bound failure key is active.
enum : uint32_t {
  FAILURE_FREEZE = 0,       // the element keeps what it showed last
  FAILURE_FIRST_VALUE = 1,  // parked at its first value (the first calibration row, range start)
  FAILURE_HIDE = 2,         // not drawn
  FAILURE_FIRST_PICTURE = 3 // shows its first picture (an Icon's own bitmap id)
};

class PanelHost;

// A loaded gauge library.
class Module {
 public:
  const std::filesystem::path& file() const;
  const std::string& name() const;          // file name without directory and extension
  uintptr_t resource_handle() const;        // load base, the NOTIFY_INSTALL extra word
  const LinkageHead& linkage() const;
  std::vector<const GaugeHeader*> gauge_table() const;  // table order
  uint64_t callbacks_called() const;        // element, gauge and mouse callbacks so far
 private:
  friend class PanelHost;
  struct Impl;
  std::unique_ptr<Impl> impl_;
 public:
  Module();
  ~Module();
};

// One installed gauge instance, with its own deep copy of header, element tree and mouse list.
class Gauge {
 public:
  const std::string& name() const;
  const std::optional<std::string>& parameters() const;
  Module& module() const;
  GaugeHeader& header();                        // the instance's copy
  const std::vector<GaugeElement*>& elements() const;  // the copy, tree order
  const std::vector<Drawn>& drawn() const;       // after the last update, tree order
  const MouseRect* mouse_rows() const;
  std::size_t mouse_row_count() const;           // rows before the end-of-list row
 private:
  friend class PanelHost;
  struct Impl;
  std::unique_ptr<Impl> impl_;
 public:
  Gauge();
  ~Gauge();
};

// The simulator's variables by token: reals, and for integer tokens a 32-bit integer in the
// first four bytes of the value.
class SimVars {
 public:
  void set(uint32_t token, double value);
  void set_int(uint32_t token, int32_t value);
  double get(uint32_t token) const;        // 0 for a token never set
  int32_t get_int(uint32_t token) const;
  SimValue value(uint32_t token) const;
 private:
  friend class PanelHost;
  std::vector<std::pair<uint32_t, SimValue>> values_;
};

class PanelHost {
 public:
  PanelHost();
  ~PanelHost();  // kills every gauge and unloads every module
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;

  // Modules
  Module& load(const std::filesystem::path& library);
  void unload(Module& module);  // removes its gauges first
  const std::vector<std::unique_ptr<Module>>& modules() const;

  // Gauges. `parameters` absent = no parameter string (the header word stays 0).
  Gauge& install(Module& module, std::string_view gauge_name,
                 std::optional<std::string> parameters = std::nullopt);
  void remove(Gauge& gauge);
  const std::vector<std::unique_ptr<Gauge>>& gauges() const;

  // One panel update of every installed gauge (NOTIFY_ATTACH before a gauge's first).
  void update(int count = 1);
  uint64_t update_count() const;

  // Simulator
  SimVars& vars();
  const std::vector<SentEvent>& events() const;
  void clear_events();
  // Called for every event after it is recorded; later the simulator model fills this in.
  void set_event_model(std::function<void(uint32_t id, uint32_t parameter)> model);

  // Panel windows
  bool window_shown(uint32_t window) const;
  void set_window_shown(uint32_t window, bool shown);
  const std::vector<WindowRequest>& window_requests() const;
  void clear_window_requests();

  // Mouse, in gauge pixels; flags are those of the action (click, repeat, drag).
  MouseResult mouse(Gauge& gauge, int32_t x, int32_t y, uint32_t flags = MOUSE_CLICK);
  uint32_t tooltip(const Gauge& gauge, int32_t x, int32_t y) const;

  // Failures
  void set_failure(uint32_t key, bool active);
  bool failure_active(uint32_t key) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
