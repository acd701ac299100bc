// Output files written beside their final names: when they are committed or
// thrown away, links and permissions of the file they replace, the identity
// test that keeps inputs from being overwritten, and the clean-up of
// temporary files when the process is interrupted.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataio/cdi_outputs.hpp"
#include "support/capture.hpp"
#include "support/support.hpp"
#include "textio/console.hpp"
#include "textio/safe_file.hpp"

namespace textio {
namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;

std::vector<std::string> names_in(const TempDir& d) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(d.path())) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// While a file is written, the final name keeps the earlier file; closing
// renames the new file over it, and nothing else is left in the folder.
TEST(SafeOutput, CommitReplacesOnlyWhenClosed) {
  TempDir d;
  const std::string name = (d / "RUN.CDI").string();
  d.write("RUN.CDI", "earlier run\n");
  OutFile f;
  ASSERT_TRUE(f.open(name, false));
  f.line("new run");
  f.flush();
  EXPECT_EQ(read_file(name), "earlier run\n");
  EXPECT_EQ(names_in(d).size(), 2u);  // the earlier file and the temporary one
  EXPECT_TRUE(f.close());
  EXPECT_EQ(read_file(name), "new run\n");
  EXPECT_EQ(names_in(d), std::vector<std::string>{"RUN.CDI"});
}

// A fatal stop unwinding past open files throws the data outputs away (the
// earlier files stay) and commits the files kept at a stop (the listing);
// an ordinary end of scope commits both.
TEST(SafeOutput, FatalStopThrowsDataOutputsAway) {
  TempDir d;
  d.write("DATA.OUT", "earlier data\n");
  d.write("LOG.OUT", "earlier log\n");
  try {
    OutFile data, log;
    ASSERT_TRUE(data.open((d / "DATA.OUT").string(), false));
    ASSERT_TRUE(log.open((d / "LOG.OUT").string(), true));
    data.line("partial data");
    log.line("log of the failed run");
    throw FatalStop({" >>>>> ERROR"}, false, kProgramAborted);
  } catch (const FatalStop&) {
  }
  EXPECT_EQ(read_file(d / "DATA.OUT"), "earlier data\n");
  EXPECT_EQ(read_file(d / "LOG.OUT"), "log of the failed run\n");
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"DATA.OUT", "LOG.OUT"}));
  {
    OutFile data;
    ASSERT_TRUE(data.open((d / "DATA.OUT").string(), false));
    data.line("complete data");
  }
  EXPECT_EQ(read_file(d / "DATA.OUT"), "complete data\n");
  // Explicitly thrown away.
  OutFile data;
  ASSERT_TRUE(data.open((d / "DATA.OUT").string(), false));
  data.line("unwanted");
  data.discard();
  EXPECT_EQ(read_file(d / "DATA.OUT"), "complete data\n");
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"DATA.OUT", "LOG.OUT"}));
}

