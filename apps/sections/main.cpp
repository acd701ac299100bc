// tarvair-sections: section images of a tarvair run, one per flightline.
#include <iostream>
#include <stdexcept>

#include "apps/sections/sections_run.hpp"

int main(int argc, char** argv) {
  sections::Options options;
  try {
    options = sections::parse_options({argv + 1, argv + argc});
  } catch (const std::invalid_argument& e) {
    if (!*e.what()) {  // --help
      std::cout << sections::kUsage;
      return 0;
    }
    std::cerr << "tarvair-sections: " << e.what() << "\n" << sections::kUsage;
    return 2;
  }
  return sections::run_sections(options, std::cout, std::cerr);
}
