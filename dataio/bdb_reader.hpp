// The BDB survey database (unit 3 when NVAR is negative): a binary file of
// fixed-size records of 4-byte reals behind a header that names the fields.
//
// Layout (little-endian integers, IEEE 754 reals):
//   bytes 0-1   NFIELDS, 16-bit: fields per record
//   bytes 2-3   NBLOCKS, 16-bit: header size in 4096-byte blocks (0 means 1)
//   bytes 4-5   not used
//   bytes 6-9   NRECORDS, 32-bit: number of data records
//   bytes 10-19 not used
//   then per field 30 bytes: its 12-character name and 18 bytes not used,
//   padding up to 4096 NBLOCKS bytes (none when the fields need more), and
//   the records, NFIELDS 4-byte reals each, field 1 first.
//
// The records are read as a stream through one fixed buffer: memory does not
// grow with the file. Going back to a record (the first station found again,
// the look-ahead at a new flightline) is a seek to its offset.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "textio/console.hpp"

namespace tarv {

// Largest number of fields a BDB record may have (the station's column-value
// array holds at most 500 values).
constexpr int32_t kMaxBdbFields = 500;

// Size of one header block.
constexpr int64_t kBdbBlock = 4096;

struct BdbHeader {
  int32_t NFIELDS = 0;
  int32_t NBLOCKS = 0;   // as used: 0 in the file is read as 1
  int32_t NRECORDS = 0;
  std::vector<std::string> COLUMNNAME;  // 12 characters each, as in the file
  int64_t used = 0;                     // 30 NFIELDS + 20
  int64_t total = 0;                    // 4096 NBLOCKS
  // Where record 1 starts: the end of the header, or right after the last
  // field descriptor when NBLOCKS is too small for the fields.
  int64_t data_offset() const { return used > total ? used : total; }
  int64_t record_bytes() const { return 4 * static_cast<int64_t>(NFIELDS); }
};

// Name of the column-name dump and of the CSV data dump (IPRINT = -99).
inline constexpr const char* kBdbColumnHeadersFile = "TarvAIR_BDB_column_headers.txt";
inline constexpr const char* kBdbAsciiDataFile = "TarvAIR_BDB_ascii_data.csv";

// Parses the header bytes at the start of a BDB file (`bytes` holds at least
// the first 20 + 30 NFIELDS bytes, or the whole file when shorter). A header
// that cannot be used stops the run (textio::FatalStop): a file shorter than
// its header, NFIELDS zero, negative or above 500. `file_size` is the size of
// the whole file.
BdbHeader parse_bdb_header(std::span<const unsigned char> bytes, int64_t file_size);

class BdbReader {
 public:
  BdbReader() = default;
  ~BdbReader();
  BdbReader(const BdbReader&) = delete;
  BdbReader& operator=(const BdbReader&) = delete;

  // Opens an existing regular file; false when it is not one or cannot be
  // opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // `READHEADERBDB`: reads and checks the header, reports it on the console
  // with the fields of the ten column roles of PAR record 4 (LINE, X, Y, ALT,
  // CH1, CHn, ITXRL, IOFFX, IOFFZ, ITxCrnt; a 0 leaves its role out), writes
  // "TarvAIR_BDB_column_headers.txt" and, with IPRINT = -99, the first line
  // of "TarvAIR_BDB_ascii_data.csv" (neither may be one of `inputs`), and
  // leaves the reader at record 1. A header that cannot be used stops the
  // run.
  const BdbHeader& READHEADERBDB(int32_t IPRINT, const std::array<int32_t, 10>& columns,
                                 const std::vector<std::string>& inputs = {});
  const BdbHeader& header() const { return h_; }

  // `READDATABDB`: the next record into DATAVALUE (NFIELDS values, each
  // 4-byte real widened to double). False at the end of the file (a last
  // record cut short counts as the end): DATAVALUE is then left as it was.
  // With IPRINT = -99 a record read for the first time gets its line in the
  // CSV dump (a record read again after going back is not repeated).
  bool READDATABDB(std::span<double> DATAVALUE);

  // Record number (1-based) of the record read last; 0 before record 1.
  int64_t record() const { return rec_; }
  // Goes back (or on) so that the next read gets record r + 1.
  void seek_record(int64_t r);

  // Complete records in the file after the header.
  int64_t records_present() const;

  // Closes the dump files; false when a write to one of them failed (their
  // names are appended to `failed`).
  void close_dumps(std::vector<std::string>& failed);

 private:
  bool fill(int64_t offset, size_t need);

  int fd_ = -1;
  int64_t file_size_ = 0;
  BdbHeader h_;
  int64_t rec_ = 0;
  int64_t dumped_ = 0;  // records written to the CSV dump
  // Read buffer: bytes [buf_off_, buf_off_ + buf_len_) of the file.
  std::vector<unsigned char> buf_;
  int64_t buf_off_ = 0;
  size_t buf_len_ = 0;
  textio::OutFile names_dump_, csv_dump_;
  std::string line_;
};

// The console warning at the end of data pass 2 when the file ended before
// NRECORDS records were read.
void print_bdb_short_file_warning(int64_t records_read, int32_t NRECORDS);

}  // namespace tarv
