// Height-corrected survey data: the channel amplitudes that the engine
// returns corrected to the constant altitude ALT0, one record per station.
// IHC = 1 writes the text file stem + "_height_corrected.dat".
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

}  // namespace tarv
