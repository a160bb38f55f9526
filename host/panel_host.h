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
//   const host::Drawn& needle = alt.drawn()[10];  // what the host would draw, in tree order
//   panel.mouse(alt, 30, 250);             // the knob's right half: sends 0x1015b
//
// Errors in what the caller asks for (a file that is not a gauge library, an unknown gauge
// name, malformed gauge records) throw host::HostError with a message that names the file,
// gauge and field. Nothing a gauge returns can crash the host: a value that is not finite
// draws nothing.
//
// Contents
//   1. What the host draws, sends and records (Drawn, SentEvent, WindowRequest, MouseResult)
//   2. Failure actions
//   3. Module, Gauge, SimVars
//   4. PanelHost
//
// ------------------------------------------------------------------------------------------------
// How the host runs a gauge
// ------------------------------------------------------------------------------------------------
//
// Loading. dlopen; check `Linkage` (module id 0x13, a gauge table of 700/800 headers ended by a
// 0 word inside the record) and `ImportTable` (word 0 = 0x0F); write the service table into
// ImportTable word 1; call the module's initialisation routine. Unloading removes the
// module's gauges, calls the shutdown routine, clears ImportTable word 1 and dlcloses.
//
// Installing. The instance gets its own deep copy of the header, the element tree (every kind
// at its full size), the children arrays and the mouse list; each copied element's `gauge`
// points at the copied header. Calibration tables, failure lists and highlight rows stay shared
// with the module's data. Each String gets a zeroed text buffer of exactly length + 1 bytes.
// The parameter string (absent = 0) is in the header before the first notification. Then:
//   NOTIFY_INSTALL (extra word = the module's load base), the element steps query, install
//   (argument = the instance id) and init.
// The install step fills the calibration angles: the first point's angle is the direction,
// degrees clockwise from +x (y grows downwards), from the needle's position to the point, in
// [0, 360); each later point adds the clockwise turn in [0, 360) from the earlier point's
// direction to its own.
//
// Updating, per gauge in install order:
//   NOTIFY_ATTACH (first update only), NOTIFY_UPDATE, the element steps update and draw.
// NOTIFY_UPDATE comes first so that the elements show what the gauge's own update logic
// computed in the same update. The update step walks the elements in tree order (an element,
// then its children in list order): it refreshes the element's variables whose token is not 0,
// takes each axis's value from its callback, else its variable, else the axis keeps its value
// (0 from the start), and maps it into the element's Drawn. An element is updated as the kind
// it was installed as. A picture (Static) has no value: its module does not change it after
// NOTIFY_INSTALL, so while no failure is active it keeps the Drawn the init step gave it and
// the update step passes it by. Every element callback is called exactly once per update (a
// frozen element's not at all, see below). The draw step publishes
// the update's Drawn list, which is what drawn() returns, in place: the list and each Drawn in
// it keep their addresses from one update to the next (until the kill step empties it), so a
// reference taken once shows every later update. A value that is not finite (NaN or
// infinite) on any axis draws nothing, an Icon's too, and so does a finite value whose mapped
// position or angle overflows.
//
// Removing: NOTIFY_KILL, then the kill step. The removed instance's records (header copy,
// parameter string, elements, children arrays, String buffers) stay allocated, because gauges
// may keep their header or parameter address in a module variable: until its module unloads,
// or until the same gauge is installed again. The new instance then takes over the records of
// a removed one, at the same addresses, so a kept address points at a live instance of the
// same gauge, and installing and removing a gauge any number of times holds no more records
// than the most instances of it installed at once. A Gauge& of a removed instance stays
// usable (mouse() refuses it) until an install takes it over; it is then the new instance.
//
// Version 700 gauges carry forwarding routines: the host calls the gauge's routine for each
// step and the routine calls the host service of that step, which does the work; a routine
// left 0 in the header makes the host do the step itself. While a routine runs, the service
// serves only that instance, and only when passed its first element (the module's or the
// copy's); outside a routine, a service finds the instance by its copied first element, or by
// the module's element when just one instance of that gauge is installed. A service reports 0
// when it finds no instance, 1 otherwise (query: the number of elements). The host itself
// never asks for the generate step; its service does nothing but record it.
//
// The mouse. Parent boxes are relative to the gauge, (0,0,0,0) being the whole gauge and so
// unbounded; child boxes are relative to their enclosing parent's box. Rows may overlap (the
// throttle quadrant's lever slots overlap one another and its trim wheels), and where they do
// the host chooses as a pilot expects: the area under a point is, of the child rows whose box
// contains it inside parents that contain it, the one with the smallest box (width × height),
// and of equal boxes the later row in the list. So a smaller control over or beside a larger
// one is reachable wherever it is, and no row with an action is hidden by its neighbours.
// That row takes the action only if all the action's flags are among its flags; otherwise the
// action is ignored (it does not fall through to rows below). A row sends its event with
// parameter 0, or calls its handler with the point relative to the child box and the action's
// flags. The tooltip is the help id of the innermost enclosing parent whose help id is not 0.
//
// What the host keeps for inspection, and for how long. A panel runs for hours (a million
// updates is fifteen hours at 18 a second), so nothing the host keeps grows with the number of
// updates. The event log, the window requests and each instance's element steps keep the most
// recent entries: at least their capacity's worth (all of them while fewer have come), never
// more than twice that, the oldest dropped first (platform/recent_log.h). The capacities are
// settable, for a test that reads a long history; totals are counted in full (events_sent()).
// drawn() is the latest draw step's only; the sound trace is the platform's (platform/trace.h).
//
// One PanelHost exists at a time: the service table the libraries call is process-wide, so
// constructing a second one while the first lives throws HostError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/gauge.h"

