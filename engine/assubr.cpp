/*
 * Finds a half-sine channel's starting conductivity by a damped Newton search on the spline Cv of
 * the characteristic curve that CHRSTC stores, updating the caller's TAU0, TAU and SIG in place.
 */
#include "engine/assubr.hpp"

#include <cmath>

#include "engine/splines.hpp"

namespace tarv {

void ASSUBR(int NSPLN, double ALTR, double DBI, double& TAU0, double& TAU,
            double& SIG, bool& OK, const CharacteristicCurves& curves, int LIMIT,
            int IPRINT, EngineSink& out) {
  OK = false;
  double damping = 0.5;
  double prev = 0.0;
  // Works on S; SIG is written only after a step is accepted, so on any early return it keeps the
  // last accepted value.
  double S = SIG;
  const auto curve = [&](double x) {
    return DSPLE(1, NSPLN, curves.tau, curves.vbar, curves.Cv, x);
  };
  for (int k = 0;; ) {
    const double lt = std::log10(TAU);
    const double c0 = curve(lt);
    const double V = std::pow(10.0, c0);
    const double g = (ALTR - 1) / std::sqrt(TAU0);
    const double f = std::exp(-g) / (ALTR * S);
    const double E = f * V;
    const double dE = -f * V * (curve(lt + 0.1) - c0) / 0.1 / S - (1 + g / 2) * E / S;
    const double ratio = std::fabs(DBI - E) / DBI;
    if (IPRINT == 1) {
      out.say(" EOI =", DBI, "  ECALC =", E, "  DECALC =", dE);
      out.say(" ASSUBR ITER =", k, "  RAT =", ratio, "  SIG =", S);
    }
    if (ratio < 0.4) {
      OK = true;
      return;
    }
    double step = (DBI - E) / dE;
    // A curve that gives no usable model leaves the conductivity as it is.
    if (std::isnan(step)) return;
    // A sign change halves the damping, e.g. 0.5 to 0.25, tightening the cap on later steps.
    if (k > 0 && step * prev < 0) damping = damping / 2;
    // With S = 0.1 and damping 0.5, a step of -0.3 is cut to -0.05; since damping never exceeds
    // 0.5, the next S is at least half of S.
    if (std::fabs(step) > S * damping) step = std::copysign(S * damping, step);
    k = k + 1;
    prev = step;
    if (k > LIMIT) {
      if (IPRINT == 1) out.say(" ******", LIMIT, " ITERATIONS INSUFFICIENT in subr. ASSUBR");
      return;
    }
    if (std::fabs(step / S) <= 0.05) {
      if (IPRINT == 1) out.say(" ****** Inversion has stalled in subr. ASSUBR");
      return;
    }
    const double next = S + step;
    // Both times scale as 1/S: going from S = 0.1 to 0.05 doubles TAU0 and TAU.
    TAU0 = TAU0 * (S / next);
    TAU = TAU * (S / next);
    S = next;
    SIG = S;
  }
}

}  // namespace tarv
