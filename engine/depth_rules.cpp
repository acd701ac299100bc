/*
 * Gives each channel its depth after the conductivity search. The channel time is shifted for the
 * receiver delay, then channel_depth picks a rule by ISTEP and pulse length. Half-sine pulses of
 * 1, 2 or 4 ms use fitted log-depth formulas, pulse-free data use the step depth or a power law,
 * ISTEP -2 and -5 use the calibrated table correction, and -4 with a long period has its own
 * formula. Everything else falls back to the step depth. Each depth passes through depth_of, so an
 * overflowing or NaN result becomes no depth with the dummy value.
 */
#include "engine/depth_rules.hpp"

#include <algorithm>
#include <cmath>

namespace tarv {

namespace {

// Constants of the fitted depth formulas that are single-precision values:
// they are held as float and widened, so that the depths agree to the last
// digit with the fitted tables (0.1 widens to 0.10000000149011612).
constexpr double sp(float v) { return static_cast<double>(v); }
constexpr double k0_1 = sp(0.1f);
constexpr double k0_01 = sp(0.01f);
constexpr double k1em6 = sp(1e-6f);
constexpr double k0_8648 = sp(0.8648f), k0_1648 = sp(0.1648f);
constexpr double k0_8201 = sp(0.8201f), k0_3468 = sp(0.3468f);
constexpr double k0_8027 = sp(0.8027f), k0_361 = sp(0.361f);
constexpr double k0_025 = sp(0.025f), k0_08 = sp(0.08f);
constexpr double k0_12 = sp(0.12f), k0_15 = sp(0.15f);
constexpr double k0_6527 = sp(0.6527f), k2_64 = sp(2.64f);

Depth depth_of(double z) {
  if (!std::isfinite(z)) return {};
  return {DepthOutcome::kDepth, z};
}

// Diffusion depth of a step response divided by sqrt(2).
Depth step_depth(double TD, const DepthInput& in) {
  // Since sqrt(TBAR)·ALT is sqrt(TD/(SIG·MU0)), the altitude cancels out of the depth.
  const double TBAR = TD / (in.SIG * in.MU0 * (in.ALT * in.ALT));
  if (!(TBAR > 0)) return {};
  return depth_of(std::sqrt(TBAR) * in.ALT / std::sqrt(2.0));
}

// Half-sine pulse (ISTEP = 0).
Depth half_sine_depth(double TD, const DepthInput& in) {
  const double SIG = in.SIG;
  // Pulse length rounded to whole milliseconds: 0.002 gives 2, and 0.003 gives 3, which has no
  // formula.
  const long P = std::lround(in.PULSE / 0.001);
  const bool idat1 = std::abs(in.IDAT) == 1;
  if (idat1 && P != 1 && P != 2 && P != 4)
    return {DepthOutcome::kPulseNotSupported, kDummy};
  if (!idat1 && P != 1 && P != 2 && P != 4) return {};

  // Time is counted from the pulse's end; a channel inside the pulse gives TBAR at or below 0 and
  // no depth.
  const double TBAR = (TD - in.PULSE) / (in.MU0 * (in.ALT * in.ALT) * SIG);
  if (!(TBAR > 0) || !(SIG > 0)) return {};
  const double DPEN = std::sqrt(TBAR) * in.ALT;
  const double LD = std::log10(DPEN);
  double D = 0;

  if (idat1) {
    if (P == 4) {
      // For abs(IDAT) = 1, log10 depth is linear in LD and log10 SIG. The 1 and 2 ms formulas
      // subtract an extra square term only above 0.01 S/m.
      D = k0_8648 * LD + k0_1648 - k0_1 * std::log10(SIG / k0_1);
    } else if (P == 2) {
      const double L = std::log10(SIG / k0_01);
      D = k0_8201 * LD + k0_3468 - k0_1 * L;
      if (SIG > k0_01) D = D - k0_025 * (L * L);
    } else {
      const double L = std::log10(SIG / k0_01);
      D = k0_8027 * LD + k0_361 - k0_1 * L;
      if (SIG > k0_01) D = D - k0_08 * (L * L);
    }
    return depth_of(std::pow(10.0, D));
  }

  // X combines LD with half of log10(SIG/0.1). C is linear below the lower break, cubic up to the
  // upper limit and 0 above it; for 4 ms, X = 3 leaves C = 0.
  const double L = std::log10(SIG / k0_1);
  const double X = LD + 0.5 * L;
  double C = 0;
  if (P == 4) {
    if (X < 0.714)
      C = 0.399 - (X - 0.714) * 0.68734;
    else if (X <= 2.51)
      C = 1.1256 - (1.3546 - (0.5168 - 0.0619 * X) * X) * X;
    D = 0.7651 * LD + 0.5238 + C - 0.14 * L;
    // Low-X corrections; the 2 and 1 ms ones also need SIG below 0.1 S/m.
    if (X < 2.0) D = D + (2.0 - X) * k0_12 * L;
  } else if (P == 2) {
    if (X < 0.714)
      C = 0.392 - (X - 0.714) * k0_6527;
    else if (X <= 2.38)
      C = 1.1301 - (1.3595 - (0.4991 - 0.0523 * X) * X) * X;
    D = 0.7653 * LD + 0.4762 + C - 0.14 * L;
    if (SIG < k0_1 && X < 1.5) D = D + (1.5 - X) * k0_15 * L;
  } else {
    if (X < 0.7155)
      C = 0.7951 - (X - 0.7155) * 0.9418;
    else if (X <= 2.33)
      C = 1.7571 - (1.676 - (0.5027 - 0.0443 * X) * X) * X;
    D = 1.037343 * LD - 0.18143 + C;
    if (SIG < k0_1 && X < 1.4) D = D + k0_1 * L * (1.4 - X);
  }
  return depth_of(std::pow(10.0, D));
}

}  // namespace

double shifted_channel_time(const DepthInput& in) {
  double TD = in.T;
  if (in.ISTEP == -1 && in.PULSE > k1em6)
    TD = TD - in.ROFF / 2;
  else if (in.ISTEP == -6)
    TD = TD - in.ROFF;
  else if (in.ISTEP == -4 && in.PERIOD < 0.006)
    TD = TD - std::max(in.ROFF / 2, 2e-6);
  return TD;
}

Depth channel_depth(const DepthInput& in, const CalibratedDepthTable* calib) {
  const double TD = shifted_channel_time(in);
  const double SIG = in.SIG;

  if (in.ISTEP == 0) return half_sine_depth(TD, in);

  // A pulse of at most 1e-6 s counts as none: ISTEP 1 gets the step depth, any other type the
  // power law in SIG^1.4.
  if (in.PULSE <= k1em6) {
    if (in.ISTEP == 1) return step_depth(TD, in);
    const double TBAR = (TD - in.ROFF) / (1e4 * in.MU0 * std::pow(SIG, 1.4));
    if (!(TBAR > 0)) return {};
    return depth_of(std::pow(10.0, 0.3822 * (std::log10(TBAR) + k2_64) + 0.66));
  }

  if (in.ISTEP == -5 || in.ISTEP == -2) {
    // Calibrated types need a positive SIG and a prepared table. XS adds half of log10(SIG/0.01)
    // to LD before the table lookup.
    if (!(SIG > k1em6) || calib == nullptr) return {};
    const double arg = (TD - in.ROFF) / (in.MU0 * SIG);
    if (!(arg > 0)) return {};
    const double DPEN = std::sqrt(arg);
    const double LD = std::log10(DPEN);
    const double XS = LD + std::log10(std::sqrt(SIG / k0_01));
    const double C = calibrated_correction(*calib, XS);
    return depth_of(std::pow(10.0, LD - 0.146 + C));
  }

  // Periods below 6 ms were already shifted in shifted_channel_time and take the step depth below.
  if (in.ISTEP == -4 && in.PERIOD >= 0.006) {
    const double TBAR = (TD - in.ROFF) / (900 * in.MU0 * std::pow(SIG, 1.03));
    if (!(TBAR > 0)) return {};
    return depth_of(std::pow(10.0, 0.5069 * std::log10(TBAR) + 1.3328));
  }

  // Every remaining type and pulse combination uses the step depth of the shifted time.
  return step_depth(TD, in);
}

}  // namespace tarv