namespace host {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace detail {
struct Access;  // the host's own translation units reach the private state through this
struct MouseHit;
}

// ================================================================================================
// 1. What the host draws, sends and records
// ================================================================================================

// What the host would draw for one element after an update (the renderer draws exactly this).
struct Drawn {
  const GaugeElement* element = nullptr;  // the instance's copy
  uint32_t kind = ELEMENT_STATIC;
  int depth = 0;         // 0 for the background
  bool visible = true;   // false: nothing drawn (negative Icon, a value that is not finite,
                         // failure action "not drawn")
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
  std::string text;      // String: what the callback wrote, at most `length` characters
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
  int row = -1;              // index in the mouse list of the child row under the point, or -1
                             // (set also when the row ignored the action's flags)
  uint32_t event_id = 0;     // the event the host sent, or 0
  bool handler_called = false;
  int32_t local_x = 0, local_y = 0;  // the point relative to the child box
  uint32_t help_id = 0;      // tooltip of the innermost parent with one
};

// One element step the host performed for an instance: the service slot of the step
// (SLOT_ELEMENTS_QUERY ... SLOT_ELEMENTS_KILL) and its argument (install, generate; else 0).
struct ElementStep {
  uint32_t service;
  uint32_t arg = 0;
  bool operator==(const ElementStep&) const = default;
};

// ================================================================================================
// 2. Failure actions, as this host applies them while a bound failure key is active
// ================================================================================================
//
// An element's failure list is read in order; the first binding whose key is active and whose
// action has an effect decides. The actions are the simulator's: a gauge binds 20 → 3 on a lamp
// so that it goes dark without power, 3 → 1 on the altimeter so that a blocked static port
// holds its reading. A binding with an action not listed here has no effect.
enum : uint32_t {
  // No effect on the drawing: the element shows what its variables and callbacks give (the
  // failure acts through the simulator's variables, as an engine failure does).
  FAILURE_NONE = 0,
  // The element keeps what it showed last: its variables are not refreshed and its callbacks
  // are not called while frozen.
  FAILURE_FREEZE = 1,
  // Parked at its first value: a Needle at its first calibration row's value (0 without a
  // table), a Moving strip at both range starts, an Icon on its first picture, a Slider or
  // Sprite with no displacement and no turn, a String blank. Variables and callbacks still run.
  FAILURE_ZERO = 2,
  // Not drawn. Variables and callbacks still run.
  FAILURE_NO_DRAW = 3,
};

// ================================================================================================
// 3. Module, Gauge, SimVars
// ================================================================================================

class PanelHost;

// A loaded gauge library.
class Module {
 public:
  const std::filesystem::path& file() const;
  const std::string& name() const;          // file name without directory and extension
  uintptr_t resource_handle() const;        // load base, the NOTIFY_INSTALL extra word
  const LinkageHead& linkage() const;
  std::vector<const GaugeHeader*> gauge_table() const;  // the module's own headers, table order
  uint64_t callbacks_called() const;        // element, gauge and mouse callbacks so far

  // A resource the library carries, read through the platform's resource services with the
  // module's resource handle, as a gauge reads its sounds; empty when the module holds no such
  // id and type. The bytes live as long as the module stays loaded.
  std::span<const std::byte> resource(uint32_t id, const char* type) const;
  std::span<const std::byte> bitmap(int32_t id) const;  // type "BITMAP"

  struct Impl;  // the host's state for the module (host/internal.h)
  Module();
  ~Module();

 private:
  friend class PanelHost;
  friend struct detail::Access;
  std::unique_ptr<Impl> impl_;
};

// One installed gauge instance, with its own deep copy of header, element tree and mouse list.
class Gauge {
 public:
  const std::string& name() const;
  const std::optional<std::string>& parameters() const;
  Module& module() const;
  uint32_t id() const;                          // instance id, from 1 in install order
  GaugeHeader& header();                        // the instance's copy
  const std::vector<GaugeElement*>& elements() const;  // the copy, tree order
  const std::vector<Drawn>& drawn() const;       // after the last draw step, tree order
  const MouseRect* mouse_rows() const;
  std::size_t mouse_row_count() const;           // rows before the end-of-list row
  // The most recent steps, oldest first: every step while fewer than the host's step capacity
  // have run (PanelHost::set_element_step_capacity), at least that many after.
  const std::vector<ElementStep>& element_steps() const;

  struct Impl;  // the host's state for the instance (host/internal.h)
  Gauge();
  ~Gauge();

