#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>

#include "textio/format.hpp"

using namespace textio;

struct FCase {
  double v;
  int w, d;
  const char* want;
};

TEST(FixedFormat, FwdRoundsJustifiesAndDropsLeadingZeroOnlyWhenNeeded) {
  const FCase cases[] = {
      {-0.001, 8, 2, "   -0.00"},  // negative value rounding to zero keeps its sign
      {0.5, 4, 2, "0.50"},
      {0.5, 3, 2, ".50"},          // no room for the leading zero
      {-0.5, 4, 2, "-.50"},
      {0.5, 2, 2, "**"},
      {123.456, 8, 2, "  123.46"},
      {123.456, 5, 2, "*****"},
      {-999.25, 8, 2, " -999.25"},
      {0.125, 5, 2, " 0.12"},       // exact binary tie: nearest even, as the C library
      {0.135, 5, 2, " 0.14"},       // 0.135 is slightly above the tie in binary
      {3.0, 5, 0, "   3."},         // F5.0 still writes the point
      {1e20, 10, 2, "**********"},
      {0.0, 6, 3, " 0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_F(c.v, c.w, c.d), c.want) << c.v << " F" << c.w << "." << c.d;
}

TEST(FixedFormat, EwdWritesFortranExponentForm) {
  const FCase cases[] = {
      {123.456, 12, 4, "  0.1235E+03"},
      {-123.456, 12, 4, " -0.1235E+03"},
      {0.0, 10, 3, " 0.000E+00"},
      {1e-5, 10, 3, " 0.100E-04"},
      {1e-120, 11, 3, "  0.100-119"},  // three-digit exponents drop the E
      {123.456, 10, 4, "0.1235E+03"},
      {123.456, 8, 4, "********"},
      {9.99996, 11, 4, " 0.1000E+02"},  // rounding carries into the exponent
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_E(c.v, c.w, c.d), c.want) << c.v;
  EXPECT_EQ(fmt_E(123.456, 9, 4), ".1235E+03");  // leading zero dropped to fit
}

TEST(FixedFormat, IwAndAw) {
  EXPECT_EQ(fmt_I(42, 5), "   42");
  EXPECT_EQ(fmt_I(-42, 3), "-42");
  EXPECT_EQ(fmt_I(12345, 4), "****");
  std::string s;
  put_A(s, "abc", 5);
  put_A(s, "abcdef", 4);
  put_X(s, 2);
  EXPECT_EQ(s, "  abcabcd  ");
}

TEST(ListOutput, OneLeadingBlankAndShortestNumbers) {
  EXPECT_EQ(list("LMIN, LMAX =", 100, 200), " LMIN, LMAX = 100 200");
  EXPECT_EQ(list(" XMIN =", 0.1, "  XMAX =", 2.5), "  XMIN = 0.1   XMAX = 2.5");
  EXPECT_EQ(list(1.5, "seconds CPU time used."), " 1.5 seconds CPU time used.");
  EXPECT_EQ(list("a", "b"), " ab");
  EXPECT_EQ(list(0.1f), " 0.1");  // a 32-bit value is written in its own shortest form
  // Plain notation for the magnitudes of coordinates and times, exponent
  // form only far outside them; every form reads back to the same value.
  EXPECT_EQ(list(500000.0, 6194421.8, 1e7, 0.0125, 1e-5), " 500000 6194421.8 10000000 0.0125 0.00001");
  EXPECT_EQ(list(1e-6, 2.5e15, -3e-7f), " 1e-06 2.5e+15 -3e-07");
  EXPECT_EQ(list(), " ");
}

// The fast fixed-point path must give exactly what the exact conversion gives,
// ties and near-ties included.
TEST(FixedFormat, FastPathAgreesWithExactConversion) {
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  for (int k = 0; k < 200000; ++k) {
    const int d = static_cast<int>(next() % 6);
    double v;
    switch (k % 4) {
      case 0: v = static_cast<double>(next() % 2000000) / 1000.0 - 1000.0; break;  // decimals, near ties
      case 1: v = (static_cast<double>(next() % 20001) - 10000.0) / 8.0; break;    // exact binary ties
      case 2: v = static_cast<double>(next()) / 9007199254740992.0 * 1e7; break;
      default: v = -static_cast<double>(next() % 1000) * 0.005; break;
    }
    char want[400];
    auto r = std::to_chars(want, want + sizeof want, v, std::chars_format::fixed, d);
    std::string exact(want, r.ptr);
    if (d == 0) exact += '.';
    const int w = static_cast<int>(exact.size()) + 2;
    ASSERT_EQ(fmt_F(v, w, d), std::string(2, ' ') + exact) << v << " d=" << d;
  }
}
