// The BDB survey database as a survey station source: the records in file
// order up to the header's record count, the first-station search and the
// look-ahead at the second station of a flightline (the next record), behind
// the one interface of data pass 2.
#pragma once

#include "dataio/bdb_reader.hpp"
#include "dataio/record_class.hpp"
#include "dataio/run_config.hpp"
#include "dataio/station_source.hpp"

namespace tarv {

class BdbStationSource final : public SurveyStationSource {
 public:
  // Reads `data` (its header read, at record 1) into `st`, whose DATAVALUE
  // is sized to the header's NFIELDS.
  BdbStationSource(BdbReader& data, SurveyState& st, const RunConfig& cfg)
      : SurveyStationSource(st), data_(data), cfg_(cfg) {}

  bool find_first() override;
  int64_t skip_records(int64_t n) override;
  RecordKind next_station() override;
  SecondStation second_station(int32_t line, int32_t nskip) override;
  Mark save() const override;
  void restore(const Mark& m) override;

  // The file ended before the header's record count was reached.
  bool ended_short() const { return ended_short_; }
  // Records read before the file ended.
  int64_t records_read() const { return data_.record(); }

 private:
  // The next record within the header's record count into `values`; false
  // at the end (the count reached, or the file ended: then ended_short()).
  bool read_record(std::span<double> values);

  BdbReader& data_;
  const RunConfig& cfg_;
  bool ended_short_ = false;
  std::vector<double> ahead_;  // values of the record looked at ahead
};

}  // namespace tarv
