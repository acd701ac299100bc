#include "textio/listread.hpp"

#include <charconv>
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
// optional '-', digits with an optional point, optional 'e' exponent.
// Returns false when the token is not a real constant.
bool normalise_real(std::string_view tok, char* buf, size_t cap, size_t& n) {
  n = 0;
  if (tok.empty()) return false;
  size_t i = 0;
  auto push = [&](char c) {
    if (n + 1 >= cap) return false;
    buf[n++] = c;
    return true;
  };
  if (tok[0] == '+' || tok[0] == '-') {
    if (tok[0] == '-' && !push('-')) return false;
    ++i;
  }
  std::string_view body = tok.substr(i);
  if (ieq(body, "inf") || ieq(body, "infinity") || ieq(body, "nan")) {
    for (char c : body)
      if (!push(c)) return false;
    return true;
  }
  int ndig = 0;
  while (i < tok.size() && is_digit(tok[i])) {
    if (!push(tok[i++])) return false;
    ++ndig;
  }
  if (i < tok.size() && tok[i] == '.') {
    if (!push(tok[i++])) return false;
    while (i < tok.size() && is_digit(tok[i])) {
      if (!push(tok[i++])) return false;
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
    if (!push('e')) return false;
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) {
      if (!push(tok[i++])) return false;
    }
    int edig = 0;
    while (i < tok.size() && is_digit(tok[i])) {
      if (!push(tok[i++])) return false;
      ++edig;
    }
    if (edig == 0 || i != tok.size()) return false;
  }
  return true;
}

template <class F>
bool parse_real_as(std::string_view tok, F& v) {
  char buf[160];
  size_t n = 0;
  if (!normalise_real(tok, buf, sizeof buf, n)) return false;
  F x = 0;
  auto r = std::from_chars(buf, buf + n, x);
  if (r.ptr != buf + n) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is an error, as in Fortran.
    const std::string_view s(buf, n);
    const size_t e = s.find('e');
    if (e == std::string_view::npos || e + 1 >= n || s[e + 1] != '-') return false;
    x = (buf[0] == '-') ? -F(0) : F(0);
  } else if (r.ec != std::errc()) {
    return false;
  }
  v = x;
  return true;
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
