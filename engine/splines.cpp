#include "engine/splines.hpp"

namespace tarv {

void DSPLN(int IFIRST, int N, const double* X, const double* Y, double* C,
           double* WORK) {
  (void)IFIRST; (void)N; (void)X; (void)Y; (void)C; (void)WORK;
}

double DSPLE(int ISTART, int N, const double* X, const double* Y,
             const double* C, double XV) {
  (void)ISTART; (void)N; (void)X; (void)Y; (void)C; (void)XV;
  return 0.0;
}

}  // namespace tarv
