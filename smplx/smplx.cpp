// Dense two-phase revised simplex with an explicit basis inverse.
//
// Phase 1 starts from the slack of every "<=" row and a phase-1 variable
// (a +1 unit column numbered N+i) for every other row, and maximises minus
// the sum of the phase-1 variables; a surplus column enters like any other
// column. When phase 1 ends feasible, phase-1 variables still basic at zero
// are pivoted out where a real column can replace them; the rest mark
// redundant rows and are held at zero in phase 2 (a pivot that would move
// them is taken at once, with a step of zero).
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "smplx/smplx.hpp"

namespace tarv {

namespace {

// Largest acceptable error estimate; pivot-size limit below which a
// component of the transformed column gets the relative zero test; factor by
// which a slack or surplus column must beat the best structural column.
constexpr double kErrMax = 0.01;
constexpr double kSmallPivot = 0.005;
constexpr double kSlackFactor = 1.1;
// Iterations that must pass after a re-inversion before another one is
// made rather than a negative conclusion accepted.
constexpr int kReinvertAfter = 5;
// Smallest pivot of the ratio test, relative to the largest entry of the
// transformed column.
constexpr double kPivotTol = 1e-9;
// Pivots after which the inverse is rebuilt in any case.
constexpr int kReinvertEvery = 30;
// Pivots after which the multipliers are computed afresh from the inverse.
constexpr int kFreshMultipliers = 10;

class Simplex {
 public:
  Simplex(const double* A, const double* B0, const double* C, int32_t LDA,
          int32_t M, int32_t NSTRUC, int32_t NLE, int32_t NGE, double EPSMACH,
          double ERRMIN, double ZTOL, int32_t* IBASIS, double* BI)
      : A_(A), B0_(B0), C_(C), LDA_(LDA), M_(M), NS_(NSTRUC), NLE_(NLE),
        N_(NSTRUC + NLE + NGE), EPS_(EPSMACH), ERRMIN_(ERRMIN), ZTOL_(ZTOL),
        IBASIS_(IBASIS), BI_(BI), XB_(M), Y_(M), w_(M), R_(N_ + 1),
        basic_(N_ + M + 1, 0), cB_(M), indx_(M), temp_(M) {
    // The non-zero entries of every structural column, row by row: pricing
    // and the transformed column touch only these (the programmes of the
    // sharpening are mostly zeros). Skipping a zero term leaves every sum
    // bit for bit as the dense sum.
    colstart_.reserve(static_cast<size_t>(NS_) + 1);
    colstart_.push_back(0);
    for (int32_t j = 1; j <= NS_; ++j) {
      const double* a = acol(j);
      for (int32_t i = 0; i < M_; ++i)
        if (a[i] != 0.0) {
          rowidx_.push_back(i);
          val_.push_back(a[i]);
        }
      colstart_.push_back(static_cast<int32_t>(rowidx_.size()));
    }
  }

  int32_t solve(int32_t ISTATUS_in, int32_t MAXIT, int32_t& NITER,
                double& ERREST, double* X, double& ZOBJ);

 private:
  double& bi(int32_t i, int32_t k) { return BI_[static_cast<long>(k - 1) * M_ + (i - 1)]; }
  const double* acol(int32_t j) const { return A_ + static_cast<long>(j - 1) * LDA_; }
  // Row of the unit column of a slack, surplus or phase-1 variable, and its sign.
  int32_t unit_row(int32_t j) const { return j > N_ ? j - N_ : j - NS_; }
  double unit_sign(int32_t j) const { return (j > NS_ + NLE_ && j <= N_) ? -1.0 : 1.0; }
  double cost(int32_t j) const {
    if (phase1_) return j > N_ ? -1.0 : 0.0;
    return j <= NS_ ? C_[j - 1] : 0.0;
  }
  void slack_start();
  bool reinvert();
  void multipliers();
  void pricing();
  int32_t entering() const;
  void transformed_column(int32_t J);
  int32_t ratio_test() const;
  void pivot(int32_t r, int32_t J);
  void check_accuracy();
  void drive_out_phase1();
  void solution(double* X, double& ZOBJ) const;

