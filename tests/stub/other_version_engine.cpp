// A stand-in engine library for the start-up test: it reports interface
// version 499, so tarvair must refuse it before any station is transformed.
// Loaded in place of the real engine through LD_LIBRARY_PATH.
#define TARV_AIR_BUILDING 1
#include "engine/tarv_air.h"

extern "C" void TarvAir_Version(int32_t* version) { *version = 499; }

extern "C" void TARV_AIR(double*, int32_t*, double*, double*, double*, double*, double*, double*,
                         double*, double*, double*, int32_t*, double*, double*, int32_t*, int32_t*,
                         double*, int32_t*, double*, double*, int32_t*, int32_t*, double*, double*,
                         double*, double*, double*, double*, double*, double*, double*, double*,
                         double*, double*, double*, int32_t*, int32_t*, double*, double*, double*,
                         int32_t*, double*, double*, int32_t*, int32_t*, int32_t*, double*,
                         int32_t* IERR, int32_t*, int32_t*, double*, double*) {
  *IERR = 901;  // never reached: the version check stops the run first
}
