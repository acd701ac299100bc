// Start-up of tarvair, run end to end: the engine's exports and version
// check, the banner, the command line, the PAR file prompt and the summary.
#include "driver/startup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "support/support.hpp"
#include "textio/fatal.hpp"

namespace tarv {
namespace {

using testsupport::find_line;
using testsupport::has_block;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kPause = " Press <Enter> to continue, or <ctrl-C> to stop ... ";

// Console lines are free format: one leading blank before each message.
std::vector<std::string> con_lines(std::initializer_list<std::string> texts) {
  std::vector<std::string> v;
  for (const auto& t : texts) v.push_back(t.empty() ? "" : " " + t);
  return v;
}

// A folder holding a valid PAR file RUN.PAR (and its data file).
struct RunFolder {
  TempDir dir;
  RunFolder() {
    dir.write("RUN.PAR", testsupport::read_file(std::string(TARV_FIXTURES) + "/par/BASE.PAR"));
    dir.write("DATA.XYZ", "");
  }
  RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                std::vector<std::string> env = {}) const {
    RunOptions o;
    o.cwd = dir.path();
    o.stdin_text = input;
    o.env = std::move(env);
    o.timeout_seconds = 30;
    return testsupport::run_tarvair(args, o);
  }
  bool exists(const std::string& name) const { return testsupport::fs::exists(dir / name); }
};

TEST(EngineLibrary, ExportsExactlyTheTwoEntryPoints) {
  const RunResult r = testsupport::run("/usr/bin/nm", {"-D", "--defined-only", TARV_ENGINE_SO});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::set<std::string> text_symbols;
  std::set<std::string> others;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string addr, type, name;
    if (!(f >> addr >> type >> name)) continue;
    // Version nodes of the version script are absolute symbols, not code.
    if (type == "A") continue;
    (type == "T" ? text_symbols : others).insert(name);
  }
  EXPECT_EQ(text_symbols, (std::set<std::string>{"TARV_AIR", "TarvAir_Version"}));
  EXPECT_TRUE(others.empty()) << *others.begin();
}

TEST(EngineLibrary, AnotherInterfaceVersionIsRefusedBeforeAnyFileIsRead) {
  // LD_LIBRARY_PATH reaches the test engine only when tarvair carries a
  // RUNPATH (searched after it), not an RPATH (searched before it).
  const RunResult elf = testsupport::run("/usr/bin/readelf", {"-d", TARV_TARVAIR_EXE});
  ASSERT_EQ(elf.exit_code, 0);
  EXPECT_NE(elf.out.find("(RUNPATH)"), std::string::npos);
  EXPECT_EQ(elf.out.find("(RPATH)"), std::string::npos);

  RunFolder f;
  const RunResult r =
      f.run({"RUN.PAR"}, "", {std::string("LD_LIBRARY_PATH=") + TARV_OTHER_VERSION_DIR});
  const auto lines = r.lines();
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(find_line(lines, " " + reference_line(500, 499)), -1);
  EXPECT_TRUE(has_block(
      lines,
      con_lines({"", ">>>>>ERROR :", "      DLL and calling program are not compatible.",
                 "      Call version reference = 500", "      DLL  version reference = 499", ""})));
  EXPECT_TRUE(has_block(lines, {"", kPause}));
  EXPECT_FALSE(f.exists("RUN.OUT"));
  EXPECT_EQ(r.out.find("Using PARAMETER FILE"), std::string::npos);
}

// The refusal is a value: raised with its lines and its pause, nothing
// written before the run function reports it; the matching version passes.
TEST(EngineLibrary, VersionRefusalIsRaisedWithItsLines) {
  EXPECT_NO_THROW(check_engine_version(kDriverVersion));
  try {
    check_engine_version(499);
    ADD_FAILURE() << "no stop";
  } catch (const textio::FatalStop& stop) {
    EXPECT_EQ(stop.lines(),
              con_lines({"", ">>>>>ERROR :", "      DLL and calling program are not compatible.",
                         "      Call version reference = 500", "      DLL  version reference = 499",
                         ""}));
    EXPECT_TRUE(stop.pause_first());
    EXPECT_EQ(stop.stop_text(), "");
  }
}

