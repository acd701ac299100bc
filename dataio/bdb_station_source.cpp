#include "dataio/bdb_station_source.hpp"

#include "dataio/first_station.hpp"

namespace tarv {

bool BdbStationSource::read_record(std::span<double> values) {
  // The record counter goes up before every read; past the header's count
  // the data end even when the file holds more records.
  if (data_.record() + 1 > data_.header().NRECORDS) return false;
  if (data_.READDATABDB(values)) return true;
  ended_short_ = true;
  return false;
}

bool BdbStationSource::find_first() {
  SurveyState& st = station();
  while (read_record(st.DATAVALUE)) {
    st.take_station(cfg_);
    if (st.LINE >= cfg_.LMIN) {
      data_.seek_record(data_.record() - 1);
      return true;
    }
  }
  return false;
}

int64_t BdbStationSource::skip_records(int64_t n) {
  std::span<double> values = station().DATAVALUE;
  int64_t k = 0;
  // A skipped record is read (and dumped with IPRINT = -99) like any other;
  // its values are then overwritten by the next station.
  while (k < n && read_record(values)) ++k;
  return k;
}

RecordKind BdbStationSource::next_station() {
  SurveyState& st = station();
  if (!read_record(st.DATAVALUE)) return RecordKind::EndOfFile;
  st.take_station(cfg_);
  return RecordKind::Station;
}

// The next record of the file is the second station of the line; the reader
// goes back to it so that the station loop reads it as its next station.
SecondStation BdbStationSource::second_station(int32_t line, int32_t nskip) {
  SecondStation s;
  s.line = line;
  ahead_.assign(station().DATAVALUE.size(), 0.0);
  const int64_t at = data_.record();
  const bool found = read_record(ahead_);
  data_.seek_record(at);
  if (!found) {
    print_second_station_end_of_file(line);
    s.kind = LookAhead::EndOfFile;
    return s;
  }
  auto value = [&](int32_t col) {
    return (col >= 1 && static_cast<size_t>(col) <= ahead_.size()) ? ahead_[static_cast<size_t>(col - 1)] : 0.0;
  };
  s.kind = LookAhead::Found;
  s.line = round_line(value(cfg_.col_line()));
  s.x = value(cfg_.col_x());
  s.y = value(cfg_.col_y());
  if (s.line != line) print_single_station(line, nskip);
  return s;
}

SurveyStationSource::Mark BdbStationSource::save() const {
  const int64_t r = data_.record();
  return {data_.header().data_offset() + r * data_.header().record_bytes(), r};
}

void BdbStationSource::restore(const Mark& m) { data_.seek_record(m.record); }

}  // namespace tarv
