// The two exported entry points of the engine library. The 52-argument
// interface is a compatibility boundary only: it gathers the caller's
// variables and hands them to the engine with its one kept record.
#define TARV_AIR_BUILDING 1
#include "engine/tarv_air.h"

#include "engine/engine.hpp"

namespace {
// The engine behind the exported entry point: one kept record per calling
// thread, so that threads transforming different flightlines never share
// state, while a caller on one thread sees exactly one engine, as always. It
// has no sink of its own, so it writes through the library's default sink:
// console lines on the process console, NEWTEM's trace to
// "TarvAIR_engine_trace.txt".
tarv::KeptRecord& kept_record() {
  thread_local tarv::KeptRecord kr;
  return kr;
}
}  // namespace

extern "C" void TarvAir_Version(int32_t* version) {
  *version = tarv::kInterfaceVersion;
}

extern "C" void TARV_AIR(
    double* DB, int32_t* NCH, double* R, double* DEL0, double* ALT,
    double* ALT0, double* PCERR0, double* SDMIN0, double* SIG1, double* T,
    double* PULSE, int32_t* NS, double* WN, double* CHW, int32_t* NTIMES,
    int32_t* IHC, double* PERT0, int32_t* ITMAX, double* TOL, double* SIG1MAX,
    int32_t* ISHARP, int32_t* LINE, double* COEFF, double* Z0, double* X,
    double* Y, double* DIST, double* Q11, double* Q12, double* Q13,
    double* ValsMisc1, double* ValsMisc2, double* ValsMisc3, double* ROFF,
    double* RON, int32_t* MODE, int32_t* IDAT, double* PERIOD, double* CONDY,
    double* Z, int32_t* MCHAN, double* TXMOMi, double* DELTA, int32_t* ISTART,
    int32_t* IPRINT, int32_t* ISTEP, double* RXAREA, int32_t* IERR,
    int32_t* ParamV3Flag, int32_t* NTXI, double* TTXI, double* TXI) {
  using tarv::Vec1;
  tarv::EngineArgs a{Vec1(DB), *NCH, *R, *DEL0, *ALT, *ALT0, *PCERR0,
                     *SDMIN0, *SIG1, Vec1(T), *PULSE, *NS, *WN, Vec1(CHW),
                     *NTIMES, *IHC, *PERT0, *ITMAX, *TOL, *SIG1MAX, *ISHARP,
                     *LINE, *COEFF, *Z0, *X, *Y, *DIST, Vec1(Q11), Vec1(Q12),
                     Vec1(Q13), Vec1(ValsMisc1), Vec1(ValsMisc2),
                     Vec1(ValsMisc3), *ROFF, *RON, *MODE, *IDAT, *PERIOD,
                     Vec1(CONDY), Vec1(Z), *MCHAN, *TXMOMi, *DELTA, *ISTART,
                     *IPRINT, *ISTEP, *RXAREA, *IERR, *ParamV3Flag, *NTXI,
                     Vec1(TTXI), Vec1(TXI)};
  tarv::TARV_AIR_station(kept_record(), a);
}
