#include "driver/run_report.hpp"

#include <algorithm>
#include <cstdio>

#include "dataio/ascii_reader.hpp"
#include "dataio/record_class.hpp"
#include "dataio/run_config.hpp"
#include "engine/constants.hpp"
#include "engine/engine_args.hpp"
#include "textio/console.hpp"
#include "textio/safe_file.hpp"

namespace tarv {

ChannelOutcome channel_outcome(const EngineArgBlock& e, int32_t j) {
  const double c = e.CONDY[j];
  if (is_dummy_value(c)) {
    // The engine's own window test: the window start, less the pulse for the
    // half-sine type, before 1 microsecond.
    const bool in_channels = j < e.NCH && e.ISHARP == 0;
    const double start = in_channels ? e.T[j] - e.CHW[j] / 2 - (e.ISTEP == 0 ? e.PULSE : 0.0) : 1.0;
    return start < 1e-6 ? ChannelOutcome::Skipped : ChannelOutcome::Rejected;
  }
  return c < 0 ? ChannelOutcome::NotConverged : ChannelOutcome::Converged;
}

RunReport::RunReport() : last_(std::chrono::steady_clock::now()) {}

void RunReport::station(int32_t line, const EngineArgBlock& e) {
  const auto now = std::chrono::steady_clock::now();
  LineCounts& l = lines_[line];
  l.seconds += std::chrono::duration<double>(now - last_).count();
  last_ = now;
  ++l.stations_read;
  int64_t counts[4] = {0, 0, 0, 0};
  for (int32_t j = 0; j < e.MCHAN && j < kMaxOutputs; ++j) {
    const auto o = channel_outcome(e, j);
    ++counts[static_cast<int>(o)];
    if (o == ChannelOutcome::Converged) l.conductivities.push_back(e.CONDY[j]);
  }
  l.converged += counts[0];
  l.not_converged += counts[1];
  l.rejected += counts[2];
  l.skipped += counts[3];
  // The special modes give no conductivity: the moment mode estimates the
  // transmitter moment of the station, the altitude mode its altitude (and the
  // height-corrected amplitudes, which then replace DB).
  bool transformed = counts[0] > 0;
  if (e.TXMOMi < 0 && e.ISTEP == -1) {
    transformed = !is_dummy_value(e.ValsMisc1[1]);
  } else if (e.ITMAX < 0 && e.ISTEP < 0) {
    transformed = false;
    for (int32_t j = 0; j < e.NCH && j < kMaxChannels; ++j) transformed = transformed || !is_dummy_value(e.DB[j]);
  }
  if (transformed) {
    ++l.stations_transformed;
  } else {
    // A station without any conductivity counts for the outcome most of its
    // channels had (the earlier outcome on a tie).
    const auto most = std::max_element(counts + 1, counts + 4) - counts;
    ++reasons_[most == 1 ? Reason::NotConverged : most == 2 ? Reason::Rejected : Reason::Skipped];
  }
}

void RunReport::unused_record(bool is_station, bool line_outside, std::string_view record) {
  last_ = std::chrono::steady_clock::now();
  if (is_station) {
    ++reasons_[line_outside ? Reason::LineOutside : Reason::WindowOutside];
    return;
  }
  // A record read past: blank records, comments and "Line" headers are what a
  // survey file is made of; a data record that holds a "/" (a date field, say)
  // or that could not be read is a reason.
  if (is_blank_record(record) || record.front() == '/' || has_line_word(record)) return;
  ++reasons_[record.find('/') != std::string_view::npos ? Reason::Slash : Reason::Unreadable];
}

void RunReport::no_first_station(AsciiReader& data, const RunConfig& cfg) {
  // Only on a run that transforms nothing: the file is read once more to say
  // why the first-station search found nothing.
  if (!data.is_open() || !data.rewind()) return;
  std::vector<double> values(static_cast<size_t>(std::max(cfg.NVAR, 1)));
  while (data.next()) {
    const auto rec = data.record();
    if (is_blank_record(rec) || rec.front() == '/' || has_line_word(rec)) continue;
    if (rec.find('/') != std::string_view::npos) {
      ++reasons_[Reason::Slash];
    } else if (read_values(rec, cfg.NVAR, values.data()) != 0) {
      ++reasons_[Reason::Unreadable];
    } else {
      ++reasons_[Reason::LineOutside];  // every data record is below LMIN
    }
  }
}

int64_t RunReport::transformed() const {
  int64_t n = 0;
  for (const auto& [line, l] : lines_) n += l.stations_transformed;
  return n;
}

std::string RunReport::csv() const {
  std::string s =
      "line,stations_read,stations_transformed,channels_converged,channels_not_converged,"
      "channels_rejected,channels_skipped,median_conductivity_mS_per_m,time_s\n";
  char buf[64];
  for (const auto& [line, l] : lines_) {
    s += std::to_string(line) + "," + std::to_string(l.stations_read) + "," + std::to_string(l.stations_transformed) +
         "," + std::to_string(l.converged) + "," + std::to_string(l.not_converged) + "," +
         std::to_string(l.rejected) + "," + std::to_string(l.skipped) + ",";
    if (!l.conductivities.empty()) {
      auto v = l.conductivities;
      const auto n = v.size();
      std::nth_element(v.begin(), v.begin() + static_cast<long>(n / 2), v.end());
      double m = v[n / 2];
      if (n % 2 == 0) m = (m + *std::max_element(v.begin(), v.begin() + static_cast<long>(n / 2))) / 2;
      std::snprintf(buf, sizeof buf, "%.6g", m);
      s += buf;
    }
    std::snprintf(buf, sizeof buf, ",%.4f\n", l.seconds);
    s += buf;
  }
  return s;
}

std::vector<std::string> RunReport::nothing_transformed_lines() const {
  if (transformed() > 0) return {};
  std::string why = "no station was read from the survey data file";
  const auto most = std::max_element(reasons_.begin(), reasons_.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most != reasons_.end() && most->second > 0) {
    const std::string n = std::to_string(most->second);
    switch (most->first) {
      case Reason::Slash:
        why = n + " data records hold a \"/\" (a date field?), which ends the values of a record";
        break;
      case Reason::Unreadable: why = n + " data records could not be read as numbers"; break;
      case Reason::LineOutside: why = n + " stations have a line number outside LMIN..LMAX"; break;
      case Reason::WindowOutside: why = n + " stations lie outside the XMIN..XMAX, YMIN..YMAX window"; break;
      case Reason::Rejected:
        why = n + " stations had every channel rejected (amplitude at or below the minimum signal)";
        break;
      case Reason::NotConverged: why = n + " stations had no channel that converged"; break;
      case Reason::Skipped: why = n + " stations had their channel windows start before 1 microsecond"; break;
      case Reason::NoData: why = "the survey data file holds no data"; break;
    }
  }
  return {" No station was transformed: " + why + ".", ""};
}

bool write_run_report(const RunReport& report, const RunConfig& cfg, std::string& name) {
  name = cfg.stem + "_report.csv";
  textio::refuse_input_as_output(name, {cfg.PARFIL, cfg.data_file});
  textio::OutFile f;
  if (!f.open(name, false)) return false;
  f.write(report.csv());
  return f.close();
}

}  // namespace tarv
