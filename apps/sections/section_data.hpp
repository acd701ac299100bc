// The conductivity-depth sections of a tarvair run, read back from its
// per-flightline ".xyz" files or from its run ".CDI" file.
#pragma once

#include <string>
#include <vector>

namespace sections {

// One output layer of a station: a channel that was given a conductivity.
struct Layer {
  double depth = 0;  // metres below the ground, positive down
  double conductivity = 0;  // mS/m
  double rl = 0;  // elevation of the depth (0 when the run had no Tx RL column)
  double time = 0;  // delay time of the channel, microseconds
};

struct Station {
  double dist = 0;  // distance along the flightline, m
  double x = 0, y = 0;
  double alt = 0;  // transmitter altitude above the ground, m
  double txrl = 0;  // transmitter elevation, m (0 without a Tx RL column)
  std::vector<Layer> layers;  // in depth order, as written by the run
};

struct SectionLine {
  long line = 0;
  std::vector<Station> stations;
};

struct Survey {
  std::string stem;   // the run's name: the outputs' stem
  std::string title;  // the PAR file's title record ("" when not known)
  std::vector<SectionLine> lines;  // in the order first met
  // Whether the run had a Tx RL column: the rows then carry elevations and
  // the sections are drawn against elevation rather than depth.
  bool has_rl() const;
  // Every conductivity of the run, for the shared colour range.
  std::vector<double> conductivities() const;
};

// Reads the stations of one per-flightline ".xyz" file into `survey` (a line
// met again, in another file, continues its section). Its title comes from
// the copy of the PAR file in the header. Throws std::runtime_error naming
// the file and the line number of the record it cannot read.
void read_line_xyz(const std::string& path, Survey& survey);
// Reads every flightline of a run ".CDI" file; a station is a run of rows
// with the same line, X, Y and distance.
void read_run_cdi(const std::string& path, Survey& survey);
// Reads a file by its extension (".CDI" any case: run file; otherwise a
// per-flightline file).
void read_cdi_file(const std::string& path, Survey& survey);

// The title record of a PAR file: its first record, or its second when the
// first is the "#V3#" or "#PLXM#" identifier; "" when it cannot be read.
std::string par_title(const std::vector<std::string>& records);

// The p-th percentile (0..100) of `values` by nearest rank; NaN when empty.
double percentile(std::vector<double> values, double p);

}  // namespace sections
