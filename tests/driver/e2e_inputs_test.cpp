// The survey data file must be read twice (pass 1, then pass 2 from its
// start): anything but a regular file is refused before it is opened, with a
// clear message and a non-zero exit, and the run never hangs on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e_survey.hpp"

namespace tarv::e2e {
namespace {

using testsupport::has_block;

TEST(SurveyDataFile, OnlyARegularFileIsAccepted) {
  TempDir dir;
  const std::string fifo = (dir / "SURVEY.FIFO").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string fed = (dir / "FED.FIFO").string();
  ASSERT_EQ(::mkfifo(fed.c_str(), 0600), 0);
  // A FIFO with a writer that holds data: before the check it was read by
  // pass 1, could not be rewound, and pass 2 found "No data in file" (exit 0).
  const int writer = ::open(fed.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string rec = "1 1000 5000 40 140 1 1 1 1 1 1 1 1\n";
  ASSERT_EQ(::write(writer, rec.data(), rec.size()), static_cast<ssize_t>(rec.size()));

  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"a FIFO without a writer (its open would block)", fifo},
      {"a FIFO with a writer (it can be read once only)", fed},
      {"a device that never ends", "/dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Par par;
    par.data_file = c.path;
    dir.write("SURVEY.PAR", par.text());
    testsupport::RunOptions o;
    o.cwd = dir.path();
    o.timeout_seconds = 30;  // the run must end at once: a hang is killed and fails here
    const auto r = testsupport::run_tarvair({"SURVEY.PAR"}, o);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has_block(r.lines(), {"", " >>>>> ERROR : The survey data file named on record 2 of",
                                      " >>>>>         the parameter file is not a regular file:",
                                      " >>>>>         \"" + c.path + "\"",
                                      " >>>>>         Both data passes read it from its start: a pipe",
                                      " >>>>>         or a device cannot be read that way.",
                                      " Press <Enter> to continue, or <ctrl-C> to stop ... ",
                                      " ***** PROGRAM ABORTED *****"}))
        << r.out;
  }
  ::close(writer);
}

}  // namespace
}  // namespace tarv::e2e
