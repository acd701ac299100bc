// Physical and numeric constants of the forward responses and the engine,
// each with one home. The engine and the console program take them from
// here (through engine/constants.hpp).
#pragma once

namespace tarv {

// Pi to ten digits, the value of the constant tables and of every formula
// that uses pi outside the Hankel filter.
constexpr double kPi = 3.1415926536;
// Square root of pi to ten digits, the value used by every response formula.
constexpr double kSQPI = 1.772453851;
// Permeability of free space as the first call sets it: 4e-7 times the
// ten-digit pi (1.25663706144e-6).
constexpr double kMU0 = 4e-7 * kPi;
// Permeability of free space as NEWTEM sets it: 4e-7 times pi to full double
// precision. It differs from kMU0 in the twelfth digit; after a NEWTEM call
// the engine works with this value (depth rules, later geometry).
constexpr double kMU0_NEWTEM = 1.2566370614359173e-6;

}  // namespace tarv
