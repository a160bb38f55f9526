// readout.h — small conversions the flight instruments share: a real read as a 32-bit integer
// the way the processor converts it, and a text readout written inside its window.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/gauge.h"

// A real truncated toward zero to a signed 32-bit integer, as the processor's conversion gives
// it: a value outside the 32-bit range, or NaN, gives INT32_MIN ("integer indefinite"), the
// same bits in both builds and never undefined behaviour.
inline int32_t truncate_i32(double value) {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

// The host's text buffer of a String holds length + 1 bytes. A readout writes at most that
// many characters and the NUL, whatever the value: a text the format makes longer (five
// characters for 99.96 NM in a four-character window, three hundred for 1e300) is cut to its
// first `length` characters.
template <typename... Args>
void write_readout(GaugeElement* element, const char* format, Args... args) {
  auto* readout = reinterpret_cast<StringElement*>(element);
  if (readout->text == nullptr) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#if !defined(__clang__)  // clang has no such warning
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
  std::snprintf(readout->text, static_cast<std::size_t>(readout->length) + 1, format, args...);
#pragma GCC diagnostic pop
}
