// The system of an example survey's PAR file, for tests that synthesise or
// check its data: the run configuration as the PAR reader gives it, and the
// engine's forward response with the argument block filled as the station
// loop fills it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../engine/station_fixture.hpp"
#include "driver/engine_call.hpp"
#include "driver/par_reader.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"

namespace tarv::examples {

// Reads the PAR file `par` through the PAR reader, with record `data_record`
// (0-based line of the file) pointed at `data` and the listing kept in
// `scratch`; `other` replaces further records (a waveform record naming a
// file in the example folder, say). The reader's console lines are
// swallowed; pauses continue.
inline RunConfig example_config(const testsupport::fs::path& par, size_t data_record,
                                const testsupport::fs::path& data, const testsupport::TempDir& scratch,
                                const std::vector<std::pair<size_t, std::string>>& other = {}) {
  static const bool no_input = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)no_input;
  std::vector<std::string> recs = testsupport::read_lines(par);
  recs.at(data_record) = data.string();
  for (const auto& [k, text] : other) recs.at(k) = text;
  std::string text;
  for (const auto& r : recs) text += r + "\n";
  const std::string copy = scratch.write(par.filename().string(), text).string();
  ParInput in;
  EXPECT_EQ(in.open(copy), 0);
  ParOutputs out;
  testsupport::CaptureStdout cap;
  RunConfig cfg = read_par_file(copy, in, out);
  cap.finish();
  return cfg;
}

// The engine's response for the system of `cfg` (type ISTEP): the station
// fixture's argument block filled as the station loop fills it (no offset or
// current columns), after a first call that builds the kept record.
class ExampleSystem {
 public:
  ExampleSystem(const RunConfig& cfg, int ISTEP) : f_(ISTEP) {
    EngineArgBlock& b = f_.b;
    load_engine_arguments(cfg, b);
    b.ALT = cfg.ALT0;
    f_.first_call();  // kept record, units, cleared channel widths
    EXPECT_EQ(b.IERR, 0);
    EXPECT_EQ(b.ISTEP, ISTEP);
  }

  double amplitude(int ICH, double SIG, double ALT) { return f_.model(ICH, SIG, ALT); }
  double T(int ICH) const { return f_.b.T[ICH - 1]; }

 private:
  testing::StationFixture f_;
};

// One station record of an example survey: the five leading columns as
// written (line, easting, northing, clearance, Tx elevation), the altitude
// and the channel amplitudes.
struct Station {
  std::vector<std::string> head;
  double alt = 0;
  std::vector<double> amp;
};

struct DataFile {
  std::vector<std::string> comments;  // "/" records, as written
  std::vector<Station> stations;
};

// Reads an example's survey file of `nch` channels after five leading columns.
inline DataFile read_data(const testsupport::fs::path& p, int nch) {
  DataFile d;
  for (const std::string& l : testsupport::read_lines(p)) {
    if (l.empty()) continue;
    if (l[0] == '/') {
      d.comments.push_back(l);
      continue;
    }
    std::istringstream ss(l);
    Station s;
    std::string w;
    while (ss >> w) {
      if (s.head.size() < 5) {
        s.head.push_back(w);
      } else {
        s.amp.push_back(std::strtod(w.c_str(), nullptr));
      }
    }
    EXPECT_EQ(s.head.size(), 5u) << l;
    EXPECT_EQ(s.amp.size(), static_cast<size_t>(nch)) << l;
    if (s.head.size() == 5) s.alt = std::strtod(s.head[3].c_str(), nullptr);
    d.stations.push_back(s);
  }
  return d;
}

// Writes the survey of `geometry` with the amplitudes amplitude(i, c, alt) of
// station i (0-based, file order) and channel c at the station's altitude,
// six significant digits; the last comment record becomes `last_comment`.
template <class Amplitude>
void write_synthetic(const DataFile& geometry, int nch, const testsupport::fs::path& out,
                     const std::string& last_comment, Amplitude&& amplitude) {
  std::string text;
  for (size_t k = 0; k < geometry.comments.size(); ++k) {
    text += (k + 1 == geometry.comments.size()) ? last_comment : geometry.comments[k];
    text += "\n";
  }
  char buf[32];
  for (size_t i = 0; i < geometry.stations.size(); ++i) {
    const Station& s = geometry.stations[i];
    for (size_t k = 0; k < s.head.size(); ++k) text += (k ? " " : "") + s.head[k];
    for (int c = 1; c <= nch; ++c) {
      std::snprintf(buf, sizeof buf, " %.6g", amplitude(i, c, s.alt));
      text += buf;
    }
    text += "\n";
  }
  std::ofstream(out, std::ios::binary) << text;
}

}  // namespace tarv::examples
