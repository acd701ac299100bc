// The kept engine record: constant tables, start-of-call and first-call
// steps, pulse tables, geometry constants, moment-scaled copies and the
// calibrated depth tables.
#include "engine/kept_record.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/erf_series_tables.hpp"
#include "engine/splines.hpp"

namespace tarv {

namespace {

// LOAD_CONST abscissae and ordinates, held in single precision.
constexpr float kLamda[18] = {0.0f,   10.0f,  13.3f,  17.8f,  23.7f,  31.6f,
                              42.2f,  56.2f,  75.0f,  100.0f, 133.0f, 178.0f,
                              237.0f, 316.0f, 422.0f, 562.0f, 750.0f, 1000.0f};
// Ordinates paired index by index with kLamda; LOAD_CONST copies both into the record as doubles
// and fits a spline through the 18 pairs.
constexpr float kZdip[18] = {0.0f,   3.46f,  5.44f,  8.35f,  12.5f, 18.4f,
                             26.4f,  37.3f,  52.0f,  71.5f,  97.8f, 133.0f,
                             180.0f, 242.0f, 325.0f, 436.0f, 584.0f, 781.0f};

// Calibrated depth tables, held in single precision.
constexpr float kCalib37X[kCalib37] = {
    1.48164797f, 1.51829755f, 1.55494702f, 1.59159648f, 1.62824595f,
    1.66489553f, 1.701545f,   1.73819447f, 1.77484405f, 1.81149352f,
    1.84814298f, 1.88479245f, 1.92144203f, 1.9580915f,  1.99474096f,
    2.03139043f, 2.06803989f, 2.1046896f,  2.14133906f, 2.17798853f,
    2.21463799f, 2.25128746f, 2.28793693f, 2.32458639f, 2.3612361f,
    2.39788556f, 2.43453503f, 2.47118449f, 2.50783396f, 2.54448342f,
    2.58113289f, 2.61778259f, 2.65443206f, 2.69108152f, 2.72773099f,
    2.76438046f, 2.80102992f};
// Ordinates of the 37-point table, fitted against kCalib37X when prepare_calibrated_table is asked
// for ISTEP -2.
constexpr float kCalib37Y[kCalib37] = {
    0.279610753f,  0.257940799f,  0.240024313f,  0.223607689f,  0.207828432f,
    0.193863913f,  0.180438042f,  0.167749837f,  0.155630976f,  0.145387992f,
    0.135039091f,  0.12533316f,   0.116421267f,  0.107605577f,  0.100330837f,
    0.0934447497f, 0.0871020705f, 0.0808669925f, 0.0755733028f, 0.0702527165f,
    0.06653703f,   0.0622748993f, 0.0589143783f, 0.0557095408f, 0.0524263233f,
    0.0494264625f, 0.0462636203f, 0.0433242619f, 0.0404236354f, 0.0369413532f,
    0.0336567499f, 0.0295420773f, 0.0258786529f, 0.0212889519f, 0.0178474579f,
    0.012808186f,  0.00824442413f};
// The abscissa spacing is not uniform: about 0.0366 up to the 34th point and about 0.01335 after
// it. A spline through the points is needed, not a lookup by index.
constexpr float kCalib66X[kCalib66] = {
    1.46665776f, 1.50330722f, 1.53995681f, 1.57660627f, 1.61325574f,
    1.6499052f,  1.68655479f, 1.72320426f, 1.75985372f, 1.79650331f,
    1.83315277f, 1.86980224f, 1.9064517f,  1.94310129f, 1.97975075f,
    2.01640034f, 2.0530498f,  2.08969927f, 2.12634873f, 2.1629982f,
    2.19964767f, 2.23629737f, 2.27294683f, 2.3095963f,  2.34624577f,
    2.38289523f, 2.4195447f,  2.45619416f, 2.49284387f, 2.52949333f,
    2.5661428f,  2.60279226f, 2.63944173f, 2.67609119f, 2.68944168f,
    2.70279217f, 2.71614265f, 2.72949314f, 2.74284387f, 2.75619435f,
    2.76954484f, 2.78289533f, 2.79624581f, 2.8095963f,  2.82294679f,
    2.83629727f, 2.84964776f, 2.86299825f, 2.87634873f, 2.88969922f,
    2.90304971f, 2.91640019f, 2.92975068f, 2.94310117f, 2.95645165f,
    2.96980214f, 2.98315263f, 2.99650335f, 3.00985384f, 3.02320433f,
    3.03655481f, 3.0499053f,  3.06325579f, 3.07660627f, 3.08995676f,
    3.10330725f};
// Ordinates of the 66-point table, fitted against kCalib66X for ISTEP -5.
constexpr float kCalib66Y[kCalib66] = {
    0.634062171f,   0.602216542f,  0.571001232f,  0.540403306f,  0.510827243f,
    0.482269585f,   0.45454514f,   0.427874088f,  0.402699709f,  0.378455222f,
    0.355547845f,   0.333883196f,  0.313349068f,  0.294401675f,  0.276170403f,
    0.25953415f,    0.243982106f,  0.229426146f,  0.215600878f,  0.202448651f,
    0.190426618f,   0.178713232f,  0.167906597f,  0.157265916f,  0.14759849f,
    0.138168409f,   0.128893465f,  0.119761229f,  0.11105641f,   0.102994494f,
    0.0948959738f,  0.0870328695f, 0.0797149166f, 0.0722378865f, 0.069504559f,
    0.0669981837f,  0.0644314066f, 0.0617235154f, 0.0589869432f, 0.0563306361f,
    0.0536679514f,  0.0512631275f, 0.0490537323f, 0.0466009676f, 0.0440053418f,
    0.0415740311f,  0.0389234982f, 0.0365684628f, 0.0345380604f, 0.0325898528f,
    0.0306478702f,  0.0284103509f, 0.0258199275f, 0.0235835928f, 0.0214853622f,
    0.0201098546f,  0.0183251482f, 0.0162924491f, 0.0142105436f, 0.0119431801f,
    0.010047676f,   0.0086908713f, 0.00763530098f, 0.00601055194f,
    0.00394981587f, 0.00176834897f};

inline double cube(double v) { return v * v * v; }

void fit_calibrated(CalibratedDepthTable& t, const float* X, const float* Y,
                    int n) {
  t.spline.n = n;
  for (int i = 0; i < n; ++i) {
    t.spline.X[i] = X[i];
    t.spline.Y[i] = Y[i];
  }
  // Sized for the larger table so that one buffer serves both the 37-point and the 66-point fit.
  double work[3 * kCalib66];
  DSPLN(1, n, t.spline.X, t.spline.Y, t.spline.C, work);
  t.xfirst = t.spline.X[0];
  t.xlast = t.spline.X[n - 1];
  t.sigref = 0.01f;  // single-precision reference conductivity
}

}  // namespace

// Zeroes every field that LOAD_CONST fills. start_of_call runs it at the start of a run (ISTART
// 0), before any error check and before the entry dump, so an early error return or a first-call
// dump sees these tables empty until first_call_setup reloads them.
void clear_load_const(KeptRecord& kr) {
  kr.SQPI = 0;
  kr.PI = 0;
  for (double& v : kr.A) v = 0;
  for (double& v : kr.B) v = 0;
  for (double& v : kr.E) v = 0;
  for (double& v : kr.LAMDA) v = 0;
  for (double& v : kr.Zdip) v = 0;
  for (double& v : kr.Q) v = 0;
  kr.ETA = 0;
  kr.DELE = 0;
  kr.JHANK = 0;
}

// Fills the constant tables. The three error-function tables are only copied; the 18 LAMDA/Zdip
// pairs get spline coefficients in Q. ETA, DELE and JHANK restart at zero.
void LOAD_CONST(KeptRecord& kr) {
  kr.SQPI = kSQPI;
  kr.PI = kPi;
  for (int i = 0; i < 21; ++i) kr.A[i] = kErfTableA[i];
  for (int i = 0; i < 44; ++i) kr.B[i] = kErfTableB[i];
  for (int i = 0; i < 44; ++i) kr.E[i] = kErfTableE[i];
  for (int i = 0; i < 18; ++i) {
    kr.LAMDA[i] = kLamda[i];
    kr.Zdip[i] = kZdip[i];
  }
  double work[3 * 18];
  DSPLN(1, 18, kr.LAMDA, kr.Zdip, kr.Q, work);
  kr.ETA = 0.0;
  kr.DELE = 0.0;
  kr.JHANK = 0;
}

// Runs on every call, before any argument check. ISTEP -3 becomes -1, so the search uses HOISTEM.
// The sharpening misfit limit is 10 for ISHARP 1 and 1 otherwise.
void start_of_call(KeptRecord& kr, EngineArgs& a) {
  if (a.ISTEP == -3) a.ISTEP = -1;
  a.R = std::fabs(a.R);
  kr.sharp_misfit_limit = (a.ISHARP == 1) ? 10.0 : 1.0;
  if (a.ISTART == 0) clear_load_const(kr);

  // ValsMisc1: moment ratio, estimated moment, sharpening values, caller key.
  kr.key = truncate_packed(a.ValsMisc1(35));
  // misc2 and misc6 go back to the caller at the end of the call in ValsMisc1(2) and ValsMisc1(6);
  // misc6 goes back truncated.
  kr.misc2 = a.ValsMisc1(2);
  kr.misc3 = a.ValsMisc1(3);
  kr.misc4 = truncate_packed(a.ValsMisc1(4));
  kr.misc5 = truncate_packed(a.ValsMisc1(5));
  kr.misc6 = truncate_packed(a.ValsMisc1(6));
  // Without a valid key the moment ratio is forced to 1, so the moment-scaled constants equal the
  // unscaled ones. With a valid key and ValsMisc1(1) = 2, CONST1s is twice CONST1i.
  if (key_ok(kr)) {
    kr.RatioTxMom = a.ValsMisc1(1);
  } else {
    kr.RatioTxMom = 1.0;
    kr.ITSHEET = 0;
  }

  // Component range from MODE.
  if (a.MODE == 0) {
    // MODE 0 models both components, 1 through 2.
    kr.LFIRST = 1;
    kr.LLAST = 2;
  } else if (a.MODE == 20 || a.MODE == 22) {
    // MODE 20 and 22 model component 2 only.
    kr.LFIRST = 2;
    kr.LLAST = 2;
  } else {
    // Any other MODE selects the single component abs(MODE). For example, MODE -1 gives 1..1 and
    // MODE 3 gives 3..3; nothing checks the range.
    kr.LFIRST = std::abs(a.MODE);
    kr.LLAST = kr.LFIRST;
  }
}

// Runs only on the first call of a run. ROFF and RON are turned from microseconds into seconds in
// the caller's variables, so the V3 time shift in the engine has to run before this and must not
// run again.
void first_call_setup(KeptRecord& kr, EngineArgs& a) {
  LOAD_CONST(kr);
  kr.IMIN1 = 0;
  kr.MU0 = kMU0;  // 4e-7*PI
  kr.R2 = a.R * a.R;
  kr.MUR2 = kr.MU0 * kr.R2;
  a.ROFF = a.ROFF * 1e-6;
  a.RON = a.RON * 1e-6;
  a.SDMIN0 = std::fabs(a.SDMIN0);

  // Per-channel errors: CONDY(I) below -0.5 takes the defaults, otherwise
  // CONDY(I) and Z(I) are the channel's percentage error and minimum.
  const int nch = a.NCH < 0 ? 0 : (a.NCH > kMaxChannels ? kMaxChannels : a.NCH);
  // Fills all 150 entries, so channels above NCH get the defaults. With NCH = 10, CONDY(3) = -1
  // gives channel 3 PCERR0 and SDMIN0, while CONDY(3) = 5 and Z(3) = 0.2 give 5 and 0.2.
  for (int i = 1; i <= kMaxChannels; ++i) {
    if (i <= nch && !(a.CONDY(i) < -0.5)) {
      kr.PCERR[i - 1] = a.CONDY(i);
      kr.SDMIN[i - 1] = a.Z(i);
    } else {
      kr.PCERR[i - 1] = a.PCERR0;
      kr.SDMIN[i - 1] = a.SDMIN0;
    }
  }

  // A new run starts without the nominal separation of an earlier run's
  // preset (ISTEP 107 or 207), so that its separation ratio starts at 1.0.
  kr.RNOMINAL = 0;
  // Stays 1 until refresh_separation_ratio sees a nominal separation.
  kr.DIVISOR = 1.0;

  kr.SIGSURF = 1000.0 * a.SIG1;
  kr.SIGMAX = 1000.0 * a.SIG1MAX;
  // The thin-sheet switch is honoured only with the caller key.
  kr.ITSHEET = key_ok(kr) ? a.MCHAN : 0;
  // Written back to the caller. start_of_call has already set the misfit limit from the old
  // ISHARP, so the limit of 10 takes effect from the next call.
  if (kr.ITSHEET == 1) a.ISHARP = 1;

  if (a.IPRINT > 0) kr.out().say("SQPI=", kr.SQPI, "  PI=", kr.PI);
}

// Rejects NS above kMaxPulseSamples before changing anything. NS1, WND and TN are set on every
// call, even when the tables are reused. A negative NS builds only the closing entry.
int32_t pulse_tables(KeptRecord& kr, const EngineArgs& a) {
  if (a.NS > kMaxPulseSamples) return kIerrPulseSamples;
  kr.NS1 = a.NS + 1;
  kr.WND = a.WN * a.DELTA;
  kr.TN = static_cast<double>(a.NS) - 1;
  const int ns = a.NS < 0 ? 0 : a.NS;
  // The tables are a function of NS and WND alone: a later call of the run
  // with the same values finds them built.
  if (kr.pulse_built && kr.pulse_ns == ns && kr.pulse_wnd == kr.WND) return 0;
  // For NS = 3 and WND = 0.5, SINT is {0, sin 0.5, sin 1.0, 0} and COST is {1, cos 0.5, cos 1.0,
  // -1}; the final entry is fixed at sin 0 and cos -1.
  kr.SINT.resize(static_cast<size_t>(ns) + 1);
  kr.COST.resize(static_cast<size_t>(ns) + 1);
  for (int k = 1; k <= ns; ++k) {
    kr.SINT[k - 1] = std::sin(kr.WND * (k - 1));
    kr.COST[k - 1] = std::cos(kr.WND * (k - 1));
  }
  kr.SINT[ns] = 0.0;
  kr.COST[ns] = -1.0;
  kr.pulse_built = true;
  kr.pulse_ns = ns;
  kr.pulse_wnd = kr.WND;
  return 0;
}

// Runs on a new run or when ISTART is 2. Distances are scaled by ALT0. For example, DEL0 = 30, R =
// 40 and ALT0 = 50 give DELBAR 0.6, YBAR 0.8, R0BAR 1 and R0BAR5 1.
void geometry_setup(KeptRecord& kr, EngineArgs& a) {
  kr.DELBAR = a.DEL0 / a.ALT0;
  kr.YBAR = a.R / a.ALT0;
  kr.YBAR2 = kr.YBAR * kr.YBAR;
  kr.DBAR2 = kr.DELBAR * kr.DELBAR;
  kr.R0BAR = std::sqrt(kr.YBAR2 + kr.DBAR2);
  {
    const double r2 = kr.R0BAR * kr.R0BAR;
    kr.R0BAR5 = r2 * r2 * kr.R0BAR;
  }
  kr.DENOM = kr.MU0 * (a.ALT0 * a.ALT0);

  // With the numbers above, hterm is 1.44 and vterm is 0.08. MODE 1 or 2 gives coupling 1.44, MODE
  // 22 gives 0.08, and MODE 20 gives sqrt(2.08), about 1.442. MODE 0 or below gives the same,
  // because 9*YBAR2*DBAR2 equals hterm squared.
  if (a.IDAT > 0) {
    const double hterm = 3.0 * kr.DELBAR * kr.YBAR;
    const double vterm = 2.0 * kr.DBAR2 - kr.YBAR2;
    if (a.MODE == 1 || a.MODE == 2) {
      kr.coupling = hterm / kr.R0BAR5;
    } else if (a.MODE == 22) {
      kr.coupling = std::fabs(vterm) / kr.R0BAR5;
    } else if (a.MODE == 20) {
      kr.coupling = std::sqrt(hterm * hterm + vterm * vterm) / kr.R0BAR5;
    } else if (a.MODE <= 0) {
      kr.coupling = std::sqrt(9.0 * kr.YBAR2 * kr.DBAR2 + vterm * vterm) / kr.R0BAR5;
    }
    // Any other positive MODE keeps the coupling of the previous geometry.
    kr.CC = kr.coupling;
    kr.BTOT = 100.0 * kr.CC * a.TXMOMi / cube(a.ALT0);
    kr.DBTOT = a.WN * kr.BTOT;
    kr.VTOT = a.RXAREA * kr.DBTOT;
    if (a.IPRINT > 0) {
      if (a.MODE > 0) {
        kr.out().say("Primary B-field = ", kr.BTOT, " (nT)   Primary dB/dt =",
                          kr.DBTOT, " (nT/s)   VX =", kr.VTOT, " (nV)");
      } else {
        kr.out().say("BTOT = ", kr.BTOT, " (nT)   DBTOT =", kr.DBTOT,
                          " (nT/s)   VTOT =", kr.VTOT, " (nV)");
      }
    }
    // CC now stops being the coupling and becomes the scale factor; the coupling itself stays in
    // kr.coupling for a later positive MODE that has no case of its own.
    kr.CC = 2.0 / (kr.CC * kr.SQPI);
    if (a.IDAT == 1) kr.CC = kr.CC / a.WN;
    kr.RBAR = kr.YBAR;
    kr.RBAR3 = cube(kr.YBAR);
    kr.CONST2i = kr.CC / kr.RBAR3;
    kr.CONST1i = kr.CONST2i / (kr.MU0 * (a.R * a.R));
  } else if (a.IDAT == -1) {
    kr.RBAR3 = cube(kr.YBAR);
    kr.CONST1i = 1.0 / ((a.R * a.R) * 2.0 * kr.YBAR2 * kr.SQPI * kr.PI);
    bool negative_path = a.ISTEP < 0;
    if (a.ISTEP == 107 || a.ISTEP == 207) {
      // Preset separations: the caller's R is kept as the nominal separation.
      kr.RNOMINAL = a.R;
      a.R = (a.ISTEP == 107) ? 8.87 : 10.46;
      a.ISTEP = -2;
      kr.RBAR = a.R / a.ALT0;
      negative_path = true;
    } else if (a.ISTEP == -6) {
      // On this call the nominal separation equals R, so DIVISOR comes out as 1.
      kr.RNOMINAL = a.R;
    } else if (a.ISTEP >= 0) {
      kr.RBAR = kr.YBAR;
      kr.CONST1i = 1000.0 * std::fabs(a.TXMOMi) / (a.ALT0 * a.ALT0) * kr.CONST1i / a.R;
    }
    if (negative_path) {
      kr.TXAREA = kr.PI * (a.R * a.R);
      kr.IEFF = std::fabs(a.TXMOMi) / kr.TXAREA;
      kr.EFFMOM = a.RXAREA * kr.IEFF;
      if (a.ISTEP == -6 || a.ISTEP == -2) {
        kr.CONST2i = 2.0 * kr.EFFMOM * kr.MU0 /
                     ((a.ALT0 * a.ALT0) * 2.0 * kr.SQPI * kr.PI * a.R * kr.YBAR2) *
                     kr.TXAREA;
      } else {
        kr.CONST2i = kr.MU0 * kr.EFFMOM / kr.PI * kr.TXAREA;
      }
      // An ITSHEET other than 0 or 1 leaves CONST3i as it was.
      if (kr.ITSHEET == 0) {
        kr.CONST3i = std::sqrt(kr.MU0) * 1e6 * kr.MU0 * kr.EFFMOM * kr.MUR2 /
                     (20.0 * kr.SQPI);
      } else if (kr.ITSHEET == 1) {
        kr.CONST3i = 1e6 * kr.MU0 * kr.TXAREA * kr.EFFMOM /
                     (16.0 * kr.R2 * kr.PI * a.R);
      }
      kr.CONST1i = kr.CONST2i / kr.MUR2;
    }
    refresh_separation_ratio(kr, a);
  } else {
    // IDAT 0, or IDAT below -1.
    kr.RBAR3 = cube(kr.YBAR);
    kr.RBAR = kr.YBAR;
    if (a.ISTEP >= 0) {
      kr.CONST2i = 1e6 * kr.MU0 * (std::fabs(a.TXMOMi) / (a.ALT0 * a.ALT0)) /
                   (2.0 * kr.SQPI * kr.PI * a.R * kr.YBAR2);
      kr.CONST1i = kr.CONST2i / kr.MUR2;
    } else {
      kr.TXAREA = kr.PI * (a.R * a.R);
      kr.IEFF = std::fabs(a.TXMOMi) / kr.TXAREA;
      kr.EFFMOM = a.RXAREA * kr.IEFF;
      kr.CONST2i = std::fabs(a.TXMOMi) * 1e6 * kr.MU0 / kr.PI;
      // HOISTEM (ISTEP -1) takes the constant per unit of effective current.
      if (a.ISTEP == -1) kr.CONST2i = kr.CONST2i / kr.IEFF;
      if (kr.ITSHEET == 0) {
        kr.CONST3i = std::sqrt(kr.MU0) * 1e6 * kr.MU0 * kr.MUR2 / (30.0 * kr.SQPI);
      } else if (kr.ITSHEET == 1) {
        kr.CONST3i = 1e6 * kr.MU0 * kr.TXAREA * kr.EFFMOM /
                     (16.0 * kr.R2 * kr.PI * a.R);
      }
      kr.CONST1i = kr.CONST2i / kr.MUR2;
    }
  }
}

// Runs on every call after the geometry step, so a new moment ratio applies even when the geometry
// is not recomputed. TXMOMs uses the magnitude of the moment.
void moment_scaled_copies(KeptRecord& kr, const EngineArgs& a) {
  kr.CONST1s = kr.CONST1i * kr.RatioTxMom;
  kr.CONST2s = kr.CONST2i * kr.RatioTxMom;
  kr.CONST3s = kr.CONST3i * kr.RatioTxMom;
  kr.TXMOMs = std::fabs(a.TXMOMi) * kr.RatioTxMom;
}

// Setting ISTART to 1 in the caller's variable makes later calls skip the first-call steps and the
// geometry step. N1 and N2 restart at 0.
void first_call_finish(KeptRecord& kr, EngineArgs& a) {
  a.ISTART = 1;
  kr.SIGI = 3.1623e-05;
  kr.SIGF = 31.623;
  kr.N1 = 0;
  kr.N2 = 0;
  kr.initialised = true;
}

void refresh_separation_ratio(KeptRecord& kr, const EngineArgs& a) {
  // Equals 1 unless both RNOMINAL and R are positive.
  kr.DIVISOR = (kr.RNOMINAL > 0.0 && a.R > 0.0) ? kr.RNOMINAL / a.R : 1.0;
}

// Returns nullptr for any ISTEP other than -2 or -5, so callers must check the result. A table
// counts as fitted once its spline count equals the table size.
const CalibratedDepthTable* prepare_calibrated_table(KeptRecord& kr, int ISTEP) {
  // The tables are constants: fitted once per record, on first use.
  if (ISTEP == -2) {
    if (kr.calib37.spline.n != kCalib37)
      fit_calibrated(kr.calib37, kCalib37X, kCalib37Y, kCalib37);
    return &kr.calib37;
  }
  if (ISTEP == -5) {
    if (kr.calib66.spline.n != kCalib66)
      fit_calibrated(kr.calib66, kCalib66X, kCalib66Y, kCalib66);
    return &kr.calib66;
  }
  return nullptr;
}

// Below the first abscissa the value is clamped to the first ordinate; above the last it is 0.
// With the 37-point table, XS = 1.0 gives 0.279610753 and XS = 3.0 gives 0.
double calibrated_correction(const CalibratedDepthTable& t, double XS) {
  if (XS < t.xfirst) return t.spline.Y[0];
  if (XS > t.xlast) return 0.0;
  return DSPLE(1, t.spline.n, t.spline.X, t.spline.Y, t.spline.C, XS);
}

}  // namespace tarv
