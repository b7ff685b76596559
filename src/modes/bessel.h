#pragma once
// Bessel functions of the first kind and their zeros, for the analytic modes of the circular guide.
//
// BesselJ / BesselJPrime   Jn(x) and Jn'(x) = (J(n-1) - J(n+1)) / 2 (J0' = -J1), any integer n
// BesselZero               the m-th positive zero of Jn or of Jn'
// BesselTable              Jn for n = 0..max on [0, x_max], by cubic Hermite interpolation between
//                          exact values and slopes every 1/128: within 1e-10 of BesselJ, and a few
//                          nanoseconds a value, for the many evaluations of naming a mode.

#include <vector>

namespace qbem::modes {

double BesselJ(int n, double x);
double BesselJPrime(int n, double x);

// The m-th (m >= 1) positive zero of Jn (derivative false) or of Jn' (derivative true), n >= 0:
// a scan for a sign change in steps of 0.05 from 1e-3, then bisection to full precision. The zero
// of J0' at the origin does not count, so the first zero of J0' is 3.8317...
double BesselZero(int n, int m, bool derivative);

class BesselTable {
 public:
  BesselTable(int max_order, double x_max);
  int max_order() const { return max_order_; }
  double x_max() const { return x_max_; }
  // Jn(x) for 0 <= n <= max_order and 0 <= x <= x_max (x outside is clamped to the range).
  double J(int n, double x) const;
  // Jn'(x) from the table's values, as BesselJPrime.
  double JPrime(int n, double x) const;

 private:
  static constexpr double kStepsPerUnit = 128;
  int max_order_;
  double x_max_;
  int steps_;
  std::vector<double> value_, slope_;  // (max_order + 2) rows of steps_ + 1 knots
};

}  // namespace qbem::modes
