// sim_vars.cpp — the simulator's variables by token.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/internal.h"

namespace host {

// Stores a real under the token, replacing any earlier entry along with its integer or real kind.
// generation_ rises only when the token is new, so overwriting a value leaves it unchanged.
void SimVars::set(uint32_t token, double value) {
  if (token == 0) throw HostError("SimVars::set: token 0 is no simulator variable");
  Entry entry{};
  entry.value.real = value;
  entry.integer = false;
  if (values_.insert_or_assign(token, entry).second) ++generation_;
}

void SimVars::set_int(uint32_t token, int32_t value) {
  if (token == 0) throw HostError("SimVars::set_int: token 0 is no simulator variable");
  Entry entry{};
  // Clears the whole value first, so value() hands out zeros in any bytes the 32-bit integer does
  // not fill.
  std::memset(&entry.value, 0, sizeof entry.value);
  entry.value.integer = value;
  entry.integer = true;
  if (values_.insert_or_assign(token, entry).second) ++generation_;
}

// An absent token reads as 0.0, just like a stored zero; contains() tells them apart.
double SimVars::get(uint32_t token) const {
  const Entry* e = detail::Access::find(*this, token);
  if (e == nullptr) return 0.0;
  return e->integer ? static_cast<double>(e->value.integer) : e->value.real;
}

int32_t SimVars::get_int(uint32_t token) const {
  const Entry* e = detail::Access::find(*this, token);
  if (e == nullptr) return 0;
  if (e->integer) return e->value.integer;
  // A real read as an integer: truncated toward zero, held inside the 32-bit range (NaN: 0).
  const double v = e->value.real;
  // NaN fails both range comparisons below, so it has to be caught before the cast.
  if (std::isnan(v)) return 0;
  // Casting an out-of-range double is undefined behaviour, hence the limits first: 3e9 gives
  // 2147483647, while -3.7 passes through and truncates to -3.
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Returns the stored value unconverted; is_integer() tells which member was set.
SimValue SimVars::value(uint32_t token) const {
  const Entry* e = detail::Access::find(*this, token);
  if (e != nullptr) return e->value;
  SimValue zero;
  std::memset(&zero, 0, sizeof zero);
  return zero;
}

bool SimVars::contains(uint32_t token) const {
  return detail::Access::find(*this, token) != nullptr;
}

bool SimVars::is_integer(uint32_t token) const {
  const Entry* e = detail::Access::find(*this, token);
  return e != nullptr && e->integer;
}

std::vector<uint32_t> SimVars::tokens() const {
  std::vector<uint32_t> all;
  all.reserve(values_.size());
  for (const auto& [token, entry] : values_) all.push_back(token);
  // Sorting makes the result ascending whatever order values_ iterates in.
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace host
