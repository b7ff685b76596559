#pragma once
// A component of an analytic mode on a side x side grid of the guide's cross-section, the wall at
// the grid's inscribed circle (as qbem-genfield writes it), times a complex factor.

#include <complex>

#include "export/data_export.h"
#include "modes/circular_mode.h"

namespace qbem::testing {

inline ComplexGrid ModeGrid(const char* mode, modes::FieldComponent component, int side,
                            std::complex<double> factor = 1, double rotation = 0) {
  ComplexGrid g;
  g.side = static_cast<std::size_t>(side);
  g.re.Allocate(g.side, g.side);
  g.im.Allocate(g.side, g.side);
  for (int i = 1; i <= side; ++i) {
    for (int j = 1; j <= side; ++j) {
      const double x = -1 + 2.0 * (i - 1) / (side - 1), y = -1 + 2.0 * (j - 1) / (side - 1);
      const std::complex<double> v =
          factor * modes::ModeFieldAt(*modes::ParseModeName(mode), component, x, y, rotation);
      g.re(i, j) = v.real();
      g.im(i, j) = v.imag();
    }
  }
  return g;
}

}  // namespace qbem::testing
