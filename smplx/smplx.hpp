// The LP solver of the C-sharpening: a dense two-phase revised simplex with
// an explicitly held basis inverse, re-inversion by Crout-style elimination,
// a running estimate of the relative error of the inverse, and a pricing
// loop that runs on the OpenMP team of the process.
//
// Problem: maximise ZOBJ = sum C(J) X(J) over X >= 0, subject to M rows of A
// (column-major, leading dimension LDA) of which the first NLE are
// "<= B0(i)", the next NGE ">= B0(i)" and the rest equalities; every B0(i)
// must be non-negative. Variables are numbered 1..N, N = NSTRUC + NLE + NGE:
// the NSTRUC structural variables, then the slack of each "<=" row and the
// surplus of each ">=" row. Phase-1 (artificial) variables are numbered
// N+1..N+M (the one of row i is N+i) and may appear in IBASIS on return
// when a row is redundant.
//
// No state is kept between calls and nothing is written anywhere: all
// results come back through the arguments. Arrays are 1-based in the
// comments (X(J) is x[J-1]).
#pragma once

#include <cstdint>

namespace tarv {

// Machine constants: k = 1 the relative spacing 2^-52, k = 2 the smallest
// normal double 2^-1022, k = 3 the largest double; any other k gives 0.
double DPMPAR(int k);

// Status codes returned in ISTATUS.
enum SmplxStatus : int32_t {
  kSmplxOptimal = 0,       // solution found, ERREST <= 0.01
  kSmplxInfeasible = 1,    // no feasible solution
  kSmplxIterLimit = 2,     // MAXIT iterations done and another one needed
  kSmplxInaccurate = 3,    // accuracy lost right after a re-inversion
  kSmplxUnbounded = 4,     // the objective grows without bound
  kSmplxInputError = 5,    // bad sizes, a negative B0, or a bad starting basis
  kSmplxOptimalRough = 6,  // solution found, but ERREST > 0.01
};

// Solves the programme. Sizes: B0 M, C NSTRUC, IBASIS M, X N, BI M*M
// (column-major, leading dimension M). ISTATUS on entry: 0 = start from the
// slack/phase-1 basis, 1 = IBASIS holds a starting basis (variables 1..N);
// a starting basis that is not primal feasible is dropped for the slack
// basis. On return: the status, the basis, X (all N variables), ZOBJ, the
// iteration count NITER, the inverse BI of the final basis and ERREST.
// An input error (status 5 from the size and sign checks) changes nothing
// but ISTATUS, NITER = 0 and ZOBJ = 0.
void SMPLX(const double* A, const double* B0, const double* C, int32_t LDA,
           int32_t M, int32_t NSTRUC, int32_t& ISTATUS, int32_t* IBASIS,
           double* X, double& ZOBJ, int32_t& NITER, int32_t MAXIT, int32_t NLE,
           int32_t NGE, double* BI, double& ERREST);

// The work routine behind SMPLX with the tolerances given explicitly:
// EPSMACH (relative spacing), ERRMIN (lower limit of the error estimate),
// ZTOL (relative zero tolerance).
void SMPLX1(const double* A, const double* B0, const double* C, int32_t LDA,
            int32_t M, int32_t NSTRUC, int32_t& ISTATUS, int32_t* IBASIS,
            double* X, double& ZOBJ, int32_t& NITER, int32_t MAXIT,
            double EPSMACH, double ERRMIN, double ZTOL, double& ERREST,
            int32_t NLE, int32_t NGE, double* BI);

// Inverts in place the N x N matrix in A (leading dimension LDA) whose first
// IEND columns are signed unit vectors: those columns are pivoted on their
// one non-zero (its row negated when the entry is negative), the others by
// the largest entry at or below the diagonal. INDX(j) receives the row
// swapped with row j; TEMP (N) is work space. Returns IERR: 0, or 1 when a
// column has no non-zero pivot (A is then undefined).
int32_t CROUT1(double* A, int32_t LDA, int32_t N, int32_t IEND, int32_t* INDX,
               double* TEMP);

// Smallest number of non-zero entries of A for which the pricing loop starts
// a team of threads; below it the loop runs on the calling thread (the dot
// products of a small programme take less time than waking the team).
constexpr long kSmplxParallelWork = 16384;

}  // namespace tarv
