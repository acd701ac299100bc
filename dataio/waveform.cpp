// Waveform files are not read yet: a run that names one stops with a clear
// error instead of going on without its waveform. Trimming is done only as
// far as it is a no-op (a waveform that needs trimming stops the run too), so
// that no waveform is ever used untrimmed.
#include "dataio/waveform.hpp"

#include <string>

#include "textio/fatal.hpp"
#include "textio/format.hpp"

namespace tarv {

namespace {

[[noreturn]] void not_supported(const char* what) {
  throw textio::FatalStop({"", textio::list(std::string(">>>>> ERROR : ") + what),
                           textio::list(">>>>>         is not supported by this version of TarvAIR."), ""},
                          false, textio::kProgramAborted);
}

}  // namespace

void read_waveform_file(const std::string& name, int32_t IPRINT, textio::OutFile& listing,
                        int32_t& NTXI, Vec1 TTXI, Vec1 TXI) {
  (void)name;
  (void)IPRINT;
  (void)listing;
  (void)NTXI;
  (void)TTXI;
  (void)TXI;
  not_supported("Reading a transmitter waveform file (#WAVEFORM#)");
}

void CHECKWAVEFORMTINYTAILS(int32_t& NTXI, Vec1 TTXI, Vec1 TXI, textio::OutFile& listing) {
  (void)listing;
  if (NTXI <= 0) return;
  bool needs_trim = NTXI >= 2 && TXI(NTXI - 1) < 0.01;     // trailing tail
  needs_trim = needs_trim || (NTXI > 2 && TXI(2) < 0.01);  // leading tail
  for (int32_t k = 1; k < NTXI; ++k)                       // short intervals
    needs_trim = needs_trim || TTXI(k + 1) - TTXI(k) < 1e-6;
  if (needs_trim) not_supported("Trimming a transmitter waveform (tiny tails or intervals)");
}

}  // namespace tarv
