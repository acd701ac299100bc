// The run report: what pass 2 did with every flightline ("RUN_report.csv"
// beside the other outputs), and the plain statement, when no station was
// transformed, of the most frequent reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarv {

struct EngineArgBlock;
struct RunConfig;
class AsciiReader;

// How one channel of a station came back from the engine: converged (a
// conductivity, written to the outputs), not converged (the negative of the
// last conductivity: the search stopped without reaching the misfit), rejected
// (the dummy: amplitude at or below the minimum signal or the dummy, an
// amplitude rise, or a misfit the special modes leave without output) or
// skipped (the dummy on a channel whose window starts before 1 microsecond,
// which the engine never models).
enum class ChannelOutcome { Converged, NotConverged, Rejected, Skipped };

// The outcome of channel `j` (0-based) of the station just returned.
ChannelOutcome channel_outcome(const EngineArgBlock& e, int32_t j);

struct LineCounts {
  int64_t stations_read = 0;         // stations of the line given to the engine
  int64_t stations_transformed = 0;  // of those, with at least one conductivity
  int64_t converged = 0, not_converged = 0, rejected = 0, skipped = 0;  // channels
  std::vector<double> conductivities;  // converged values, mS/m, for the median
  double seconds = 0;                  // pass-2 time spent on the line
};

class RunReport {
 public:
  RunReport();

  // The start of the station loop: the time of the first line counts from here.
  void begin() { last_ = std::chrono::steady_clock::now(); }
  // A station after its engine call, with the time since the previous one.
  void station(int32_t line, const EngineArgBlock& e);
  // A record the station loop read but did not give to the engine.
  void unused_record(bool is_station, bool line_outside, std::string_view record);
  // The first-station search found no station: why, from the records.
  void no_first_station(AsciiReader& data, const RunConfig& cfg);
  // The survey file held no data at all (pass 1).
  void no_data() { ++reasons_[Reason::NoData]; }

  int64_t transformed() const;
  const std::map<int32_t, LineCounts>& lines() const { return lines_; }

  // The CSV text: a header row, then one row per flightline in line order.
  std::string csv() const;
  // Console lines (each with its leading blank) that say no station was
  // transformed and why; empty when some station was.
  std::vector<std::string> nothing_transformed_lines() const;

 private:
  enum class Reason { Slash, Unreadable, LineOutside, WindowOutside, Rejected, NotConverged, Skipped, NoData };
  std::map<int32_t, LineCounts> lines_;
  std::map<Reason, int64_t> reasons_;
  std::chrono::steady_clock::time_point last_;
};

// Writes the report as "<stem>_report.csv" beside the other outputs (written
// beside its final name and put in place when complete, never over an input);
// false when it could not be written.
bool write_run_report(const RunReport& report, const RunConfig& cfg, std::string& name);

}  // namespace tarv
