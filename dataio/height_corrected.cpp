/*
 * Writes the height-corrected stations in two forms. HeightCorrectedText writes a text file:
 * open() puts three header lines, then write() adds one free-form line per station.
 * HeightCorrectedBdb cannot write its header first, because the header holds the record count, so
 * write() streams binary records into a second part while counting them. finish() then writes the
 * header into the first part, closes both, copies them in order into the final .bdb and removes
 * them. The destructor also calls remove_parts(), so parts of a run that never reaches finish()
 * are thrown away.
 */
#include "dataio/height_corrected.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "textio/format.hpp"
#include "textio/safe_file.hpp"

namespace tarv {

bool HeightCorrectedText::open(const std::string& stem, std::span<const double> window_times_us, bool has_txrl,
                               const std::vector<std::string>& inputs) {
  const std::string name = stem + "_height_corrected.dat";
  textio::refuse_input_as_output(name, inputs);
  if (!f_.open(name, false)) return false;
  // Remembered so that write() adds the Tx RL value exactly when the header line chosen next lists
  // it.
  has_txrl_ = has_txrl;
  f_.line(has_txrl ? "/LINE, X, Y, ALT0, Data (NTIMES values), TxRL (HC'd)" : "/LINE, X, Y, ALT0, Data (NTIMES values)");
  std::string s = "/window_midpoint_time_microseconds:";
  textio::put_X(s, 3);
  for (double t : window_times_us) {
    textio::put_X(s, 1);
    textio::put_F(s, t, 10, 3);
  }
  f_.line(s);
  s = "/window_number:";
  // Both labels end at column 38 (35 characters plus 3 blanks, 15 plus 23), and each time (1X,
  // F10.3) and each number (I11) is 11 wide, so window number k stands right-aligned under time k.
  textio::put_X(s, 23);
  for (size_t i = 1; i <= window_times_us.size(); ++i) textio::put_I(s, static_cast<long long>(i), 11);
  f_.line(s);
  return true;
}

void HeightCorrectedText::write(int32_t line, double x, double y, double alt0, std::span<const double> db,
                                double txrl) {
  textio::ListLine l;
  l << line << x << y << static_cast<float>(alt0);
  for (double v : db) l << static_cast<float>(v);
  // Tx RL is passed on as a double, while ALT0 and the amplitudes above were cut to single
  // precision.
  if (has_txrl_) l << txrl;
  f_.line(l.str());
}

}  // namespace tarv

