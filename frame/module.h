// module.h — what a gauge library writes to declare its exported records.
//
// A library exports exactly two data records, `ImportTable` and `Linkage`; its module file
// defines both:
//
//   extern "C" {
//   ORVIK_EXPORT ImportTableRecord ImportTable = import_table();
//   ORVIK_EXPORT auto Linkage = linkage(0x800, instr_init, instr_shutdown,
//                                       &vertical_speed_gauge, &airspeed_gauge);
//   }
//
// Everything else in the library has hidden visibility; the version script in cmake/ keeps the
// dynamic symbol table down to those two names. A Windows DLL exports what its
// module-definition file (cmake/plugin.def) lists, the same two names as data, and nothing else.
#pragma once

#include "frame/gauge.h"

#if defined(_WIN32)
#define ORVIK_EXPORT
#else
#define ORVIK_EXPORT __attribute__((visibility("default")))
#endif

// Module id of every library.
inline constexpr uint32_t MODULE_ID = 0x13;

constexpr ImportTableRecord import_table() { return {0x0F, nullptr, 0, 0}; }

// The Linkage record: module id, routines, version word, then the gauge table in table order
// ended by a 0 word.
template <typename... Gauges>
constexpr LinkageRecord<sizeof...(Gauges)> linkage(uint32_t version, ModuleRoutine init,
                                                   ModuleRoutine shutdown, Gauges*... gauges) {
  return {{MODULE_ID, init, shutdown, 0, 0, version}, {gauges..., nullptr}};
}
