#include "driver/bdb_input.hpp"

#include <algorithm>

#include "driver/par_reader.hpp"
#include "textio/format.hpp"

namespace tarv {

void read_bdb_header(RunConfig& cfg, BdbReader& bdb, SurveyState& st, HeightCorrectedBdb& hc_bdb,
                     textio::OutFile& listing) {
  std::array<int32_t, 10> columns{};
  std::copy_n(cfg.cols.begin(), 10, columns.begin());
  const BdbHeader& h = bdb.READHEADERBDB(cfg.IPRINT, columns, {cfg.PARFIL, cfg.data_file});
  // A negative NVAR says only that the data are a BDB file: the field count
  // comes from its header, and the columns are checked against it now.
  check_column_range(cfg, h.NFIELDS);
  check_optional_columns(cfg, h.NFIELDS, listing);
  st.DATAVALUE.assign(static_cast<size_t>(h.NFIELDS), 0.0);
  if (hc_bdb.is_open()) {
    const auto first = static_cast<size_t>(cfg.col_ch1() - 1);
    hc_bdb.set_channel_names(std::vector<std::string>(h.COLUMNNAME.begin() + static_cast<std::ptrdiff_t>(first),
                                                      h.COLUMNNAME.begin() + static_cast<std::ptrdiff_t>(first) + cfg.NCH));
  }
}

void bdb_progress_line(int32_t line, double dist, int32_t overall, int32_t NRECORDS, int32_t in_line) {
  const long long pct = NRECORDS > 0 ? (100LL * overall) / NRECORDS : 100;
  std::string s = " Line =";
  textio::put_I(s, line, 9);
  s += "  Distance =";
  textio::put_F(s, dist, 11, 1);
  s += "  OVERALL  =";
  textio::put_I(s, pct, 4);
  s += "%";
  s += "  Stns.processed =";
  textio::put_I(s, in_line, 7);
  textio::con().progress(s);
}

}  // namespace tarv
