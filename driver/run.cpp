#include "driver/run.hpp"

#include "engine/tarv_air.h"
#include "textio/console.hpp"

namespace tarv {

int run_tarvair(int argc, char** argv) {
  (void)argc;
  (void)argv;
  int32_t v = 0;
  TarvAir_Version(&v);
  textio::con().say("ref:", v);
  return 0;
}

}  // namespace tarv
