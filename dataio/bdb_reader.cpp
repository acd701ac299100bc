/*
 * Reads a BDB survey database through one POSIX descriptor. READHEADERBDB must run before any
 * record read: it parses the header, reports it, opens the name and CSV dumps and puts the reader
 * at record 1. After that, READDATABDB takes records in order and seek_record moves freely between
 * them. Every read goes through fill(), which keeps one window of the file in buf_ and refills it
 * with pread only when the bytes asked for lie outside it.
 */
#include "dataio/bdb_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "dataio/ascii_reader.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/safe_file.hpp"

namespace tarv {

namespace {

// Bytes of the fixed part of the header, and of one field descriptor.
constexpr int64_t kFixedHeader = 20;
// Each descriptor starts with its field name, kNameLength bytes long.
constexpr int64_t kDescriptor = 30;
constexpr int64_t kNameLength = 12;
// The read buffer: large enough that a record never costs a system call.
constexpr size_t kBufferBytes = size_t{1} << 20;

// Built byte by byte, so the result does not depend on host order; the int16_t cast makes a stored
// 0xFF 0xFF read as -1.
int16_t le16(const unsigned char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
int32_t le32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Each message line is indented one space and the block is framed by blank lines before FatalStop
// is thrown.
[[noreturn]] void header_error(const std::vector<std::string>& lines) {
  std::vector<std::string> out{""};
  for (const auto& l : lines) out.push_back(" " + l);
  out.emplace_back("");
  throw textio::FatalStop(std::move(out), true, textio::kProgramAborted);
}

[[noreturn]] void short_file(int64_t file_size, int64_t header_bytes) {
  header_error({">>>>> ERROR: The BDB data file is shorter than its header.",
                textio::list(">>>>>        Bytes in the file              =", file_size).substr(1),
                textio::list(">>>>>        Bytes its header says it holds =", header_bytes).substr(1)});
}

// Widens n little-endian 4-byte reals to double.
void widen(const unsigned char* p, std::span<double> out) {
  // memcpy needs no alignment of `p`; on a big-endian host the bytes are swapped before the bits
  // are read as a float.
  for (size_t i = 0; i < out.size(); ++i, p += 4) {
    uint32_t u;
    std::memcpy(&u, p, 4);
    if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
    out[i] = static_cast<double>(std::bit_cast<float>(u));
  }
}

}  // namespace

// Example: NFIELDS 3 and NBLOCKS 1 give used 110, total 4096, records starting at byte 4096 and 12
// bytes each.
BdbHeader parse_bdb_header(std::span<const unsigned char> bytes, int64_t file_size) {
  if (bytes.size() < static_cast<size_t>(kFixedHeader)) short_file(file_size, kFixedHeader);
  BdbHeader h;
  h.NFIELDS = le16(bytes.data());
  h.NBLOCKS = le16(bytes.data() + 2);
  h.NRECORDS = le32(bytes.data() + 6);
  if (h.NFIELDS < 1 || h.NFIELDS > kMaxBdbFields)
    header_error({">>>>> ERROR: The BDB data file header is not usable:",
                  textio::list(">>>>>        its number of fields is", h.NFIELDS).substr(1),
                  textio::list(">>>>>        (it must lie between 1 and", kMaxBdbFields).substr(1) + ")."});
  // A stored 0 still means one 4096-byte block.
  if (h.NBLOCKS == 0) h.NBLOCKS = 1;
  h.used = kDescriptor * h.NFIELDS + kFixedHeader;
  h.total = kBdbBlock * h.NBLOCKS;
  // The file must reach where records start, and the bytes given must cover every descriptor.
  if (file_size < h.data_offset() || bytes.size() < static_cast<size_t>(h.used)) short_file(file_size, h.data_offset());
  h.COLUMNNAME.reserve(static_cast<size_t>(h.NFIELDS));
  for (int32_t i = 0; i < h.NFIELDS; ++i) {
    const auto* p = reinterpret_cast<const char*>(bytes.data() + kFixedHeader + kDescriptor * i);
    // The name keeps all 12 bytes, padding included.
    h.COLUMNNAME.emplace_back(p, static_cast<size_t>(kNameLength));
  }
  return h;
}

BdbReader::~BdbReader() { close(); }

bool BdbReader::open(const std::string& path) {
  close();
  // The kind is checked again with fstat on the open descriptor. O_NONBLOCK keeps the open from
  // waiting on a FIFO.
  if (survey_file_kind(path) != SurveyFileKind::Regular) return false;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat sb {};
  if (::fstat(fd_, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    close();
    return false;
  }
  file_size_ = static_cast<int64_t>(sb.st_size);
  // buf_len_ 0 makes the first fill() read.
  buf_.assign(kBufferBytes, 0);
  buf_off_ = 0;
  buf_len_ = 0;
  rec_ = 0;
  return true;
}

void BdbReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Makes bytes [offset, offset + need) available in the buffer; false when
// the file ends before them.
bool BdbReader::fill(int64_t offset, size_t need) {
  // Bytes already in the window cost no read. Otherwise the window is re-based at `offset` and
  // filled as far as it goes, so the following records are served from memory.
  if (offset >= buf_off_ && offset + static_cast<int64_t>(need) <= buf_off_ + static_cast<int64_t>(buf_len_))
    return true;
  if (buf_.size() < need) buf_.resize(need);
  buf_off_ = offset;
  buf_len_ = 0;
  while (buf_len_ < buf_.size()) {
    const ssize_t n = ::pread(fd_, buf_.data() + buf_len_, buf_.size() - buf_len_,
                              static_cast<off_t>(offset + static_cast<int64_t>(buf_len_)));
    // pread is retried after EINTR and called again after a short read; 0 means the file ended.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buf_len_ += static_cast<size_t>(n);
  }
  return buf_len_ >= need;
}

const BdbHeader& BdbReader::READHEADERBDB(int32_t IPRINT, const std::array<int32_t, 10>& columns,
                                          const std::vector<std::string>& inputs) {
  auto& c = textio::con();
  // Enough bytes for the largest header allowed, 20 + 30 × 500 = 15020, or the whole file when it
  // is shorter.
  const int64_t prefix = std::min<int64_t>(file_size_, kFixedHeader + kDescriptor * kMaxBdbFields);
  fill(0, static_cast<size_t>(prefix));
  const std::span<const unsigned char> bytes(buf_.data(), std::min(buf_len_, static_cast<size_t>(prefix)));
  if (bytes.size() < 10) short_file(file_size_, kFixedHeader);
  c.blank();
  c.say("BDB file header information ;");
  // The counts are printed from the raw bytes before parse_bdb_header checks them, so an unusable
  // count appears in the report before the run stops.
  c.say("Number of Fields       =", static_cast<int32_t>(le16(bytes.data())));
  c.say("Number of Data Records =", le32(bytes.data() + 6));
  h_ = parse_bdb_header(bytes, file_size_);

  textio::refuse_input_as_output(kBdbColumnHeadersFile, inputs);
  // A dump is written only when its file opens.
  if (names_dump_.open(kBdbColumnHeadersFile)) {
    for (int32_t i = 1; i <= h_.NFIELDS; ++i) {
      std::string s = " ";
      textio::put_I(s, i, 5);
      s += " = ";
      s += h_.COLUMNNAME[static_cast<size_t>(i - 1)];
      names_dump_.line(s);
    }
  }
  if (IPRINT == -99) {
    textio::refuse_input_as_output(kBdbAsciiDataFile, inputs);
    if (csv_dump_.open(kBdbAsciiDataFile)) {
      std::string s;
      for (const auto& n : h_.COLUMNNAME) s += n + ",";
      csv_dump_.line(s);
    }
  }

  c.say("Bytes in Header Used   =", h_.used);
  c.say("Bytes in Header Total  =", h_.total);
  c.blank();
  c.say("Your parameter file has defined these BDB file columns;");
  c.say("(undefined columns are not listed)");
  static const char* labels[10] = {"BDB column for LINE   :", "BDB column for X      :", "BDB column for Y      :",
                                   "BDB column for ALT    :", "BDB column for CH1    :", "BDB column for CHn    :",
                                   "BDB column for ITXRL  :", "BDB column for IOFFX  :", "BDB column for IOFFZ  :",
                                   "BDB column for ITxCrnt:"};
  for (size_t k = 0; k < 10; ++k) {
    const int32_t col = columns[k];
    // A role given 0 is not defined and is left out.
    if (col == 0) continue;
    // A column beyond the fields has no name; the column check that follows
    // the report says so.
    const std::string name = (col >= 1 && col <= h_.NFIELDS) ? h_.COLUMNNAME[static_cast<size_t>(col - 1)] : "";
    c.say(labels[k], name);
  }
  c.blank();
  // Record 0 is read last, so the next read gets record 1.
  seek_record(0);
  dumped_ = 0;
  return h_;
}

// A negative record clamps to 0.
void BdbReader::seek_record(int64_t r) { rec_ = std::max<int64_t>(r, 0); }

int64_t BdbReader::records_present() const {
  const int64_t rb = h_.record_bytes();
  // A trailing partial record is not counted. Example: records at 4096, 12 bytes each, file size
  // 4130 gives 34 / 12 = 2.
  if (rb <= 0 || file_size_ <= h_.data_offset()) return 0;
  return (file_size_ - h_.data_offset()) / rb;
}

bool BdbReader::READDATABDB(std::span<double> DATAVALUE) {
  const int64_t rb = h_.record_bytes();
  if (rb <= 0 || fd_ < 0) return false;
  const int64_t at = h_.data_offset() + rec_ * rb;
  // A last record cut short reads as the end: rec_ and DATAVALUE stay as they were.
  if (!fill(at, static_cast<size_t>(rb))) return false;
  const unsigned char* p = buf_.data() + (at - buf_off_);
  // Entries of DATAVALUE beyond NFIELDS keep their values.
  const size_t n = std::min(DATAVALUE.size(), static_cast<size_t>(h_.NFIELDS));
  widen(p, DATAVALUE.first(n));
  ++rec_;
  // dumped_ holds the highest record dumped, so records read again after going back add no lines.
  if (csv_dump_.is_open() && rec_ > dumped_) {
    dumped_ = rec_;
    line_.clear();
    for (size_t i = 0; i < n; ++i) {
      textio::put_shortest(line_, DATAVALUE[i]);
      line_ += ',';
    }
    csv_dump_.line(line_);
  }
  return true;
}

void BdbReader::close_dumps(std::vector<std::string>& failed) {
  // Only files that are open are closed; the name of each one whose close reports a failed write
  // is added to `failed`.
  for (textio::OutFile* f : {&names_dump_, &csv_dump_})
    if (f->is_open() && !f->close()) failed.push_back(f->name());
}

void print_bdb_short_file_warning(int64_t records_read, int32_t NRECORDS) {
  auto& c = textio::con();
  c.blank();
  c.say(">>>>> WARNING: BDB data file appears to have ended");
  c.say(">>>>>          before the expected number of records");
  c.say(">>>>>          was read.");
  c.say(">>>>>         Actual records read before end-of-file =", records_read);
  c.say(">>>>>         BDB header expects number of records   =", NRECORDS);
  c.blank();
}

}  // namespace tarv
