// Start-up of tarvair: clocks, banner, engine version check, the command
// line (PAR file name and CPU count), the PAR file prompt and the run summary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dataio/par_input.hpp"

namespace tarv {

// Interface version the driver was written for; the engine must report it.
constexpr int32_t kDriverVersion = 500;
constexpr char COMPILEDATECHAR[] = "Aug 05 2020";
constexpr char COMPILETIMECHAR[] = "14:34:59";
constexpr char kVersionText[] = "v5.50d (Jul/2020) REL";
constexpr char kPublisherLine[] = "       Airborne EM conductivity-depth transformation";
// Longest PAR file name accepted (command line or prompt).
constexpr size_t kMaxFileName = 200;

// Start CPU time and wall-clock count, taken first thing at start-up.
struct RunClock {
  float cpu_start = 0;      // process CPU seconds, single precision
  int64_t count_start = 0;  // wall-clock counter
  int64_t count_rate = 1;   // counts per second
};
RunClock start_clock();
float cpu_seconds();
int64_t clock_count();

// The reference line: 20 blanks, "ref:", then both versions as I4.
std::string reference_line(int32_t driver_version, int32_t engine_version);
// Prints the banner (seven blank lines, title, version, publisher, reference
// line, build date and time, two blank lines).
void print_banner(int32_t engine_version);
// Refuses an engine of another interface version: raises a FatalStop with
// the message, asking for a pause.
void check_engine_version(int32_t engine_version);

// Result of the command line: the PAR file name and the thread count.
struct CommandLine {
  bool from_command_line = false;  // argument 1 was read: no final pause
  std::string arg1;                // argument 1 as given
  int32_t cpus = 1;                // thread count after clamping
};

// Reads arguments 1 and 2, clamps the CPU count to what the OpenMP run-time
// offers (with its messages), prints the blank line and sets the thread
// count. An unreadable argument 2 stops the run (a FatalStop).
CommandLine read_command_line(int argc, char** argv);
// The clamping of a requested CPU count against the available maximum,
// printing the message lines; returns the count to use.
int32_t clamp_cpus(int32_t requested, int32_t available);

// The interactive file prompt: asks for a file name (default when the first
// ten characters of the answer are blank), retries until the file exists and
// opens it on `unit`; a name that is not a regular file (a pipe, a device)
// is asked for again. Stops the run (a FatalStop) when the open fails, and
// when standard input ends before a usable name was given.
std::string USERFILENAME(ParInput& unit, std::string_view prompt, std::string_view default_name);

// Chooses and opens the PAR file: the command-line name when usable, else the
// prompt, until a name with a dot is open. Returns PARFIL.
std::string choose_par_file(const CommandLine& cl, ParInput& par);

// The run summary; pauses at the end unless the PAR file came from the
// command line.
void print_run_summary(const RunClock& clock, bool from_command_line);

}  // namespace tarv
