#include "driver/pass1.hpp"

#include <cmath>

#include "dataio/first_station.hpp"
#include "textio/console.hpp"
#include "textio/fatal.hpp"

namespace tarv {

namespace {

void pass2_banner(int64_t record_count) {
  auto& c = textio::con();
  c.say("Total number of records in data file =", record_count);
  c.blank();
  c.say("Performing TarvAIR transformation ... (data pass 2)");
  c.blank();
}

// Both passes read the file from its start: a file that cannot go back there
// (a pipe, a device) stops the run rather than leaving pass 2 without data.
void rewind_survey(AsciiReader& data) {
  if (data.rewind()) return;
  throw textio::FatalStop({"", " >>>>> ERROR: the survey data file cannot be read a second time.",
                           " >>>>>        Data pass 2 reads it again from its start: it must be",
                           " >>>>>        a regular file (not a pipe or a device).", ""},
                          true, textio::kProgramAborted);
}

float line_length(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

Pass1Result data_pass1(const RunConfig& cfg, AsciiReader& data, SurveyState& st, int32_t& ISTART,
                       const std::function<void()>& read_bdb_header) {
  auto& c = textio::con();
  Pass1Result res;

  if (cfg.bdb()) {
    c.blank();
    c.say("Checking flightlines ... (data pass 1) ... NOT DONE due to BDB data file.");
    c.blank();
    ISTART = 0;
    c.say("BDB file column headers saved in file TarvAIR_BDB_column_headers.txt");
    if (cfg.IPRINT == -99)
      c.say("BDB file ascii   data   saved in file TarvAIR_BDB_ascii_data.csv   (IPRINT=-99)");
    if (read_bdb_header) read_bdb_header();
    pass2_banner(0);
    return res;
  }

  c.blank();
  c.say("Checking flightlines ............. (data pass 1)");
  c.blank();
  c.say("Flightline range to be processed:", cfg.LMIN, cfg.LMAX);
  c.blank();

  if (st.DATAVALUE.size() != static_cast<size_t>(cfg.NVAR)) st.prepare(cfg);
  rewind_survey(data);

  // The first station: the first data record whose line is not below LMIN.
  // Neither LMAX nor the window applies to it.
  bool found = false;
  for (;;) {
    const RecordKind k = pass1_record(data, st, cfg, true);
    if (k == RecordKind::EndOfFile) break;
    if (k == RecordKind::Station && st.LINE >= cfg.LMIN) {
      found = true;
      break;
    }
  }

  res.line_count = 1;
  int32_t current = st.LINE;
  double x0 = st.X, y0 = st.Y;  // line start
  double xp = x0, yp = y0;      // previous accepted station
  if (found) {
    RecordKind k;
    while ((k = pass1_record(data, st, cfg, false)) != RecordKind::EndOfFile) {
      if (k != RecordKind::Station) continue;
      if (st.LINE > cfg.LMAX) break;  // later records are not read
      if (st.LINE < cfg.LMIN) continue;
      if (st.X > cfg.XMAX || st.X < cfg.XMIN || st.Y > cfg.YMAX || st.Y < cfg.YMIN) continue;
      if (st.LINE == current) {
        xp = st.X;
        yp = st.Y;
        continue;
      }
      res.MAXDIST.push_back(line_length(x0, y0, xp, yp));
      ++res.line_count;
      current = st.LINE;
      x0 = xp = st.X;
      y0 = yp = st.Y;
    }
  }
  res.MAXDIST.push_back(found ? line_length(x0, y0, xp, yp) : 0.0f);
  res.record_count = data.record_number();
  res.colons_seen = st.colons_seen;

  rewind_survey(data);
  c.blank();
  c.say("Number of flightlines in X,Y,Line min/max range =", res.line_count);
  c.blank();
  if (st.colons_seen) {
    print_colon_block();
    c.pause();
  }

  ISTART = 0;
  // Leading comment records ("/" or a backslash in column 1) are passed over;
  // pass 2 starts at the first other record.
  bool any = false;
  for (;;) {
    const AsciiReader::Position before = data.tell();
    if (!data.next()) break;
    const std::string_view rec = data.record();
    if (!rec.empty() && (rec[0] == '/' || rec[0] == '\\')) continue;
    return_to(data, before);
    any = true;
    break;
  }
  if (!any) {
    c.blank();
    c.say(" ERROR >>>>> No data in file. <<<<<");
    c.pause();
    res.no_data = true;
    return res;
  }
  pass2_banner(res.record_count);
  return res;
}

}  // namespace tarv
