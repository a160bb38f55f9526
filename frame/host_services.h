// host_services.h — the panel host's services as a module calls them.
//
// Each library defines one ImportTable (see module.h); the host writes its service table into
// it before any other call. These wrappers fetch the slot and call it. Before a host has
// written the table (or for a slot the host left empty) a call does nothing and returns 0:
// no module acts on a service's result.
#pragma once

#include "frame/gauge.h"
#include "frame/module.h"

extern "C" ORVIK_EXPORT ImportTableRecord ImportTable;

uint32_t host_elements_query(GaugeElement* first);
uint32_t host_elements_install(GaugeElement* first, uint32_t arg);
uint32_t host_elements_init(GaugeElement* first);
uint32_t host_elements_update(GaugeElement* first);
uint32_t host_elements_generate(GaugeElement* first, uint32_t arg);
uint32_t host_elements_draw(GaugeElement* first);
uint32_t host_elements_kill(GaugeElement* first);
uint32_t host_window_toggle(uint32_t window);
uint32_t host_window_open(uint32_t window);
uint32_t host_window_close(uint32_t window);
uint32_t host_send_event(uint32_t id, uint32_t parameter);
uint32_t host_read_var(SimVar* var);
