#pragma once
// Whole numbers in the peers' JSON (configuration, faults, control lines). The JSON library turns
// a number that does not fit the target type into undefined behaviour; these refuse it instead.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/engine/record_json.h"

namespace peers {

// `v` as a T: a whole number in T's range, else std::invalid_argument naming `what`.
template <class T, class J>
T WholeNumber(const J& v, const std::string& what) {
  auto refuse = [&]() -> T {
    throw std::invalid_argument(what + ": expected a whole number that fits, got " + rt::DescribeJson(rt::Json(v)));
  };
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const int64_t n = v.template get<int64_t>();
    return std::in_range<T>(n) ? T(n) : refuse();
  }
  if (v.is_number_unsigned()) {
    const uint64_t n = v.template get<uint64_t>();
    return std::in_range<T>(n) ? T(n) : refuse();
  }
  if (v.is_number_float()) {
    const double d = v.template get<double>();
    // As a double, max + 1 is the first value past the range (for 64-bit types max itself rounds to it).
    if (!std::isfinite(d) || d != std::floor(d) || d < double(std::numeric_limits<T>::min()) ||
        d >= double(std::numeric_limits<T>::max()) + 1.0)
      return refuse();
    return T(d);
  }
  return refuse();
}

// The member `key` of the object `j` as a T, or `fallback` when it is absent.
template <class T, class J>
T WholeNumberOr(const J& j, const char* key, T fallback) {
  auto it = j.find(key);
  return it == j.end() ? fallback : WholeNumber<T>(*it, key);
}

}  // namespace peers
