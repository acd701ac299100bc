// tarvair-columns: the column numbers of the fields of an ASEG-GDF2 survey.
#include <iostream>

#include "apps/columns/dfn.hpp"

int main(int argc, char** argv) { return columns::run_columns({argv + 1, argv + argc}, std::cout, std::cerr); }
