// host_services.cpp — calls through the service table that the host wrote into ImportTable.
#include "frame/host_services.h"

namespace {

// The slot's routine as its own type, or null when there is no table or no routine.
template <typename Service>
Service service(HostServiceSlot slot) {
  // The table pointer is read afresh at each call, so the wrappers work from the moment the host
  // writes it, with nothing cached to refresh.
  const HostServiceTable* table = ImportTable.services;
  // The table test must come first, since the slot test reads through it. The slot is used as an
  // index unchecked, so it must lie within the table.
  if (table == nullptr || table->slot[slot] == nullptr) return nullptr;
  // The cast checks nothing: the slot and the Service type a caller names must agree in signature,
  // or the call is undefined behaviour.
  return reinterpret_cast<Service>(table->slot[slot]);
}

uint32_t call_elements(HostServiceSlot slot, GaugeElement* first) {
  auto fn = service<ElementsService>(slot);
  return fn ? fn(first) : 0;
}

// Kept apart from call_elements because a routine taking the extra argument needs its own function
// type.
uint32_t call_elements_arg(HostServiceSlot slot, GaugeElement* first, uint32_t arg) {
  auto fn = service<ElementsServiceArg>(slot);
  return fn ? fn(first, arg) : 0;
}

uint32_t call_window(HostServiceSlot slot, uint32_t window) {
  auto fn = service<WindowService>(slot);
  return fn ? fn(window) : 0;
}

}  // namespace

uint32_t host_elements_query(GaugeElement* first) { return call_elements(SLOT_ELEMENTS_QUERY, first); }
uint32_t host_elements_install(GaugeElement* first, uint32_t arg) {
  return call_elements_arg(SLOT_ELEMENTS_INSTALL, first, arg);
}
uint32_t host_elements_init(GaugeElement* first) { return call_elements(SLOT_ELEMENTS_INIT, first); }
uint32_t host_elements_update(GaugeElement* first) { return call_elements(SLOT_ELEMENTS_UPDATE, first); }
uint32_t host_elements_generate(GaugeElement* first, uint32_t arg) {
  return call_elements_arg(SLOT_ELEMENTS_GENERATE, first, arg);
}
uint32_t host_elements_draw(GaugeElement* first) { return call_elements(SLOT_ELEMENTS_DRAW, first); }
uint32_t host_elements_kill(GaugeElement* first) { return call_elements(SLOT_ELEMENTS_KILL, first); }

uint32_t host_window_toggle(uint32_t window) { return call_window(SLOT_WINDOW_TOGGLE, window); }
uint32_t host_window_open(uint32_t window) { return call_window(SLOT_WINDOW_OPEN, window); }
uint32_t host_window_close(uint32_t window) { return call_window(SLOT_WINDOW_CLOSE, window); }

uint32_t host_send_event(uint32_t id, uint32_t parameter) {
  auto fn = service<SendEventService>(SLOT_SEND_EVENT);
  return fn ? fn(id, parameter) : 0;
}

// With no routine, var is left untouched and keeps its earlier value; the returned 0 is not a
// reading.
uint32_t host_read_var(SimVar* var) {
  auto fn = service<ReadVarService>(SLOT_READ_VAR);
  return fn ? fn(var) : 0;
}
