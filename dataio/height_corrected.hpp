// Height-corrected survey data: the channel amplitudes that the engine
// returns corrected to the constant altitude ALT0, one record per station.
// IHC = 1 writes the text file stem + "_height_corrected.dat"; IHC = -1 the
// BDB database stem + "_height_corrected.bdb", made of its header and its
// records, which are written to two temporary parts and joined at the end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "textio/console.hpp"

namespace tarv {

class HeightCorrectedText {
 public:
  // Creates stem + "_height_corrected.dat" and writes its three header lines:
  // the column list, the window mid-point times (microseconds) and the window
  // numbers standing under them. False when the file cannot be created; a
  // name that is one of `inputs` (the run's input files) stops the run. A
  // data output: thrown away when a fatal stop ends the run while it is open.
  bool open(const std::string& stem, std::span<const double> window_times_us, bool has_txrl,
            const std::vector<std::string>& inputs = {});
  // One station: LINE, X, Y, ALT0 and the amplitudes (single precision), and
  // Tx RL last when the data have a Tx RL column; free numeric form.
  void write(int32_t line, double x, double y, double alt0, std::span<const double> db, double txrl);
  // Closes and commits the file; false when a write to it failed.
  bool close() { return f_.close(); }
  bool is_open() const { return f_.is_open(); }
  textio::OutFile& file() { return f_; }

 private:
  textio::OutFile f_;
  bool has_txrl_ = false;
  std::string buf_;
};

// The header of a BDB database with the fields `names` (each cut or padded to
// 12 characters) and NRECORDS records: NFIELDS, NBLOCKS (as many 4096-byte
// blocks as the fields need), a 16-bit zero, NRECORDS, ten "|", per field its
// name and eighteen "/", then zero bytes up to the end of the last block.
std::string bdb_header_bytes(const std::vector<std::string>& names, int32_t NRECORDS);

class HeightCorrectedBdb {
 public:
  HeightCorrectedBdb() = default;
  // A run that ends before finish(): the parts are thrown away.
  ~HeightCorrectedBdb();
  HeightCorrectedBdb(const HeightCorrectedBdb&) = delete;
  HeightCorrectedBdb& operator=(const HeightCorrectedBdb&) = delete;

  // Creates the two parts, stem + "_height_corrected.TMP1" (header) and
  // "_height_corrected.TMP2" (records), for NCH channels named CH_0001,
  // CH_0002, ... False when a part cannot be created; a name that is one of
  // `inputs` (the final name included) stops the run.
  bool open(const std::string& stem, int32_t NCH, const std::vector<std::string>& inputs = {});
  // Channel names taken from an input BDB header (12 characters each).
  void set_channel_names(const std::vector<std::string>& names);
  bool is_open() const { return part2_.is_open(); }
  const std::string& name() const { return final_; }
  int64_t records() const { return nrec_; }

  // One station: LINE, X, Y, ALT0 and the NCH amplitudes as 4-byte reals.
  void write(int32_t line, double x, double y, double alt0, std::span<const double> db);

  // `WRITEHEADERBDB` (with its console report when `report`), then the two
  // parts joined byte for byte into stem + "_height_corrected.bdb" and
  // removed. False when a part or the final file could not be written
  // completely (the final name then keeps its earlier file); the parts are
  // removed in every case.
  bool finish(bool report);

 private:
  void remove_parts();

  std::string tmp1_, tmp2_, final_;
  textio::OutFile part1_, part2_;
  std::vector<std::string> names_;
  int64_t nrec_ = 0;
  bool parts_on_disk_ = false;
  std::string rec_;
};

}  // namespace tarv
