// C-sharpening: the programme (BASE_CSHARP) and the noise search around it
// (SHARP_CS).
#include <algorithm>
#include <cmath>
#include <vector>

#include "sharpen/sharpen.hpp"
#include "smplx/smplx.hpp"
#include "textio/format.hpp"

namespace tarv {

namespace {

// Mean absolute value of a unit normal variable, as 1/sqrt(pi/2) and as
// the rounded divisor of the misfit test.
constexpr double kSqrtHalfPi = 1.2533141373155001;
constexpr double kMeanAbsNormal = 0.7979;
// Accepted depths grow by more than this fraction from pair to pair.
constexpr double kMinDepthStep = 0.14;
// Every accepted depth is scaled by this factor before the programme.
constexpr double kDepthScale = 1.25;
// Lower limit of a pair's standard deviation (mS/m): a zero conductivity at
// the top would otherwise give an infinite misfit weight.
constexpr double kMinSigSd = 1e-6;

// The share of the sensitivity of a pair at depth z that lies above depth x.
double depth_weight(double x, double z) {
  if (x >= z) return 1.0;
  const double u = x / z;
  return u * (2.0 - u);
}

}  // namespace

void BASE_CSHARP(const double* SIGA, const double* ZSIG, int32_t M, int32_t LDA,
                 double* AMAT, double* RHS, double* CVAL, int32_t& NR,
                 int32_t& NC, double CSNoise, double* SIG_SD, int32_t N,
                 int32_t K, int32_t IFIRSTCALL) {
  NR = N + 2 * M;
  NC = 5 * M + 3 * N;
  const auto a = [&](int32_t i, int32_t j) -> double& {
    return AMAT[static_cast<long>(j - 1) * LDA + (i - 1)];
  };
  // Standard deviations from the running maximum, capped at 800.
  double m = 0.0;
  for (int32_t i = 1; i <= M; ++i) {
    m = std::min(std::max(m, SIGA[i - 1]), 800.0);
    SIG_SD[i - 1] = std::max(std::min(1.0, 0.1 * m) + CSNoise * m / 100.0, kMinSigSd);
  }
  const int32_t res0 = N + M;  // residual columns of pair i: res0+2i-1, res0+2i
  if (IFIRSTCALL == 1) {
    for (int32_t j = 1; j <= NC; ++j)
      for (int32_t i = 1; i <= NR; ++i) a(i, j) = 0.0;
    std::fill(RHS, RHS + NR, 0.0);
    std::fill(CVAL, CVAL + NC, 0.0);
    RHS[0] = M / kSqrtHalfPi;
    const double z1 = ZSIG[0];
    const double d = z1 / (N + 1);
    for (int32_t i = 1; i <= M; ++i) {
      const double zi = ZSIG[i - 1];
      for (int32_t l = 1; l <= N + 1; ++l)
        a(i + 1, l) = depth_weight(l * d, zi) - depth_weight((l - 1) * d, zi);
      for (int32_t k = 2; k <= i; ++k)
        a(i + 1, N + k) = depth_weight(ZSIG[k - 1], zi) - depth_weight(ZSIG[k - 2], zi);
      a(i + 1, res0 + 2 * i - 1) = -1.0;
      a(i + 1, res0 + 2 * i) = 1.0;
      RHS[i] = SIGA[i - 1];
    }
    // Differences between adjacent layers.
    const int32_t dif0 = N + 3 * M;  // difference columns of k: dif0+2k-1, dif0+2k
    for (int32_t k = 1; k <= N + M - 1; ++k) {
      const int32_t row = M + 1 + k;
      a(row, k) = 1.0;
      a(row, k + 1) = -1.0;
      a(row, dif0 + 2 * k - 1) = -1.0;
      a(row, dif0 + 2 * k) = 1.0;
    }
    CVAL[0] = -1.0;
    for (int32_t j = dif0 + 1; j <= std::min(dif0 + 2 * K, NC); ++j) CVAL[j - 1] = -1.0;
  }
  // Row 1: the misfit budget, weights in single precision.
  for (int32_t i = 1; i <= M; ++i) {
    const double w = static_cast<double>(static_cast<float>(1.0 / SIG_SD[i - 1]));
    a(1, res0 + 2 * i - 1) = w;
    a(1, res0 + 2 * i) = w;
  }
}

int32_t select_cs_pairs(double* ZD, double* SIGD, int32_t IFIRST, int32_t NPAIR,
                        double* ZW, double* SW, std::vector<int32_t>& acc) {
  const auto zd = [&](int32_t i) -> double& { return ZD[i - 1]; };
  const auto sigd = [&](int32_t i) -> double& { return SIGD[i - 1]; };
  acc.clear();
  int32_t i0 = std::max(IFIRST, 1);
  while (i0 <= NPAIR && zd(i0) < 0) ++i0;
  if (i0 <= NPAIR) {
    // Depth remapping of the later pairs, from the values before the step;
    // a pair without a positive conductivity on either side keeps the
    // depth step it had.
    const std::vector<double> z0(ZD, ZD + NPAIR);
    int32_t prev = z0[i0 - 1] > 0 ? i0 : 0;
    for (int32_t i = i0 + 1; i <= NPAIR; ++i) {
      if (!(z0[i - 1] > 0)) continue;
      if (prev > 0) {
        const double ratio = (sigd(prev) > 0 && sigd(i) > 0) ? std::sqrt(sigd(prev) / sigd(i)) : 1.0;
        zd(i) = z0[i - 1] - z0[prev - 1] * ratio + zd(prev);
      }
      prev = i;
    }
    // Selection: accepted depths grow by more than 14 %.
    acc.push_back(i0);
    ZW[0] = zd(i0);
    SW[0] = std::max(sigd(i0), 0.0);
    for (int32_t i = i0 + 1; i <= NPAIR; ++i) {
      const double zl = ZW[acc.size() - 1];
      if (zd(i) <= 0 || zd(i) - zl <= kMinDepthStep * zl) {
        zd(i) = kSharpMissing;
        sigd(i) = kSharpMissing;
      } else {
        ZW[acc.size()] = zd(i);
        SW[acc.size()] = std::max(sigd(i), 0.0);
        acc.push_back(i);
      }
    }
  }
  return i0;
}

void SHARP_CS(double* ZD, double* SIGD, int32_t IFIRST, int32_t NPAIR,
              double* ZW, double* SW, int32_t NDIM, int32_t& nsig,
              int32_t IPRINT, double& CSNoise, int32_t NL, int32_t& NFAIL,
              SharpLines* lines) {
  const auto zd = [&](int32_t i) -> double& { return ZD[i - 1]; };
  const auto sigd = [&](int32_t i) -> double& { return SIGD[i - 1]; };
  const auto all_missing = [&] {
    std::fill(SW, SW + NDIM, kSharpMissing);
    std::fill(ZW, ZW + NDIM, kSharpMissing);
    std::fill(ZD, ZD + NDIM, kSharpMissing);
    std::fill(SIGD, SIGD + NDIM, kSharpMissing);
  };
  std::fill(SW, SW + NDIM, kSharpMissing);
  std::fill(ZW, ZW + NDIM, kSharpMissing);
  nsig = 0;
  const int32_t N = NL;
  NPAIR = std::min(NPAIR, NDIM - N - 1);

  std::vector<int32_t> acc;  // indices of the accepted pairs
  const int32_t i0 = select_cs_pairs(ZD, SIGD, IFIRST, NPAIR, ZW, SW, acc);
  const int32_t M = static_cast<int32_t>(acc.size());
  nsig = M;
  if (M < 2) {
    if (IPRINT == 1 && lines) {
      lines->console.emplace_back("");
      lines->console.push_back(textio::list("**** Too few valid (conductivity,depth) pairs"));
    }
    all_missing();
    return;
  }
  for (int32_t k = 0; k < M; ++k) ZW[k] *= kDepthScale;
  const std::vector<double> siga(SW, SW + M), zsig(ZW, ZW + M);

  // The programme, built once and re-weighted at every noise level.
  const int32_t lda = N + 2 * M, ncmax = 5 * M + 3 * N;
  std::vector<double> amat(static_cast<size_t>(lda) * ncmax), rhs(lda), cval(ncmax), sig_sd(M);
  std::vector<double> x(ncmax), bi(static_cast<size_t>(lda) * lda);
  std::vector<int32_t> ibasis(lda);
  int32_t NR = 0, NC = 0, IND = 1, iter_lp = 0, ITER = 0;
  double OBJ = 0, ERREST = 0;
  for (ITER = 1; ITER <= 19; ++ITER) {
    CSNoise = 1.0 + 0.5 * (ITER - 1);
    std::fill(x.begin(), x.end(), 0.0);
    std::fill(ibasis.begin(), ibasis.end(), 0);
    BASE_CSHARP(siga.data(), zsig.data(), M, lda, amat.data(), rhs.data(), cval.data(), NR, NC,
                CSNoise, sig_sd.data(), N, N + M + 1, ITER == 1 ? 1 : 0);
    IND = 0;
    SMPLX(amat.data(), rhs.data(), cval.data(), lda, NR, NC, IND, ibasis.data(), x.data(), OBJ,
          iter_lp, kSharpLpMaxit, 0, 0, bi.data(), ERREST);
    if (IND == 0) {
      double s = 0.0;
      for (int32_t i = 1; i <= M; ++i)
        s += (x[N + M + 2 * i - 2] + x[N + M + 2 * i - 1]) / sig_sd[i - 1];
      if ((0.99 / M) * s / kMeanAbsNormal <= 1.0) break;
      IND = 2;
    }
  }
  if (ITER > 19) {
    CSNoise = 10.5;
    ++NFAIL;
    all_missing();
    return;
  }

  for (int32_t l = 1; l <= N + M; ++l) SW[l - 1] = std::max(x[l - 1], 0.0001);
  double ss = 0.0, l1 = 0.0;
  for (int32_t i = 1; i <= M; ++i) {
    const double rm = x[N + M + 2 * i - 2], rp = x[N + M + 2 * i - 1];
    ss += rm * rm + rp * rp;
    l1 += (rm + rp) / sig_sd[i - 1];
  }
  const double rms = std::sqrt(ss / M);
  if (IPRINT == 1 && lines) {
    auto& t = lines->trace;
    t.push_back(textio::list("NSIG=", M));
    t.push_back(textio::list("IND=", IND));
    t.push_back(textio::list("Objective fn value=", OBJ));
    t.push_back(textio::list("iter_lp=", iter_lp));
    t.push_back(textio::list("D1=", NR));
    t.push_back(textio::list("D2=", NC));
    t.push_back(textio::list("ITER =", ITER));
    t.push_back(textio::list("CSNoise = ", CSNoise));
    t.push_back(textio::list("RMS_MISIFT =", rms));
    t.push_back(textio::list("Normalised L1-misfit =", (l1 / M) / kMeanAbsNormal));
    t.push_back(textio::list("Should be < or = 1"));
    t.emplace_back("  ");
  }

  // The rebuilt sounding: the pairs move down by N places, the N uniform
  // layers come first, the accepted pairs keep their scaled depths.
  for (int32_t j = NPAIR; j >= 1; --j) {
    zd(j + N) = zd(j);
    sigd(j + N) = sigd(j);
  }
  for (int32_t l = 1; l <= N; ++l) {
    zd(l) = l * ZW[0] / (N + 1);
    sigd(l) = std::min(SW[l - 1], kSharpSigmaCap);
  }
  // Pairs above the anchor have no depth: they stay out of the sounding.
  for (int32_t j = 1; j < i0; ++j) zd(j + N) = sigd(j + N) = kSharpMissing;
  for (int32_t k = 1; k <= M; ++k) {
    zd(N + acc[k - 1]) = ZW[k - 1];
    sigd(N + acc[k - 1]) = std::min(SW[N + k - 1], kSharpSigmaCap);
  }
  SW[N + NPAIR] = i0;
  ZW[N + NPAIR] = ITER;
  nsig = N + acc.back();
}

}  // namespace tarv