// A final name that is a symbolic link stays a link, to the new file; the
// new file has the permissions of the one it replaces. A folder in the way
// cannot be created over; a device is written in place.
TEST(SafeOutput, LinksPermissionsFoldersAndDevices) {
  TempDir d;
  fs::create_directory(d / "keep");
  d.write("keep/target.xyz", "old\n");
  ::chmod((d / "keep/target.xyz").c_str(), 0640);
  fs::create_symlink("keep/target.xyz", d / "RUN_1.xyz");
  {
    OutFile f;
    ASSERT_TRUE(f.open((d / "RUN_1.xyz").string(), false));
    f.line("new");
    ASSERT_TRUE(f.close());
  }
  EXPECT_TRUE(fs::is_symlink(d / "RUN_1.xyz"));
  EXPECT_EQ(read_file(d / "keep/target.xyz"), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat((d / "keep/target.xyz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(d), (std::vector<std::string>{"RUN_1.xyz", "keep"}));

  fs::create_directory(d / "RUN.CDI");
  OutFile f;
  EXPECT_FALSE(f.open((d / "RUN.CDI").string(), false));
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(fs::is_directory(d / "RUN.CDI"));

  ASSERT_TRUE(f.open("/dev/null", false));
  f.line("nothing");
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  if (fs::exists("/dev/full")) {
    ASSERT_TRUE(f.open("/dev/full", false));
    f.line("lost");
    EXPECT_FALSE(f.close());
  }
}

// A file set aside and continued is one file: committed once, with both
// parts; a write that failed before it was set aside still counts.
TEST(SafeOutput, ParkedFileContinues) {
  TempDir d;
  const std::string name = (d / "RUN_7.xyz").string();
  OutFile f;
  ASSERT_TRUE(f.open(name, false));
  f.line("first visit");
  OutFile::Parked p = f.park();
  EXPECT_FALSE(f.is_open());
  EXPECT_FALSE(fs::exists(name));
  ASSERT_TRUE(f.resume(std::move(p)));
  f.line("second visit");
  ASSERT_TRUE(f.close());
  EXPECT_EQ(read_file(name), "first visit\nsecond visit\n");
  EXPECT_EQ(names_in(d).size(), 1u);

  ASSERT_TRUE(f.open(name, false));
  f.line("bad");
  p = f.park();
  p.file.mark_failed();
  ASSERT_TRUE(f.resume(std::move(p)));
  f.line("more");
  EXPECT_FALSE(f.close());
  EXPECT_EQ(read_file(name), "first visit\nsecond visit\n");
  EXPECT_EQ(names_in(d).size(), 1u);
}

// Runs `body` in a child process and returns its wait status.
template <class Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A write cut short by a file-size limit is a failed close: the temporary
// file is removed and the earlier file stays whole.
TEST(SafeOutput, FileSizeLimitIsAFailedWrite) {
  TempDir d;
  const std::string name = (d / "RUN_array.DAT").string();
  d.write("RUN_array.DAT", "earlier\n");
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &lim);
    OutFile f;
    if (!f.open(name, false)) ::_exit(2);
    for (int k = 0; k < 200; ++k) f.line("0123456789");
    ::_exit(f.close() ? 3 : 0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(name), "earlier\n");
  EXPECT_EQ(names_in(d), std::vector<std::string>{"RUN_array.DAT"});
}

// Ctrl-C (at a pause, say), SIGTERM or SIGHUP end the process as before,
// and its temporary files go with it; the earlier files stay.
TEST(SafeOutput, InterruptRemovesTemporaryFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir d;
    d.write("RUN.CDI", "earlier\n");
    const int status = in_child([&] {
      OutFile a, b;
      if (!a.open((d / "RUN.CDI").string(), false) || !b.open((d / "RUN.OUT").string(), true)) ::_exit(2);
      a.line("partial");
      b.line("partial");
      a.flush();
      ::raise(sig);
      ::_exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(names_in(d), std::vector<std::string>{"RUN.CDI"});
    EXPECT_EQ(read_file(d / "RUN.CDI"), "earlier\n");
  }
}

// The same file by identity: another spelling, a hard link, a symbolic
// link; names that do not exist yet compare by their absolute paths.
TEST(SafeOutput, FileIdentity) {
  TempDir d;
  fs::create_directory(d / "sub");
  d.write("DATA.XYZ", "1 2 3\n");
  d.write("OTHER.XYZ", "1 2 3\n");
  fs::create_hard_link(d / "DATA.XYZ", d / "HARD.CDI");
  fs::create_symlink("DATA.XYZ", d / "SOFT.CDI");
  const std::string data = (d / "DATA.XYZ").string();
  const std::vector<std::string> inputs = {(d / "RUN.PAR").string(), data};
  struct Case {
    std::string name;
    bool same;
  } cases[] = {
      {(d / "sub/../DATA.XYZ").string(), true}, {(d / "HARD.CDI").string(), true},
      {(d / "SOFT.CDI").string(), true},        {(d / "OTHER.XYZ").string(), false},
      {(d / "NEW.CDI").string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_file(c.name, data), c.same);
    EXPECT_EQ(is_input_file(c.name, inputs), c.same);
    if (c.same) {
      EXPECT_THROW(refuse_input_as_output(c.name, inputs), FatalStop);
    } else {
      EXPECT_NO_THROW(refuse_input_as_output(c.name, inputs));
    }
  }
  EXPECT_TRUE(same_file((d / "NEW.CDI").string(), (d / "sub/../NEW.CDI").string()));
  EXPECT_FALSE(same_file((d / "NEW.CDI").string(), (d / "NEW.OUT").string()));
  const FatalStop stop = output_replaces_input("RUN.CDI");
  EXPECT_EQ(stop.lines(), (std::vector<std::string>{"", " >>>>> ERROR : The output file RUN.CDI",
                                                    " >>>>>         would replace an input file or another file",
                                                    " >>>>>         of this run. Rename the PAR or data file and re-run."}));
  EXPECT_TRUE(stop.pause_first());
  EXPECT_EQ(stop.stop_text(), kProgramAborted);
}

}  // namespace
}  // namespace textio

namespace tarv {
namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;

CdiHeaderInfo info_in(const TempDir& d) {
  CdiHeaderInfo h;
  h.stem = (d / "SURVEY").string();
  h.version = "v5.50d (Jul/2020) REL";
  h.build_date = "Aug 05 2020";
  h.build_time = "14:34:59";
  h.run_date = "20240102";
  h.run_time = "030405.678";
  h.par_records = {"title"};
  h.nch = 1;
  h.inputs = {(d / "SURVEY.PAR").string(), (d / "DATA.XYZ").string()};
  return h;
}

CdiStation one_row(int32_t line, int32_t station) {
  CdiStation st;
  st.line = line;
  st.station = station;
  st.nrows = 1;
  st.z[0] = 10;
  st.condy[0] = 50;
  st.time[0] = 100;
  return st;
}

// A fatal stop in the middle of the station loop (the file of a new line
// cannot be created) throws away every CDI output of the run, the files of
// the earlier lines set aside included: the earlier run's files stay.
TEST(SafeCdiOutputs, StopThrowsAwayEveryOutputOfTheRun) {
  TempDir d;
  const std::vector<std::string> earlier = {"SURVEY.CDI", "SURVEY_1.xyz", "SURVEY_2.xyz",
                                            "SURVEY_line_channel.DAT", "SURVEY_array.DAT"};
  for (const auto& n : earlier) d.write(n, "earlier " + n + "\n");
  fs::create_directory(d / "SURVEY_3.xyz");
  testsupport::CaptureStdout cap;
  try {
    CdiOutputs out;
    out.open(info_in(d), {true, true, true, true});
    for (int32_t line : {1, 2, 1, 3}) {
      out.start_line(line);
      out.write_station(one_row(line, 1));
    }
    ADD_FAILURE() << "the file of line 3 cannot be created";
  } catch (const textio::FatalStop& stop) {
    EXPECT_EQ(stop.lines().at(1), " >>>>> ERROR: unable to create output file " + (d / "SURVEY_3.xyz").string());
  }
  cap.finish();
  for (const auto& n : earlier) EXPECT_EQ(read_file(d / n), "earlier " + n + "\n") << n;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(d.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), earlier.size() + 1) << "no temporary file is left";
}

// An input named like a run-wide output stops the run before any output is
// created; one named like a flightline file stops it at that line.
TEST(SafeCdiOutputs, InputNamedLikeAnOutput) {
  for (const char* name : {"SURVEY.CDI", "SURVEY_line_channel.DAT", "SURVEY_array.DAT"}) {
    SCOPED_TRACE(name);
    TempDir d;
    d.write("DATA.XYZ", "1 2 3\n");
    fs::create_hard_link(d / "DATA.XYZ", d / name);
    CdiOutputs out;
    EXPECT_THROW(out.open(info_in(d), {true, true, true, true}), textio::FatalStop);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(read_file(d / "DATA.XYZ"), "1 2 3\n");
  }
  TempDir d;
  d.write("DATA.XYZ", "1 2 3\n");
  fs::create_symlink("DATA.XYZ", d / "SURVEY_5.xyz");
  CdiOutputs out;
  out.open(info_in(d), {false, true, false, false});
  out.start_line(4);
  try {
    out.start_line(5);
    ADD_FAILURE() << "line 5 would replace the survey file";
  } catch (const textio::FatalStop& stop) {
    EXPECT_EQ(stop.lines().at(1), " >>>>> ERROR : The output file " + (d / "SURVEY_5.xyz").string());
  }
  EXPECT_EQ(read_file(d / "DATA.XYZ"), "1 2 3\n");
}

}  // namespace
}  // namespace tarv