namespace tarv {

namespace {

constexpr size_t kFieldName = 12;

// Cuts a longer name to 12 characters and pads a shorter one with blanks: "ALT0" becomes "ALT0"
// plus 8 blanks.
std::string padded_name(std::string_view n) {
  std::string s(n.substr(0, kFieldName));
  s.resize(kFieldName, ' ');
  return s;
}

void put_le16(std::string& s, int32_t v) {
  // The cast keeps only the low 16 bits; the low byte is written first (little-endian).
  const auto u = static_cast<uint16_t>(v);
  s.push_back(static_cast<char>(u & 0xff));
  s.push_back(static_cast<char>(u >> 8));
}

void put_le32(std::string& s, uint32_t u) {
  for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((u >> (8 * k)) & 0xff));
}

// Stores the value as a 4-byte single-precision real, its bit pattern written low byte first.
void put_real(std::string& s, double v) { put_le32(s, std::bit_cast<uint32_t>(static_cast<float>(v))); }

// Appends the whole file `from` to `to`; false when it cannot be read.
bool append_file(const std::string& from, textio::OutFile& to) {
  std::FILE* f = std::fopen(from.c_str(), "rb");
  if (!f) return false;
  std::vector<char> buf(size_t{1} << 20);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) to.write(std::string_view(buf.data(), n));
  // The loop also ends on a read error; ferror tells that apart from the end of the file.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

std::string bdb_header_bytes(const std::vector<std::string>& names, int32_t NRECORDS) {
  const auto NFIELDS = static_cast<int32_t>(names.size());
  // Each field takes 30 bytes (12 of name, 18 slashes) and the fixed part 20 (2+2+2+4+10 "|").
  // With LINE, X, Y, ALT0 and 20 channels: 24 fields, 740 bytes, 1 block; 137 fields need 4130
  // bytes, so 2 blocks.
  const int64_t used = 30 * int64_t{NFIELDS} + 20;
  const int64_t NBLOCKS = (used + 4095) / 4096;
  std::string s;
  s.reserve(static_cast<size_t>(NBLOCKS * 4096));
  put_le16(s, NFIELDS);
  put_le16(s, static_cast<int32_t>(NBLOCKS));
  put_le16(s, 0);
  put_le32(s, static_cast<uint32_t>(NRECORDS));
  s.append(10, '|');
  for (const auto& n : names) {
    s += padded_name(n);
    s.append(18, '/');
  }
  // Zero bytes fill the rest of the last block, so the records start on a 4096-byte boundary.
  s.resize(static_cast<size_t>(NBLOCKS * 4096), '\0');
  return s;
}

HeightCorrectedBdb::~HeightCorrectedBdb() { remove_parts(); }

// Deletes the part files only after finish() has closed them; the flag is cleared so that a later
// call, such as the destructor's, does not delete them again.
void HeightCorrectedBdb::remove_parts() {
  part1_.discard();
  part2_.discard();
  if (parts_on_disk_) {
    std::remove(tmp1_.c_str());
    std::remove(tmp2_.c_str());
    parts_on_disk_ = false;
  }
}

bool HeightCorrectedBdb::open(const std::string& stem, int32_t NCH, const std::vector<std::string>& inputs) {
  tmp1_ = stem + "_height_corrected.TMP1";
  tmp2_ = stem + "_height_corrected.TMP2";
  final_ = stem + "_height_corrected.bdb";
  for (const std::string* n : {&final_, &tmp1_, &tmp2_}) textio::refuse_input_as_output(*n, inputs);
  // The four fixed fields come first; set_channel_names() overwrites from index 4 on.
  names_ = {"LINE", "X", "Y", "ALT0"};
  char buf[16];
  for (int32_t i = 1; i <= NCH; ++i) {
    std::snprintf(buf, sizeof buf, "CH_%04d", static_cast<int>(i));
    names_.emplace_back(buf);
  }
  nrec_ = 0;
  // When the first part fails, the second is not opened, so is_open() stays false.
  return part1_.open(tmp1_, false) && part2_.open(tmp2_, false);
}

void HeightCorrectedBdb::set_channel_names(const std::vector<std::string>& names) {
  // Names beyond NCH are ignored; fewer names leave the remaining CH_nnnn defaults.
  for (size_t i = 0; i < names.size() && 4 + i < names_.size(); ++i) names_[4 + i] = names[i];
}

void HeightCorrectedBdb::write(int32_t line, double x, double y, double alt0, std::span<const double> db) {
  rec_.clear();
  put_real(rec_, static_cast<double>(line));
  put_real(rec_, x);
  put_real(rec_, y);
  put_real(rec_, alt0);
  for (double v : db) put_real(rec_, v);
  // Records go to the second part; the header is only written in finish(), once the record count
  // is known.
  part2_.write(rec_);
  ++nrec_;
}

bool HeightCorrectedBdb::finish(bool report) {
  if (!is_open()) return true;
  const auto NFIELDS = static_cast<int32_t>(names_.size());
  const std::string header = bdb_header_bytes(names_, static_cast<int32_t>(nrec_));
  // Only now, with the final count, does the header go into the first part.
  part1_.write(header);
  if (report) {
    auto& c = textio::con();
    c.blank();
    c.say("BDB OUTPUT for height corrected (HC) data was selected.");
    c.say("HC BDB OUT Number of fields       =", NFIELDS);
    c.say("HC BDB OUT Number of Data Records =", nrec_);
    c.say("HC BDB OUT Bytes in Header Used   =", 30 * NFIELDS + 20);
    c.say("HC BDB OUT Bytes in Header Total  =", static_cast<int64_t>(header.size()));
    c.blank();
    c.say("BDB OUTPUT column names are;");
    // With NCH = 0 there are four names, so the CH1 line shows ALT0 instead of reading past the
    // end.
    const size_t last = names_.size() - 1;
    c.say("HC BDB OUT column for LINE  is ", padded_name(names_[0]));
    c.say("HC BDB OUT column for X     is ", padded_name(names_[1]));
    c.say("HC BDB OUT column for Y     is ", padded_name(names_[2]));
    c.say("HC BDB OUT column for ALT0  is ", padded_name(names_[3]));
    c.say("HC BDB OUT column for CH1   is ", padded_name(names_[std::min<size_t>(4, last)]));
    c.say("HC BDB OUT column for CHn   is ", padded_name(names_[last]));
  }
  // The parts are put in place under their own names, then joined.
  bool ok = part1_.close();
  // The second part is closed even when the first failed.
  ok = part2_.close() && ok;
  parts_on_disk_ = true;
  textio::OutFile out;
  if (ok && out.open(final_, false)) {
    // Header first, then records; when the header copy fails, the records are not copied.
    ok = append_file(tmp1_, out) && append_file(tmp2_, out);
    if (ok)
      ok = out.close();
    else
      out.discard();
  } else {
    ok = false;
  }
  // Runs on every path, including a final file that could not be opened.
  remove_parts();
  return ok;
}

}  // namespace tarv
