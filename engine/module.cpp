// module.cpp — Orvik_Engine's exported records: engine instruments and controls, systems
// switches and annunciators.
#include "frame/module.h"

namespace {

void GAUGE_CALL engine_init() {}
void GAUGE_CALL engine_shutdown() {}

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

ORVIK_EXPORT auto Linkage = linkage(0x800, engine_init, engine_shutdown);
}
