// internal.h — the stand-in host's private state, shared by its translation units.
//
//   panel_host.cpp  loading, installing, updating, windows, failures, the public classes
//   services.cpp    the service table the gauge libraries call, and how a call finds its gauge
//   instance.cpp    the deep copy of a gauge and the checks on its records
//   elements.cpp    the element steps (calibration fill, refresh, callbacks, mapping to Drawn)
//                   and the loop that runs every gauge's update
//   mouse.cpp       finding the mouse row under a point
//   direction.cpp   dial directions in degrees, the same bits in both builds
//   sim_vars.cpp    the variable store
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "platform/recent_log.h"

namespace host {

// ------------------------------------------------------------------------------------------------
// State
// ------------------------------------------------------------------------------------------------

struct Module::Impl {
  std::filesystem::path file;
  std::string name;
  void* handle = nullptr;                 // dlopen handle
  ImportTableRecord* import = nullptr;    // the module's ImportTable
  const LinkageHead* linkage = nullptr;
  std::vector<GaugeHeader*> table;        // gauge table, without the 0 word
  uintptr_t base = 0;                     // load base: the resource handle
  uint64_t callbacks = 0;                 // element, gauge and mouse callbacks called
  // Removed instances, kept until unload or until the same gauge is installed again, which
  // takes one over (see PanelHost::install): so their number never passes the most instances
  // of each gauge installed at once.
  std::vector<std::unique_ptr<Gauge>> retired;
  // Parameter texts and String buffers of taken-over instances that a longer one replaced,
  // kept for the same reason.
  std::vector<std::unique_ptr<char[]>> retired_buffers;
};

// Storage for one copied element: room for the largest kind.
union ElementCopy {
  GaugeElement head;
  StaticElement static_image;
  NeedleElement needle;
  StringElement text;
  SliderElement slider;
  IconElement icon;
  MovingElement moving;
  SpriteElement sprite;
};

struct Gauge::Impl {
  // Where one of an element's variables was last found in the store, so that the update step
  // does not look the token up again at every update. Entries of the store never move, so the
  // pointer stays good while the record keeps the token and the store its generation (which a
  // token added or the whole store replaced bumps; a token not found then may be there). A
  // cache starts with token 0, which no refreshed variable has, so its first refresh looks up;
  // the 32-bit generation comes round again only after four thousand million such changes.
  struct VarCache {
    uint32_t token = 0;
    uint32_t generation = 0;              // the store's when looked up
    const SimVars::Entry* entry = nullptr;
  };
  struct Axes {
    double value[3] = {0, 0, 0};          // what each axis took last (an axis with no source
                                          // keeps its value)
    VarCache var[3];                      // per variable of the element (a String has three)
  };
  // An element with values (every kind but a picture), as the update step walks it.
  struct Live {
    GaugeElement* element = nullptr;
    uint32_t index = 0;                   // in tree order
    Axes kept;
  };
  // Which of `frame` and `drawn` holds what the latest update step computed. The host's own
  // update of a gauge that has no routines runs the update and draw steps back to back, so it
  // computes straight into `drawn` and skips the copy (see update_gauges in elements.cpp);
  // `frame` then lags until a step that works on it alone brings it up to date.
  enum class Latest : uint8_t { both, frame, drawn };

  // What every update reads comes first, so that it shares a few cache lines.
  uint64_t* callbacks = nullptr;          // the module's count of callbacks called
  Latest latest = Latest::both;
  bool attached = false;                  // NOTIFY_ATTACH delivered
  bool stepping = false;                  // inside an element step (no re-entry)
  // The pictures' Drawn show them unfailed, as the init step mapped them: the update step
  // leaves them alone (see update_elements in elements.cpp).
  bool pictures_current = true;
  // An update step whose draw step has not come, and update-and-draw pairs not yet written
  // into `steps`: the host counts the pairs at every update and writes them when anything
  // reads the steps or adds another kind (flush_steps), so that a long run records its steps
  // for a count's cost.
  bool pending_update = false;
  bool removed = false;
  uint64_t pending_pairs = 0;
  std::vector<GaugeElement*> elements;    // tree order
  std::vector<Live> live;                 // the elements that are no picture, tree order
  // The update step computes into `frame`; the draw step publishes it into `drawn` field by
  // field, in place, so that a caller's reference to a Drawn stays good and no text is copied
  // but a String's (see publish in elements.cpp).
  std::vector<Drawn> frame;
  std::vector<Drawn> drawn;
  GaugeHeader header{};                   // the instance's copy

  Module* module = nullptr;
  const GaugeHeader* original = nullptr;  // the module's header
  const GaugeElement* module_first = nullptr;  // the first entry of its element list
  const GaugeElement* first = nullptr;    // and of the copy's (the services find it by this)
  uint32_t id = 0;
  std::string name;
  std::optional<std::string> parameters;
  std::unique_ptr<char[]> parameter_text;  // what the header's parameter word points at
  std::size_t parameter_bytes = 0;         // its size
  std::string where;                      // "<file>: gauge \"<name>\"" for messages

