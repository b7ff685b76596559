#pragma once
// The field the stage benchmarks run on: Ex of the TE11 mode, written as a field data file.

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "core/controls.h"
#include "core/number.h"
#include "core/session.h"
#include "support/field_file_writer.h"

namespace qbem::bench {

// Ex of TE11 on an n x n grid over the guide's diameter, zero outside the wall, with a phase.
inline void WriteTe11Ex(const std::filesystem::path& path, int n) {
  constexpr double kRoot = 1.8411837813406593;  // first zero of J1'
  testing::WriteFieldFile(path, n, [n](int i, int j) {
    const double x = 2.0 * (i - 1) / (n - 1) - 1, y = 2.0 * (j - 1) / (n - 1) - 1;
    const double r = std::hypot(x, y), phi = std::atan2(y, x);
    double ex = 0;
    if (r <= 1) {
      const double k = kRoot * r;
      const double j1_over_r = r < 1e-12 ? kRoot / 2 : std::cyl_bessel_j(1, k) / r;
      const double j1_prime = kRoot * (std::cyl_bessel_j(0, k) - std::cyl_bessel_j(2, k)) / 2;
      const double e_rho = j1_over_r * std::sin(phi), e_phi = j1_prime * std::cos(phi);
      ex = e_rho * std::cos(phi) - e_phi * std::sin(phi);
    }
    return std::pair(ex * 0.8, ex * 0.6);
  });
}

// What the main window's handlers keep in the session for the benchmarks' runs: n points, step 1,
// the view angles, height factor 10, contour interval 0.1, normalised.
inline void MirrorBenchSettings(Session& s, int n, double azimuth, double elevation) {
  s.DataX = s.DataY = n;
  s.StepX = 1;
  s.StepY = 1;
  s.Azimuthal = azimuth;
  s.Elevation = elevation;
  s.HeightFactor = 10;
  s.ContourInterval = 0.1;
  s.Normalization = 1;
}

// The boxes of a run of the field data file `file` of n points as the benchmarks read it: step 1,
// seen from 225/45 at the height factor given, contour interval 0.1, normalised.
inline void SetBenchControls(Controls& c, const std::filesystem::path& file, int n, double height_factor) {
  c.txtInputFileName = file.string();
  c.txtDataXY = std::to_string(n);
  c.txtStepXY = "1";
  c.txtAzimuthal = "225";
  c.txtElevation = "45";
  c.txtHeightFactor = NumberToText(height_factor);
  c.txtContour = NumberToText(0.1);
  c.chkNormalization = 1;
}

}  // namespace qbem::bench
