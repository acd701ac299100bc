// Machine constants of the LP solver.
#include <limits>

#include "smplx/smplx.hpp"

namespace tarv {

double DPMPAR(int k) {
  switch (k) {
    case 1: return std::numeric_limits<double>::epsilon();  // 2^-52
    case 2: return std::numeric_limits<double>::min();      // 2^-1022
    case 3: return std::numeric_limits<double>::max();
    default: return 0.0;
  }
}

}  // namespace tarv
