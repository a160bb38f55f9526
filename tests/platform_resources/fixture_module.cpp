// fixture_module.cpp — the exported records of a test library that holds no gauges, only the
// resources packed into it.
#include "frame/module.h"

namespace {

void GAUGE_CALL fixture_init() {}
void GAUGE_CALL fixture_shutdown() {}

}  // namespace

extern "C" {
ORVIK_EXPORT ImportTableRecord ImportTable = import_table();

ORVIK_EXPORT auto Linkage = linkage(0x800, fixture_init, fixture_shutdown);
}
