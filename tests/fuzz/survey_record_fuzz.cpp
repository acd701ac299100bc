// libFuzzer target: a survey data file of any bytes through data pass 1 and
// the station source of pass 2 (first-station search, records, look-ahead,
// decimation). A run may stop with a fatal error, which is an answer; a
// crash, a hang, a sanitizer report or unbounded memory is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dataio/ascii_station_source.hpp"
#include "driver/pass1.hpp"
#include "textio/fatal.hpp"

namespace {

// A private folder for the data file, and the console sent to /dev/null.
const std::string& work_file() {
  static const std::string path = [] {
    char dir[] = "/tmp/tarv_fuzz_survey_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return std::string(dir) + "/SURVEY.XYZ";
  }();
  return path;
}

tarv::RunConfig config(uint8_t variant) {
  tarv::RunConfig cfg;
  cfg.NVAR = 6;
  cfg.cols = {1, 2, 3, 4, 5, 6};
  cfg.NCH = cfg.NTIMES = 2;
  cfg.LMIN = 0;
  cfg.LMAX = 1000000;
  cfg.XMIN = cfg.YMIN = -1e12;
  cfg.XMAX = cfg.YMAX = 1e12;
  cfg.NSKIP = variant % 3;  // decimation by 0, 1 or 2 records
  return cfg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& path = work_file();
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  const tarv::RunConfig cfg = config(data[0]);
  tarv::AsciiReader reader;
  tarv::SurveyState st;
  st.prepare(cfg);
  int32_t ISTART = 0;
  try {
    if (!reader.open(path)) return 0;
    const tarv::Pass1Result p1 = tarv::data_pass1(cfg, reader, st, ISTART);
    if (p1.no_data) return 0;
    tarv::AsciiStationSource src(reader, st, cfg);
    if (!src.find_first()) return 0;
    int32_t line = -1;
    for (int n = 0; n < 100000; ++n) {
      if (n > 0 && cfg.NSKIP > 0 && src.skip_records(cfg.NSKIP) < cfg.NSKIP) break;
      const tarv::RecordKind kind = src.next_station();
      if (kind == tarv::RecordKind::EndOfFile) break;
      if (kind == tarv::RecordKind::Skipped) continue;
      if (st.LINE != line) {
        line = st.LINE;
        src.second_station(line, cfg.NSKIP);
      }
    }
  } catch (const textio::FatalStop&) {
  }
  return 0;
}
