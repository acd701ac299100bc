// libFuzzer target: a BDB survey database of any bytes through the header
// reader and the record stream (with steps back, as the look-ahead makes
// them). A fatal stop is an answer; a crash, a hang, a sanitizer report or
// memory that grows with the claimed record count is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dataio/bdb_reader.hpp"
#include "textio/fatal.hpp"

namespace {

// A private folder for the database and the reader's dump files, and the
// console sent to /dev/null.
const std::string& folder() {
  static const std::string dir = [] {
    char d[] = "/tmp/tarv_fuzz_bdb_XXXXXX";
    if (!mkdtemp(d)) std::abort();
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return std::string(d);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = folder() + "/SURVEY.BDB";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // The reader's dump files go into the current folder: work in the private one.
  const int back = open(".", O_RDONLY | O_DIRECTORY);
  if (back < 0 || chdir(folder().c_str()) != 0) std::abort();
  try {
    tarv::BdbReader reader;
    if (reader.open(path)) {
      const std::array<int32_t, 10> columns{1, 2, 3, 4, 5, 6, 0, 0, 0, 0};
      const tarv::BdbHeader& h = reader.READHEADERBDB(-99, columns);
      std::vector<double> values(static_cast<size_t>(h.NFIELDS));
      for (int n = 0; n < 100000 && reader.READDATABDB(values); ++n) {
        if (n % 7 == 3) {  // the look-ahead's step back
          reader.seek_record(reader.record() - 1);
          if (!reader.READDATABDB(values)) break;
        }
      }
      std::vector<std::string> failed;
      reader.close_dumps(failed);
    }
  } catch (const textio::FatalStop&) {
  }
  if (fchdir(back) != 0) std::abort();
  close(back);
  return 0;
}
