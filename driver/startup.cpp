/*
 * Handles the console program's start and end. It takes a CPU-time and steady-clock reading into a
 * RunClock, prints the banner, and refuses an engine whose version differs from kDriverVersion. It
 * reads the command line (PAR file name in argument 1, OpenMP thread count in argument 2) and
 * opens the PAR file from that argument or from an interactive prompt. The RunClock from
 * start_clock must be taken before the work it times and is handed to print_run_summary.
 * CommandLine.from_command_line steers both choose_par_file and whether the summary pauses, and
 * fatal cases throw textio::FatalStop with the message lines and a pause flag.
 */
#include "driver/startup.hpp"

#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "textio/console.hpp"
#include "textio/fatal.hpp"
#include "textio/format.hpp"
#include "textio/listread.hpp"

namespace tarv {

using textio::con;

float cpu_seconds() {
  timespec ts{};
  // Uses the per-process CPU clock; only when clock_gettime fails does it fall back to std::clock
  // divided by CLOCKS_PER_SEC.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) == 0)
    return static_cast<float>(static_cast<double>(ts.tv_sec) +
                              1e-9 * static_cast<double>(ts.tv_nsec));
  return static_cast<float>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
}

int64_t clock_count() {
  // Raw steady-clock ticks; their rate is fixed once in start_clock, so only differences of these
  // counts mean anything.
  return static_cast<int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

RunClock start_clock() {
  RunClock c;
  c.cpu_start = cpu_seconds();
  c.count_start = clock_count();
  using P = std::chrono::steady_clock::period;
  // Counts per second from the tick period: a period of 1/1000000000 s gives 1000000000.
  c.count_rate = static_cast<int64_t>(P::den / P::num);
  return c;
}

std::string reference_line(int32_t driver_version, int32_t engine_version) {
  // With versions 500 and 500 this yields twenty blanks, "ref:", " 500", " 500"; print_banner
  // later trims trailing blanks only.
  std::string s = "                    ref:";
  textio::put_I(s, driver_version, 4);
  textio::put_I(s, engine_version, 4);
  return s;
}

void print_banner(int32_t engine_version) {
  auto& c = con();
  for (int k = 0; k < 7; ++k) c.blank();
  c.say("===================== TarvAIR ======================");
  c.line(std::string(" ") + std::string(17, ' ') + kVersionText);
  c.line(std::string(" ") + kPublisherLine);
  c.blank();
  c.line(" " + std::string(textio::trim_right(reference_line(kDriverVersion, engine_version))));
  c.say(std::string("               build date ") + COMPILEDATECHAR);
  c.say(std::string("               build time ") + COMPILETIMECHAR);
  c.blank();
  c.blank();
}

void check_engine_version(int32_t engine_version) {
  // Only an exact match passes; any other engine version throws with the pause flag set.
  if (engine_version == kDriverVersion) return;
  throw textio::FatalStop({"", textio::list(">>>>>ERROR :"),
                           textio::list("      DLL and calling program are not compatible."),
                           textio::list("      Call version reference =", kDriverVersion),
                           textio::list("      DLL  version reference =", engine_version), ""},
                          true);
}

// ------------------------------------------------------------ command line

namespace {

// A fatal error in the second argument: its lines, then the explanation
// shared by both of its error blocks. The run stops without a pause.
[[noreturn]] void cpu_argument_error(std::vector<std::string> lines) {
  for (const char* t : {"    SECOND command line parameter, if present, is",
                        "    expected to be the number of CPUs you wish to use",
                        "    for any of the multi-processor parallel regions", "    of the code."})
    lines.push_back(textio::list(t));
  lines.emplace_back();
  throw textio::FatalStop(std::move(lines), false);
}

bool has_dot(std::string_view s) { return s.find('.') != std::string_view::npos; }

}  // namespace

// The over-maximum test runs first, so requesting 12 of 8 gives 8, requesting 0 or -3 gives 1, and
// 4 of 8 stays 4.
int32_t clamp_cpus(int32_t requested, int32_t available) {
  auto& c = con();
  if (requested > available) {
    c.say("Preferred number of CPUs requested was", requested);
    c.say("however that exceeds the maximum number available.");
    c.say("Number of CPUs has been reset to maximum available:", available);
    return available;
  }
  if (requested < 1) {
    c.say("Number of CPUs requested <1 so has been reset to 1.");
    return 1;
  }
  c.say("Number of multi-processor CPUs requested:", requested);
  return requested;
}

CommandLine read_command_line(int argc, char** argv) {
  auto& c = con();
  CommandLine cl;
  // Arguments after the program name; with none, cl keeps its defaults: no name, one CPU.
  const int nargs = argc - 1;
  if (nargs >= 1) {
    const std::string a1 = argv[1];
    // An over-long first argument does not stop the run: from_command_line stays false, so the PAR
    // file is prompted for and the final pause is kept.
    if (a1.size() > kMaxFileName) {
      // Too long for the name field: reading it would cut the name.
      c.say(">>>>> ERROR: reading PAR file from command line.");
      c.say("      Error status =", -1);
      c.say("      TRY AGAIN interactively, or <ctrl-C> to end.");
      c.blank();
    } else {
      cl.arg1 = a1;
      cl.from_command_line = true;
    }
  }
  // Argument 2 is handled whether or not argument 1 was accepted.
  if (nargs >= 2) {
    const std::string a2 = argv[2];
    if (a2.size() > kMaxFileName)
      cpu_argument_error({textio::list(">>>>> ERROR: reading second command line parameter."),
                          textio::list("      Error status =", -1)});
    int32_t n = 0;
    // A nonzero read status stops the run through cpu_argument_error, which reports the status.
    const int st = textio::read_list(a2, n);
    if (st != 0)
      cpu_argument_error({textio::list(">>>>> ERROR: reading preferred number of CPUs to use"),
                          textio::list("      from the second command line parameter."),
                          textio::list("      Error status =", st)});
    cl.cpus = clamp_cpus(n, static_cast<int32_t>(omp_get_max_threads()));
  }
  c.blank();
  // Always applied, so without argument 2 every parallel region runs on the default single thread.
  omp_set_num_threads(cl.cpus);
  return cl;
}

// ------------------------------------------------------------- PAR prompt

std::string USERFILENAME(ParInput& unit, std::string_view prompt, std::string_view default_name) {
  auto& c = con();
  // isatty gives 0 when input comes from a file or pipe, where the typed answer is not echoed.
  const bool echo_line_end = ::isatty(STDIN_FILENO) == 0;
  std::string answer;
  for (;;) {
    c.prompt(std::string(" ") + std::string(prompt) + " [" + std::string(default_name) + "] :");
    std::string typed;
    if (!c.read_line(typed))
      throw textio::FatalStop(
          {"", "",
           textio::list(">>>>> ERROR: no file name could be read: standard input has ended."),
           textio::list("      Give the PAR file name on the command line,"),
           textio::list("      or type it at the prompt."), ""},
          false, textio::kProgramAborted);
    // Without a terminal nothing echoes the answer: end the prompt line here.
    if (echo_line_end) c.blank();
    // Over-long answers are cut to kMaxFileName before trimming rather than refused.
    if (typed.size() > kMaxFileName) typed.resize(kMaxFileName);
    const std::string_view first10 = std::string_view(typed).substr(0, 10);
    if (textio::trim(first10).empty())
      answer = std::string(default_name);
    else
      answer = std::string(textio::trim(typed));
    std::error_code ec;
    // The error_code form turns a failed check into "does not exist" and a new prompt instead of
    // an exception.
    if (!std::filesystem::exists(answer, ec)) {
      c.say(">>>>>> File does not exist - please try again.");
      continue;
    }
    // Only kNotRegularFile is retried; any other nonzero status ends the run with a pause.
    const int st = unit.open(answer);
    // A pipe or a device would never give a PAR file: ask again.
    if (st == kNotRegularFile) {
      c.say(">>>>>> File is not a regular file (a pipe, socket or device) - please try again.");
      continue;
    }
    if (st != 0)
      throw textio::FatalStop({textio::list(">>>>> IOSTAT error", st, " opening file.")}, true);
    return answer;
  }
}

std::string choose_par_file(const CommandLine& cl, ParInput& par) {
  auto& c = con();
  // Local copy: once the argument is rejected, every later pass of the loop uses the prompt.
  bool use_arg = cl.from_command_line;
  for (;;) {
    if (use_arg) {
      const std::string name(textio::trim_right(cl.arg1));
      if (!has_dot(name)) {
        c.say(">>>>> ERROR: no DOT in command line param filename.");
        c.say("      TRY AGAIN interactively, or <ctrl-C> to end.");
        c.blank();
        use_arg = false;
        continue;
      }
      if (const int st = par.open(name); st != 0) {
        c.say(">>>>> ERROR opening parameter file given on command line (" + name + ")");
        // The status text is added only for a non-regular file; other open failures just say the
        // open failed.
        if (st == kNotRegularFile) c.say("      " + open_status_text(st) + ".");
        c.say("      TRY AGAIN interactively, or <ctrl-C> to end.");
        c.blank();
        use_arg = false;
        continue;
      }
      c.say("Using PARAMETER FILE from command line: " + name);
      return name;
    }
    // The prompt has already opened the file, so a name without a dot must be closed before asking
    // again.
    std::string name = USERFILENAME(par, "Input PARAM file", "DATA.PAR");
    if (!has_dot(name)) {
      par.close();
      c.say("Try again - you must use a DOT in the filename.");
      continue;
    }
    return name;
  }
}

// ------------------------------------------------------------- run summary

void print_run_summary(const RunClock& clock, bool from_command_line) {
  auto& c = con();
  // Pending progress output is flushed first so the summary starts on its own line.
  c.flush_progress();
  c.blank();
  c.say("======================= end ========================");
  c.blank();
  const float cpu = cpu_seconds() - clock.cpu_start;
  c.say(cpu, "seconds CPU time used.");
  // Tick difference over the rate: 2500000000 ticks at 1000000000 per second is 2.5 seconds.
  const float elapsed =
      static_cast<float>(clock_count() - clock.count_start) / static_cast<float>(clock.count_rate);
  c.say(elapsed, "seconds ELAPSED time.");
  c.blank();
  // A run whose PAR file came from the command line ends without waiting for the user.
  if (!from_command_line) c.pause();
}

}  // namespace tarv
