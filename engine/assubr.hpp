// ASSUBR: the starting conductivity of a half-sine channel, read off the
// characteristic curve for the measured amplitude.
#pragma once

#include "engine/kept_record.hpp"
#include "engine/sink.hpp"

namespace tarv {

// Inverts the amplitude DBI on the curve (NSPLN knots, at least 2), corrected
// from the reference altitude by the ratio ALTR = ALT/ALT0: the model at
// conductivity S is E = exp(-g)/(ALTR S) 10^C(log10 TAU) with
// g = (ALTR - 1)/sqrt(TAU0), and its slope dE/dS takes the curve's slope as
// the forward difference over 0.1 in log10 TAU. A damped Newton iteration
// (damping 0.5, halved when the step changes sign, steps at most damping x S)
// stops with OK = true once abs(DBI - E)/DBI < 0.4, or with OK = false after
// more than LIMIT steps or at a step of at most 5 % of S (neither step is
// applied). TAU0 and TAU are rescaled with every accepted step; SIG holds
// the last accepted value. With IPRINT = 1 every iteration is traced.
void ASSUBR(int NSPLN, double ALTR, double DBI, double& TAU0, double& TAU,
            double& SIG, bool& OK, const CharacteristicCurves& curves, int LIMIT,
            int IPRINT, EngineSink& out);

}  // namespace tarv
