#include "dataio/height_corrected.hpp"

#include "textio/format.hpp"
#include "textio/safe_file.hpp"

namespace tarv {

bool HeightCorrectedText::open(const std::string& stem, std::span<const double> window_times_us, bool has_txrl,
                               const std::vector<std::string>& inputs) {
  const std::string name = stem + "_height_corrected.dat";
  textio::refuse_input_as_output(name, inputs);
  if (!f_.open(name, false)) return false;
  has_txrl_ = has_txrl;
  f_.line(has_txrl ? "/LINE, X, Y, ALT0, Data (NTIMES values), TxRL (HC'd)" : "/LINE, X, Y, ALT0, Data (NTIMES values)");
  std::string s = "/window_midpoint_time_microseconds:";
  textio::put_X(s, 3);
  for (double t : window_times_us) {
    textio::put_X(s, 1);
    textio::put_F(s, t, 10, 3);
  }
  f_.line(s);
  s = "/window_number:";
  textio::put_X(s, 23);
  for (size_t i = 1; i <= window_times_us.size(); ++i) textio::put_I(s, static_cast<long long>(i), 11);
  f_.line(s);
  return true;
}

void HeightCorrectedText::write(int32_t line, double x, double y, double alt0, std::span<const double> db,
                                double txrl) {
  textio::ListLine l;
  l << line << x << y << static_cast<float>(alt0);
  for (double v : db) l << static_cast<float>(v);
  if (has_txrl_) l << txrl;
  f_.line(l.str());
}

}  // namespace tarv
