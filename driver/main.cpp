/*
 * Entry point: passes the command-line arguments to tarv::run_tarvair and returns its result as
 * the exit status.
 */
#include "driver/run.hpp"

int main(int argc, char** argv) { return tarv::run_tarvair(argc, argv); }
