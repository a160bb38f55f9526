// panel_drive.h — what it takes to drive the whole panel as a pilot would: which instances make
// up the panel, and where each mouse area of an installed gauge lies.
//
// Shared by orvik-soak and the long-running tests, so that both cover every gauge of every
// library's gauge table as the tables stand, new gauges included:
//
//   for (const host::PanelInstance& want : host::panel_instances(module))
//     host::Gauge& g = panel.install(module, want.gauge, want.parameters);
//   for (const host::MouseTarget& t : host::mouse_targets(g)) panel.mouse(g, t.x, t.y);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_host.h"

namespace host {

// The libraries of the panel, in load order.
inline constexpr const char* PANEL_LIBRARIES[] = {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"};

// One instance of the panel: a gauge of a module's table and its parameter string.
struct PanelInstance {
  std::string gauge;
  std::optional<std::string> parameters;
};

// Every gauge of the module's table once, in table order; an engine library's gauges once per
// engine, "1" to `engines`: by default for the left engine ("1") and the right ("2"), as the
// twin's panel configuration has them; up to 4, the most an engine gauge can follow.
inline std::vector<PanelInstance> panel_instances(const Module& module, int engines = 2) {
  std::vector<PanelInstance> instances;
  const bool per_engine = module.name() == "Orvik_Engine";
  for (const GaugeHeader* header : module.gauge_table()) {
    if (per_engine) {
      for (int engine = 1; engine <= engines; ++engine)
        instances.push_back({header->name, std::to_string(engine)});
    } else {
      instances.push_back({header->name, std::nullopt});
    }
  }
  return instances;
}

// A child mouse row of an installed gauge: its index in the mouse list, its box in gauge pixels
// and the mouse flags it takes. A box inside the whole-gauge parent has its own size; one the
// data gave no size has w or h 0 and is aimed at its corner.
struct MouseTarget {
  int row;
  int32_t x, y, w, h;
  uint32_t flags;
};

// The child rows in list order. Parent boxes are relative to the gauge, child boxes to their
// enclosing parent's, as the host reads them.
inline std::vector<MouseTarget> mouse_targets(const Gauge& gauge) {
  std::vector<MouseTarget> targets;
  std::vector<const MouseRect*> open;
  const MouseRect* rows = gauge.mouse_rows();
  for (std::size_t i = 0; rows != nullptr && i < gauge.mouse_row_count(); ++i) {
    const MouseRect& row = rows[i];
    if (row.kind == MOUSE_ROW_PARENT) open.push_back(&row);
    if (row.kind == MOUSE_ROW_END_PARENT && !open.empty()) open.pop_back();
    if (row.kind != MOUSE_ROW_CHILD || open.empty()) continue;
    const MouseRect& parent = *open.back();
    targets.push_back({static_cast<int>(i), parent.x + row.x, parent.y + row.y, row.w, row.h,
                       row.mouse_flags});
  }
  return targets;
}

}  // namespace host
