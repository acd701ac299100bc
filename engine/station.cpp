// The station transformation in its steps: set-up (fitted parameter, type
// tables, channel errors), then per channel the rejection test, the search,
// the output step (depth, conductivity, height correction), and at the end
// the write-back of the sounding. Every line goes to the record's sink.
#include "engine/station.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/depth_rules.hpp"
#include "engine/forward_dispatch.hpp"

namespace tarv {

namespace {

// The parameter the search fits.
enum class Fit { kConductivity, kAltitude, kMoment, kThickness };

// Number of past transmitter pulses handed to the forward response.
int pulse_count(const KeptRecord& kr, const EngineArgs& a, int ICH,
                double SIG) {
  switch (a.ISTEP) {
    case 1:
      return 11;
    case -1:
    case -5:
    case -6:
      return 10;
    case -4:
      return 6;
    case 0: {
      const double v = std::log10((a.T(ICH) - a.PULSE) / (kr.DENOM * SIG));
      const int n = std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0;
      return std::clamp(5 + (4 - n) / 2, 1, 4);
    }
    default:
      return 2;
  }
}

// Runs the forward response and, for the two components of SLING with
// MODE = 0, combines them into one amplitude and its derivative.
int32_t evaluate(ForwardRoutine routine, KeptRecord& kr, EngineArgs& a,
                 ForwardCall& fc, double& CDB, double& CDDB) {
  const int32_t ierr = forward_response(routine, kr, a, fc);
  if (ierr != 0) return ierr;
  if (routine == ForwardRoutine::SLING && a.MODE == 0) {
    CDB = std::sqrt(fc.CDB[0] * fc.CDB[0] + fc.CDB[1] * fc.CDB[1]);
    CDDB = (fc.CDB[0] * fc.CDDB[0] + fc.CDB[1] * fc.CDDB[1]) / CDB;
  } else {
    CDB = fc.CDB[0];
    CDDB = fc.CDDB[0];
  }
  return 0;
}

// Labels of the search trace lines for the fitted parameter.
struct FitLabels {
  const char* after;  // after the iteration count
  const char* step;   // the step
  const char* now;    // the new value
};

FitLabels fit_labels(Fit fit) {
  switch (fit) {
    case Fit::kAltitude:
      return {" ITERATIONS, ALT =", " DALT =", "   NEW ALT ="};
    case Fit::kMoment:
      return {" ITERATIONS, TXMOM =", " DTXM =", "   NEW TXMOM ="};
    case Fit::kThickness:
      return {" ITERATIONS, THICK =", " DTHICK =", "   NEW THICK ="};
    default:
      return {" ITERATIONS, SIG =", " DSIG =", "   NEW SIG ="};
  }
}

// The working state of one station: what the set-up decided, and what the
// channels hand on to each other.
struct Station {
  Fit fit = Fit::kConductivity;
  bool thin = false;        // thin-sheet switch: the thickness is fitted
  bool special = false;     // altitude or moment mode: channel 5 alone
  bool trace = false;       // IPRINT = 1: the search trace on the console
  double ratio_start = 1;   // moment ratio before the moment search
  int limit = 0;            // iteration limit abs(ITMAX)
  const CalibratedDepthTable* calib = nullptr;  // ISTEP -2 and -5
  double ZR = 0;            // height ratio of the search
  double ZR0 = 0;           // height ratio at the reference altitude
  double SIG = 0;           // conductivity, carried from channel to channel
  int first_usable = 1;     // first channel whose window starts after 1 us
  ForwardRoutine routine = ForwardRoutine::FWD;     // search response
  ForwardRoutine hc_routine = ForwardRoutine::FWD;  // height-correction response
  ForwardCall fc;           // the channel's forward evaluation
  double chan_err[kMaxChannels];  // error of each channel's amplitude
  double hc[kMaxChannels];        // height-corrected amplitudes
};

// The amplitude-rise test of MODE != 0 across the channels of a station.
struct AmplitudeRise {
  double prev = kAmplitudeRiseStart;   // previous amplitude (negative: rejecting)
  double reset = kAmplitudeRiseStart;  // last amplitude that needed a search step
};

// Set-up: the fitted parameter and the switches it implies, the calibrated
// table or the waveform check of the type, the height ratios, the channel
// errors and the station's forward evaluation. Returns 0 or the IERR.
int32_t set_up_station(KeptRecord& kr, EngineArgs& a, Station& st) {
  if (!key_ok(kr)) {
    kr.RatioTxMom = 1.0;
    kr.ITSHEET = 0;
  }
  if (a.ITMAX < 0 && a.ISTEP < 0) {
    st.fit = Fit::kAltitude;
    kr.ITSHEET = 0;
    a.ISHARP = 0;
    a.IHC = 1;
  } else if (a.TXMOMi < 0 && a.ISTEP == -1) {
    st.fit = Fit::kMoment;
    a.ISHARP = 0;
    a.IHC = 0;
  }
  st.thin = kr.ITSHEET == 1;
  if (st.fit == Fit::kConductivity && st.thin) st.fit = Fit::kThickness;
  st.special = st.fit == Fit::kAltitude || st.fit == Fit::kMoment;
  st.trace = a.IPRINT == 1;
  st.ratio_start = kr.RatioTxMom;
  st.limit = std::abs(a.ITMAX);

  if (st.fit != Fit::kMoment) {
    if (a.ISTEP == -5) st.calib = prepare_calibrated_table(kr, -5);
    if (a.ISTEP <= -4) {
      if (const int32_t ierr = normalise_waveform(a); ierr != 0) return ierr;
    }
    if (a.ISTEP == -2) {
      st.calib = prepare_calibrated_table(kr, -2);
      refresh_separation_ratio(kr, a);
    }
  }

  const double image = 2 * a.ALT - a.DEL0;
  st.ZR = image / a.R;
  st.ZR0 = (2 * a.ALT0 - a.DEL0) / a.R;
  if (a.IPRINT > 0) kr.out().say("ALT=", a.ALT, "  H=", a.DEL0, "  D=", image);

  for (int I = 1; I <= a.NCH; ++I)
    st.chan_err[I - 1] =
        std::max(std::fabs(a.DB(I)) * kr.PCERR[I - 1] / 100, kr.SDMIN[I - 1]);
  st.SIG = a.SIG1;
  a.MCHAN = a.NCH;
  std::fill(st.hc, st.hc + kMaxChannels, kDummy);
  if (a.ISTEP == -2)
    for (int i = 1; i <= kMaxChannels; ++i) a.CHW(i) = 0;

  st.routine = search_routine(a.ISTEP);
  st.hc_routine = height_correction_routine(a.ISTEP);
  st.fc.in = response_input(kr, a);
  st.fc.in.ZR = st.ZR;
  kr.N1 = 0;
  kr.N2 = 0;
  return 0;
}

// Rejection of the channel with amplitude DBI: with MODE != 0 a rise above
// the previous amplitude (when the switch ValsMisc1(5) is on) rejects this
// channel and, until a dummy amplitude resets the test, every later one; any
// amplitude at or below SDMIN0 is rejected. A rejected channel is still
// modelled once (for the trace) but gets no result.
bool reject_channel(int32_t rise_switch, const EngineArgs& a, double DBI,
                    AmplitudeRise& rise) {
  bool reject = false;
  if (a.MODE != 0) {
    if (rise.prev >= 0) {
      if (DBI > rise.prev && rise_switch > 0) {
        reject = true;
        rise.prev = -kAmplitudeRiseStart;
      }
    } else if (is_dummy_value(rise.prev)) {
      rise.prev = rise.reset;
    } else {
      reject = true;
    }
  }
  if (DBI <= a.SDMIN0) reject = true;
  return reject;
}

// The channel's window and its sampling (ISTEP = 0) into the forward
// evaluation. Returns false when the window starts before 1 us: the channel
// is skipped and the first usable channel moves past it.
bool set_window(EngineSink& out, const EngineArgs& a, int ICH, bool trace,
                ForwardCall& fc) {
  double T0 = a.T(ICH) - a.CHW(ICH) / 2;
  if (a.ISTEP == 0) T0 = T0 - a.PULSE;
  if (T0 < 1e-6) return false;
  const double TE = a.T(ICH) + a.CHW(ICH) / 2;
  int JF = 0;
  if (a.ISTEP == 0 && a.DELTA > 0) JF = truncate_packed((TE - T0) / a.DELTA + 0.001);
  const double ZETA = TE - JF * a.DELTA - T0;
  if (JF >= 1 && JF < INT32_MAX && ZETA > 0.05 * a.DELTA) {
    JF = JF + 1;
    fc.ZFLAG = 1;
  } else {
    fc.ZFLAG = 0;
  }
  if (trace) out.say(" JF=", JF, "  ZETA=", ZETA, "  ZFLAG=", fc.ZFLAG);
  fc.JF = JF == 0 ? 1 : JF;
  fc.ZETA = ZETA;
  fc.in.N1 = ICH;
  fc.in.T0 = T0;
  fc.in.CW = a.CHW(ICH);
  return true;
}

// The modelled amplitude CDB at the current parameter and its derivative
// CDDB with respect to the fitted parameter (numerical in the height ratio
// for the altitude, the amplitude over the ratio for the moment). Returns 0
// or the IERR of the forward response.
int32_t modelled_amplitude(KeptRecord& kr, EngineArgs& a, Station& st,
                           int NPULSE, double& CDB, double& CDDB) {
  ForwardCall& fc = st.fc;
  fc.in.SIG = st.SIG;
  fc.in.ZR = st.ZR;
  fc.in.NPULSE = NPULSE;
  fc.in.RSCALE = kr.CONST2s;
  fc.in.TSCALE_THIN = kr.CONST3s;
  fc.CONST1S = kr.CONST1s;
  if (const int32_t ierr = evaluate(st.routine, kr, a, fc, CDB, CDDB); ierr != 0)
    return ierr;
  if (st.fit == Fit::kAltitude) {
    ForwardCall up = fc;
    up.in.ZR = 1.01 * st.ZR;
    double CDB1 = 0, CDDB1 = 0;
    if (const int32_t ierr = evaluate(st.routine, kr, a, up, CDB1, CDDB1); ierr != 0)
      return ierr;
    CDDB = (CDB1 - CDB) * 100 / st.ZR;
  } else if (st.fit == Fit::kMoment) {
    CDDB = CDB / kr.RatioTxMom;
  }
  return 0;
}

// Applies a search step to the fitted parameter.
void apply_step(KeptRecord& kr, EngineArgs& a, Station& st, double applied) {
  switch (st.fit) {
    case Fit::kConductivity:
      st.SIG = st.SIG + applied;
      break;
    case Fit::kAltitude:
      st.ZR = st.ZR + applied;
      a.ALT = st.ZR * a.R / 2;
      st.fc.in.ALT = a.ALT;
      break;
    case Fit::kMoment:
      kr.RatioTxMom = kr.RatioTxMom + applied;
      moment_scaled_copies(kr, a);
      break;
    case Fit::kThickness:
      st.fc.in.CSCALE = st.fc.in.CSCALE + applied;
      break;
  }
}

// How the search of a channel ended.
struct SearchOutcome {
  bool output = false;  // the output step follows
  double misfit = 0;    // chi-squared misfit of the last model
};

// The search of channel ICH: a damped Gauss-Newton iteration on the fitted
// parameter until the misfit is at most 1 (output), the iteration limit or
// three steps below the tolerance (output with CONDY = -1000 SIG), or a
// rejection (no output). Returns 0 or the IERR.
int32_t search_channel(KeptRecord& kr, EngineArgs& a, Station& st,
                       AmplitudeRise& rise, int ICH, double DBI, bool reject,
                       SearchOutcome& res) {
  EngineSink& out = kr.out();
  if (DBI > a.SDMIN0 && a.ISTEP == 0) {
    if (const int32_t ierr = starting_conductivity(kr, a, ICH, st.SIG); ierr != 0)
      return ierr;
  }
  st.SIG = std::min(st.SIG, a.SIG1MAX);
  double damping = a.PERT0;
  int count = -1;
  int tol_count = 0;
  if (!set_window(out, a, ICH, st.trace, st.fc)) {
    st.first_usable = ICH + 1;
    return 0;
  }
  const FitLabels labels = fit_labels(st.fit);

  double prev_step = 0;
  for (;;) {
    count = count + 1;
    const int NPULSE = pulse_count(kr, a, ICH, st.SIG);
    if (st.trace) out.say(" NPULSE =", NPULSE);
    if (st.special && ICH != 5) return 0;  // the special modes use channel 5

    double CDB = 0, CDDB = 0;
    if (const int32_t ierr = modelled_amplitude(kr, a, st, NPULSE, CDB, CDDB); ierr != 0)
      return ierr;

    const double e = st.chan_err[ICH - 1];
    const double r = (DBI - CDB) / e;
    const double j = CDDB / e;
    res.misfit = r * r;
    const double S1 = r * j;
    const double S2 = j * j;
    double param = st.SIG;
    if (st.fit == Fit::kAltitude) param = st.ZR;
    if (st.fit == Fit::kMoment) param = kr.RatioTxMom;
    if (st.fit == Fit::kThickness) param = st.fc.in.CSCALE;
    if (st.trace) {
      out.say(" DB =", DBI, "  CDB =", CDB, "  CDDB =", CDDB, "  DIFF =", DBI - CDB);
      const double shown = st.fit == Fit::kAltitude ? a.ALT
                           : st.fit == Fit::kMoment ? kr.TXMOMs
                                                    : param;
      out.say(" **** AFTER ", count, labels.after, shown, "  CHI-SQUARED MISFIT =",
              res.misfit, 1.0);
    }
    if (reject) return 0;
    if (res.misfit <= 1.0) {
      res.output = true;
      return 0;
    }
    rise.reset = DBI;
    if (count == st.limit) {
      a.CONDY(ICH) = -1000 * st.SIG;
      if (st.trace) out.say(st.limit, " ITERATIONS INSUFFICIENT");
      res.output = true;
      return 0;
    }
    const double step = S1 / S2;
    if (count > 0 && step * prev_step < 0) damping = damping / 2;
    prev_step = step;
    const double rel = std::fabs(step) / param;
    if (rel <= a.TOL) {
      tol_count = tol_count + 1;
      if (tol_count == 3) {
        a.CONDY(ICH) = -1000 * st.SIG;
        res.output = true;
        return 0;
      }
    }
    const double applied = rel <= damping ? step : std::copysign(damping * param, step);
    apply_step(kr, a, st, applied);
    if (st.trace) {
      out.console(" " + std::string(53, '*'));
      const double now = st.fit == Fit::kAltitude    ? a.ALT
                         : st.fit == Fit::kMoment    ? kr.TXMOMs
                         : st.fit == Fit::kThickness ? st.fc.in.CSCALE
                                                     : st.SIG;
      if (st.fit == Fit::kConductivity)
        out.say(labels.step, applied, labels.now, now, " S/m");
      else
        out.say(labels.step, applied, labels.now, now);
    }
  }
}

// Height correction of channel ICH: the model's response at the reference
// height ratio, with the constants not scaled by the moment ratio (the two
// components of SLING with MODE = 0 combined as in the search). Returns 0 or
// the IERR of the forward response.
int32_t height_correction(KeptRecord& kr, EngineArgs& a, Station& st, int ICH) {
  ForwardCall ref = st.fc;
  ref.in.SIG = st.SIG;
  ref.in.ZR = st.ZR0;
  ref.in.RSCALE = kr.CONST2i;
  ref.in.TSCALE_THIN = kr.CONST3i;
  ref.CONST1S = kr.CONST1i;
  double CDB = 0, CDDB = 0;
  if (const int32_t ierr = evaluate(st.hc_routine, kr, a, ref, CDB, CDDB); ierr != 0)
    return ierr;
  st.hc[ICH - 1] = CDB;
  return 0;
}

// The depth of channel ICH at the found conductivity: the thin sheet's
// thickness, else the depth rule of the type (kDummy where it gives none),
// times 1.4 for abs(IDAT) = 2 with ISTEP not 0. Returns 0 or the IERR.
int32_t channel_result_depth(KeptRecord& kr, const EngineArgs& a, const Station& st,
                             int ICH, double& z) {
  z = kDummy;
  if (st.thin) {
    z = st.fc.in.CSCALE;
  } else {
    DepthInput din;
    din.SIG = st.SIG;
    din.T = a.T(ICH);
    din.ALT = a.ALT;
    din.MU0 = kr.MU0;
    din.ISTEP = a.ISTEP;
    din.IDAT = a.IDAT;
    din.PULSE = a.PULSE;
    din.ROFF = a.ROFF;
    din.PERIOD = a.PERIOD;
    const Depth d = channel_depth(din, st.calib);
    if (d.outcome == DepthOutcome::kPulseNotSupported) {
      kr.out().say(kPulseNotSupportedText);
      return kIerrPulseLength;
    }
    if (d.outcome == DepthOutcome::kDepth) z = d.z;
  }
  if (z != kDummy && std::abs(a.IDAT) == 2 && a.ISTEP != 0) z = z * 1.4;
  return 0;
}

// The output step of channel ICH after its search: the final trace line, then
// by mode the altitude found (the channel ends there: `ends` is set), the
// moment estimate, or the depth, conductivity and height correction; then the
// conductivity handed to the next channel. Returns 0 or the IERR.
int32_t output_step(KeptRecord& kr, EngineArgs& a, Station& st, int ICH,
                    double misfit, bool& ends) {
  if (st.trace) {
    EngineSink& out = kr.out();
    if (st.fit == Fit::kAltitude)
      out.say(" FINAL APPARENT ALTITUDE ESTIMATE =", a.ALT);
    else if (st.fit == Fit::kThickness)
      out.say(" FINAL \"THIN SHEET\" THICKNESS ESTIMATE =", st.fc.in.CSCALE);
    else
      out.say(" FINAL APPARENT CONDUCTIVITY ESTIMATE =", st.SIG, " S/m");
  }
  if (st.fit == Fit::kAltitude && misfit <= 1.0) {
    // The measured data were taken at the altitude just found: they are the
    // data at the reference altitude once ALT0 becomes ALT.
    for (int i = 1; i <= a.MCHAN; ++i) st.hc[i - 1] = a.DB(i) / kr.RatioTxMom;
    a.ALT0 = a.ALT;
    ends = true;
    return 0;
  }
  if (st.fit == Fit::kMoment) {
    kr.misc2 = misfit <= 1.0 ? std::fabs(a.TXMOMi) * kr.RatioTxMom / st.ratio_start
                             : kDummy;
  } else if (misfit <= kr.sharp_misfit_limit) {
    double z = kDummy;
    if (const int32_t ierr = channel_result_depth(kr, a, st, ICH, z); ierr != 0)
      return ierr;
    a.Z(ICH) = z;
    if (misfit <= 1.0) a.CONDY(ICH) = 1000 * st.SIG;
    if (a.IHC == 1 && st.fit != Fit::kAltitude && !st.thin) {
      if (const int32_t ierr = height_correction(kr, a, st, ICH); ierr != 0)
        return ierr;
    }
  }
  if (ICH == st.first_usable && misfit <= 1.0 && st.SIG < a.SIG1MAX) a.SIG1 = st.SIG;
  if (misfit > 1.0) st.SIG = a.SIG1;
  return 0;
}

// Write-back of the finished sounding: sharpening (ISHARP 1 or 2, not for
// the thin sheet) and, with IHC = 1, the height-corrected amplitudes into
// DB. Returns 0 or the IERR.
int32_t write_back(KeptRecord& kr, EngineArgs& a, const Station& st) {
  if (a.ISHARP > 0 && !st.thin && (a.ISHARP == 1 || a.ISHARP == 2)) {
    if (const int32_t ierr = sharpen_sounding(kr, a); ierr != 0) return ierr;
  }
  if (a.IHC == 1)
    for (int I = 1; I <= a.NCH; ++I) a.DB(I) = st.hc[I - 1];
  return 0;
}

}  // namespace

int32_t normalise_waveform(EngineArgs& a) {
  if (a.NTXI < 3 || a.NTXI > kMaxWaveform) return kIerrWaveformUnusable;
  double peak = 0.0;
  for (int i = 1; i <= a.NTXI; ++i) peak = std::max(peak, a.TXI(i));
  if (!(peak > 0.0)) return kIerrWaveformUnusable;
  for (int i = 1; i <= kMaxWaveform; ++i) a.TXI(i) = a.TXI(i) / peak;
  if (std::fabs(a.TXI(1)) > 0.0001) return kIerrWaveformStart;
  if (std::fabs(a.TXI(a.NTXI)) > 0.0001) return kIerrWaveformEnd;
  if (std::fabs(a.TXI(2)) < 0.0001) return kIerrWaveformSecond;
  // TXI(2) is not near zero, so this stops at NTXI = 3 at the latest.
  while (std::fabs(a.TXI(a.NTXI - 1)) < 0.0001) a.NTXI = a.NTXI - 1;
  return 0;
}

bool transform_station(KeptRecord& kr, EngineArgs& a) {
  Station st;
  if (const int32_t ierr = set_up_station(kr, a, st); ierr != 0) {
    a.IERR = ierr;
    return false;
  }
  AmplitudeRise rise;
  for (int ICH = 1; ICH <= a.NCH; ++ICH) {
    kr.N1 = ICH;
    kr.N2 = ICH;
    a.CONDY(ICH) = kDummy;
    a.Z(ICH) = kDummy;
    if (st.thin) st.fc.in.CSCALE = a.R;
    const double DBI = a.DB(ICH);
    if (st.trace) {
      EngineSink& out = kr.out();
      out.say(" ", std::string(50, '#'));
      out.say(" ************** TIME", a.T(ICH) * 1e6, " GROUP ***************");
    }
    const bool reject = reject_channel(kr.misc5, a, DBI, rise);

    SearchOutcome res;
    int32_t ierr = search_channel(kr, a, st, rise, ICH, DBI, reject, res);
    bool ends = false;
    if (ierr == 0 && res.output) ierr = output_step(kr, a, st, ICH, res.misfit, ends);
    if (ierr != 0) {
      a.IERR = ierr;
      return false;
    }
    if (ends) continue;  // the altitude mode's channel ends at its output

    // End of every channel.
    if (rise.prev > 0) rise.prev = DBI;
  }

  if (const int32_t ierr = write_back(kr, a, st); ierr != 0) {
    a.IERR = ierr;
    return false;
  }
  return true;
}

}  // namespace tarv
