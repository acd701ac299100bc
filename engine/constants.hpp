// Constants shared by the engine and its caller, each with one home: the
// caller key, the dummy value and its test, and the truncation of a real
// that carries an integer. The physical constants (pi, its root, the two
// forms of MU0) come with it from the forward responses.
#pragma once

#include <cmath>
#include <cstdint>

#include "response/constants.hpp"

namespace tarv {

// Caller key the console program puts into ValsMisc1(35): with it the engine
// trusts the moment ratio in ValsMisc1(1) and the thin-sheet switch.
constexpr int32_t kCallerKey = 246813579;

// The dummy value of a missing number.
constexpr double kDummy = -999.25;

// True when `v` is the dummy: -4 times it, rounded to the nearest integer, is
// 3997 (so values near -999.25 written with fewer digits count too). Safe for
// any value: infinities, NaN and huge numbers are not the dummy.
inline bool is_dummy_value(double v) {
  const double m = -4.0 * v;
  return m > 3996.0 && m < 3998.0 && std::lround(m) == 3997;
}

// A real that carries an integer (a packed value of ValsMisc1, a count
// computed in reals) as an int32: truncated toward zero. Values at or beyond
// +-2^31, infinities and NaN give 0 rather than an overflow.
inline int32_t truncate_packed(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace tarv
