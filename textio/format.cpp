#include "textio/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace textio {

namespace {

void stars(std::string& out, int w) {
  if (w > 0) out.append(static_cast<size_t>(w), '*');
}

// Right-justifies `s` in `w` characters, or writes asterisks when it does not
// fit.
void justify(std::string& out, std::string_view s, int w) {
  if (static_cast<int>(s.size()) > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<size_t>(w) - s.size(), ' ');
  out.append(s);
}

// Non-finite values are written as Fortran does: "NaN", "Infinity" or "Inf"
// with a sign for negative infinity, or asterisks when the field is too narrow.
bool put_nonfinite(std::string& out, double v, int w) {
  if (std::isnan(v)) {
    justify(out, "NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    const bool neg = v < 0;
    std::string s = w >= 8 + (neg ? 1 : 0) ? "Infinity" : "Inf";
    if (neg) s.insert(s.begin(), '-');
    justify(out, s, w);
    return true;
  }
  return false;
}

}  // namespace

void put_I(std::string& out, long long v, int w) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  justify(out, std::string_view(buf, static_cast<size_t>(r.ptr - buf)), w);
}

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Fixed-point digits of v with d decimals when a plain product settles the
// rounding: v * 10^d is computed with one rounding error of at most half an
// ulp, so unless that product lies within an ulp of a rounding tie, its
// nearest integer is the nearest integer of the exact value. Writes the
// digits (as std::to_chars would) and returns their count, or 0 when the
// exact conversion is needed.
size_t fast_fixed(char* buf, double v, int d) {
  if (d < 0 || d > 9) return 0;
  const double y = std::fabs(v) * kPow10[d];
  if (!(y < 1e15)) return 0;
  const double fl = std::floor(y);
  const double f = y - fl;
  const double margin = 4.0 * 2.220446049250313e-16 * (y + 1.0);
  if (std::fabs(f - 0.5) <= margin) return 0;
  const unsigned long long n = static_cast<unsigned long long>(fl) + (f > 0.5 ? 1 : 0);
  const auto scale = static_cast<unsigned long long>(kPow10[d]);
  const unsigned long long ip = n / scale;
  unsigned long long fp = n % scale;
  size_t k = 0;
  if (std::signbit(v)) buf[k++] = '-';
  k += static_cast<size_t>(std::to_chars(buf + k, buf + 40, ip).ptr - (buf + k));
  if (d > 0) {
    buf[k++] = '.';
    for (int i = d; i > 0; --i) {
      buf[k + static_cast<size_t>(i) - 1] = static_cast<char>('0' + fp % 10);
      fp /= 10;
    }
    k += static_cast<size_t>(d);
  }
  return k;
}

}  // namespace

void put_F(std::string& out, double v, int w, int d) {
  if (put_nonfinite(out, v, w)) return;
  char buf[400];
  if (size_t n = fast_fixed(buf, v, d); n > 0) {
    if (d == 0) buf[n++] = '.';
    const std::string_view s(buf, n);
    if (static_cast<int>(n) <= w) {
      out.append(static_cast<size_t>(w) - n, ' ');
      out.append(s);
      return;
    }
  }
  auto r = std::to_chars(buf, buf + sizeof buf - 2, v, std::chars_format::fixed, d);
  if (r.ec != std::errc()) {
    stars(out, w);
    return;
  }
  size_t n = static_cast<size_t>(r.ptr - buf);
  if (d == 0) buf[n++] = '.';  // Fortran always writes the decimal point
  std::string_view s(buf, n);
  if (static_cast<int>(n) > w) {
    // Drop the optional leading zero of a value below 1 when that makes it fit.
    const bool neg = s[0] == '-';
    const size_t z = neg ? 1 : 0;
    if (static_cast<int>(n) == w + 1 && s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') {
      if (neg) out.append(1, '-');
      out.append(s.substr(z + 1));
      return;
    }
    stars(out, w);
    return;
  }
  justify(out, s, w);
}

void put_E(std::string& out, double v, int w, int d) {
  if (put_nonfinite(out, v, w)) return;
  if (d < 1) {
    stars(out, w);
    return;
  }
  // Significant digits d1..dd and the exponent for the form 0.d1d2...dd E+ee.
  char digits[400];
  int exp10 = 0;
  const bool neg = std::signbit(v);
  const double a = std::fabs(v);
  if (a == 0.0) {
    std::memset(digits, '0', static_cast<size_t>(d));
  } else {
    char buf[420];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, d - 1);
    if (r.ec != std::errc()) {
      stars(out, w);
      return;
    }
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    const size_t epos = s.find('e');
    int k = 0;
    for (size_t i = 0; i < epos; ++i)
      if (s[i] != '.') digits[k++] = s[i];
    exp10 = std::atoi(std::string(s.substr(epos + 1)).c_str()) + 1;
  }
  std::string body;
  body.reserve(static_cast<size_t>(w) + 8);
  if (neg && a != 0.0) body.push_back('-');
  body.append("0.");
  body.append(digits, static_cast<size_t>(d));
  const int ae = std::abs(exp10);
  char eb[8];
  if (ae <= 99) {
    eb[0] = 'E';
    eb[1] = exp10 < 0 ? '-' : '+';
    eb[2] = static_cast<char>('0' + ae / 10);
    eb[3] = static_cast<char>('0' + ae % 10);
    body.append(eb, 4);
  } else if (ae <= 999) {
    eb[0] = exp10 < 0 ? '-' : '+';
    eb[1] = static_cast<char>('0' + ae / 100);
    eb[2] = static_cast<char>('0' + ae / 10 % 10);
    eb[3] = static_cast<char>('0' + ae % 10);
    body.append(eb, 4);
  } else {
    stars(out, w);
    return;
  }
  if (static_cast<int>(body.size()) > w) {
    const size_t z = body[0] == '-' ? 1 : 0;
    if (static_cast<int>(body.size()) == w + 1) {
      body.erase(z, 1);  // the optional leading zero
      out.append(body);
      return;
    }
    stars(out, w);
    return;
  }
  justify(out, body, w);
}

void put_A(std::string& out, std::string_view s, int w) {
  if (w <= 0) return;
  if (static_cast<int>(s.size()) >= w) {
    out.append(s.substr(0, static_cast<size_t>(w)));
  } else {
    out.append(static_cast<size_t>(w) - s.size(), ' ');
    out.append(s);
  }
}

std::string fmt_I(long long v, int w) {
  std::string s;
  put_I(s, v, w);
  return s;
}
std::string fmt_F(double v, int w, int d) {
  std::string s;
  put_F(s, v, w, d);
  return s;
}
std::string fmt_E(double v, int w, int d) {
  std::string s;
  put_E(s, v, w, d);
  return s;
}

namespace {

// Shortest round-trip digits, in plain decimal notation for magnitudes a
// reader takes in at a glance (coordinates, times, conductivities) and in
// exponent form only for very small or very large values.
template <class F>
void put_shortest_real(std::string& out, F v) {
  char buf[64];
  const F a = v < 0 ? -v : v;
  const bool plain = a == 0 || (a >= F(1e-5) && a < F(1e15));
  auto r = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                 : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (r.ec != std::errc()) r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<size_t>(r.ptr - buf));
}

}  // namespace

void put_shortest(std::string& out, double v) { put_shortest_real(out, v); }
void put_shortest(std::string& out, float v) { put_shortest_real(out, v); }
void put_shortest(std::string& out, long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<size_t>(r.ptr - buf));
}

std::string_view trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

std::string_view trim(std::string_view s) {
  s = trim_right(s);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string to_upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace textio
