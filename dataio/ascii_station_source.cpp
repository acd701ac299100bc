/*
 * Adapts an AsciiReader to the SurveyStationSource interface of data pass 2, handing each step to
 * the shared ASCII routines of first_station. Its marks are the reader's Position: a byte offset
 * and a record number.
 */
#include "dataio/ascii_station_source.hpp"

#include "dataio/first_station.hpp"

namespace tarv {

bool AsciiStationSource::find_first() {
  AsciiReader::Position at;
  if (!find_first_station(data_, station(), cfg_, &at)) return false;
  // find_first_station leaves the reader past the first station; return_to goes back to `at` so
  // the station loop reads that record again.
  return_to(data_, at);
  return true;
}

int64_t AsciiStationSource::skip_records(int64_t n) { return skip_station_records(data_, station(), n); }

RecordKind AsciiStationSource::next_station() { return read_station_record(data_, station(), cfg_); }

SecondStation AsciiStationSource::second_station(int32_t line, int32_t nskip) {
  SecondStation s;
  s.line = line;
  int32_t IX = cfg_.col_x(), IY = cfg_.col_y(), ILINE = cfg_.col_line(), NVAR = cfg_.NVAR, NSKIP = nskip;
  s.kind = HANDLEFIRSTSTATION(data_, line, station().line_header_mode, s.line, IX, IY, ILINE, NVAR, NSKIP, s.x, s.y);
  return s;
}

SurveyStationSource::Mark AsciiStationSource::save() const {
  const AsciiReader::Position p = data_.tell();
  return {p.offset, p.record};
}

void AsciiStationSource::restore(const Mark& m) { return_to(data_, {m.offset, m.record}); }

}  // namespace tarv
