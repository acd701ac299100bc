// Fortran list-directed (free-format) input from one record.
//
// Values are separated by blanks, tabs or a comma (with optional blanks
// around it); two commas in a row, or a leading comma, give a null value that
// leaves the variable unchanged; "r*v" repeats v r times and "r*" gives r null
// values; "/" ends the values of the record, leaving the remaining variables
// unchanged. Every read returns a status: 0 when the variable was read (or
// left unchanged by a null or "/"), kEndOfRecord when the record ended before
// the value, and a positive code when the text is not a value of the wanted
// kind (an integer field holding "1.5" or "abc").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

constexpr int kEndOfRecord = -1;
constexpr int kBadValue = 5010;

// Parses a whole token as a Fortran real / integer. Accepts an optional sign,
// digits with an optional decimal point, and an exponent written with E, D or
// Q, or as a bare signed number after the digits ("1.5+3"); inf and nan are
// read as such (a caller that needs a finite value checks it). The token may
// be of any length. parse_real is the one number reader of the program: the
// PAR file records and the survey data records both go through it.
bool parse_real(std::string_view tok, double& v);
bool parse_real(std::string_view tok, float& v);
bool parse_int(std::string_view tok, int32_t& v);

class ListReader {
 public:
  explicit ListReader(std::string_view record) : s_(record) {}

  int read(double& v);
  int read(float& v);
  int read(int32_t& v);
  // A character value: a quoted string, or text up to the next blank, comma
  // or slash.
  int read(std::string& v);

  // Reads several values; stops at and returns the first non-zero status.
  template <class... T>
  int operator()(T&... vars) {
    int st = 0;
    ((st == 0 ? (st = read(vars)) : 0), ...);
    return st;
  }

  // The text not yet consumed.
  std::string_view rest() const { return s_.substr(pos_); }

 private:
  enum class Item { Value, Null, End };
  // Finds the next item; on Value sets tok_.
  Item next(bool text);
  std::string_view s_;
  size_t pos_ = 0;
  bool slashed_ = false;
  long repeat_ = 0;           // remaining repetitions of rep_tok_
  bool rep_null_ = false;
  std::string rep_tok_;
  std::string tok_;
};

// Convenience: reads the values from `record`; returns the status.
template <class... T>
int read_list(std::string_view record, T&... vars) {
  ListReader r(record);
  return r(vars...);
}

}  // namespace textio
