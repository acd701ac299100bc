/*
 * Checks the list-directed reader: read_list fills the given variables in order from one record
 * and returns 0, kEndOfRecord or kBadValue, and parse_real converts a single token. The cases pin
 * down separators, null values, the slash, repeat counts, integer range, quoted and bare strings,
 * and numbers with hundreds of digits.
 */
#include <gtest/gtest.h>

#include "textio/listread.hpp"

using namespace textio;

TEST(ListInput, SeparatorsNullsSlashAndRepeatCounts) {
  struct Case {
    const char* rec;
    int status;
    // The expected values after the read: a variable that the record gives no value for keeps its
    // starting value.
    double a, b, c;  // starting values are 7, 8, 9
  } cases[] = {
      {"1 2 3", 0, 1, 2, 3},
      {"1,2,3", 0, 1, 2, 3},
      {"1\t2 ,  3 extra", 0, 1, 2, 3},
      {"1,,3", 0, 1, 8, 3},       // null value keeps the variable
      {",2", kEndOfRecord, 7, 2, 9},
      {"1 / 5 6", 0, 1, 8, 9},     // slash ends the values
      {"3*2.5", 0, 2.5, 2.5, 2.5},
      {"2*,4", 0, 7, 8, 4},        // two nulls
      {"2*1 x", kBadValue, 1, 1, 9},
      {"1 2", kEndOfRecord, 1, 2, 9},
      {"", kEndOfRecord, 7, 8, 9},
      {"1.5d2 -2E-1 +3.", 0, 150, -0.2, 3},
      {"1.5+2 .5 1", 0, 150, 0.5, 1},
      {"1 abc 3", kBadValue, 1, 8, 9},
      {"1 2 3\r", 0, 1, 2, 3},
  };
  for (const auto& c : cases) {
    double a = 7, b = 8, x = 9;
    EXPECT_EQ(read_list(c.rec, a, b, x), c.status) << c.rec;
    EXPECT_EQ(a, c.a) << c.rec;
    EXPECT_EQ(b, c.b) << c.rec;
    EXPECT_EQ(x, c.c) << c.rec;
  }
}

TEST(ListInput, IntegerReadRejectsRealsAndText) {
  int32_t i = 0;
  EXPECT_EQ(read_list("1.5", i), kBadValue);
  EXPECT_EQ(read_list("abc", i), kBadValue);
  // 99999999999 is beyond the int32_t range, so it is rejected rather than wrapped.
  EXPECT_EQ(read_list("99999999999", i), kBadValue);
  EXPECT_EQ(read_list("+42", i), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(read_list("-7,", i), 0);
  EXPECT_EQ(i, -7);
}

TEST(ListInput, StringsAndMixedKinds) {
  std::string key, name;
  EXPECT_EQ(read_list("#WAVEFORM# 'my wave.txt'", key, name), 0);
  EXPECT_EQ(key, "#WAVEFORM#");
  EXPECT_EQ(name, "my wave.txt");
  EXPECT_EQ(read_list("#WAVEFORM# wave.txt", key, name), 0);
  EXPECT_EQ(name, "wave.txt");
  int32_t n = 0;
  double r = 0;
  EXPECT_EQ(read_list("4 0.5", n, r), 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(r, 0.5);
  float f = 0;
  EXPECT_EQ(read_list("0.1", f), 0);
  EXPECT_EQ(f, 0.1f);  // read straight into single precision
}

TEST(ListInput, NumbersOfAnyLength) {
  // Leading zeros and digits beyond any buffer: still one number, in
  // every form the reader accepts.
  const std::string zeros(400, '0');
  const struct {
    std::string tok;
    double value;
  } cases[] = {
      {zeros + "2.5", 2.5},
      {"+" + zeros + "2.5", 2.5},
      {"-" + zeros + "2.5D2", -250},
      {zeros + "2.5+2", 250},
      {"0." + zeros + "25E402", 25},
      {"2." + std::string(300, '0') + "1", 2},
  };
  for (const auto& c : cases) {
    double d = 0;
    float f = 0;
    // The substr keeps a failure message short despite the 400 leading zeros.
    EXPECT_TRUE(parse_real(c.tok, d)) << c.tok.substr(0, 20);
    EXPECT_DOUBLE_EQ(d, c.value);
    EXPECT_TRUE(parse_real(c.tok, f)) << c.tok.substr(0, 20);
    EXPECT_FLOAT_EQ(f, static_cast<float>(c.value));
  }
  // A rejected token leaves the target unchanged, whether it fails on trailing text or on an
  // exponent beyond the double range; d staying 7 shows this.
  double d = 7;
  EXPECT_FALSE(parse_real(zeros + "2.5x", d));
  EXPECT_FALSE(parse_real(zeros + "1e400", d));
  EXPECT_EQ(d, 7);
}
