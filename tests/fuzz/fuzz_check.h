// fuzz_check.h — what every fuzz target shares: the entry point libFuzzer calls, and the check
// that stops the run with a message when a property of the code under test does not hold.
//
//   FUZZ_TARGET(const uint8_t* data, size_t size) {
//     const std::string text(reinterpret_cast<const char*>(data), size);
//     ...
//     FUZZ_CHECK(parsed.width > 0, "width %d of a parsed window", parsed.width);
//     return 0;
//   }
//
// In the fuzz build (clang, -DORVIK_FUZZ=ON) libFuzzer drives the entry point; a failed check
// aborts, so libFuzzer keeps the input as a crash. In every other build the same source is
// linked with replay_main.cpp and run over its seed corpus and regression inputs as a test of
// the ordinary suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput

#define FUZZ_CHECK(condition, ...)                                                  \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: property failed: %s\n  ", __FILE__, __LINE__,   \
                   #condition);                                                     \
      std::fprintf(stderr, __VA_ARGS__);                                            \
      std::fputc('\n', stderr);                                                     \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)

namespace fuzz {

// Takes the first byte of the input as a small number (0 when the input is empty), for targets
// that choose a mode or a count from the input before the rest is used.
inline unsigned take_byte(const uint8_t*& data, size_t& size) {
  if (size == 0) return 0;
  const unsigned b = *data;
  ++data;
  --size;
  return b;
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
