// The ASCII survey data file (unit 3): a streaming record reader that can
// step back a few records, and the free-format numeric read of one record.
//
// Records are the lines of the file. A record is seen through a 5000-character
// window: longer lines are cut. A line ending of LF or CR LF is accepted (the
// CR is not part of the record); a last line without a line end is still a
// record. Any other byte (tabs, NUL, non-ASCII) is ordinary record text.
//
// The file is read in large blocks; memory does not grow with the file size.
// Going back (the look-ahead at a new flightline, the first station found
// again) returns to a remembered position, the byte offset of a record and its
// record number: the cost of the step does not depend on how many records it
// spans, and nothing of the file is kept.
//
// Both data passes read the file from its start, so only a regular file will
// do: a pipe or a FIFO can be read once only (and a FIFO without a writer
// blocks whoever opens it), and a device such as /dev/zero never ends.
// open() looks at the file with stat() before opening it and refuses anything
// else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarv {

// Characters of a record that are seen; the rest of a longer line is cut.
constexpr size_t kRecordLength = 5000;

// What stat() says of a survey data file, before anything opens it.
enum class SurveyFileKind {
  Regular,     // a regular file: both passes can read it
  Missing,     // stat() failed (errno tells why)
  Folder,      // a directory
  NotRegular,  // a FIFO, a socket, a character or block device
};
SurveyFileKind survey_file_kind(const std::string& path);

class AsciiReader {
 public:
  // A place in the file: the byte offset of the next record to be read, and
  // the number of the record read last (0 at the start of the file).
  struct Position {
    int64_t offset = 0;
    int64_t record = 0;
  };

  AsciiReader();
  ~AsciiReader();
  AsciiReader(const AsciiReader&) = delete;
  AsciiReader& operator=(const AsciiReader&) = delete;

  // Opens an existing regular file for reading; false when it is not one (see
  // survey_file_kind(), checked before the open) or cannot be opened. With
  // `regular_only` false any file is opened (a stream can then be read once:
  // going back fails).
  bool open(const std::string& path, bool regular_only = true);
  void close();
  bool is_open() const { return f_ != nullptr; }

  // Reads the next record; false at the end of the file. The text stays valid
  // until the next call of next(), skip(), seek(), rewind() or close().
  bool next();
  std::string_view record() const { return rec_; }

  // Number (1-based, counted from the start of the file) of the record last
  // read; 0 before the first. Going back lowers it accordingly.
  int64_t record_number() const { return recno_; }

  // Reads and discards up to n records; returns how many there were.
  int64_t skip(int64_t n);

  // Where the next record starts.
  Position tell() const { return {buf_off_ + static_cast<int64_t>(cur_), recno_}; }
  // Goes to a position that tell() returned; next() reads that record again.
  // False when the file cannot be positioned (a stream), which then reads as
  // ended.
  [[nodiscard]] bool seek(const Position& p);
  // Back to the first record of the file; false when the file cannot go back
  // (a stream).
  [[nodiscard]] bool rewind() { return seek(Position{}); }

 private:
  bool fill();

  std::FILE* f_ = nullptr;
  std::vector<char> buf_;
  int64_t buf_off_ = 0;  // file offset of buf_[0]
  size_t buf_len_ = 0;
  size_t cur_ = 0;
  std::string long_;     // a record that crosses a block boundary
  std::string_view rec_;
  int64_t recno_ = 0;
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
// kValuesShort, kValuesEndedBySlash or kValuesBad; `nread`, when given, gets
// the number of leading values that were read (null values count).
int read_values(std::string_view rec, int32_t nvar, double* values, int32_t* nread = nullptr);

// A flight-line number from its column value: nearest integer, halves away
// from zero. Values beyond the 32-bit range saturate; NaN gives the lowest
// 32-bit integer (below any line range).
int32_t round_line(double v);

}  // namespace tarv
