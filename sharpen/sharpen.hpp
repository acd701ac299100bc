// Sharpening of a finished conductivity-depth sounding.
//
// SHARP2 (ISHARP = 1) replaces each transformed conductivity by the local
// conductivity implied by reading it as an average from the top of the
// sounding down to its depth, then smooths with a three-point running mean.
// SHARP_CS (ISHARP = 2, "C-sharpening") poses a linear programme: blocky
// layer conductivities whose depth-weighted averages reproduce the
// transformed ones within their expected noise in the L1 norm, with the
// least total variation between adjacent layers; BASE_CSHARP builds it and
// SMPLX solves it.
//
// Arrays are the engine's sounding arrays, 1-based in the comments (ZD(i) is
// ZD[i-1]). The routines write nothing themselves: their console and trace
// lines are handed back in a SharpLines for the engine's sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarv {

// The missing value of the sounding.
constexpr double kSharpMissing = -999.25;
// Conductivity cap of the sharpened sounding (mS/m).
constexpr double kSharpSigmaCap = 10000.0;
// Iteration limit of the C-sharpening programmes.
constexpr int32_t kSharpLpMaxit = 100;

// Lines written by a sharpening routine: console lines and trace lines (the
// SHARP2 trace and the C-sharpening LP report). Null: nothing is kept.
struct SharpLines {
  std::vector<std::string> console;
  std::vector<std::string> trace;
};

// RAV: V(I1..I2) becomes the running mean of NW values centred on each
// element (NW made odd by adding 1 when even), V being extended beyond 1 and
// N by point reflection (2 V(1) - V(1+k), 2 V(N) - V(N-k)). MODE = 1 is the
// arithmetic mean, any other value the geometric mean. Values are read from
// a copy taken first. NDIM is the length of V.
void RAV(double* V, int32_t NW, int32_t I1, int32_t I2, int32_t N, int32_t NDIM,
         int32_t MODE);

// SHARP2 on ZD(1..NPAIR), SIGD(1..NPAIR) (arrays of NDIM >= NPAIR elements):
// chooses the start of the usable sounding (the shallowest depth in the
// first half of the pairs), repairs the pairs above it against the start of
// the previous station (IMIN1), drops pairs less than 1 % deeper than the
// last one kept, sharpens and smooths, and writes the result back. On return
// ZW and SW (NDIM elements) are copies of ZD and SIGD, NACC is the index of
// the last accepted pair and IMIN1 the start index of this station.
// IMIN1 < 1 means no earlier station: no repair. When no pair qualifies as
// the start (IMIN = 0) the sounding is returned unchanged, NACC = NPAIR and
// IMIN1 is kept.
void SHARP2(double* ZD, double* SIGD, int32_t IFIRST, int32_t NPAIR, double* ZW,
            double* SW, int32_t NDIM, int32_t& NACC, int32_t& IMIN1,
            int32_t IPRINT, SharpLines* lines);

// BASE_CSHARP: the C-sharpening programme for M accepted pairs (SIGA, ZSIG),
// N uniform layers above the first and the noise level CSNoise (%). AMAT has
// leading dimension LDA >= N + 2M and room for NC = 5M + 3N columns; RHS NR =
// N + 2M entries; CVAL NC entries; SIG_SD M entries. K difference pairs enter
// the objective. IFIRSTCALL = 1 clears and builds everything; otherwise only
// SIG_SD and the row-1 weights are refreshed.
void BASE_CSHARP(const double* SIGA, const double* ZSIG, int32_t M, int32_t LDA,
                 double* AMAT, double* RHS, double* CVAL, int32_t& NR,
                 int32_t& NC, double CSNoise, double* SIG_SD, int32_t N,
                 int32_t K, int32_t IFIRSTCALL);

// The pair selection of SHARP_CS: from IFIRST, pairs with a negative depth
// are skipped and the first other pair (i0, returned; NPAIR + 1 when none)
// anchors the sounding; the later depths are remapped by the root of the
// conductivity ratio to the previous pair; pairs not more than 14 % deeper
// than the last accepted one (or not below 0) become missing values.
// ZW(1..M) and SW(1..M) receive the accepted depths (unscaled) and
// conductivities (at least 0), `acc` their indices.
int32_t select_cs_pairs(double* ZD, double* SIGD, int32_t IFIRST, int32_t NPAIR,
                        double* ZW, double* SW, std::vector<int32_t>& acc);

// SHARP_CS on ZD(1..NPAIR), SIGD(1..NPAIR) with NL uniform layers above the
// first accepted depth. ZD, SIGD, ZW and SW have NDIM >= NL + NPAIR + 1
// elements. On success ZD and SIGD hold the rebuilt sounding in 1..NL+NPAIR
// (the NL uniform layers, then each pair at its index moved down by NL),
// SW(1..NL+M) the layer conductivities and SW(NL+NPAIR+1) = i0 (anchor
// pair), ZW(NL+NPAIR+1) = ITER (noise levels tried); NSIG = NL + index of
// the last accepted pair. Without a solution, or with fewer than two
// accepted pairs, ZD, SIGD, ZW and SW are all missing values; NFAIL grows by
// one only when no noise level up to 10 % gave a solution. CSNoise returns
// the level used (10.5 when none). IPRINT = 1 writes the LP report.
void SHARP_CS(double* ZD, double* SIGD, int32_t IFIRST, int32_t NPAIR,
              double* ZW, double* SW, int32_t NDIM, int32_t& nsig,
              int32_t IPRINT, double& CSNoise, int32_t NL, int32_t& NFAIL,
              SharpLines* lines);

}  // namespace tarv
