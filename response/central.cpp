// CENTRAL: response of a central-loop system with a measured transmitter
// waveform (ISTEP -4, -5) through the closed-form kernels K1 (dB/dt data,
// IDAT = -1) and K2 (B data).
#include <cmath>

#include "response/ramp_sum.hpp"

namespace tarv {

void CENTRAL(const ResponseInput& in, const RampSegments& s, Vec1 CDB, Vec1 CDDB,
             int& NFIRST, int& NLAST) {
  CDB(1) = 0.0;
  CDDB(1) = 0.0;
  NFIRST = 1;
  NLAST = 2;
  const double a = in.SIG * in.MU0;
  const double a1 = 1.01 * in.SIG * in.MU0;
  auto kernel = [&](double t, double& K, double& K1) {
    const double u = in.R * std::sqrt(a / t);
    const double u1 = in.R * std::sqrt(a1 / t);
    if (in.IDAT == -1) {
      CBC_HOIST_VMD(u, in.ZR, in.ITSHEET, K);
      CBC_HOIST_VMD(u1, in.ZR, in.ITSHEET, K1);
    } else {
      CBC_HOIST_B_VMD(u, in.ZR, t, K);
      CBC_HOIST_B_VMD(u1, in.ZR, t, K1);
    }
  };
  double cdb = 0.0, cddb = 0.0;
  ramp_sum(in, s, in.RSCALE * in.IONE[0], kernel, cdb, cddb);
  const double rz = in.R * in.ZR;
  const double rz3 = rz * rz * rz;
  CDB(1) = cdb / rz3;
  CDDB(1) = cddb / rz3;
}

}  // namespace tarv
