// module.cpp — Window_Buttons' exported records: the thirty-one panel window buttons.
#include <cstddef>
#include <utility>

#include "buttons/buttons.h"
#include "frame/module.h"

namespace {

// The module's initialisation and its shutdown are this one routine; there is nothing to do.
void GAUGE_CALL buttons_init_shutdown() {}

template <std::size_t... I>
constexpr LinkageRecord<sizeof...(I)> buttons_linkage(std::index_sequence<I...>) {
  return linkage(0, buttons_init_shutdown, buttons_init_shutdown, &button_gauges.gauge[I]...);
}

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

// Version word 0; the gauge table is Button01 … Button31 in numeric order.
ORVIK_EXPORT constinit auto Linkage = buttons_linkage(std::make_index_sequence<BUTTON_COUNT>{});
}
