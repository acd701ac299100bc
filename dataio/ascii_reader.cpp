#include "dataio/ascii_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#include "dataio/regular_file.hpp"
#include "textio/listread.hpp"

namespace tarv {

namespace {

constexpr size_t kBlock = size_t(1) << 20;  // 1 MiB read block

// Characters kept of a line that crosses a block: one more than a record, so
// that a CR just after the 5000th character can still be recognised.
constexpr size_t kKeep = kRecordLength + 1;

}  // namespace

SurveyFileKind survey_file_kind(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SurveyFileKind::Missing;
  if (S_ISDIR(st.st_mode)) return SurveyFileKind::Folder;
  return S_ISREG(st.st_mode) ? SurveyFileKind::Regular : SurveyFileKind::NotRegular;
}

AsciiReader::AsciiReader() : buf_(kBlock) {}

AsciiReader::~AsciiReader() { close(); }

bool AsciiReader::open(const std::string& path, bool regular_only) {
  close();
  // The kind of file is checked on the open descriptor, opened without
  // waiting: nothing can replace it by a pipe between the check and the read.
  int status = 0;
  f_ = regular_only ? open_regular_file(path, status) : std::fopen(path.c_str(), "rb");
  if (!f_) return false;
  std::setvbuf(f_, nullptr, _IONBF, 0);  // we read in our own large blocks
  return true;
}

void AsciiReader::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  buf_off_ = 0;
  buf_len_ = cur_ = 0;
  rec_ = {};
  recno_ = 0;
}

bool AsciiReader::fill() {
  buf_off_ += static_cast<int64_t>(buf_len_);
  cur_ = 0;
  buf_len_ = f_ ? std::fread(buf_.data(), 1, buf_.size(), f_) : 0;
  return buf_len_ > 0;
}

bool AsciiReader::seek(const Position& p) {
  rec_ = {};
  recno_ = p.record;
  if (p.offset >= buf_off_ && p.offset <= buf_off_ + static_cast<int64_t>(buf_len_)) {
    cur_ = static_cast<size_t>(p.offset - buf_off_);
    return true;
  }
  buf_len_ = cur_ = 0;
  buf_off_ = p.offset;
  if (f_ && fseeko(f_, static_cast<off_t>(p.offset), SEEK_SET) == 0) return true;
  // A stream cannot go back: it reads as ended from here on.
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  return false;
}

bool AsciiReader::next() {
  if (cur_ >= buf_len_ && !fill()) {
    rec_ = {};
    return false;
  }
  const char* p = buf_.data() + cur_;
  size_t avail = buf_len_ - cur_;
  const void* nl = std::memchr(p, '\n', avail);
  size_t len;
  if (nl) {
    len = static_cast<size_t>(static_cast<const char*>(nl) - p);
    cur_ += len + 1;
    if (len > 0 && p[len - 1] == '\r') --len;
    rec_ = std::string_view(p, std::min(len, kRecordLength));
  } else {
    // The line goes on past this block: keep its first characters, its length
    // and its last character while reading on to its end.
    long_.clear();
    size_t total = 0;
    char last = 0;
    for (;;) {
      long_.append(p, std::min(avail, kKeep - std::min(kKeep, long_.size())));
      total += avail;
      if (avail > 0) last = p[avail - 1];
      cur_ = buf_len_;
      if (!fill()) break;
      p = buf_.data();
      avail = buf_len_;
      nl = std::memchr(p, '\n', avail);
      if (nl) {
        const size_t n = static_cast<size_t>(static_cast<const char*>(nl) - p);
        long_.append(p, std::min(n, kKeep - std::min(kKeep, long_.size())));
        total += n;
        if (n > 0) last = p[n - 1];
        cur_ = n + 1;
        break;
      }
    }
    len = (total > 0 && last == '\r') ? total - 1 : total;
    rec_ = std::string_view(long_.data(), std::min(len, kRecordLength));
  }
  ++recno_;
  return true;
}

int64_t AsciiReader::skip(int64_t n) {
  int64_t k = 0;
  while (k < n && next()) ++k;
  return k;
}

namespace {

inline bool is_sep_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

int read_values_counted(std::string_view s, int32_t nvar, double* v, int32_t& k) {
  const size_t n = s.size();
  size_t i = 0;
  while (k < nvar) {
    while (i < n && is_sep_blank(s[i])) ++i;
    if (i >= n) return kValuesShort;
    const char c = s[i];
    if (c == '/') return kValuesEndedBySlash;
    if (c == ',') {  // null value
      ++i;
      ++k;
      continue;
    }
    const size_t b = i;
    while (i < n && !is_sep_blank(s[i]) && s[i] != ',' && s[i] != '/') ++i;
    const std::string_view tok = s.substr(b, i - b);
    // One separator after the value: blanks, then at most one comma.
    while (i < n && is_sep_blank(s[i])) ++i;
    if (i < n && s[i] == ',') ++i;

    // Values are read by the one number reader of the PAR file too, so a
    // text is the same number in both files.
    double x = 0;
    if (textio::parse_real(tok, x)) {
      v[k++] = x;
      continue;
    }
    const size_t star = tok.find('*');
    if (star != std::string_view::npos && star > 0 &&
        std::all_of(tok.begin(), tok.begin() + static_cast<std::ptrdiff_t>(star), is_digit)) {
      long long reps = 0;
      const auto r = std::from_chars(tok.data(), tok.data() + star, reps);
      if (r.ec != std::errc() || reps <= 0) return kValuesBad;
      const std::string_view rv = tok.substr(star + 1);
      const int32_t cnt = static_cast<int32_t>(std::min<long long>(reps, nvar - k));
      if (rv.empty()) {
        k += cnt;
        continue;
      }
      if (!textio::parse_real(rv, x)) return kValuesBad;
      for (int32_t j = 0; j < cnt; ++j) v[k++] = x;
      continue;
    }
    return kValuesBad;
  }
  return kValuesOk;
}

}  // namespace

int read_values(std::string_view s, int32_t nvar, double* v, int32_t* nread) {
  int32_t k = 0;
  const int status = read_values_counted(s, nvar, v, k);
  if (nread) *nread = k;
  return status;
}

int32_t round_line(double v) {
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v <= lo) return std::numeric_limits<int32_t>::min();
  if (v >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::lround(v));
}

}  // namespace tarv