 private:
  friend class PanelHost;
  friend struct detail::Access;
  std::unique_ptr<Impl> impl_;
};

// The simulator's variables by token: reals, and for integer tokens a 32-bit integer in the
// first four bytes of the value (the other four are 0). A token is an integer token from its
// first set_int on, and a real token again after set(). host_read_var copies the record's
// value into its previous value, then writes the store's 8 bytes for the token and reports 1;
// for a token the store does not hold it writes 0 and reports 0.
class SimVars {
 public:
  SimVars() = default;
  SimVars(const SimVars&) = default;
  // Replacing the whole store, like adding a token, tells the host's lookups to start afresh.
  SimVars& operator=(const SimVars& other) {
    values_ = other.values_;
    ++generation_;
    return *this;
  }
  void set(uint32_t token, double value);    // token 0 throws HostError
  void set_int(uint32_t token, int32_t value);
  double get(uint32_t token) const;        // 0 for a token never set; integer tokens converted
  int32_t get_int(uint32_t token) const;   // real tokens truncated toward zero, saturated
  SimValue value(uint32_t token) const;    // the 8 bytes host_read_var writes
  bool contains(uint32_t token) const;
  bool is_integer(uint32_t token) const;
  std::vector<uint32_t> tokens() const;    // every token held, in rising order

  struct Entry {
    SimValue value;
    bool integer;
  };

 private:
  friend class PanelHost;
  friend struct detail::Access;
  std::unordered_map<uint32_t, Entry> values_;  // entries never move once made
  // Bumped whenever a lookup may find something else: a token added, the whole store replaced.
  uint32_t generation_ = 0;
};

// ================================================================================================
// 4. PanelHost
// ================================================================================================

class PanelHost {
 public:
  PanelHost();   // throws HostError while another PanelHost lives
  ~PanelHost();  // kills every gauge and unloads every module
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;

  // What the records keep unless set otherwise (see "What the host keeps" above).
  static constexpr std::size_t DEFAULT_EVENT_CAPACITY = 4096;
  static constexpr std::size_t DEFAULT_WINDOW_REQUEST_CAPACITY = 4096;
  static constexpr std::size_t DEFAULT_STEP_CAPACITY = 64;  // per instance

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
  // The most recent events sent (by gauges and mouse rows), oldest first.
  const std::vector<SentEvent>& events() const;
  void clear_events();
  uint64_t events_sent() const;  // every event since the host started, clear_events() or not
  // A smaller capacity drops the oldest kept entries beyond it at once.
  void set_event_capacity(std::size_t entries);
  // Called for every event after it is recorded; later the simulator model fills this in.
  // An exception it throws is held while the module's call returns and rethrown from the
  // PanelHost call that led to it.
  void set_event_model(std::function<void(uint32_t id, uint32_t parameter)> model);
  // Called at the start of every update, before any gauge runs: the simulator's own motion
  // between two panel updates (host/sim_model.h). Exceptions as for the event model.
  void set_update_model(std::function<void()> model);

  // Panel windows: all hidden at start except window 0, the main panel.
  bool window_shown(uint32_t window) const;
  void set_window_shown(uint32_t window, bool shown);  // not recorded as a request
  // The most recent window requests, oldest first.
  const std::vector<WindowRequest>& window_requests() const;
  void clear_window_requests();
  void set_window_request_capacity(std::size_t entries);
  // For every installed instance and every later one.
  void set_element_step_capacity(std::size_t entries);

  // Mouse, in gauge pixels; flags are those of the action (click, repeat, drag), not 0.
  MouseResult mouse(Gauge& gauge, int32_t x, int32_t y, uint32_t flags = MOUSE_CLICK);
  // The same action sent to child row `row` whatever the point: a lever held for a drag keeps
  // its row while the pointer leaves the row's box (past the end of its slot), and its handler
  // gets the point relative to that box, outside it or not.
  MouseResult mouse_row(Gauge& gauge, int row, int32_t x, int32_t y, uint32_t flags);
  uint32_t tooltip(const Gauge& gauge, int32_t x, int32_t y) const;
  // The index in the mouse list of the child row under the point (as mouse() would choose it),
  // or -1; nothing is sent or called.
  int mouse_row(const Gauge& gauge, int32_t x, int32_t y) const;

  // Failures (key 0 ends failure lists and is refused). A key is in effect while the user has
  // set it (set_failure: the page's failure buttons, a scenario, a test) or while the aircraft's
  // electrical supply fails it (set_supply_failure: the simulator model holds the electrically
  // powered instruments' key 20 and the avionics' key 21 while the bus is dead, as the real
  // simulator fails them when the panel has no power). The two are kept apart: the supply coming
  // back leaves the user's failure set, and clearing the user's failure leaves a dead bus's.
  void set_failure(uint32_t key, bool active);
  bool failure_active(uint32_t key) const;      // set by the user
  void set_supply_failure(uint32_t key, bool active);
  bool supply_failure(uint32_t key) const;      // held by the electrical supply
  bool failure_in_effect(uint32_t key) const;   // either: what the elements show

  struct Impl;  // the host's state (host/internal.h)

 private:
  friend struct detail::Access;
  MouseResult act(Gauge& gauge, const detail::MouseHit& hit, uint32_t flags);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
