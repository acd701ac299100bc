// Data pass 1, the flightline check: reads the ASCII survey file once to find
// how many flightlines fall in the selected line range and coordinate window
// and how long each one is, counts the records, and leaves the file at its
// first record that is not a leading comment, ready for data pass 2.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "dataio/ascii_reader.hpp"
#include "dataio/record_class.hpp"
#include "dataio/run_config.hpp"

namespace tarv {

struct Pass1Result {
  // Number of flightlines found (it starts at 1 with the first line; 0 for a
  // BDB file, which gets no flightline check).
  int32_t line_count = 0;
  // Straight-line length of each flightline, first to last accepted station
  // (coordinate units, single precision); MAXDIST[k-1] is line k. The table
  // grows with the number of lines (no fixed limit).
  std::vector<float> MAXDIST;
  int64_t record_count = 0;  // records read in this pass
  bool colons_seen = false;
  // The file holds nothing but leading comment records: " ERROR >>>>> No data
  // in file. <<<<<" was printed; the station loop is to be skipped.
  bool no_data = false;

  // Length of flightline k (1-based); 0 outside the table.
  float maxdist(int32_t k) const {
    return (k >= 1 && static_cast<size_t>(k) <= MAXDIST.size()) ? MAXDIST[static_cast<size_t>(k - 1)] : 0.0f;
  }
};

// Runs data pass 1 on the open survey file `data` (ASCII when cfg.NVAR > 0).
// `st` is sized for the run and keeps the line-header mode and the slash
// warning for pass 2. ISTART (the engine's first-call flag) is set to 0.
// For a BDB file (cfg.NVAR < 0) only the console lines are written and
// `read_bdb_header` (the BDB header reader, when given) is called in place of
// the flightline check.
// On return the file is positioned for pass 2 (at its first record that is
// not a leading comment), unless no_data. A file that cannot be rewound (a
// stream) stops the run with a textio::FatalStop, as does a record with too
// few values.
Pass1Result data_pass1(const RunConfig& cfg, AsciiReader& data, SurveyState& st, int32_t& ISTART,
                       const std::function<void()>& read_bdb_header = {});

}  // namespace tarv
