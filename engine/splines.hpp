// Interpolating cubic splines: DSPLN fits, DSPLE evaluates.
//
// Coefficient layout: for knot i the three coefficients are
// C[3*(i-1)], C[3*(i-1)+1], C[3*(i-1)+2] (c1, c2, c3), and on
// [x(i), x(i+1)] the spline is y(i) + d*(c1 + d*(c2 + d*c3)), d = x - x(i).
// Every array is passed by the address of its element 1; indices below are
// 1-based as in the formulas.
#pragma once

namespace tarv {

// Fits the spline through (X(i), Y(i)), i = IFIRST..N, writing 3 coefficients
// per knot into C. The abscissae are split into runs where two successive
// abscissae are equal; a run of two points is a straight line, a longer run
// a cubic spline whose end slopes are those of the parabolas through its
// first and last three points. The last knot of a run gets (end slope, 0, 0).
// WORK holds at least 3*N values.
void DSPLN(int IFIRST, int N, const double* X, const double* Y, double* C,
           double* WORK);

// Value of the spline at XV. The interval search starts at ISTART (clamped
// to 1..N-1) and moves up or down; outside the table the end interval's
// cubic is extended.
double DSPLE(int ISTART, int N, const double* X, const double* Y,
             const double* C, double XV);

}  // namespace tarv