  std::vector<std::unique_ptr<ElementCopy>> storage;
  std::vector<GaugeElement*> top;         // copy of the header's element list, 0-ended
  std::vector<std::vector<GaugeElement*>> child_lists;  // copies of children arrays, 0-ended
  std::vector<int> depth;                 // per element
  std::vector<std::unique_ptr<char[]>> text;  // per element: a String's buffer, else null
  std::vector<uint32_t> text_bytes;       // per element: the size of that buffer
  std::vector<MouseRect> mouse;           // copy, with its end-of-list row
  RecentLog<ElementStep> steps{PanelHost::DEFAULT_STEP_CAPACITY};
};

struct PanelHost::Impl {
  std::vector<std::unique_ptr<Module>> modules;
  std::vector<std::unique_ptr<Gauge>> gauges;  // install order
  std::vector<Gauge::Impl*> running;           // the same instances' state, for the update loop
  SimVars vars;
  RecentLog<SentEvent> events{PanelHost::DEFAULT_EVENT_CAPACITY};
  std::function<void(uint32_t, uint32_t)> model;
  std::function<void()> update_model;          // the simulator's motion, once per update
  std::map<uint32_t, bool> windows;            // shown state of windows that changed
  RecentLog<WindowRequest> requests{PanelHost::DEFAULT_WINDOW_REQUEST_CAPACITY};
  std::size_t step_capacity = PanelHost::DEFAULT_STEP_CAPACITY;  // per instance
  std::set<uint32_t> failures;                 // keys in effect: the user's or the supply's
  std::set<uint32_t> user_failures;            // set_failure
  std::set<uint32_t> supply_failures;          // set_supply_failure
  uint64_t updates = 0;
  uint32_t next_id = 1;
  Gauge::Impl* calling = nullptr;              // the 700 gauge whose routine runs
  bool busy = false;                           // inside a PanelHost call that runs modules
  std::exception_ptr pending;                  // thrown inside a service, rethrown later
};

namespace detail {

struct Access {
  static Module::Impl& of(Module& m) { return *m.impl_; }
  static const Module::Impl& of(const Module& m) { return *m.impl_; }
  static Gauge::Impl& of(Gauge& g) { return *g.impl_; }
  static const Gauge::Impl& of(const Gauge& g) { return *g.impl_; }
  static PanelHost::Impl& of(PanelHost& h) { return *h.impl_; }
  static const SimVars::Entry* find(const SimVars& v, uint32_t token) {
    auto it = v.values_.find(token);
    return it == v.values_.end() ? nullptr : &it->second;
  }
  static uint32_t generation(const SimVars& v) { return v.generation_; }
};

// A notification to the gauge's callback, counted as a callback called.
inline void notify(Gauge::Impl& g, uint32_t code, uintptr_t extra) {
  if (g.header.callback == nullptr) return;
  ++*g.callbacks;
  g.header.callback(&g.header, code, extra);
}

// ------------------------------------------------------------------------------------------------
// services.cpp
// ------------------------------------------------------------------------------------------------

// The table written into every module's ImportTable.
const HostServiceTable* service_table();
// Make `host` the one the services talk to (null: none; services then return 0).
void set_active_host(PanelHost::Impl* host);
PanelHost::Impl* active_host();

// The work behind host_read_var and host_send_event, shared with the host's own use.
uint32_t read_var(PanelHost::Impl& host, SimVar& var);
// The same for an element's own variable, through the element's cache; the entry read, or null.
const SimVars::Entry* read_var(PanelHost::Impl& host, SimVar& var, Gauge::Impl::VarCache& cache);
void send_event(PanelHost::Impl& host, uint32_t id, uint32_t parameter);

// ------------------------------------------------------------------------------------------------
// instance.cpp
// ------------------------------------------------------------------------------------------------

// Copies the gauge's records into `g` (header, tree, children arrays, mouse list, String
// buffers) and checks them; throws HostError naming `g.where` and the field. An instance that
// takes over a removed one's records copies into the same storage, so every address a module
// may have kept (header, elements, children arrays, String buffers) stays good.
void copy_gauge(Gauge::Impl& g, const GaugeHeader& original);

// ------------------------------------------------------------------------------------------------
// elements.cpp — the element steps. Each records itself in g.steps.
// ------------------------------------------------------------------------------------------------

uint32_t step_query(Gauge::Impl& g);
uint32_t step_install(Gauge::Impl& g, uint32_t arg);    // fills calibration angles
uint32_t step_init(Gauge::Impl& g);                     // every element at rest
uint32_t step_update(PanelHost::Impl& host, Gauge::Impl& g);
uint32_t step_generate(Gauge::Impl& g, uint32_t arg);
uint32_t step_draw(Gauge::Impl& g);                     // publishes the frame
// One panel update of every running gauge, in install order: NOTIFY_ATTACH (first update
// only), NOTIFY_UPDATE, then the element steps update and draw, through a version-700 gauge's
// routines when it has them.
void update_gauges(PanelHost::Impl& host);
// Writes the counted update-and-draw pairs into g.steps, before anything reads or adds to them.
void flush_steps(Gauge::Impl& g);
uint32_t step_kill(Gauge::Impl& g);                     // nothing drawn any more

// Fills the angles of a needle's calibration table from the needle's position.
void fill_calibration(const NeedleElement& needle);
// Drawn for every element at rest (all axes 0, no text), without calling anything.
void rest_frame(Gauge::Impl& g);

// ------------------------------------------------------------------------------------------------
// mouse.cpp
// ------------------------------------------------------------------------------------------------

struct MouseHit {
  int row = -1;          // child row under the point, or -1
  int32_t local_x = 0, local_y = 0;
  uint32_t help_id = 0;  // innermost enclosing parent's non-zero help id
};
MouseHit find_mouse_row(const std::vector<MouseRect>& rows, int32_t x, int32_t y);
// Child row `row` itself, with the point relative to its box wherever the point lies (row -1
// when `row` is no child row); no tooltip.
MouseHit row_hit(const std::vector<MouseRect>& rows, int row, int32_t x, int32_t y);

// ------------------------------------------------------------------------------------------------
// direction.cpp
// ------------------------------------------------------------------------------------------------

// Direction from the origin to (dx, dy), degrees clockwise from +x with y growing downwards,
// in [0, 360). (0, 0) gives 0. Only IEEE-exact operations, so both builds agree to the bit.
double direction_deg(double dx, double dy);

}  // namespace detail
}  // namespace host
