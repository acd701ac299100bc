// libFuzzer target: a PAR file of any bytes through the PAR reader, in a
// private folder that holds a small survey file the PAR file may name
// ("D.XYZ"). A fatal stop is an answer; a crash, a hang, a sanitizer report
// or unbounded memory is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/par_reader.hpp"
#include "textio/fatal.hpp"

namespace {

void write_file(const char* name, const void* data, size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Once per process: a private working folder with the survey file, and the
// console sent to /dev/null. Returns the folder's descriptor.
int work_folder() {
  static const int fd = [] {
    char dir[] = "/tmp/tarv_fuzz_par_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    const std::string survey = std::string(dir) + "/D.XYZ";
    const char text[] = "100 0 0 30 0 1.5 0.7\n100 10 0 31 0 1.4 0.6\n";
    write_file(survey.c_str(), text, sizeof text - 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return open(dir, O_RDONLY | O_DIRECTORY);
  }();
  return fd;
}

// The reader works in the private folder (its outputs and the names inside
// the PAR file are relative to it); the fuzzer's own folder is restored
// after each input, since its corpus paths may be relative.
class InWorkFolder {
 public:
  InWorkFolder() : back_(open(".", O_RDONLY | O_DIRECTORY)) {
    if (back_ < 0 || fchdir(work_folder()) != 0) std::abort();
  }
  ~InWorkFolder() {
    if (fchdir(back_) != 0) std::abort();
    close(back_);
  }

 private:
  int back_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InWorkFolder here;
  write_file("FUZZ.PAR", data, size);
  tarv::ParInput par;
  if (par.open("FUZZ.PAR") != 0) return 0;
  tarv::ParOutputs outputs;
  try {
    const tarv::RunConfig cfg = tarv::read_par_file("FUZZ.PAR", par, outputs);
    (void)cfg;
  } catch (const textio::FatalStop&) {
  }
  return 0;
}