// A run whose standard input is an open pipe with no data (a scheduler or a
// GUI wrapper) is not a terminal: its pauses must not hold it up. The empty
// data file makes pass 1 pause; the run must still end by itself.
TEST(Pauses, OpenInputWithoutTerminalNeverWaits) {
  RunFolder f;
  RunOptions o;
  o.cwd = f.dir.path();
  o.keep_stdin_open = true;
  o.timeout_seconds = 20;
  const RunResult r = testsupport::run_tarvair({"RUN.PAR"}, o);
  EXPECT_EQ(r.exit_code, testsupport::kExitNothingTransformed) << r.out;
  EXPECT_NE(r.out.find(kPause), std::string::npos);
  EXPECT_NE(r.out.find("seconds ELAPSED time."), std::string::npos);
}

TEST(Banner, LayoutVersionsAndRunSummary) {
  EXPECT_EQ(reference_line(500, 7), "                    ref: 500   7");
  EXPECT_EQ(reference_line(500, 12345), "                    ref: 500****");

  RunFolder f;
  const RunResult r = f.run({"RUN.PAR"});
  ASSERT_EQ(r.exit_code, testsupport::kExitNothingTransformed) << r.out;
  const auto lines = r.lines();
  ASSERT_GE(lines.size(), 18u) << r.out;
  const std::vector<std::string> head(lines.begin(), lines.begin() + 16);
  EXPECT_EQ(head,
            (std::vector<std::string>{
                "", "", "", "", "", "", "", " ===================== TarvAIR ======================",
                "                  v5.50d (Jul/2020) REL", std::string(" ") + kPublisherLine, "",
                "                     ref: 500 500", "                build date Aug 05 2020",
                "                build time 14:34:59", "", ""}));
  // No second argument: no CPU lines, just the blank line.
  EXPECT_EQ(lines[16], "");
  EXPECT_EQ(lines[17], " Using PARAMETER FILE from command line: RUN.PAR");
  const int end = find_line(lines, " ======================= end ========================");
  ASSERT_GT(end, 0);
  EXPECT_EQ(lines[static_cast<size_t>(end - 1)], "");
  // The survey file is empty: after the summary the run says that it
  // transformed nothing, and why.
  ASSERT_EQ(lines.size(), static_cast<size_t>(end + 7));
  EXPECT_TRUE(lines[static_cast<size_t>(end + 2)].ends_with(" seconds CPU time used."));
  EXPECT_TRUE(lines[static_cast<size_t>(end + 3)].ends_with(" seconds ELAPSED time."));
  EXPECT_EQ(lines[static_cast<size_t>(end + 5)], " No station was transformed: the survey data file holds no data.");
  EXPECT_EQ(lines[static_cast<size_t>(end + 6)], "");
  // The PAR file came from the command line: the run ends without a pause
  // after the summary.
  EXPECT_EQ(lines.back(), "");
  EXPECT_TRUE(f.exists("RUN.OUT"));
}

TEST(CommandLine, SecondArgumentSetsTheCpuCount) {
  struct Case {
    const char* arg;
    std::vector<std::string> expect;
  } cases[] = {
      {"2", {"Number of multi-processor CPUs requested: 2", ""}},
      {"0", {"Number of CPUs requested <1 so has been reset to 1.", ""}},
      {"-4", {"Number of CPUs requested <1 so has been reset to 1.", ""}},
      {"1000",
       {"Preferred number of CPUs requested was 1000",
        "however that exceeds the maximum number available.",
        "Number of CPUs has been reset to maximum available: 3", ""}},
  };
  RunFolder f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const RunResult r = f.run({"RUN.PAR", c.arg}, "", {"OMP_NUM_THREADS=3"});
    EXPECT_EQ(r.exit_code, testsupport::kExitNothingTransformed);
    std::vector<std::string> want;
    for (const auto& l : c.expect) want.push_back(l.empty() ? "" : " " + l);
    want.push_back(" Using PARAMETER FILE from command line: RUN.PAR");
    EXPECT_TRUE(has_block(r.lines(), want)) << r.out;
  }
}

