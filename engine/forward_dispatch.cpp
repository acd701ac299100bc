#include "engine/forward_dispatch.hpp"

#include <algorithm>
#include <string>

#include "textio/format.hpp"

namespace tarv {

namespace {

// NEWTEM's trace as the engine's unit 2 lines: per component a line with the
// conductivity and altitude and one with LMODE and its sign, then one line
// per difference pair: I4 ramp step k, I4 end j, I4 pulse, E16.7 the pair's
// time, its kernel term and its derivative term.
void write_newtem_trace(EngineSink& sink, const NewtemTrace& t) {
  for (int c = 0; c < t.count; ++c) {
    const NewtemTraceComponent& tc = t.component[c];
    sink.trace_say("SIG=", t.SIG, " (S/m)   ALT=", t.ALT, " (m)");
    sink.trace_say("LMODE=", tc.LMODE, "  IONE(LMODE)=", tc.IONE);
    for (int k = 1; k <= 5; ++k) {
      for (int j = 1; j <= 2; ++j) {
        const NewtemTracePair& p = tc.pair[k - 1][j - 1];
        std::string line;
        textio::put_I(line, k, 4);
        textio::put_I(line, j, 4);
        textio::put_I(line, 1, 4);
        textio::put_E(line, p.time, 16, 7);
        textio::put_E(line, p.term, 16, 7);
        textio::put_E(line, p.dterm, 16, 7);
        sink.trace(line);
      }
    }
  }
}

// NEWTEM for the station loop: the values it hands back are kept, its trace
// (IPRINT = 1) written.
void run_newtem(KeptRecord& kr, ForwardCall& c) {
  NewtemResult r;
  if (c.in.IPRINT == 1) {
    NewtemTrace trace;
    r = NEWTEM(c.in, &kr.hankel_cache, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST,
               c.NLAST, &trace);
    write_newtem_trace(kr.out(), trace);
  } else {
    r = NEWTEM(c.in, &kr.hankel_cache, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST,
               c.NLAST);
  }
  kr.MU0 = r.MU0;
  c.in.MU0 = r.MU0;
  c.in.NPULSE = r.NPULSE;
}

// CENTRAL or SLING on the station's waveform, with the channel's segment
// tables kept in the record. SLING's failure for data other than dB/dt is
// reported on the console after a blank line and in the engine's unit 2
// before its IERR goes back.
int32_t run_waveform_response(ForwardRoutine routine, KeptRecord& kr, const EngineArgs& a,
                              ForwardCall& c) {
  const SampledWaveform w{a.NTXI, a.TTXI.data(), a.TXI.data()};
  const size_t ch = static_cast<size_t>(std::clamp(c.in.N1, 1, kMaxChannels));
  if (kr.waveform_segments.size() < ch) kr.waveform_segments.resize(ch);
  RampSegments& s = segments_for(c.in, w, kr.waveform_segments[ch - 1]);
  if (routine == ForwardRoutine::CENTRAL) {
    CENTRAL(c.in, s, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST);
    return 0;
  }
  const int32_t ierr =
      SLING(c.in, s, &kr.hankel_cache, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST);
  if (ierr == kIerrSlingBField) {
    kr.out().console("");
    kr.out().say(kSlingBFieldText);
    kr.out().trace_say(kSlingBFieldText);
  }
  return ierr;
}

}  // namespace

ResponseInput response_input(const KeptRecord& kr, const EngineArgs& a) {
  ResponseInput in;
  in.IDAT = a.IDAT;
  in.ITSHEET = kr.ITSHEET;
  in.IPRINT = a.IPRINT;
  in.LFIRST = kr.LFIRST;
  in.LLAST = kr.LLAST;
  in.IONE[0] = kr.IONE[0];
  in.IONE[1] = kr.IONE[1];
  in.NCOMP = 1;
  in.ROFF = a.ROFF;
  in.RON = a.RON;
  in.PERIOD = a.PERIOD;
  in.PULSE = a.PULSE;
  in.R = a.R;
  in.ALT = a.ALT;
  in.ZR = (2.0 * a.ALT - a.DEL0) / a.R;
  in.RSCALE = kr.CONST2s;
  in.TSCALE_THIN = kr.CONST3s;
  in.CSCALE = a.R;
  in.DIVISOR = kr.DIVISOR;
  in.MU0 = kr.MU0;
  in.N1 = kr.N1 > 0 ? kr.N1 : 1;
  in.ramp_by_ramp = kr.waveform_ramp_by_ramp;
  return in;
}

int32_t forward_response(ForwardRoutine routine, KeptRecord& kr,
                         EngineArgs& a, ForwardCall& c) {
  if (!routine_available(routine)) return kIerrNotAvailable;
  switch (routine) {
    case ForwardRoutine::HOISTEM:
      HOISTEM(c.in, Vec1(c.CDB), Vec1(c.CDDB), c.NFIRST, c.NLAST);
      return 0;
    case ForwardRoutine::NEWTEM:
      run_newtem(kr, c);
      return 0;
    case ForwardRoutine::CENTRAL:  // measured waveform, closed-form kernels
    case ForwardRoutine::SLING:    // measured waveform, two components
      return run_waveform_response(routine, kr, a, c);
    case ForwardRoutine::FWD:      // half-sine pulse and step data
      return kIerrNotAvailable;
  }
  return kIerrNotAvailable;
}

int32_t starting_conductivity(KeptRecord& kr, EngineArgs& a, int ICH,
                              double& SIG) {
  (void)kr;
  (void)a;
  (void)ICH;
  (void)SIG;
  return kIerrNotAvailable;
}

int32_t characteristic_curves(KeptRecord& kr, EngineArgs& a) {
  (void)kr;
  (void)a;
  return kIerrNotAvailable;
}

int32_t sharpen_sounding(KeptRecord& kr, EngineArgs& a) {
  (void)kr;
  (void)a;
  return kIerrSharpeningNotAvailable;
}

}  // namespace tarv
