// Depth rules: worked numbers, the calibrated-table ends, the pulse-length
// rounding and refusal, the single-precision constants, the channel-time
// shifts, and the physical ordering of depths (later times and lower
// conductivities reach deeper).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/depth_rules.hpp"
#include "engine/kept_record.hpp"

namespace tarv {
namespace {

constexpr double kMU0 = 1.25663706144e-06;  // 4e-7 times the ten-digit pi

DepthInput input(int ISTEP, int IDAT, double PULSE, double SIG, double T,
                 double ALT = 30.0, double ROFF = 0.0, double PERIOD = 0.04) {
  DepthInput in;
  in.SIG = SIG;
  in.T = T;
  in.ALT = ALT;
  in.MU0 = kMU0;
  in.ISTEP = ISTEP;
  in.IDAT = IDAT;
  in.PULSE = PULSE;
  in.ROFF = ROFF;
  in.PERIOD = PERIOD;
  return in;
}

TEST(DepthRules, StepResponseIsDiffusionDepthOverRootTwo) {
  // ISTEP 1, step data, 0.01 S/m, 30 m, 1 ms: TBAR = 88.42, depth 199.5 m.
  const Depth d = channel_depth(input(1, 1, 0.0, 0.01, 1e-3), nullptr);
  ASSERT_EQ(d.outcome, DepthOutcome::kDepth);
  EXPECT_NEAR(d.z, 199.5, 0.05);
  EXPECT_DOUBLE_EQ(d.z, std::sqrt(1e-3 / (0.01 * kMU0 * 900.0)) * 30.0 / std::sqrt(2.0));
}

TEST(DepthRules, ChannelTimeShiftsBySystemType) {
  const double T = 1e-3, ROFF = 1e-4;
  struct Case {
    int ISTEP;
    double PULSE, PERIOD, expected;
  } cases[] = {
      {-1, 4e-3, 0.04, T - ROFF / 2},   // Hoistem with a pulse
      {-1, 0.0, 0.04, T},               // Hoistem step data: no shift
      {-6, 4e-3, 0.04, T - ROFF},       // two-component waveform
      {-4, 4e-3, 0.005, T - ROFF / 2},  // short period: ROFF/2 ...
      {-4, 4e-3, 0.04, T},              // long period: no shift
      {-2, 4e-3, 0.04, T},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(shifted_channel_time(input(c.ISTEP, -1, c.PULSE, 0.01, T,
                                                30, ROFF, c.PERIOD)),
                     c.expected)
        << "ISTEP " << c.ISTEP;
  }
  // ... but at least 2 microseconds.
  EXPECT_DOUBLE_EQ(
      shifted_channel_time(input(-4, -1, 4e-3, 0.01, T, 30, 1e-6, 0.005)),
      T - 2e-6);
  // The Hoistem depth (last rule) uses the shifted time.
  const Depth d = channel_depth(input(-1, -1, 4e-3, 0.05, T, 40, ROFF), nullptr);
  ASSERT_EQ(d.outcome, DepthOutcome::kDepth);
  EXPECT_DOUBLE_EQ(
      d.z, std::sqrt((T - ROFF / 2) / (0.05 * kMU0 * 1600.0)) * 40 / std::sqrt(2.0));
}

TEST(DepthRules, HalfSinePulseLengthIsRoundedToWholeMilliseconds) {
  // 1.4 ms counts as the 1 ms pulse: same depth as 1 ms exactly would give
  // with the 1 ms formula, evaluated here with the single-precision constants.
  const double SIG = 0.05, T = 3e-3, ALT = 30, PULSE = 0.0014;
  const Depth d = channel_depth(input(0, 1, PULSE, SIG, T, ALT), nullptr);
  ASSERT_EQ(d.outcome, DepthOutcome::kDepth);
  const double LD = std::log10(std::sqrt((T - PULSE) / (kMU0 * ALT * ALT * SIG)) * ALT);
  const double L = std::log10(SIG / double(0.01f));
  const double D = double(0.8027f) * LD + double(0.361f) - double(0.1f) * L -
                   double(0.08f) * L * L;
  EXPECT_DOUBLE_EQ(d.z, std::pow(10.0, D));

  // Pulse lengths without a fitted formula: refused for abs(IDAT) = 1, no
  // depth for the other data types.
  for (double p : {0.003, 0.0026, 0.0004, 0.006}) {
    EXPECT_EQ(channel_depth(input(0, 1, p, SIG, 8e-3), nullptr).outcome,
              DepthOutcome::kPulseNotSupported) << p;
    EXPECT_EQ(channel_depth(input(0, -1, p, SIG, 8e-3), nullptr).outcome,
              DepthOutcome::kPulseNotSupported) << p;
    const Depth none = channel_depth(input(0, 2, p, SIG, 8e-3), nullptr);
    EXPECT_EQ(none.outcome, DepthOutcome::kNoDepth) << p;
    EXPECT_EQ(none.z, kDummy);
  }
}

TEST(DepthRules, FittedConstantsAreSinglePrecisionValues) {
  // 4 ms, abs(IDAT) = 1: with the constants taken as double literals the
  // depth would differ in about the eighth digit.
  const double SIG = 0.2, T = 6e-3, ALT = 35, PULSE = 0.004;
  const Depth d = channel_depth(input(0, -1, PULSE, SIG, T, ALT), nullptr);
  ASSERT_EQ(d.outcome, DepthOutcome::kDepth);
  const double LD = std::log10(std::sqrt((T - PULSE) / (kMU0 * ALT * ALT * SIG)) * ALT);
  const double single = std::pow(
      10.0, double(0.8648f) * LD + double(0.1648f) -
                double(0.1f) * std::log10(SIG / double(0.1f)));
  const double dbl =
      std::pow(10.0, 0.8648 * LD + 0.1648 - 0.1 * std::log10(SIG / 0.1));
  EXPECT_DOUBLE_EQ(d.z, single);
  EXPECT_GT(std::fabs(d.z - dbl), 1e-9 * d.z);

  // Impulse data of the other types: 2.64 is single precision too.
  const double ROFF = 2e-5;
  const Depth e = channel_depth(input(-2, -1, 0.0, SIG, T, ALT, ROFF), nullptr);
  ASSERT_EQ(e.outcome, DepthOutcome::kDepth);
  const double TBAR = (T - ROFF) / (1e4 * kMU0 * std::pow(SIG, 1.4));
  EXPECT_DOUBLE_EQ(e.z, std::pow(10.0, 0.3822 * (std::log10(TBAR) + double(2.64f)) + 0.66));
}

TEST(DepthRules, CalibratedTableEndsAndInterior) {
  KeptRecord kr;
  const double ROFF = 1e-5, SIG = 0.01;  // SIG = 0.01: XS is log10 of DPEN
  struct Case {
    int ISTEP;
    double dpen;      // diffusion depth chosen for the case
    double expected;  // correction C
  } cases[] = {
      {-2, 10.0, double(0.279610753f)},   // below the 37-point table
      {-2, 1000.0, 0.0},                  // above it
      {-5, 10.0, double(0.634062171f)},   // below the 66-point table
      {-5, 2000.0, 0.0},                  // above it
  };
  for (const Case& c : cases) {
    const CalibratedDepthTable* t = prepare_calibrated_table(kr, c.ISTEP);
    ASSERT_NE(t, nullptr);
    // TD - ROFF = dpen^2 MU0 SIG
    const double T = c.dpen * c.dpen * kMU0 * SIG + ROFF;
    const Depth d = channel_depth(input(c.ISTEP, -1, 4e-3, SIG, T, 30, ROFF), t);
    ASSERT_EQ(d.outcome, DepthOutcome::kDepth);
    const double LD = std::log10(std::sqrt((T - ROFF) / (kMU0 * SIG)));
    EXPECT_NEAR(std::log10(d.z), LD - 0.146 + c.expected, 1e-12) << c.ISTEP;
  }

  // Inside the table the correction lies between the neighbouring ordinates
  // (the table decreases monotonically): XS halfway between knots 10 and 11.
  const CalibratedDepthTable* t37 = prepare_calibrated_table(kr, -2);
  const double xs = 0.5 * (double(1.81149352f) + double(1.84814298f));
  const double T = std::pow(10.0, 2 * xs) * kMU0 * SIG + ROFF;
  const Depth d = channel_depth(input(-2, -1, 4e-3, SIG, T, 30, ROFF), t37);
  ASSERT_EQ(d.outcome, DepthOutcome::kDepth);
  const double C = std::log10(d.z) - xs + 0.146;
  EXPECT_LT(C, double(0.145387992f));
  EXPECT_GT(C, double(0.135039091f));
  EXPECT_NEAR(C, 0.5 * (0.145387992 + 0.135039091), 5e-4);
}

TEST(DepthRules, NoDepthInsteadOfNaN) {
  KeptRecord kr;
  const CalibratedDepthTable* t = prepare_calibrated_table(kr, -2);
  struct Case {
    const char* what;
    DepthInput in;
    const CalibratedDepthTable* table;
  } cases[] = {
      {"calibrated, conductivity at the single-precision 1e-6",
       input(-2, -1, 4e-3, double(1e-6f), 1e-3), t},
      {"calibrated, time before the delay", input(-2, -1, 4e-3, 0.01, 1e-5, 30, 2e-5), t},
      {"calibrated type without its table", input(-5, -1, 4e-3, 0.01, 1e-3), nullptr},
      {"impulse data, time at the delay", input(-1, -1, 0.0, 0.01, 2e-5, 30, 2e-5), nullptr},
      {"long period, time before the delay", input(-4, -1, 4e-3, 0.01, 1e-5, 30, 2e-5, 0.01), nullptr},
      {"diffusion depth, negative conductivity", input(-1, -1, 4e-3, -0.01, 1e-3), nullptr},
  };
  for (const Case& c : cases) {
    const Depth d = channel_depth(c.in, c.table);
    EXPECT_EQ(d.outcome, DepthOutcome::kNoDepth) << c.what;
    EXPECT_EQ(d.z, kDummy) << c.what;
  }
}

// Every rule: later channels reach deeper, more conductive ground is seen
// shallower.
TEST(DepthRules, DepthGrowsWithTimeAndShrinksWithConductivity) {
  KeptRecord kr;
  struct Rule {
    const char* what;
    int ISTEP, IDAT;
    double PULSE, PERIOD;
  } rules[] = {
      {"half-sine 1 ms, dB/dt", 0, 1, 1e-3, 0.04},
      {"half-sine 2 ms, dB/dt", 0, 1, 2e-3, 0.04},
      {"half-sine 4 ms, dB/dt", 0, -1, 4e-3, 0.04},
      {"step data", 1, 1, 0.0, 0.04},
      {"impulse data", -2, -1, 0.0, 0.04},
      {"calibrated 37", -2, -1, 4e-3, 0.04},
      {"calibrated 66", -5, -1, 4e-3, 0.04},
      {"long-period waveform", -4, -1, 4e-3, 0.04},
      {"Hoistem", -1, -1, 4e-3, 0.04},
  };
  const std::vector<double> sigs = {0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1.0};
  for (const Rule& r : rules) {
    const CalibratedDepthTable* t = prepare_calibrated_table(kr, r.ISTEP);
    for (double sig : sigs) {
      double last = 0;
      for (double T = r.PULSE + 1e-4; T < r.PULSE + 2e-2; T *= 1.25) {
        const Depth d = channel_depth(input(r.ISTEP, r.IDAT, r.PULSE, sig, T, 30, 1e-5, r.PERIOD), t);
        ASSERT_EQ(d.outcome, DepthOutcome::kDepth) << r.what;
        EXPECT_GT(d.z, last) << r.what << " SIG " << sig << " T " << T;
        last = d.z;
      }
    }
    for (double T : {r.PULSE + 3e-4, r.PULSE + 2e-3, r.PULSE + 1e-2}) {
      double last = 1e30;
      for (double sig : sigs) {
        const Depth d = channel_depth(input(r.ISTEP, r.IDAT, r.PULSE, sig, T, 30, 1e-5, r.PERIOD), t);
        ASSERT_EQ(d.outcome, DepthOutcome::kDepth) << r.what;
        EXPECT_LT(d.z, last) << r.what << " SIG " << sig << " T " << T;
        last = d.z;
      }
    }
  }
}

}  // namespace
}  // namespace tarv