TEST(CommandLine, UnreadableCpuCountStopsBeforeThePar) {
  const std::vector<std::string> explain =
      con_lines({"    SECOND command line parameter, if present, is",
                 "    expected to be the number of CPUs you wish to use",
                 "    for any of the multi-processor parallel regions", "    of the code.", ""});
  const std::vector<std::string> not_a_number =
      con_lines({">>>>> ERROR: reading preferred number of CPUs to use",
                 "      from the second command line parameter."});
  struct Case {
    std::string arg;
    std::vector<std::string> head;  // the lines before "Error status ="
  } cases[] = {
      {"abc", not_a_number},
      {"2.5", not_a_number},
      {"", not_a_number},
      {"99999999999", not_a_number},
      // Longer than the argument field: the argument itself cannot be read.
      {std::string(201, '1'), con_lines({">>>>> ERROR: reading second command line parameter."})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg.substr(0, 20));
    RunFolder f;
    const RunResult r = f.run({"RUN.PAR", c.arg});
    EXPECT_NE(r.exit_code, 0);
    const auto lines = r.lines();
    ASSERT_TRUE(has_block(lines, c.head)) << r.out;
    const int at = find_line(lines, c.head.front());
    const size_t status = static_cast<size_t>(at) + c.head.size();
    ASSERT_LT(status, lines.size());
    EXPECT_TRUE(lines[status].starts_with("       Error status =")) << lines[status];
    const std::vector<std::string> rest(lines.begin() + static_cast<long>(status) + 1, lines.end());
    ASSERT_GE(rest.size(), explain.size());
    EXPECT_EQ(
        std::vector<std::string>(rest.begin(), rest.begin() + static_cast<long>(explain.size())),
        explain);
    EXPECT_EQ(find_line(lines, kPause), -1);  // the stop does not wait
    EXPECT_FALSE(f.exists("RUN.OUT"));
  }
}

TEST(CommandLine, UnusableParArgumentFallsBackToThePrompt) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> error;
  } cases[] = {
      {{"RUNPAR"},
       {">>>>> ERROR: no DOT in command line param filename.",
        "      TRY AGAIN interactively, or <ctrl-C> to end.", ""}},
      {{"MISSING.PAR"},
       {">>>>> ERROR opening parameter file given on command line (MISSING.PAR)",
        "      TRY AGAIN interactively, or <ctrl-C> to end.", ""}},
      {{std::string(201, 'A') + ".PAR"},
       {">>>>> ERROR: reading PAR file from command line.", "      Error status = -1",
        "      TRY AGAIN interactively, or <ctrl-C> to end.", "",
        // the blank line that follows the command line
        ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0].substr(0, 20));
    RunFolder f;
    const RunResult r = f.run(c.args, "RUN.PAR\n");
    EXPECT_EQ(r.exit_code, testsupport::kExitNothingTransformed) << r.out;
    std::vector<std::string> want;
    for (const auto& l : c.error) want.push_back(l.empty() ? "" : " " + l);
    want.push_back(" Input PARAM file [DATA.PAR] :");
    EXPECT_TRUE(has_block(r.lines(), want)) << r.out;
    EXPECT_TRUE(f.exists("RUN.OUT"));
  }
  // An argument was read, so the run ends without the final pause even
  // though its file was not used; an over-long one counts as not read.
  RunFolder f;
  const auto lines = f.run({"RUNPAR"}, "RUN.PAR\n").lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "");
  EXPECT_NE(lines[lines.size() - 2], kPause);
  const auto long_arg = f.run({std::string(201, 'A') + ".PAR"}, "RUN.PAR\n").lines();
  ASSERT_FALSE(long_arg.empty());
  EXPECT_EQ(long_arg.back(), kPause);
}

