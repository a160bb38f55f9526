// sim_int_tokens.h — the simulator variables the gauges read as 32-bit integers.
//
// An integer token's value is a 32-bit integer in the first four bytes of the variable's eight,
// and the gauges read those four bytes alone. Given as a real (`355 = 1` in a panel's [state]),
// the same variable reads 0 there (1.0's first four bytes), so the DME selector would show
// picture −1 and vanish; given as an integer, it reads as the gauge expects. A panel
// configuration, a preset or a scenario sets these tokens with `int`, and nothing else does.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace host {

// Each token with the gauges that read it as an integer.
inline constexpr std::array<uint32_t, 9> INTEGER_READ_TOKENS = {
    46,   // VOR 1 receiver status (bit 0x80: no bearing) — RMI
    55,   // VOR 2 receiver status — RMI
    279,  // instrument supply lost — attitude, HSI, radio altimeter OFF flag
    282,  // heading reference failed — HSI HDG flag
    285,  // navigation radio failed — attitude, HSI
    288,  // heading system failed — HSI
    307,  // cross-feed: 1 open, 2 normal — cross-feed switch
    355,  // DME selection, 1 or 2 — DME selector knob
    906,  // second fuel selector: 0 off, 1 cross-feed, 3 normal — cross-feed switch
};

constexpr bool is_integer_read_token(uint32_t token) {
  return std::find(INTEGER_READ_TOKENS.begin(), INTEGER_READ_TOKENS.end(), token) !=
         INTEGER_READ_TOKENS.end();
}

}  // namespace host
