// The shared constants: the worked values of pi, its root and the two
// permeabilities, the dummy test and the truncation of packed integers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/constants.hpp"

namespace tarv {
namespace {

TEST(Constants, WorkedValues) {
  EXPECT_EQ(kPi, 3.1415926536);
  EXPECT_EQ(kSQPI, 1.772453851);
  EXPECT_NEAR(kSQPI * kSQPI, kPi, 1e-9);
  // MU0 of the first call: 4e-7 times the ten-digit pi, 1.25663706144e-6 to
  // the last digit; NEWTEM's: 4e-7 times pi in full precision.
  EXPECT_EQ(kMU0, 1.25663706144e-6);
  EXPECT_EQ(kMU0_NEWTEM, 4e-7 * M_PI);
  EXPECT_NE(kMU0, kMU0_NEWTEM);
  EXPECT_EQ(kCallerKey, 246813579);
  EXPECT_EQ(kDummy, -999.25);
}

TEST(Constants, DummyTest) {
  // -4 v rounded to the nearest integer (halves away from zero) is 3997.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    bool dummy;
  } cases[] = {
      {-999.25, true},    {-999.2, true},      {-999.3, true},    {-999.125, true},
      {-999.0, false},    {-999.375, false},   {-999.1249, false}, {999.25, false},
      {0.0, false},       {1e300, false},      {-1e300, false},    {inf, false},
      {-inf, false},      {std::nan(""), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dummy_value(c.v), c.dummy) << c.v;
}

TEST(Constants, TruncationOfPackedIntegers) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    int32_t n;
  } cases[] = {
      {7.9, 7},           {-7.9, -7},          {0.5, 0},
      {-0.5, 0},          {246813579.0, 246813579},
      {2147483647.9, 2147483647},              {-2147483647.9, -2147483647},
      {2147483648.0, 0},  {-2147483648.0, 0},  {1e19, 0},
      {inf, 0},           {-inf, 0},           {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_packed(c.v), c.n) << c.v;
}

}  // namespace
}  // namespace tarv
