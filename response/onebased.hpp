// 1-based views over caller arrays, so that index arithmetic reads as in the
// formulas: a(i) is element i, a(1) the first.
#pragma once

#include <cstddef>

namespace tarv {

template <class T>
class OneBased {
 public:
  OneBased() = default;
  explicit OneBased(T* first) : p_(first) {}
  template <std::size_t N>
  explicit OneBased(T (&a)[N]) : p_(a) {}
  T& operator()(long i) const { return p_[i - 1]; }
  T* data() const { return p_; }
  // The address of element i, for handing a tail of the array to a routine.
  T* at(long i) const { return p_ + (i - 1); }

 private:
  T* p_ = nullptr;
};

using Vec1 = OneBased<double>;
using IVec1 = OneBased<int>;

}  // namespace tarv
