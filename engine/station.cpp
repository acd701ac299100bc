#include "engine/station.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/depth_rules.hpp"
#include "engine/forward_dispatch.hpp"
#include "textio/console.hpp"

namespace tarv {

namespace {

using textio::con;

// The parameter the search fits.
enum class Fit { kConductivity, kAltitude, kMoment, kThickness };

// Truncation toward zero of a finite value that fits an int; 0 otherwise.
int trunc_int(double v) {
  if (!(std::fabs(v) < static_cast<double>(INT_MAX))) return 0;
  return static_cast<int>(v);
}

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
  auto& c = con();
  const bool trace = a.IPRINT == 1;

  // Station set-up.
  if (!key_ok(kr)) {
    kr.RatioTxMom = 1.0;
    kr.ITSHEET = 0;
  }
  Fit fit = Fit::kConductivity;
  if (a.ITMAX < 0 && a.ISTEP < 0) {
    fit = Fit::kAltitude;
    kr.ITSHEET = 0;
    a.ISHARP = 0;
    a.IHC = 1;
  } else if (a.TXMOMi < 0 && a.ISTEP == -1) {
    fit = Fit::kMoment;
    a.ISHARP = 0;
    a.IHC = 0;
  }
  const bool thin = kr.ITSHEET == 1;
  if (fit == Fit::kConductivity && thin) fit = Fit::kThickness;
  const bool special = fit == Fit::kAltitude || fit == Fit::kMoment;
  const double ratio_start = kr.RatioTxMom;
  const int limit = std::abs(a.ITMAX);

  const CalibratedDepthTable* calib = nullptr;
  if (fit != Fit::kMoment) {
    if (a.ISTEP == -5) calib = prepare_calibrated_table(kr, -5);
    if (a.ISTEP <= -4) {
      const int32_t ierr = normalise_waveform(a);
      if (ierr != 0) {
        a.IERR = ierr;
        return false;
      }
    }
    if (a.ISTEP == -2) {
      calib = prepare_calibrated_table(kr, -2);
      refresh_separation_ratio(kr, a);
    }
  }

  const double image = 2 * a.ALT - a.DEL0;
  double ZR = image / a.R;
  const double ZR0 = (2 * a.ALT0 - a.DEL0) / a.R;
  if (a.IPRINT > 0) c.say("ALT=", a.ALT, "  H=", a.DEL0, "  D=", image);

  double chan_err[kMaxChannels];
  for (int I = 1; I <= a.NCH; ++I)
    chan_err[I - 1] =
        std::max(std::fabs(a.DB(I)) * kr.PCERR[I - 1] / 100, kr.SDMIN[I - 1]);
  double SIG = a.SIG1;
  a.MCHAN = a.NCH;
  double hc[kMaxChannels];
  std::fill(hc, hc + kMaxChannels, kDummy);
  if (a.ISTEP == -2)
    for (int i = 1; i <= kMaxChannels; ++i) a.CHW(i) = 0;

  const ForwardRoutine routine = search_routine(a.ISTEP);
  const ForwardRoutine hc_routine = height_correction_routine(a.ISTEP);
  ForwardCall fc;
  fc.in = response_input(kr, a);
  fc.in.ZR = ZR;

  double prev_amp = kAmplitudeRiseStart;
  double reset_amp = kAmplitudeRiseStart;
  int first_usable = 1;
  kr.N1 = 0;
  kr.N2 = 0;

