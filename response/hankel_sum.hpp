// The machinery shared by every Hankel-filter kernel (CBC_NEWT, CBC, CDBC):
// the filter abscissae and the two summation passes with their early stop.
#pragma once

#include <cmath>

#include "response/hankel283.hpp"

namespace tarv {

// Filter abscissae lambda(i), i = 1..283 (element 0 unused), each obtained
// from its neighbour toward index 116 by one multiplication with exp(0.2) or
// exp(-0.2).
const double* hankel_lambda();

// exp(-H*lambda(i)), taken as 0 once H*lambda reaches 675.
inline double hankel_height_factor(double H, double lam) {
  const double hl = H * lam;
  return (hl < 675.0) ? std::exp(-hl) : 0.0;
}

// The two passes of a filter sum: upward i = 117..283, then downward
// i = 116..2 (index 1 never contributes). `add(i)` adds the terms of index i
// and returns the term of the tested sum; a pass stops once that term is at
// most 1e-4 of the tested sum `tested`, but only past index 122 (upward) or
// below 106 (downward).
template <class Add>
inline void hankel_passes(Add&& add, const double& tested) {
  for (int i = 117; i <= kHankelPoints; ++i) {
    const double term = add(i);
    if (i > 122 && std::fabs(term) <= 1e-4 * std::fabs(tested)) break;
  }
  for (int i = 116; i >= 2; --i) {
    const double term = add(i);
    if (i < 106 && std::fabs(term) <= 1e-4 * std::fabs(tested)) break;
  }
}

// The running abscissa of the scaled form (IVARIANT = 1) in the order the
// passes visit the indices: y(116) = lambda(116)/P, each step up or down one
// multiplication, restarting from y(116) for the downward pass.
struct RunningAbscissa {
  double y116;
  double y;
  explicit RunningAbscissa(double P) : y116(kHankelLambda116 / P), y(y116) {}
  double at(int i) {
    if (i == 116) y = y116;
    else if (i > 116) y *= kHankelStepUp;
    else y *= kHankelStepDown;
    return y;
  }
};

}  // namespace tarv
