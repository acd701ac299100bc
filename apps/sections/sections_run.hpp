// The tarvair-sections program: command line, reading the run's outputs,
// the shared colour range, and writing the images and the index page.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "apps/sections/colour_map.hpp"
#include "apps/sections/section_data.hpp"

namespace sections {

struct Options {
  std::vector<std::string> inputs;
  std::string out_dir;  // "" = "<stem>_sections" beside the first input
  std::optional<ColourRange> range;
  MapKind map = MapKind::Viridis;
  int width = 1200, height = 520;
  std::optional<std::string> title;
  int threads = default_threads();
  static int default_threads();
};

// Parses the arguments (without the program name); throws
// std::invalid_argument with the reason when they cannot be used.
Options parse_options(const std::vector<std::string>& args);
extern const char* const kUsage;

// The colour range of a run: the 2nd and 98th percentiles of every
// conductivity, widened around a single value; 1 to 1000 mS/m when the run
// has none.
ColourRange default_range(const Survey& survey);

// The index page listing every line with its image.
std::string index_html(const Survey& survey, const std::vector<std::string>& stems,
                       const ColourRange& range, MapKind map, int width);

// Runs the program: reads, draws, writes; reports on `out`. Returns the exit
// status (0, or 1 after a message on `err`).
int run_sections(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace sections
