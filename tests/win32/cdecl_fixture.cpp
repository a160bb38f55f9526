// cdecl_fixture.cpp — a gauge library DLL whose gauge has callbacks in the C convention, where
// the simulator calls in the Windows API convention: the callee leaves its arguments on the
// stack. The DLL host must name both callbacks. (A gauge written with GAUGE_CALL cannot get
// here: its callback would not convert to the record's callback type. This one is forced in
// with casts, as a hand-made record would be.)
#include "frame/gauge.h"
#include "frame/module.h"

namespace {

double __cdecl cdecl_needle_cb(GaugeElement*) { return 0.0; }
void __cdecl cdecl_gauge_cb(GaugeHeader*, uint32_t, uintptr_t) {}
void GAUGE_CALL fixture_routine() {}

extern GaugeHeader cdecl_gauge;

NeedleElement cdecl_needle = {
    .head = {.kind = ELEMENT_NEEDLE, .bitmap = 1, .gauge = &cdecl_gauge},
    .callback = reinterpret_cast<ElementCallback>(reinterpret_cast<void (*)()>(&cdecl_needle_cb)),
};
GaugeElement* cdecl_elements[] = {&cdecl_needle.head, nullptr};
MouseRect cdecl_mouse[] = {
    {.kind = MOUSE_ROW_PARENT, .cursor = CURSOR_NONE},
    {.kind = MOUSE_ROW_END_PARENT},
    {.kind = MOUSE_ROW_END_LIST},
};

GaugeHeader cdecl_gauge = {
    .version = 800,
    .name = "Cdecl_Gauge",
    .elements = cdecl_elements,
    .default_width_mm = 100,
    .mouse = cdecl_mouse,
    .callback = reinterpret_cast<GaugeCallback>(reinterpret_cast<void (*)()>(&cdecl_gauge_cb)),
};

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();
ORVIK_EXPORT auto Linkage = linkage(0x800, fixture_routine, fixture_routine, &cdecl_gauge);
}
