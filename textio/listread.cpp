#include "textio/listread.hpp"

#include <charconv>
#include <string>
#include <cmath>
#include <limits>

namespace textio {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

namespace {

// Rewrites a Fortran real constant into the form std::from_chars reads:
// optional '-', digits with an optional point, optional 'e' exponent. There
// is no length limit: a number written with many leading zeros or digits is
// still a number. Returns false when the token is not a real constant.
bool normalise_real(std::string_view tok, std::string& out) {
  out.clear();
  if (tok.empty()) return false;
  size_t i = 0;
  if (tok[0] == '+' || tok[0] == '-') {
    if (tok[0] == '-') out.push_back('-');
    ++i;
  }
  std::string_view body = tok.substr(i);
  if (ieq(body, "inf") || ieq(body, "infinity") || ieq(body, "nan")) {
    out.append(body);
    return true;
  }
  int ndig = 0;
  while (i < tok.size() && is_digit(tok[i])) {
    out.push_back(tok[i++]);
    ++ndig;
  }
  if (i < tok.size() && tok[i] == '.') {
    out.push_back(tok[i++]);
    while (i < tok.size() && is_digit(tok[i])) {
      out.push_back(tok[i++]);
      ++ndig;
    }
  }
  if (ndig == 0) return false;
  if (i < tok.size()) {
    const char c = tok[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    out.push_back('e');
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) out.push_back(tok[i++]);
    int edig = 0;
    while (i < tok.size() && is_digit(tok[i])) {
      out.push_back(tok[i++]);
      ++edig;
    }
    if (edig == 0 || i != tok.size()) return false;
  }
  return true;
}

// Converts text that is already in std::from_chars form. A value too small
// for the type reads as zero; one too large is an error, as in Fortran.
template <class F>
bool convert(std::string_view s, F& v) {
  F x = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  if (r.ptr != s.data() + s.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    const size_t e = s.find_first_of("eE");
    if (e == std::string_view::npos || e + 1 >= s.size() || s[e + 1] != '-') return false;
    x = (s[0] == '-') ? -F(0) : F(0);
  } else if (r.ec != std::errc()) {
    return false;
  }
  v = x;
  return true;
}

// The one reader of real numbers, for the PAR file and the survey data
// records alike. The common case, a number already written the way
// std::from_chars reads it (an optional '-', then a digit or a point), is
// converted in place; anything else (a '+' sign, a D or Q exponent, an
// exponent without its letter, inf or nan) is rewritten first.
template <class F>
bool parse_real_as(std::string_view tok, F& v) {
  if (tok.empty()) return false;
  const size_t i = tok[0] == '-' ? 1 : 0;
  if (i < tok.size() && (is_digit(tok[i]) || tok[i] == '.') && convert(tok, v)) return true;
  thread_local std::string buf;
  return normalise_real(tok, buf) && convert(std::string_view(buf), v);
}

}  // namespace

bool parse_real(std::string_view tok, double& v) { return parse_real_as(tok, v); }
bool parse_real(std::string_view tok, float& v) { return parse_real_as(tok, v); }

bool parse_int(std::string_view tok, int32_t& v) {
  if (tok.empty()) return false;
  size_t i = 0;
  if (tok[0] == '+') i = 1;
  if (i >= tok.size()) return false;
  const char* b = tok.data() + i;
  const char* e = tok.data() + tok.size();
  if (*b == '-' && i == 1) return false;
  int32_t x = 0;
  auto r = std::from_chars(b, e, x);
  if (r.ec != std::errc() || r.ptr != e) return false;
  v = x;
  return true;
}

ListReader::Item ListReader::next(bool text) {
  if (slashed_) return Item::Null;
  if (repeat_ > 0) {
    --repeat_;
    if (rep_null_) return Item::Null;
    tok_ = rep_tok_;
    return Item::Value;
  }
  while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
  if (pos_ >= s_.size()) return Item::End;
  char c = s_[pos_];
  if (c == '/') {
    slashed_ = true;
    pos_ = s_.size();
    return Item::Null;
  }
  if (c == ',') {
    ++pos_;
    return Item::Null;
  }
  tok_.clear();
  if (text && (c == '\'' || c == '"')) {
    const char q = c;
    ++pos_;
    while (pos_ < s_.size()) {
      if (s_[pos_] == q) {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
          tok_.push_back(q);
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      tok_.push_back(s_[pos_++]);
    }
  } else {
    while (pos_ < s_.size() && !is_blank(s_[pos_]) && s_[pos_] != ',' && s_[pos_] != '/')
      tok_.push_back(s_[pos_++]);
  }
  // One separator after the value: blanks, then at most one comma.
  while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
  if (pos_ < s_.size() && s_[pos_] == ',') ++pos_;

  // A repeat count "r*v" or "r*".
  const size_t star = tok_.find('*');
  if (star != std::string::npos && star > 0) {
    bool digits = true;
    for (size_t k = 0; k < star; ++k) digits = digits && is_digit(tok_[k]);
    if (digits) {
      long r = 0;
      std::from_chars(tok_.data(), tok_.data() + star, r);
      if (r <= 0) return Item::Value;  // leaves the token to fail as a value
      rep_tok_ = tok_.substr(star + 1);
      rep_null_ = rep_tok_.empty();
      repeat_ = r;
      return next(text);
    }
  }
  return Item::Value;
}

int ListReader::read(double& v) {
  switch (next(false)) {
    case Item::End: return kEndOfRecord;
    case Item::Null: return 0;
    case Item::Value: break;
  }
  double x;
  if (!parse_real(tok_, x)) return kBadValue;
  v = x;
  return 0;
}

int ListReader::read(float& v) {
  switch (next(false)) {
    case Item::End: return kEndOfRecord;
    case Item::Null: return 0;
    case Item::Value: break;
  }
  float x;
  if (!parse_real(tok_, x)) return kBadValue;
  v = x;
  return 0;
}

int ListReader::read(int32_t& v) {
  switch (next(false)) {
    case Item::End: return kEndOfRecord;
    case Item::Null: return 0;
    case Item::Value: break;
  }
  int32_t x;
  if (!parse_int(tok_, x)) return kBadValue;
  v = x;
  return 0;
}

int ListReader::read(std::string& v) {
  switch (next(true)) {
    case Item::End: return kEndOfRecord;
    case Item::Null: return 0;
    case Item::Value: break;
  }
  v = tok_;
  return 0;
}

}  // namespace textio
