// The ASCII survey data file (unit 3): a streaming record reader that can
// step back a few records, and the free-format numeric read of one record.
//
// Records are the lines of the file. A record is seen through a 5000-character
// window: longer lines are cut. A line ending of LF or CR LF is accepted (the
// CR is not part of the record); a last line without a line end is still a
// record. Any other byte (tabs, NUL, non-ASCII) is ordinary record text.
//
// The file is read in large blocks; memory does not grow with the file size.
// Stepping back uses the offsets of the last few records read (and, for a
// longer step, a re-read from the start mark), never a copy of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarv {

// Characters of a record that are seen; the rest of a longer line is cut.
constexpr size_t kRecordLength = 5000;

class AsciiReader {
 public:
  AsciiReader();
  ~AsciiReader();
  AsciiReader(const AsciiReader&) = delete;
  AsciiReader& operator=(const AsciiReader&) = delete;

  // Opens an existing file for reading; false when it cannot be opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return f_ != nullptr; }

  // Reads the next record; false at the end of the file. The text stays valid
  // until the next call of next(), skip(), step_back(), rewind() or close().
  bool next();
  std::string_view record() const { return rec_; }

  // Number (1-based, counted from the start of the file) of the record last
  // read; 0 before the first. Stepping back lowers it accordingly.
  int64_t record_number() const { return recno_; }

  // Reads and discards up to n records; returns how many there were.
  int64_t skip(int64_t n);

  // Steps back n records so that next() reads them again; never steps back
  // past the start mark (the start of the file, or the point of the last
  // mark_start()). Returns the number of records actually stepped back.
  int64_t step_back(int64_t n);

  // How many recent records are kept for quick stepping back (the ring of
  // record offsets; at least 64, at most 65536); a longer step back re-reads
  // from the start mark.
  void set_history(int64_t n);

  // Makes the current position the limit for step_back().
  void mark_start();

  // Back to the first record of the file; the start mark goes there too.
  void rewind();

 private:
  struct Mark {
    int64_t off;    // file offset where the record starts
    int64_t recno;  // its record number
  };
  bool fill();
  void seek(int64_t off, int64_t recno_before);
  void push_mark(Mark m);

  std::FILE* f_ = nullptr;
  std::vector<char> buf_;
  int64_t buf_off_ = 0;  // file offset of buf_[0]
  size_t buf_len_ = 0;
  size_t cur_ = 0;
  std::string long_;     // a record that crosses a block boundary
  std::string_view rec_;
  int64_t recno_ = 0;

  std::vector<Mark> ring_;  // offsets of the most recent records
  size_t ring_cap_ = 64;
  size_t ring_head_ = 0;    // index of the next slot to write
  size_t ring_size_ = 0;
  Mark floor_{0, 1};        // first record that stepping back may reach
};

// Status of read_values().
constexpr int kValuesOk = 0;
// The record ran out before all values were read (textio::kEndOfRecord).
constexpr int kValuesShort = -1;
// A "/" ended the values before all of them were read: the remaining values
// are missing, as for a short record, but the record was cut on purpose.
constexpr int kValuesEndedBySlash = -2;
// A field is not a number (textio::kBadValue).
constexpr int kValuesBad = 5010;

// Free-format read of `nvar` double values from one record into values[0..nvar).
// Values are separated by blanks (spaces, tabs, CR) or by a comma with
// optional blanks around it; an empty field between commas is a null value
// that leaves its variable unchanged; "r*v" repeats v r times and "r*" gives r
// null values; a "/" ends the values. Values are stored as they are read, so a
// failed read leaves the values before the failing field set. Returns kValuesOk,
// kValuesShort, kValuesEndedBySlash or kValuesBad.
int read_values(std::string_view rec, int32_t nvar, double* values);

// A flight-line number from its column value: nearest integer, halves away
// from zero. Values beyond the 32-bit range saturate; NaN gives the lowest
// 32-bit integer (below any line range).
int32_t round_line(double v);

}  // namespace tarv
