/*
 * Ranks circular-guide modes by how much of the energy of the sampled field components each can
 * account for. The points inside the wall are gathered once, in polar form; each TE and TM
 * candidate is then fitted to them by least squares. The fit runs separately for transverse E,
 * transverse H, axial E and axial H, so the relative scale and phase of these groups do not
 * matter. The energies of the fits add up, and their share of the total gives the overlap by which
 * the list is sorted. The candidates are built on first use and shared by later calls.
 */
#include "analysis/identify.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <complex>

#include "core/error.h"
#include "modes/bessel.h"

namespace qbem {
namespace {

using modes::CircularMode;
using modes::FieldComponent;
using modes::ModeKind;
using Complex = std::complex<double>;

// With m from 0 to 6 and n from 1 to 4, for TE and TM, there are 2 x 7 x 4 = 56 candidates.
constexpr int kMaxAzimuthal = 6;
constexpr int kMaxRadial = 4;
// A Gram matrix whose determinant is below this share of its diagonal's product is taken as of
// rank one: the two polarisations look the same in the given components.
constexpr double kSingularShare = 1e-9;

enum Group { kTransverseE, kTransverseH, kAxialE, kAxialH, kGroups };

Group GroupOf(FieldComponent c) {
  switch (c) {
    case FieldComponent::kEx:
    case FieldComponent::kEy:
      return kTransverseE;
    case FieldComponent::kHx:
    case FieldComponent::kHy:
      return kTransverseH;
    case FieldComponent::kEz:
      return kAxialE;
    default:
      return kAxialH;
  }
}

// The points inside the wall, with what every candidate reads there.
struct DiskPoints {
  // All filled vectors share the point index k. For m = 3 the cosine is at harmonics[k][6] and the
  // sine at [7].
  std::vector<double> rho, cos_phi, sin_phi;
  std::vector<std::array<double, 2 * (kMaxAzimuthal + 1)>> harmonics;  // cos m phi, sin m phi
  std::array<std::vector<Complex>, 6> value;                           // by FieldComponent, if given
};

// Accumulated over the points for one group of one candidate.
struct GroupSums {
  // g is the Gram matrix of the two polarisations and v their products with the field. The basis
  // is real, so only v needs to be complex.
  double g00 = 0, g01 = 0, g11 = 0;
  Complex v0 = 0, v1 = 0;
};

// Energy of the least-squares fit. With g00 = 4, g01 = 0, g11 = 1, v0 = 2 and v1 = 1 it is (1 x 4
// + 4 x 1) / 4 = 2. A group without data has zero sums and yields 0.
double ProjectedEnergy(const GroupSums& s, bool two) {
  if (!two || s.g11 <= 0) return s.g00 > 0 ? std::norm(s.v0) / s.g00 : 0.0;
  if (s.g00 <= 0) return std::norm(s.v1) / s.g11;
  const double det = s.g00 * s.g11 - s.g01 * s.g01;
  // Dividing by a determinant near zero would magnify rounding, so the stronger polarisation alone
  // is fitted.
  if (det <= kSingularShare * s.g00 * s.g11) {
    return s.g00 >= s.g11 ? std::norm(s.v0) / s.g00 : std::norm(s.v1) / s.g11;
  }
  // v^H G^-1 v with G^-1 = [g11 -g01; -g01 g00] / det.
  const double cross = (std::conj(s.v0) * s.v1).real();
  return (s.g11 * std::norm(s.v0) - 2 * s.g01 * cross + s.g00 * std::norm(s.v1)) / det;
}

// The candidates, their constants and the table of their Bessel values, made once for the run
// (the table's exact values take longer than naming a mode of a small grid).
struct Candidates {
  std::vector<CircularMode> modes;
  std::vector<modes::ModeConstants> constants;
  modes::BesselTable table;
};

Candidates MakeCandidates() {
  std::vector<CircularMode> list;
  std::vector<modes::ModeConstants> constants;
  double kc_max = 0;
  for (const ModeKind kind : {ModeKind::kTE, ModeKind::kTM}) {
    for (int m = 0; m <= kMaxAzimuthal; ++m) {
      for (int n = 1; n <= kMaxRadial; ++n) {
        list.push_back(CircularMode{kind, m, n});
        constants.push_back(modes::ModeConstantsOf(list.back()));
        kc_max = std::max(kc_max, constants.back().kc);
      }
    }
  }
  // The margin of 0.1 covers arguments just above kc_max, since rho may exceed 1 by 1e-9.
  return Candidates{std::move(list), std::move(constants),
                    modes::BesselTable(kMaxAzimuthal + 1, kc_max + 0.1)};
}

const Candidates& TheCandidates() {
  static const Candidates candidates = MakeCandidates();
  return candidates;
}

}  // namespace

// Returns every candidate, best first. Each grid pointer must be valid, as it is dereferenced
// unchecked.
std::vector<ModeMatch> IdentifyMode(const std::vector<ComponentField>& fields, double radius) {
  if (fields.empty()) throw Error("No field component was given to name the mode of");
  const std::size_t side = fields.front().grid->side;
  for (const ComponentField& f : fields) {
    if (f.grid->side != side) {
      throw Error("The components of one mode must have grids of one size, not " + std::to_string(side) +
                  " and " + std::to_string(f.grid->side) + " points per side");
    }
  }
  // Zero puts the wall through the outermost points of the middle row: side 101 gives 50. Side 1
  // gives 0, which the next check rejects.
  if (radius == 0) radius = (static_cast<double>(side) - 1) / 2;
  if (!(radius > 0) || !std::isfinite(radius)) {
    throw Error("The radius of the guide must be a positive number of grid units");
  }

  std::array<bool, 6> given{};
  std::array<bool, kGroups> group_given{};
  // Summed over the whole square, so energy in the corners outside the wall counts as unexplained
  // and lowers the overlap.
  double total_energy = 0;
  for (const ComponentField& f : fields) {
    given[static_cast<std::size_t>(f.component)] = true;
    group_given[GroupOf(f.component)] = true;
    for (std::size_t i = 1; i <= side; ++i) {
      for (std::size_t j = 1; j <= side; ++j)
        total_energy += std::norm(Complex(f.grid->re(i, j), f.grid->im(i, j)));
    }
  }

  // Indices start at 1: side 101 has its centre at 51, side 100 between points at 50.5.
  const double centre = (static_cast<double>(side) + 1) / 2;
  DiskPoints disk;
  for (std::size_t i = 1; i <= side; ++i) {
    for (std::size_t j = 1; j <= side; ++j) {
      const double x = (static_cast<double>(i) - centre) / radius,
                   y = (static_cast<double>(j) - centre) / radius;
      const double rho = std::hypot(x, y);
      // The slack keeps wall points that rounding puts just outside.
      if (rho > 1 + 1e-9) continue;
      const double phi = rho > 0 ? std::atan2(y, x) : 0.0;
      disk.rho.push_back(rho);
      disk.cos_phi.push_back(std::cos(phi));
      disk.sin_phi.push_back(std::sin(phi));
      auto& h = disk.harmonics.emplace_back();
      for (int m = 0; m <= kMaxAzimuthal; ++m) {
        h[2 * m] = std::cos(m * phi);
        h[2 * m + 1] = std::sin(m * phi);
      }
      for (const ComponentField& f : fields) {
        disk.value[static_cast<std::size_t>(f.component)].push_back(
            Complex(f.grid->re(i, j), f.grid->im(i, j)));
      }
    }
  }

  const Candidates& all = TheCandidates();
  const std::vector<CircularMode>& candidates = all.modes;
  const std::vector<modes::ModeConstants>& constants = all.constants;
  const modes::BesselTable& table = all.table;

  const auto value_at = [&](FieldComponent c, std::size_t k) {
    return given[static_cast<std::size_t>(c)] ? disk.value[static_cast<std::size_t>(c)][k] : Complex(0);
  };
  std::vector<ModeMatch> matches;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const CircularMode& mode = candidates[c];
    const int m = mode.azimuthal;
    const bool te = mode.kind == ModeKind::kTE, two = m > 0;
    std::array<GroupSums, kGroups> sums;
    for (std::size_t k = 0; k < disk.rho.size(); ++k) {
      const double x = constants[c].kc * disk.rho[k];
      const double j = table.J(m, x), j_prime = table.JPrime(m, x);
      // The limit at the axis avoids 0 / 0: J1(x) is near x / 2, giving 0.5, and higher orders
      // give 0.
      const double m_j_over_x = m == 0 ? 0.0 : (x > 0 ? m * j / x : (m == 1 ? 0.5 : 0.0));
      const double cos_phi = disk.cos_phi[k], sin_phi = disk.sin_phi[k];
      const double cm = disk.harmonics[k][2 * m], sm = disk.harmonics[k][2 * m + 1];
      // The two polarisations: (cos, sin) of m phi, and of m phi - 90 degrees.
      const double pol_c[2] = {cm, sm}, pol_s[2] = {sm, -cm};
      double t_e[2][2], t_h[2][2], axial[2];
      for (int p = 0; p < 2; ++p) {
        const double c_p = pol_c[p], s_p = pol_s[p];
        double e_rho, e_phi, h_rho, h_phi;
        // Common factors are dropped because each group has its own amplitudes. In both kinds H is
        // E turned a quarter turn about the axis.
        if (te) {
          e_rho = m_j_over_x * s_p, e_phi = j_prime * c_p;
          h_rho = -j_prime * c_p, h_phi = m_j_over_x * s_p;
        } else {
          e_rho = -j_prime * c_p, e_phi = m_j_over_x * s_p;
          h_rho = -m_j_over_x * s_p, h_phi = -j_prime * c_p;
        }
        // The grids hold x and y components, so the polar ones are turned by phi.
        t_e[p][0] = e_rho * cos_phi - e_phi * sin_phi;
        t_e[p][1] = e_rho * sin_phi + e_phi * cos_phi;
        t_h[p][0] = h_rho * cos_phi - h_phi * sin_phi;
        t_h[p][1] = h_rho * sin_phi + h_phi * cos_phi;
        axial[p] = j * c_p;
      }
      // x and y components add into the same sums, which ties them to one pair of amplitudes.
      const auto add = [&](GroupSums& s, double b0, double b1, Complex f) {
        s.g00 += b0 * b0;
        s.g01 += b0 * b1;
        s.g11 += b1 * b1;
        s.v0 += b0 * f;
        s.v1 += b1 * f;
      };
      // A component not given must stay out of the Gram sums too, or it would count as a measured
      // zero. The literal indices must match the FieldComponent values named beside them.
      if (group_given[kTransverseE]) {
        if (given[0]) add(sums[kTransverseE], t_e[0][0], t_e[1][0], value_at(FieldComponent::kEx, k));
        if (given[1]) add(sums[kTransverseE], t_e[0][1], t_e[1][1], value_at(FieldComponent::kEy, k));
      }
      if (group_given[kTransverseH]) {
        if (given[3]) add(sums[kTransverseH], t_h[0][0], t_h[1][0], value_at(FieldComponent::kHx, k));
        if (given[4]) add(sums[kTransverseH], t_h[0][1], t_h[1][1], value_at(FieldComponent::kHy, k));
      }
      // TE has no axial E and TM no axial H; such a given field still counts in the total and
      // lowers the overlap.
      if (group_given[kAxialE] && !te)
        add(sums[kAxialE], axial[0], axial[1], value_at(FieldComponent::kEz, k));
      if (group_given[kAxialH] && te)
        add(sums[kAxialH], axial[0], axial[1], value_at(FieldComponent::kHz, k));
    }
    double explained = 0;
    for (const GroupSums& s : sums) explained += ProjectedEnergy(s, two);
    // Explaining 0.81 of the energy gives 0.9. The clamp absorbs rounding, and a zero field gives
    // 0 throughout.
    const double overlap = total_energy > 0 ? std::sqrt(std::clamp(explained / total_energy, 0.0, 1.0)) : 0.0;
    matches.push_back(ModeMatch{mode, overlap});
  }
  // Ties keep the candidate order: TE before TM, then rising m, then rising n.
  std::stable_sort(matches.begin(), matches.end(),
                   [](const ModeMatch& a, const ModeMatch& b) { return a.overlap > b.overlap; });
  return matches;
}

std::string MatchLine(const ModeMatch& match) {
  char text[16];
  // An overlap from 0 to 1 takes five characters, such as 0.987. No terminator is written, so
  // r.ptr marks the end.
  const auto r = std::to_chars(text, text + sizeof text, match.overlap, std::chars_format::fixed, 3);
  return modes::ModeName(match.mode) + " " + std::string(text, r.ptr);
}

}  // namespace qbem
