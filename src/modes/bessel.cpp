/*
 * Evaluates Bessel functions directly and finds their zeros by scanning and bisecting. The table
 * calls the direct functions once per knot when it is built, and later lookups only interpolate
 * between the stored values and slopes.
 */
#include "modes/bessel.h"

#include <algorithm>
#include <cmath>

namespace qbem::modes {

double BesselJ(int n, double x) {
  // Uses J(-n) = (-1)^n Jn, because the standard function takes no negative order: J(-1) is -J1,
  // J(-2) is J2.
  if (n < 0) return (n % 2 ? -1 : 1) * std::cyl_bessel_j(-n, x);
  return std::cyl_bessel_j(n, x);
}

double BesselJPrime(int n, double x) {
  return n == 0 ? -BesselJ(1, x) : 0.5 * (BesselJ(n - 1, x) - BesselJ(n + 1, x));
}

double BesselZero(int n, int m, bool derivative) {
  const auto f = [&](double x) { return derivative ? BesselJPrime(n, x) : BesselJ(n, x); };
  constexpr double kStep = 0.05;
  double lo = 1e-3, f_lo = f(lo);
  int found = 0;
  while (true) {
    const double hi = lo + kStep, f_hi = f(hi);
    if ((f_lo < 0) != (f_hi < 0) && ++found == m) {
      double a = lo, b = hi, fa = f_lo;
      // The bracket starts 0.05 wide and halves until its width is about 1e-15 of the zero; 200
      // passes is the upper bound.
      for (int k = 0; k < 200 && b - a > 1e-15 * b; ++k) {
        const double mid = 0.5 * (a + b), fm = f(mid);
        if ((fm < 0) == (fa < 0)) {
          a = mid;
          fa = fm;
        } else {
          b = mid;
        }
      }
      return 0.5 * (a + b);
    }
    lo = hi;
    f_lo = f_hi;
  }
}

// One row more than asked for, so that JPrime of the highest order has J(n+1).
BesselTable::BesselTable(int max_order, double x_max)
    : max_order_(max_order), x_max_(x_max), steps_(static_cast<int>(std::ceil(x_max * kStepsPerUnit)) + 1) {
  const int rows = max_order + 2;
  value_.resize(static_cast<std::size_t>(rows) * (steps_ + 1));
  slope_.resize(value_.size());
  for (int n = 0; n < rows; ++n) {
    for (int k = 0; k <= steps_; ++k) {
      const double x = k / kStepsPerUnit;
      // Each order owns one contiguous row, the layout J relies on to find knot k + 1 right after
      // knot k.
      const std::size_t at = static_cast<std::size_t>(n) * (steps_ + 1) + k;
      value_[at] = BesselJ(n, x);
      slope_[at] = BesselJPrime(n, x);
    }
  }
}

double BesselTable::J(int n, double x) const {
  const double t_all = std::clamp(x, 0.0, x_max_) * kStepsPerUnit;
  // With x_max = 10 there are 1281 steps, so x = 10 gives k = 1280 and knot 1281 still exists.
  const int k = std::min(static_cast<int>(t_all), steps_ - 1);
  const double t = t_all - k, h = 1 / kStepsPerUnit;
  const std::size_t at = static_cast<std::size_t>(n) * (steps_ + 1) + k;
  // Slopes are stored per unit of x; times h they become per step, as t runs from 0 to 1. At t =
  // 0.5 the result is (y0 + y1) / 2 + (d0 - d1) / 8.
  const double y0 = value_[at], y1 = value_[at + 1], d0 = slope_[at] * h, d1 = slope_[at + 1] * h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * d0 + (-2 * t3 + 3 * t2) * y1 + (t3 - t2) * d1;
}

double BesselTable::JPrime(int n, double x) const {
  return n == 0 ? -J(1, x) : 0.5 * (J(n - 1, x) - J(n + 1, x));
}

}  // namespace qbem::modes
