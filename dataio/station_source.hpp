// Where data pass 2 takes its stations from: a survey station source. It
// hands out the station records in file order (with the decimation of NSKIP),
// finds the first station of the selected line range, looks ahead at the
// second station of a flightline for the flight direction, and can save and
// restore its place. The ASCII column file is one source; a binary database
// reader is another, and a runner that hands whole flightlines to parallel
// workers takes them from the same interface (a saved place is where a line
// starts).
//
// The values of a station stay in the SurveyState the source was built on
// (DATAVALUE, LINE, X, Y): the station loop reads them there directly, so a
// station costs one call through the interface, never one per value.
#pragma once

#include <cstdint>

#include "dataio/record_class.hpp"
#include "dataio/run_config.hpp"

namespace tarv {

// What the look-ahead at the first station of a flightline found.
enum class LookAhead {
  Found,      // the second station's line and position were read
  EndOfFile,  // no station after the first one
  ReadError,  // the next record could not be read
};

struct SecondStation {
  LookAhead kind = LookAhead::EndOfFile;
  int32_t line = 0;  // its line number (LINE2)
  double x = 0, y = 0;
};

class SurveyStationSource {
 public:
  // A place in the source: an offset and the number of the record read last.
  struct Mark {
    int64_t offset = 0;
    int64_t record = 0;
  };

  explicit SurveyStationSource(SurveyState& st) : st_(st) {}
  virtual ~SurveyStationSource() = default;
  SurveyStationSource(const SurveyStationSource&) = delete;
  SurveyStationSource& operator=(const SurveyStationSource&) = delete;

  // The station read last and the reader's state between records.
  SurveyState& station() { return st_; }
  const SurveyState& station() const { return st_; }

  // Finds the first station whose line is not below LMIN. True with the
  // station in station() and the source put back so that next_station()
  // reads it again; false when the data end first.
  virtual bool find_first() = 0;

  // Decimation: passes over up to n records; fewer means the data ended.
  virtual int64_t skip_records(int64_t n) = 0;

  // The next station record: Station with its values in station(), Skipped
  // for a record that cannot be read (after its warning), EndOfFile.
  virtual RecordKind next_station() = 0;

  // At the first station of flightline `line` (just read by next_station()):
  // the line and position of the station after it, the source left so that
  // next_station() reads on as if nothing had been looked at. Warnings
  // (single station, end of data, unreadable record) name `line` and NSKIP.
  virtual SecondStation second_station(int32_t line, int32_t nskip) = 0;

  // Saves and restores the place of the source (restore reads on from the
  // record after the one read when the mark was saved).
  virtual Mark save() const = 0;
  virtual void restore(const Mark& m) = 0;

 private:
  SurveyState& st_;
};

}  // namespace tarv
