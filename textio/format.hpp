// Fortran-style formatted output: the fixed edit descriptors Iw, Fw.d, Ew.d,
// Aw and nX, and list-directed (free-format) lines.
//
// Fixed fields are right-justified; a value that does not fit is w asterisks;
// the leading zero of a value below 1 is dropped only when the field has no
// room for it; rounding is to nearest from the exact binary value.
//
// Every routine appends to a std::string so that a whole output record can be
// assembled in one buffer and written with one call.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace textio {

void put_I(std::string& out, long long v, int w);           // Iw
void put_F(std::string& out, double v, int w, int d);       // Fw.d
void put_E(std::string& out, double v, int w, int d);       // Ew.d
void put_A(std::string& out, std::string_view s, int w);    // Aw
inline void put_A(std::string& out, std::string_view s) { out.append(s); }  // A
inline void put_X(std::string& out, int n) { out.append(static_cast<size_t>(n), ' '); }  // nX

std::string fmt_I(long long v, int w);
std::string fmt_F(double v, int w, int d);
std::string fmt_E(double v, int w, int d);

// Shortest text that reads back to the same value: plain decimal notation
// from 1e-5 up to 1e15 ("500000", "0.0125"), exponent form outside.
void put_shortest(std::string& out, double v);
void put_shortest(std::string& out, float v);
void put_shortest(std::string& out, long long v);

// Text with trailing blanks removed.
std::string_view trim_right(std::string_view s);
// Text with leading and trailing blanks removed.
std::string_view trim(std::string_view s);
// Upper-case copy (ASCII letters only).
std::string to_upper(std::string_view s);

// One list-directed line. It starts with one blank; a number is preceded by a
// blank separator; a text item follows a text item directly (as Fortran
// writes adjacent character items) and a number with one blank between them.
class ListLine {
 public:
  ListLine() : s_(" ") {}
  ListLine& operator<<(std::string_view t) {
    if (!first_ && !last_text_) s_.push_back(' ');
    s_.append(t);
    first_ = false;
    last_text_ = true;
    return *this;
  }
  ListLine& operator<<(const char* t) { return *this << std::string_view(t); }
  ListLine& operator<<(const std::string& t) { return *this << std::string_view(t); }
  ListLine& operator<<(char c) { return *this << std::string_view(&c, 1); }
  template <std::integral I>
    requires(!std::same_as<I, char> && !std::same_as<I, bool>)
  ListLine& operator<<(I v) {
    sep();
    put_shortest(s_, static_cast<long long>(v));
    return *this;
  }
  ListLine& operator<<(double v) {
    sep();
    put_shortest(s_, v);
    return *this;
  }
  ListLine& operator<<(float v) {
    sep();
    put_shortest(s_, v);
    return *this;
  }
  const std::string& str() const { return s_; }

 private:
  void sep() {
    if (!first_) s_.push_back(' ');
    first_ = false;
    last_text_ = false;
  }
  std::string s_;
  bool first_ = true;
  bool last_text_ = true;
};

// Builds one list-directed line from its items.
template <class... Items>
std::string list(const Items&... items) {
  ListLine l;
  (void)(l << ... << items);
  return l.str();
}

}  // namespace textio