  for (int ICH = 1; ICH <= a.NCH; ++ICH) {
    kr.N1 = ICH;
    kr.N2 = ICH;
    a.CONDY(ICH) = kDummy;
    a.Z(ICH) = kDummy;
    if (thin) fc.in.CSCALE = a.R;
    int tol_count = 0;
    const double DBI = a.DB(ICH);
    if (trace) {
      c.say(" ", std::string(50, '#'));
      c.say(" ************** TIME", a.T(ICH) * 1e6, " GROUP ***************");
    }

    // Rejection tests.
    bool reject = false;
    if (a.MODE != 0) {
      if (prev_amp >= 0) {
        if (DBI > prev_amp && kr.misc5 > 0) {
          reject = true;
          prev_amp = -kAmplitudeRiseStart;
        }
      } else if (is_dummy_value(prev_amp)) {
        prev_amp = reset_amp;
      } else {
        reject = true;
      }
    }
    if (DBI <= a.SDMIN0) reject = true;

    bool output = false;  // reached the output step
    double misfit = 0;
    do {
      if (DBI > a.SDMIN0 && a.ISTEP == 0) {
        const int32_t ierr = starting_conductivity(kr, a, ICH, SIG);
        if (ierr != 0) {
          a.IERR = ierr;
          return false;
        }
      }
      SIG = std::min(SIG, a.SIG1MAX);
      double damping = a.PERT0;
      int count = -1;

      double T0 = a.T(ICH) - a.CHW(ICH) / 2;
      if (a.ISTEP == 0) T0 = T0 - a.PULSE;
      if (T0 < 1e-6) {
        first_usable = ICH + 1;
        break;
      }
      const double TE = a.T(ICH) + a.CHW(ICH) / 2;
      int JF = 0;
      if (a.ISTEP == 0 && a.DELTA > 0)
        JF = trunc_int((TE - T0) / a.DELTA + 0.001);
      const double ZETA = TE - JF * a.DELTA - T0;
      if (JF >= 1 && ZETA > 0.05 * a.DELTA) {
        JF = JF + 1;
        fc.ZFLAG = 1;
      } else {
        fc.ZFLAG = 0;
      }
      if (trace) c.say(" JF=", JF, "  ZETA=", ZETA, "  ZFLAG=", fc.ZFLAG);
      fc.JF = JF == 0 ? 1 : JF;
      fc.ZETA = ZETA;
      fc.in.N1 = ICH;
      fc.in.T0 = T0;
      fc.in.CW = a.CHW(ICH);

      double prev_step = 0;
      for (;;) {
        count = count + 1;
        const int NPULSE = pulse_count(kr, a, ICH, SIG);
        if (trace) c.say(" NPULSE =", NPULSE);
        if (special && ICH != 5) break;  // the special modes use channel 5

        fc.in.SIG = SIG;
        fc.in.ZR = ZR;
        fc.in.NPULSE = NPULSE;
        fc.in.RSCALE = kr.CONST2s;
        fc.in.TSCALE_THIN = kr.CONST3s;
        fc.CONST1S = kr.CONST1s;
        double CDB = 0, CDDB = 0;
        int32_t ierr = evaluate(routine, kr, a, fc, CDB, CDDB);
        if (ierr != 0) {
          a.IERR = ierr;
          return false;
        }
        if (fit == Fit::kAltitude) {
          // Numerical derivative with respect to the height ratio.
          ForwardCall up = fc;
          up.in.ZR = 1.01 * ZR;
          double CDB1 = 0, CDDB1 = 0;
          ierr = evaluate(routine, kr, a, up, CDB1, CDDB1);
          if (ierr != 0) {
            a.IERR = ierr;
            return false;
          }
          CDDB = (CDB1 - CDB) * 100 / ZR;
        } else if (fit == Fit::kMoment) {
          CDDB = CDB / kr.RatioTxMom;
        }

        const double e = chan_err[ICH - 1];
        const double r = (DBI - CDB) / e;
        const double j = CDDB / e;
        misfit = r * r;
        const double S1 = r * j;
        const double S2 = j * j;
        double param = SIG;
        if (fit == Fit::kAltitude) param = ZR;
        if (fit == Fit::kMoment) param = kr.RatioTxMom;
        if (fit == Fit::kThickness) param = fc.in.CSCALE;
        if (trace) {
          c.say(" DB =", DBI, "  CDB =", CDB, "  CDDB =", CDDB, "  DIFF =",
                DBI - CDB);
          const double shown = fit == Fit::kAltitude  ? a.ALT
                               : fit == Fit::kMoment ? kr.TXMOMs
                                                     : param;
          c.say(" **** AFTER ", count, fit_labels(fit).after, shown,
                "  CHI-SQUARED MISFIT =", misfit, 1.0);
        }
        if (reject) break;
        if (misfit <= 1.0) {
          output = true;
          break;
        }
        reset_amp = DBI;
        if (count == limit) {
          a.CONDY(ICH) = -1000 * SIG;
          if (trace) c.say(limit, " ITERATIONS INSUFFICIENT");
          output = true;
          break;
        }
        const double step = S1 / S2;
        if (count > 0 && step * prev_step < 0) damping = damping / 2;
        prev_step = step;
        const double rel = std::fabs(step) / param;
        if (rel <= a.TOL) {
          tol_count = tol_count + 1;
          if (tol_count == 3) {
            a.CONDY(ICH) = -1000 * SIG;
            output = true;
            break;
          }
        }
        const double applied =
            rel <= damping ? step : std::copysign(damping * param, step);
        switch (fit) {
          case Fit::kConductivity:
            SIG = SIG + applied;
            break;
          case Fit::kAltitude:
            ZR = ZR + applied;
            a.ALT = ZR * a.R / 2;
            fc.in.ALT = a.ALT;
            break;
          case Fit::kMoment:
            kr.RatioTxMom = kr.RatioTxMom + applied;
            moment_scaled_copies(kr, a);
            break;
          case Fit::kThickness:
            fc.in.CSCALE = fc.in.CSCALE + applied;
            break;
        }
        if (trace) {
          c.line(" " + std::string(53, '*'));
          const double now = fit == Fit::kAltitude  ? a.ALT
                             : fit == Fit::kMoment ? kr.TXMOMs
                             : fit == Fit::kThickness ? fc.in.CSCALE
                                                      : SIG;
          if (fit == Fit::kConductivity)
            c.say(fit_labels(fit).step, applied, fit_labels(fit).now, now, " S/m");
          else
            c.say(fit_labels(fit).step, applied, fit_labels(fit).now, now);
        }
      }
    } while (false);

    if (output) {
      if (trace) {
        if (fit == Fit::kAltitude)
          c.say(" FINAL APPARENT ALTITUDE ESTIMATE =", a.ALT);
        else if (fit == Fit::kThickness)
          c.say(" FINAL \"THIN SHEET\" THICKNESS ESTIMATE =", fc.in.CSCALE);
        else
          c.say(" FINAL APPARENT CONDUCTIVITY ESTIMATE =", SIG, " S/m");
      }
      if (fit == Fit::kAltitude && misfit <= 1.0) {
        // The measured data were taken at the altitude just found: they are
        // the data at the reference altitude once ALT0 becomes ALT.
        for (int i = 1; i <= a.MCHAN; ++i) hc[i - 1] = a.DB(i) / kr.RatioTxMom;
        a.ALT0 = a.ALT;
        continue;  // the channel ends here
      }
      if (fit == Fit::kMoment) {
        kr.misc2 = misfit <= 1.0
                       ? std::fabs(a.TXMOMi) * kr.RatioTxMom / ratio_start
                       : kDummy;
      } else if (misfit <= kr.sharp_misfit_limit) {
        double z = kDummy;
        if (thin) {
          z = fc.in.CSCALE;
        } else {
          DepthInput din;
          din.SIG = SIG;
          din.T = a.T(ICH);
          din.ALT = a.ALT;
          din.MU0 = kr.MU0;
          din.ISTEP = a.ISTEP;
          din.IDAT = a.IDAT;
          din.PULSE = a.PULSE;
          din.ROFF = a.ROFF;
          din.PERIOD = a.PERIOD;
          const Depth d = channel_depth(din, calib);
          if (d.outcome == DepthOutcome::kPulseNotSupported) {
            c.say(kPulseNotSupportedText);
            a.IERR = kIerrPulseLength;
            return false;
          }
          if (d.outcome == DepthOutcome::kDepth) z = d.z;
        }
        if (z != kDummy && std::abs(a.IDAT) == 2 && a.ISTEP != 0) z = z * 1.4;
        a.Z(ICH) = z;
        if (misfit <= 1.0) a.CONDY(ICH) = 1000 * SIG;
        if (a.IHC == 1 && fit != Fit::kAltitude && !thin) {
          // Height correction: the model's response at the reference
          // height ratio, with the constants not scaled by the moment ratio.
          ForwardCall ref = fc;
          ref.in.SIG = SIG;
          ref.in.ZR = ZR0;
          ref.in.RSCALE = kr.CONST2i;
          ref.in.TSCALE_THIN = kr.CONST3i;
          ref.CONST1S = kr.CONST1i;
          const int32_t ierr = forward_response(hc_routine, kr, a, ref);
          if (ierr != 0) {
            a.IERR = ierr;
            return false;
          }
          hc[ICH - 1] = ref.CDB[0];
        }
      }
      if (ICH == first_usable && misfit <= 1.0 && SIG < a.SIG1MAX) a.SIG1 = SIG;
      if (misfit > 1.0) SIG = a.SIG1;
    }

    // End of every channel.
    if (prev_amp > 0) prev_amp = DBI;
  }

  if (a.ISHARP > 0 && !thin && (a.ISHARP == 1 || a.ISHARP == 2)) {
    const int32_t ierr = sharpen_sounding(kr, a);
    if (ierr != 0) {
      a.IERR = ierr;
      return false;
    }
  }
  if (a.IHC == 1)
    for (int I = 1; I <= a.NCH; ++I) a.DB(I) = hc[I - 1];
  return true;
}

}  // namespace tarv
