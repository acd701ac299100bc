// The sharpening of a finished sounding: SHARP2 (ISHARP = 1) or the
// C-sharpening SHARP_CS (ISHARP = 2) on copies of CONDY(1..MCHAN) and
// Z(1..MCHAN), the sharpened sounding written back into CONDY and Z.
#include <algorithm>

#include "engine/forward_dispatch.hpp"
#include "sharpen/sharpen.hpp"

namespace tarv {

namespace {

// The routine's lines through the engine's sink: console lines as such,
// the SHARP2 trace and the C-sharpening LP report as trace lines.
void emit(KeptRecord& kr, const SharpLines& lines) {
  for (const std::string& l : lines.console) kr.out().console(l);
  for (const std::string& l : lines.trace) kr.out().trace(l);
}

}  // namespace

int32_t sharpen_sounding(KeptRecord& kr, EngineArgs& a) {
  const int32_t npair = std::clamp<int32_t>(a.MCHAN, 0, kMaxChannels);
  double zd[kMaxOutputs], sigd[kMaxOutputs], zw[kMaxOutputs], sw[kMaxOutputs];
  std::fill(zd, zd + kMaxOutputs, kDummy);
  std::fill(sigd, sigd + kMaxOutputs, kDummy);
  for (int32_t i = 1; i <= npair; ++i) {
    zd[i - 1] = a.Z(i);
    sigd[i - 1] = a.CONDY(i);
  }
  SharpLines lines;
  SharpLines* out = a.IPRINT > 0 ? &lines : nullptr;
  if (a.ISHARP == 1) {
    int32_t nacc = 0;
    SHARP2(zd, sigd, 1, npair, zw, sw, kMaxOutputs, nacc, kr.IMIN1, a.IPRINT, out);
    for (int32_t i = 1; i <= kMaxOutputs; ++i) {
      a.CONDY(i) = sw[i - 1];
      a.Z(i) = zw[i - 1];
    }
    a.MCHAN = nacc;
  } else {
    // The sounding grows by NUM_SPLIT layers and carries two diagnostics
    // after them: all of it must fit into the output arrays.
    const int32_t nl = kr.misc4;
    if (nl < 0 || nl > kMaxOutputs - 1 - npair) return kIerrSharpenLayers;
    int32_t nsig = 0;
    SHARP_CS(zd, sigd, 1, npair, zw, sw, kMaxOutputs, nsig, a.IPRINT, kr.misc3, nl, kr.misc6, out);
    const int32_t L = nl + npair;
    for (int32_t i = 1; i <= kMaxOutputs; ++i) {
      a.CONDY(i) = i <= L ? sigd[i - 1] : (i == L + 1 ? sw[i - 1] : kDummy);
      a.Z(i) = i <= L ? zd[i - 1] : (i == L + 1 ? zw[i - 1] : kDummy);
    }
    a.MCHAN = nsig;
  }
  emit(kr, lines);
  return 0;
}

}  // namespace tarv
