// leaky_fixture.cpp — a library built without the gauge libraries' version script: it exports
// its two records and, by mistake, a helper function.
#include <cstdint>

extern "C" {
uint32_t ImportTable[4] = {0x0F, 0, 0, 0};
uint32_t Linkage[7] = {0x13, 0, 0, 0, 0, 0x800, 0};

uint32_t leaked_helper(uint32_t x) { return x + Linkage[0]; }
}
