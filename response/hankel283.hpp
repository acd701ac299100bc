// Anderson's 283-point digital filters for Hankel transforms of order 0 and 1
// (ln-spacing 0.2). Weight i (1-based) belongs to the abscissa
// kHankelLambda116*exp(0.2*(i-116)).
#pragma once

namespace tarv {

constexpr int kHankelPoints = 283;
constexpr double kHankelLambda116 = 0.044749229119433825;  // abscissa of index 116
constexpr double kHankelStepUp = 1.2214027581601699;       // exp(0.2)
constexpr double kHankelStepDown = 0.8187307530779818;     // exp(-0.2)

extern const double kHankelW0[kHankelPoints];  // order 0 (J0), element i at [i-1]
extern const double kHankelW1[kHankelPoints];  // order 1 (J1)

}  // namespace tarv
