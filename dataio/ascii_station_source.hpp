// The ASCII column file as a survey station source: the record classification
// of the station loop, the first-station search and the look-ahead of the
// ASCII reader behind the one interface of data pass 2.
#pragma once

#include "dataio/ascii_reader.hpp"
#include "dataio/record_class.hpp"
#include "dataio/run_config.hpp"
#include "dataio/station_source.hpp"

namespace tarv {

class AsciiStationSource final : public SurveyStationSource {
 public:
  // Reads `data` (open, positioned where pass 2 starts) into `st` (sized for
  // the run, with the line-header mode of pass 1).
  AsciiStationSource(AsciiReader& data, SurveyState& st, const RunConfig& cfg)
      : SurveyStationSource(st), data_(data), cfg_(cfg) {}

  bool find_first() override;
  int64_t skip_records(int64_t n) override;
  RecordKind next_station() override;
  SecondStation second_station(int32_t line, int32_t nskip) override;
  Mark save() const override;
  void restore(const Mark& m) override;

 private:
  AsciiReader& data_;
  const RunConfig& cfg_;
};

}  // namespace tarv