  const double *A_, *B0_, *C_;
  int32_t LDA_, M_, NS_, NLE_, N_;
  double EPS_, ERRMIN_, ZTOL_;
  int32_t* IBASIS_;
  double* BI_;
  std::vector<double> XB_, Y_, w_, R_;
  std::vector<char> basic_;
  std::vector<double> cB_;
  std::vector<int32_t> indx_;
  std::vector<double> temp_;
  std::vector<int32_t> colstart_, rowidx_;  // column J: entries colstart_[J-1] .. colstart_[J]-1
  std::vector<double> val_;
  std::vector<int32_t> costpos_;  // basis positions with a non-zero cost
  // The multipliers are updated after each pivot and computed afresh after
  // a re-inversion, at a change of phase and every kFreshMultipliers pivots.
  bool y_fresh_needed_ = true;
  int y_updates_ = 0;
  bool phase1_ = false;
  double errest_ = 0;
  double cminnz_ = 0;
  int32_t ncheck_ = 1;
  int since_reinv_ = 0;
  int32_t banned_ = 0;  // a column whose pivot was undone; not chosen until the basis changes
};

void Simplex::slack_start() {
  std::fill(basic_.begin(), basic_.end(), 0);
  std::fill(BI_, BI_ + static_cast<long>(M_) * M_, 0.0);
  phase1_ = false;
  for (int32_t i = 1; i <= M_; ++i) {
    IBASIS_[i - 1] = i <= NLE_ ? NS_ + i : N_ + i;
    if (i > NLE_) phase1_ = true;
    basic_[IBASIS_[i - 1]] = 1;
    bi(i, i) = 1.0;
    XB_[i - 1] = B0_[i - 1];
  }
  errest_ = ERRMIN_;
  y_fresh_needed_ = true;
}

// Re-inversion of the basis in IBASIS: unit columns first (the positions
// are reordered so), inverted by CROUT1, the error estimate from the 1-norms
// of the basis and its inverse, and the basic values recomputed with the
// positive and negative products of each row summed apart. False when the
// basis is singular or the estimate is above 0.01.
bool Simplex::reinvert() {
  std::stable_partition(IBASIS_, IBASIS_ + M_, [&](int32_t j) { return j > NS_; });
  int32_t iend = 0;
  double nb = 0.0;
  for (int32_t k = 1; k <= M_; ++k) {
    const int32_t j = IBASIS_[k - 1];
    for (int32_t i = 1; i <= M_; ++i) bi(i, k) = 0.0;
    if (j > NS_) {
      ++iend;
      bi(unit_row(j), k) = unit_sign(j);
      nb = std::max(nb, 1.0);
    } else {
      const double* a = acol(j);
      double s = 0.0;
      for (int32_t i = 1; i <= M_; ++i) {
        bi(i, k) = a[i - 1];
        s += std::fabs(a[i - 1]);
      }
      nb = std::max(nb, s);
    }
  }
  since_reinv_ = 0;
  y_fresh_needed_ = true;
  if (CROUT1(BI_, M_, M_, iend, indx_.data(), temp_.data()) != 0) {
    errest_ = DPMPAR(3);
    return false;
  }
  double nbi = 0.0;
  for (int32_t k = 1; k <= M_; ++k) {
    double s = 0.0;
    for (int32_t i = 1; i <= M_; ++i) s += std::fabs(bi(i, k));
    nbi = std::max(nbi, s);
  }
  errest_ = std::max(ERRMIN_, EPS_ * nb * nbi);
  for (int32_t i = 1; i <= M_; ++i) {
    double pos = 0.0, neg = 0.0;
    for (int32_t k = 1; k <= M_; ++k) {
      const double t = bi(i, k) * B0_[k - 1];
      if (t > 0) pos += t; else neg += t;
    }
    XB_[i - 1] = pos + neg;
  }
  return errest_ <= kErrMax;
}

void Simplex::multipliers() {
  if (!y_fresh_needed_ && y_updates_ < kFreshMultipliers) return;
  y_fresh_needed_ = false;
  y_updates_ = 0;
  costpos_.clear();
  for (int32_t k = 1; k <= M_; ++k) {
    cB_[k - 1] = cost(IBASIS_[k - 1]);
    if (cB_[k - 1] != 0.0) costpos_.push_back(k - 1);
  }
  for (int32_t i = 1; i <= M_; ++i) {
    double s = 0.0;
    const double* col = &bi(1, i);
    for (const int32_t k : costpos_) s += cB_[k] * col[k];
    Y_[i - 1] = s;
  }
}

// Reduced costs R(J). The structural columns are priced by one parallel loop
// with a static schedule: each thread writes only its own R(J), so the result
// does not depend on the number of threads. No team is started inside an
// enclosing parallel region or for a small programme.
void Simplex::pricing() {
  const bool p2 = !phase1_;
  const double ztol = ZTOL_;
  const int32_t ns = NS_;
  const double* y = Y_.data();
  const char* basic = basic_.data();
  double* r = R_.data();
  const int32_t* cs = colstart_.data();
  const int32_t* ri = rowidx_.data();
  const double* va = val_.data();
  const double* c = C_;
  const auto price = [=](int32_t J) {
    if (basic[J]) {
      r[J] = 0.0;
      return;
    }
    double s = 0.0;
    for (int32_t e = cs[J - 1]; e < cs[J]; ++e) s += y[ri[e]] * va[e];
    if (p2) {
      s -= c[J - 1];
      if (s < 0.0 && std::fabs(s) < std::fabs(c[J - 1]) * ztol) s = 0.0;
    }
    r[J] = s;
  };
  if (!omp_in_parallel() && static_cast<long>(rowidx_.size()) >= kSmplxParallelWork) {
#pragma omp parallel for schedule(static)
    for (int32_t J = 1; J <= ns; ++J) price(J);
  } else {
    for (int32_t J = 1; J <= ns; ++J) price(J);
  }
  for (int32_t J = NS_ + 1; J <= N_; ++J)
    R_[J] = basic_[J] ? 0.0 : unit_sign(J) * Y_[unit_row(J) - 1];
}

// The entering column, or 0 when the phase is finished. The entering limit
// of phase 1 is that of phase 2 for the smallest non-zero phase-1 cost, 1
// (-ZTOL): a smaller gain is rounding in an inverse that has lost digits,
// and taking it can pivot on noise.
int32_t Simplex::entering() const {
  double limit = phase1_ ? -ZTOL_ : -cminnz_ * ZTOL_;
  int32_t best = 0;
  for (int32_t J = 1; J <= NS_; ++J) {
    if (!basic_[J] && J != banned_ && R_[J] < limit) {
      limit = R_[J];
      best = J;
    }
  }
  limit *= kSlackFactor;
  for (int32_t J = NS_ + 1; J <= N_; ++J) {
    if (!basic_[J] && J != banned_ && R_[J] < limit) {
      limit = R_[J];
      best = J;
    }
  }
  return best;
}

// w = BI a_J from the non-zero entries of a_J, with the relative zero test
// on the small components.
void Simplex::transformed_column(int32_t J) {
  std::fill(w_.begin(), w_.end(), 0.0);
  double amax = 0.0;
  if (J > NS_) {
    const int32_t r = unit_row(J);
    const double sg = unit_sign(J);
    for (int32_t i = 1; i <= M_; ++i) w_[i - 1] = sg * bi(i, r);
    amax = 1.0;
  } else {
    for (int32_t e = colstart_[J - 1]; e < colstart_[J]; ++e) {
      const double ak = val_[e];
      amax = std::max(amax, std::fabs(ak));
      const double* col = &bi(1, rowidx_[e] + 1);
      for (int32_t i = 0; i < M_; ++i) w_[i] += col[i] * ak;
    }
  }
  for (int32_t i = 1; i <= M_; ++i) {
    if (w_[i - 1] == 0.0 || std::fabs(w_[i - 1]) >= kSmallPivot) continue;
    double rowmax = 0.0;
    for (int32_t k = 1; k <= M_; ++k) rowmax = std::max(rowmax, std::fabs(bi(i, k)));
    if (std::fabs(w_[i - 1]) < ZTOL_ * amax * rowmax) w_[i - 1] = 0.0;
  }
}

// Leaving position: the smallest XB(i)/w(i) over w(i) > 0; among the rows
// that tie, the largest pivot. In phase 2 a phase-1 variable still basic
// (at zero) leaves at once when the column touches its row. 0: unbounded.
int32_t Simplex::ratio_test() const {
  if (!phase1_) {
    int32_t r = 0;
    double big = 0.0;
    for (int32_t i = 1; i <= M_; ++i)
      if (IBASIS_[i - 1] > N_ && std::fabs(w_[i - 1]) > big) {
        big = std::fabs(w_[i - 1]);
        r = i;
      }
    if (r != 0) return r;
  }
  // Pivots below kPivotTol times the largest entry of the column are not
  // taken: a pivot at rounding level would leave a singular basis.
  double wmax = 0.0;
  for (int32_t i = 0; i < M_; ++i) wmax = std::max(wmax, std::fabs(w_[i]));
  const double wmin = kPivotTol * wmax;
  double best = DPMPAR(3);
  for (int32_t i = 1; i <= M_; ++i)
    if (w_[i - 1] > wmin) best = std::min(best, std::max(XB_[i - 1], 0.0) / w_[i - 1]);
  int32_t r = 0;
  double piv = 0.0;
  const double tie = best + std::fabs(best) * 1e-12;
  for (int32_t i = 1; i <= M_; ++i) {
    if (w_[i - 1] > wmin && std::max(XB_[i - 1], 0.0) / w_[i - 1] <= tie && w_[i - 1] > piv) {
      piv = w_[i - 1];
      r = i;
    }
  }
  return r;
}

// Elementary row operations on the explicit inverse with pivot w(r).
void Simplex::pivot(int32_t r, int32_t J) {
  const double wr = w_[r - 1];
  const double rj = R_[J];
  const double theta = XB_[r - 1] / wr;
  for (int32_t i = 1; i <= M_; ++i)
    if (i != r) XB_[i - 1] -= theta * w_[i - 1];
  XB_[r - 1] = theta;
  for (int32_t k = 1; k <= M_; ++k) {
    double* col = &bi(1, k);
    const double f = col[r - 1] / wr;
    if (f == 0.0) continue;
    for (int32_t i = 0; i < M_; ++i) col[i] -= w_[i] * f;
    col[r - 1] = f;
  }
  basic_[IBASIS_[r - 1]] = 0;
  IBASIS_[r - 1] = J;
  basic_[J] = 1;
  banned_ = 0;
  // y' = y - R(J) x (row r of the new inverse).
  for (int32_t i = 1; i <= M_; ++i) Y_[i - 1] -= rj * bi(r, i);
  ++y_updates_;
}

void Simplex::check_accuracy() {
  if (errest_ > kErrMax) return;
  int32_t seen = 0;
  for (int32_t k = 1; k <= M_ && seen < ncheck_; ++k) {
    const int32_t j = IBASIS_[k - 1];
    if (j > NS_) continue;
    ++seen;
    const double* a = acol(j);
    double s = 0.0;
    for (int32_t i = 1; i <= M_; ++i) s += bi(k, i) * a[i - 1];
    errest_ = std::max(errest_, std::fabs(1.0 - s));
  }
}

// Pivots the phase-1 variables left at zero out of the basis where a real
// column has a usable entry in their row.
void Simplex::drive_out_phase1() {
  for (int32_t r = 1; r <= M_; ++r) {
    if (IBASIS_[r - 1] <= N_) continue;
    int32_t best = 0;
    double big = 1e-9;
    for (int32_t J = 1; J <= N_; ++J) {
      if (basic_[J]) continue;
      double v;
      if (J > NS_) {
        v = unit_sign(J) * bi(r, unit_row(J));
      } else {
        const double* a = acol(J);
        v = 0.0;
        for (int32_t i = 1; i <= M_; ++i) v += bi(r, i) * a[i - 1];
      }
      if (std::fabs(v) > big) {
        big = std::fabs(v);
        best = J;
      }
    }
    if (best == 0) continue;  // a redundant row: the phase-1 variable stays at zero
    transformed_column(best);
    if (w_[r - 1] == 0.0) continue;
    pivot(r, best);
  }
}

void Simplex::solution(double* X, double& ZOBJ) const {
  std::fill(X, X + N_, 0.0);
  for (int32_t k = 1; k <= M_; ++k) {
    const int32_t j = IBASIS_[k - 1];
    if (j <= N_) X[j - 1] = XB_[k - 1];
  }
  double z = 0.0;
  for (int32_t j = 1; j <= NS_; ++j) z += C_[j - 1] * X[j - 1];
  ZOBJ = z;
}

int32_t Simplex::solve(int32_t ISTATUS_in, int32_t MAXIT, int32_t& NITER,
                       double& ERREST, double* X, double& ZOBJ) {
  ncheck_ = std::min<int32_t>(5, M_ / 15 + 1);
  NITER = 0;
  ZOBJ = 0.0;
  cminnz_ = DPMPAR(3);
  for (int32_t j = 0; j < NS_; ++j)
    if (C_[j] != 0.0) cminnz_ = std::min(cminnz_, std::fabs(C_[j]));

  bool started = false;
  if (ISTATUS_in == 1) {
    // A given basis: variables 1..N, each once.
    std::fill(basic_.begin(), basic_.end(), 0);
    bool valid = true;
    for (int32_t k = 0; k < M_ && valid; ++k) {
      const int32_t j = IBASIS_[k];
      valid = j >= 1 && j <= N_ && !basic_[j];
      if (valid) basic_[j] = 1;
    }
    if (!valid || !reinvert()) {
      ERREST = errest_;
      return kSmplxInputError;
    }
    bool feasible = true;
    for (int32_t k = 0; k < M_; ++k) feasible = feasible && XB_[k] >= -ZTOL_;
    if (feasible) {
      phase1_ = false;
      started = true;
    }
  }
  if (!started) slack_start();

  int32_t status = kSmplxOptimal;
  int32_t undo_var = 0;  // the variable that left at the last pivot
  for (;;) {
    multipliers();
    pricing();
    const int32_t J = entering();
    if (J == 0) {
      if (phase1_) {
        bool infeasible = false;
        for (int32_t k = 0; k < M_; ++k)
          if (IBASIS_[k] > N_ && XB_[k] > ZTOL_) infeasible = true;
        if (infeasible) {
          if (since_reinv_ < kReinvertAfter) { status = kSmplxInfeasible; break; }
          if (!reinvert()) { status = kSmplxInaccurate; break; }
          continue;
        }
        for (int32_t k = 0; k < M_; ++k)
          if (IBASIS_[k] > N_) XB_[k] = 0.0;
        drive_out_phase1();
        phase1_ = false;
        y_fresh_needed_ = true;
        continue;
      }
      if (errest_ <= kErrMax) { status = kSmplxOptimal; break; }
      if (since_reinv_ < kReinvertAfter) { status = kSmplxOptimalRough; break; }
      if (!reinvert()) { status = kSmplxInaccurate; break; }
      continue;
    }
    if (NITER >= MAXIT) { status = kSmplxIterLimit; break; }
    transformed_column(J);
    const int32_t r = ratio_test();
    if (r == 0) {
      if (since_reinv_ < kReinvertAfter) { status = kSmplxUnbounded; break; }
      if (!reinvert()) { status = kSmplxInaccurate; break; }
      continue;
    }
    undo_var = IBASIS_[r - 1];
    pivot(r, J);
    ++NITER;
    ++since_reinv_;
    check_accuracy();
    // Besides the accuracy check, the inverse is rebuilt every
    // kReinvertEvery pivots, before rounding in the updates can grow
    // unnoticed in the positions the check does not examine.
    if ((errest_ > kErrMax && since_reinv_ >= kReinvertAfter) || since_reinv_ >= kReinvertEvery) {
      if (!reinvert()) {
        // The new basis cannot be inverted accurately: back to the previous
        // one, and this column is not taken again until the basis changes.
        const int32_t pos = static_cast<int32_t>(
            std::find(IBASIS_, IBASIS_ + M_, J) - IBASIS_) + 1;
        basic_[J] = 0;
        IBASIS_[pos - 1] = undo_var;
        basic_[undo_var] = 1;
        if (!reinvert()) { status = kSmplxInaccurate; break; }
        banned_ = J;
      }
    }
  }
  ERREST = errest_;
  solution(X, ZOBJ);
  return status;
}

}  // namespace

void SMPLX1(const double* A, const double* B0, const double* C, int32_t LDA,
            int32_t M, int32_t NSTRUC, int32_t& ISTATUS, int32_t* IBASIS,
            double* X, double& ZOBJ, int32_t& NITER, int32_t MAXIT,
            double EPSMACH, double ERRMIN, double ZTOL, double& ERREST,
            int32_t NLE, int32_t NGE, double* BI) {
  NITER = 0;
  ZOBJ = 0.0;
  bool bad = M < 2 || NSTRUC < 2 || NLE + NGE > M || LDA < M || NLE < 0 || NGE < 0;
  for (int32_t i = 0; i < M && !bad; ++i) bad = !(B0[i] >= 0.0);
  if (bad) {
    ISTATUS = kSmplxInputError;
    return;
  }
  Simplex s(A, B0, C, LDA, M, NSTRUC, NLE, NGE, EPSMACH, ERRMIN, ZTOL, IBASIS, BI);
  ISTATUS = s.solve(ISTATUS, MAXIT, NITER, ERREST, X, ZOBJ);
}

void SMPLX(const double* A, const double* B0, const double* C, int32_t LDA,
           int32_t M, int32_t NSTRUC, int32_t& ISTATUS, int32_t* IBASIS,
           double* X, double& ZOBJ, int32_t& NITER, int32_t MAXIT, int32_t NLE,
           int32_t NGE, double* BI, double& ERREST) {
  const double EPSMACH = DPMPAR(1);
  const double ERRMIN = 10.0 * EPSMACH;
  const double ZTOL = 1e-6;
  SMPLX1(A, B0, C, LDA, M, NSTRUC, ISTATUS, IBASIS, X, ZOBJ, NITER, MAXIT,
         EPSMACH, ERRMIN, ZTOL, ERREST, NLE, NGE, BI);
}

}  // namespace tarv