TEST(ParPrompt, AnswersAndRetries) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expect;  // consecutive console lines
    const char* listing;              // listing file that must exist
  } cases[] = {
      // A blank answer, or one whose first ten characters are blank, takes
      // the default name.
      {"blank", "\n", {" Input PARAM file [DATA.PAR] :"}, "DATA.OUT"},
      {"text beyond column 10",
       "          RUN.PAR\n",
       {" Input PARAM file [DATA.PAR] :"},
       "DATA.OUT"},
      {"typed name", "RUN.PAR\n", {" Input PARAM file [DATA.PAR] :"}, "RUN.OUT"},
      {"missing file",
       "NOFILE.PAR\nRUN.PAR\n",
       {" Input PARAM file [DATA.PAR] :", " >>>>>> File does not exist - please try again.",
        " Input PARAM file [DATA.PAR] :"},
       "RUN.OUT"},
      {"no dot",
       "RUNFILE\nRUN.PAR\n",
       {" Input PARAM file [DATA.PAR] :", " Try again - you must use a DOT in the filename.",
        " Input PARAM file [DATA.PAR] :"},
       "RUN.OUT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFolder f;
    f.dir.write("DATA.PAR", testsupport::read_file(std::string(TARV_FIXTURES) + "/par/BASE.PAR"));
    f.dir.write("RUNFILE", "not a PAR file\n");
    const RunResult r = f.run({}, c.input);
    EXPECT_EQ(r.exit_code, testsupport::kExitNothingTransformed) << r.out;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(has_block(lines, c.expect)) << r.out;
    EXPECT_TRUE(f.exists(c.listing));
    EXPECT_EQ(f.exists("RUN.OUT"), std::string(c.listing) == "RUN.OUT");
    // The name was typed: the run waits once more before it ends.
    EXPECT_EQ(lines.back(), kPause);
  }
}

// A PAR file name that is a pipe: opening it for reading would wait for a
// writer for ever. It is refused at once, on the command line and at the
// prompt, and the run goes on with the next name.
TEST(ParPrompt, PipeIsRefusedWithoutWaiting) {
  RunFolder f;
  ASSERT_EQ(::mkfifo((f.dir / "PIPE.PAR").c_str(), 0600), 0);
  const RunResult cl = f.run({"PIPE.PAR"}, "RUN.PAR\n");
  EXPECT_EQ(cl.exit_code, testsupport::kExitNothingTransformed) << cl.out;
  EXPECT_TRUE(has_block(
      cl.lines(), con_lines({">>>>> ERROR opening parameter file given on command line (PIPE.PAR)",
                             "      It is not a regular file (a pipe, socket or device).",
                             "      TRY AGAIN interactively, or <ctrl-C> to end.", "",
                             "Input PARAM file [DATA.PAR] :"})))
      << cl.out;
  EXPECT_TRUE(f.exists("RUN.OUT"));

  const RunResult prompt = f.run({}, "PIPE.PAR\nRUN.PAR\n");
  EXPECT_EQ(prompt.exit_code, testsupport::kExitNothingTransformed) << prompt.out;
  EXPECT_TRUE(has_block(
      prompt.lines(),
      con_lines({"Input PARAM file [DATA.PAR] :",
                 ">>>>>> File is not a regular file (a pipe, socket or device) - please try again.",
                 "Input PARAM file [DATA.PAR] :"})))
      << prompt.out;
  EXPECT_FALSE(f.exists("PIPE.OUT"));
}

TEST(ParPrompt, EndOfInputStopsInsteadOfLooping) {
  // Nothing to read at all, and a wrong name followed by the end of input:
  // both stop with an error (a loop on the default name would never end).
  for (const char* input : {"", "NOFILE.PAR\n", "RUNFILE\n"}) {
    SCOPED_TRACE(input);
    RunFolder f;
    f.dir.write("RUNFILE", "x\n");
    const RunResult r = f.run({}, input);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_TRUE(has_block(
        r.lines(),
        con_lines({">>>>> ERROR: no file name could be read: standard input has ended.",
                   "      Give the PAR file name on the command line,",
                   "      or type it at the prompt.", "", "***** PROGRAM ABORTED *****"})))
        << r.out;
  }
}

}  // namespace
}  // namespace tarv
