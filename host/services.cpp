// services.cpp — the host services as the gauge libraries see them.
//
// One table for the process, written into every loaded module's ImportTable. Each service is
// a plain C function; it talks to the PanelHost that is alive (there is at most one) and does
// nothing, returning 0, when there is none. A service never lets an exception out into module
// code: what the event model throws is held in `pending` and rethrown by the PanelHost call
// that led to it.
#include <cstring>

#include "host/internal.h"

namespace host::detail {
namespace {

PanelHost::Impl* g_active = nullptr;

// Which installed instance an element service is for, outside a routine; see panel_host.h,
// "Version 700".
[[gnu::noinline]] Gauge::Impl* instance_by_element(PanelHost::Impl& host,
                                                   const GaugeElement* first) {
  Gauge::Impl* by_module = nullptr;
  int module_matches = 0;
  for (Gauge::Impl* running : host.running) {
    Gauge::Impl& g = *running;
    if (first == g.first) return &g;
    if (first == g.module_first) {
      by_module = &g;
      ++module_matches;
    }
  }
  return module_matches == 1 ? by_module : nullptr;
}

// Which installed instance an element service is for: while a routine runs, only its own.
inline Gauge::Impl* instance_for(PanelHost::Impl& host, const GaugeElement* first) {
  if (first == nullptr) return nullptr;
  if (host.calling != nullptr) [[likely]] {
    Gauge::Impl& g = *host.calling;
    return first == g.first || first == g.module_first ? &g : nullptr;
  }
  return instance_by_element(host, first);
}

template <typename Step>
uint32_t element_service(const GaugeElement* first, Step step) {
  PanelHost::Impl* host = g_active;
  if (host == nullptr) return 0;
  Gauge::Impl* g = instance_for(*host, first);
  if (g == nullptr || g->stepping || g->removed) return 0;
  try {
    return step(*host, *g);
  } catch (...) {
    if (!host->pending) host->pending = std::current_exception();
    return 0;
  }
}

uint32_t window_service(WindowAction action, uint32_t window) {
  PanelHost::Impl* host = g_active;
  if (host == nullptr) return 0;
  try {
    host->requests.add({action, window});
    const bool shown = host->windows.count(window) ? host->windows[window] : window == 0;
    bool now = shown;
    switch (action) {
      case WindowAction::open: now = true; break;
      case WindowAction::close: now = false; break;
      case WindowAction::toggle: now = !shown; break;
    }
    host->windows[window] = now;
    return 1;
  } catch (...) {
    if (!host->pending) host->pending = std::current_exception();
    return 0;
  }
}

extern "C" {

uint32_t GAUGE_CALL service_elements_query(GaugeElement* first) {
  return element_service(first, [](PanelHost::Impl&, Gauge::Impl& g) { return step_query(g); });
}
uint32_t GAUGE_CALL service_elements_install(GaugeElement* first, uint32_t arg) {
  return element_service(first,
                         [arg](PanelHost::Impl&, Gauge::Impl& g) { return step_install(g, arg); });
}
uint32_t GAUGE_CALL service_elements_init(GaugeElement* first) {
  return element_service(first, [](PanelHost::Impl&, Gauge::Impl& g) { return step_init(g); });
}
uint32_t GAUGE_CALL service_elements_update(GaugeElement* first) {
  return element_service(first,
                         [](PanelHost::Impl& h, Gauge::Impl& g) { return step_update(h, g); });
}
uint32_t GAUGE_CALL service_elements_generate(GaugeElement* first, uint32_t arg) {
  return element_service(
      first, [arg](PanelHost::Impl&, Gauge::Impl& g) { return step_generate(g, arg); });
}
uint32_t GAUGE_CALL service_elements_draw(GaugeElement* first) {
  return element_service(first, [](PanelHost::Impl&, Gauge::Impl& g) { return step_draw(g); });
}
uint32_t GAUGE_CALL service_elements_kill(GaugeElement* first) {
  return element_service(first, [](PanelHost::Impl&, Gauge::Impl& g) { return step_kill(g); });
}

uint32_t GAUGE_CALL service_window_toggle(uint32_t window) {
  return window_service(WindowAction::toggle, window);
}
uint32_t GAUGE_CALL service_window_open(uint32_t window) {
  return window_service(WindowAction::open, window);
}
uint32_t GAUGE_CALL service_window_close(uint32_t window) {
  return window_service(WindowAction::close, window);
}

uint32_t GAUGE_CALL service_send_event(uint32_t id, uint32_t parameter) {
  PanelHost::Impl* host = g_active;
  if (host == nullptr) return 0;
  try {
    send_event(*host, id, parameter);
    return 1;
  } catch (...) {
    if (!host->pending) host->pending = std::current_exception();
    return 0;
  }
}

uint32_t GAUGE_CALL service_read_var(SimVar* var) {
  PanelHost::Impl* host = g_active;
  if (host == nullptr || var == nullptr) return 0;
  return read_var(*host, *var);
}

}  // extern "C"

// A service stored in its slot. The slot's own type is named, so that a service whose shape or
// calling convention differs from what the modules call does not build.
template <typename Service>
HostService slot_of(Service fn) {
  return reinterpret_cast<HostService>(fn);
}

HostServiceTable make_table() {
  HostServiceTable table{};
  table.slot[SLOT_ELEMENTS_QUERY] = slot_of<ElementsService>(service_elements_query);
  table.slot[SLOT_ELEMENTS_INSTALL] = slot_of<ElementsServiceArg>(service_elements_install);
  table.slot[SLOT_ELEMENTS_INIT] = slot_of<ElementsService>(service_elements_init);
  table.slot[SLOT_ELEMENTS_UPDATE] = slot_of<ElementsService>(service_elements_update);
  table.slot[SLOT_ELEMENTS_GENERATE] = slot_of<ElementsServiceArg>(service_elements_generate);
  table.slot[SLOT_ELEMENTS_DRAW] = slot_of<ElementsService>(service_elements_draw);
  table.slot[SLOT_ELEMENTS_KILL] = slot_of<ElementsService>(service_elements_kill);
  table.slot[SLOT_WINDOW_TOGGLE] = slot_of<WindowService>(service_window_toggle);
  table.slot[SLOT_SEND_EVENT] = slot_of<SendEventService>(service_send_event);
  table.slot[SLOT_READ_VAR] = slot_of<ReadVarService>(service_read_var);
  table.slot[SLOT_WINDOW_CLOSE] = slot_of<WindowService>(service_window_close);
  table.slot[SLOT_WINDOW_OPEN] = slot_of<WindowService>(service_window_open);
  return table;
}

const HostServiceTable g_table = make_table();

}  // namespace

const HostServiceTable* service_table() { return &g_table; }
void set_active_host(PanelHost::Impl* host) { g_active = host; }
PanelHost::Impl* active_host() { return g_active; }

uint32_t read_var(PanelHost::Impl& host, SimVar& var) {
  // The value the store holds for the token (0 for a token never set); the record's previous
  // value keeps what the value was before.
  std::memcpy(&var.previous, &var.value, sizeof var.previous);
  const SimVars::Entry* entry = Access::find(host.vars, var.token);
  if (entry == nullptr) {
    std::memset(&var.value, 0, sizeof var.value);
    return 0;
  }
  var.value = entry->value;
  return 1;
}

const SimVars::Entry* read_var(PanelHost::Impl& host, SimVar& var, Gauge::Impl::VarCache& cache) {
  const uint32_t generation = Access::generation(host.vars);
  if (cache.token != var.token || cache.generation != generation) {
    cache.token = var.token;
    cache.entry = Access::find(host.vars, var.token);
    cache.generation = generation;
  }
  std::memcpy(&var.previous, &var.value, sizeof var.previous);
  if (cache.entry == nullptr) {
    std::memset(&var.value, 0, sizeof var.value);
  } else {
    var.value = cache.entry->value;
  }
  return cache.entry;
}

void send_event(PanelHost::Impl& host, uint32_t id, uint32_t parameter) {
  host.events.add({id, parameter});
  if (host.model) host.model(id, parameter);
}

}  // namespace host::detail
