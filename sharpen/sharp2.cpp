// SHARP2 and its running mean RAV.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sharpen/sharpen.hpp"
#include "textio/format.hpp"

namespace tarv {

namespace {

// The missing value test: -4 times the value rounds to 3997.
bool missing(double v) {
  const double m = -4.0 * v;
  return m > 3996.0 && m < 3998.0 && std::lround(m) == 3997;
}

// 0.6 held in single precision.
constexpr double kRepairFactor = static_cast<double>(0.6f);

}  // namespace

void RAV(double* V, int32_t NW, int32_t I1, int32_t I2, int32_t N, int32_t NDIM,
         int32_t MODE) {
  if (N < 1 || N > NDIM) return;
  if (NW % 2 == 0) ++NW;
  const int32_t half = NW / 2;
  const std::vector<double> v(V, V + N);
  // Element j of V extended by point reflection about both ends.
  const auto at = [&](int32_t j) {
    const auto in = [&](int32_t i) { return v[static_cast<size_t>(std::clamp(i, 1, N) - 1)]; };
    if (j < 1) return 2 * v[0] - in(1 + (1 - j));
    if (j > N) return 2 * v[static_cast<size_t>(N - 1)] - in(N - (j - N));
    return v[static_cast<size_t>(j - 1)];
  };
  for (int32_t i = std::max(I1, 1); i <= std::min(I2, N); ++i) {
    double s = 0.0;
    for (int32_t k = -half; k <= half; ++k) s += MODE == 1 ? at(i + k) : std::log(at(i + k));
    s /= NW;
    V[i - 1] = MODE == 1 ? s : std::exp(s);
  }
}

void SHARP2(double* ZD, double* SIGD, int32_t IFIRST, int32_t NPAIR, double* ZW,
            double* SW, int32_t NDIM, int32_t& NACC, int32_t& IMIN1,
            int32_t IPRINT, SharpLines* lines) {
  const auto zd = [&](int32_t i) -> double& { return ZD[i - 1]; };
  const auto sigd = [&](int32_t i) -> double& { return SIGD[i - 1]; };
  const auto trace = [&](const std::string& l) {
    if (lines) lines->trace.push_back(l);
  };
  std::fill(SW, SW + NDIM, kSharpMissing);
  std::fill(ZW, ZW + NDIM, kSharpMissing);
  NPAIR = std::min(NPAIR, NDIM);
  if (IPRINT > 0) trace(textio::list("NS=", IFIRST, "  NCH=", NPAIR));

  // The first pair with a usable (non-negative) conductivity.
  int32_t i0 = 0;
  for (int32_t k = std::max(IFIRST, 1); k <= NPAIR; ++k) {
    if (IPRINT > 0) trace(textio::list("K=", k, "  ZD=", zd(k), "  SIGD=", sigd(k)));
    if (sigd(k) >= 0) {
      i0 = k;
      break;
    }
  }
  // The start: the shallowest depth in the first half of the remaining
  // pairs, the later one on a tie.
  int32_t IMIN = 0;
  if (i0 > 0) {
    double zmin = 0;
    for (int32_t k = i0; k <= std::min(i0 + (NPAIR - i0 + 1) / 2, NPAIR); ++k) {
      if (missing(zd(k))) continue;
      if (IMIN == 0 || zd(k) <= zmin) {
        IMIN = k;
        zmin = zd(k);
      }
    }
  }
  if (IPRINT > 0)
    trace(textio::list("IMIN=", IMIN, "  IMIN1=", IMIN1, "  ZD(IMIN)=", IMIN > 0 ? zd(IMIN) : kSharpMissing));
  if (IMIN == 0) {
    // No usable start: the sounding goes back unchanged.
    std::copy(ZD, ZD + NDIM, ZW);
    std::copy(SIGD, SIGD + NDIM, SW);
    NACC = NPAIR;
    if (IPRINT == 1) trace(textio::list("SHARP2: index for last conductivity =", NACC));
    return;
  }

  // Repair above the start against the start of the previous station, so
  // that depth increases downwards.
  int32_t start = IMIN;
  if (IMIN1 >= 1 && IMIN1 < IMIN) {
    for (int32_t k = IMIN - 1; k >= IMIN1; --k) {
      if (zd(k) < 0 || zd(k + 1) <= zd(k)) zd(k) = kRepairFactor * zd(k + 1);
      if (sigd(k) < 0) sigd(k) = -sigd(k);
    }
    start = IMIN - 1;
  }

  // Selection: accepted depths grow by more than 1 %.
  std::vector<double> zw(static_cast<size_t>(NPAIR) + 1), s(static_cast<size_t>(NPAIR) + 1);
  NACC = 1;
  zw[1] = zd(start);
  s[1] = std::max(sigd(start), 0.0);
  for (int32_t k = start + 1; k <= NPAIR; ++k) {
    if (zd(k) <= 0 || zd(k) - zw[NACC] <= 0.01 * zw[NACC]) {
      zd(k) = kSharpMissing;
      sigd(k) = kSharpMissing;
    } else {
      ++NACC;
      zw[NACC] = zd(k);
      s[NACC] = std::max(sigd(k), 0.0);
    }
  }
  std::vector<double> sw(s);
  const double z1 = zw[1];
  // sigma_sharp(z) = sigma(z) + (z - z1) d sigma/dz: central differences
  // inside, one-sided at both ends.
  if (NACC > 2) {
    for (int32_t k = 1; k <= NACC; ++k) {
      const int32_t a = std::max(k - 1, 1), b = std::min(k + 1, NACC);
      const double slope = (s[b] - s[a]) / (zw[b] - zw[a]);
      sw[k] = s[k] + (zw[k] - z1) * slope;
    }
  }
  if (NACC > 3) RAV(sw.data() + 1, 3, 1, NACC, NACC, NACC, 1);

  // Write-back to the kept pairs, walking forward from the start.
  int32_t k = 0;
  for (int32_t i = start; i <= NPAIR && k < NACC; ++i) {
    if (sigd(i) < 0) continue;
    ++k;
    sigd(i) = std::min(sw[k], kSharpSigmaCap);
    zd(i) = zw[k];
  }
  if (IMIN > 1)
    for (int32_t i = 1; i <= IMIN - 1; ++i) sigd(i) = -1.0;

  std::copy(ZD, ZD + NDIM, ZW);
  std::copy(SIGD, SIGD + NDIM, SW);
  NACC = start;
  for (int32_t i = start; i <= NPAIR; ++i)
    if (!missing(zd(i))) NACC = i;
  IMIN1 = start;
  if (IPRINT == 1) trace(textio::list("SHARP2: index for last conductivity =", NACC));
}

}  // namespace tarv
