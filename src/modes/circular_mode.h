#pragma once
// The modes of the smooth circular guide, analytically: their names, their six field components
// and the value of each at a point of the cross-section.
//
// The guide. Radius a = 1, axis along z, the cross-section z = 0. A mode TEmn or TMmn (m the
// azimuthal order, n the radial order) has the cutoff wavenumber kc = p/a, p being the n-th
// positive zero of J'm (TE) or of Jm (TM). The guide is driven at k = 1.5 kc, so the mode
// propagates with beta = sqrt(k^2 - kc^2); omega*mu = k*eta0 and omega*eps = k/eta0 (free space).
//
// The fields, with the cos(m phi) polarisation and x = kc rho (rho, phi the polar coordinates):
//   TE: Hz = Jm(x) cos m phi
//       E_rho = j omega mu m/kc (Jm(x)/x) sin m phi    E_phi = j omega mu/kc Jm'(x) cos m phi
//       H_rho = -j beta/kc Jm'(x) cos m phi             H_phi = j beta m/kc (Jm(x)/x) sin m phi
//   TM: Ez = Jm(x) cos m phi
//       E_rho = -j beta/kc Jm'(x) cos m phi             E_phi = j beta m/kc (Jm(x)/x) sin m phi
//       H_rho = -j omega eps m/kc (Jm(x)/x) sin m phi   H_phi = -j omega eps/kc Jm'(x) cos m phi
// with Jm(x)/x -> 1/2 for m = 1, 0 for m >= 2 at the axis. Cartesian parts:
// Fx = F_rho cos phi - F_phi sin phi, Fy = F_rho sin phi + F_phi cos phi.
//
// A polarisation turned by psi about the axis is the same field with m (phi - psi) in place of
// m phi in the cosines and sines of the pattern (the polar parts turn with the pattern, the
// Cartesian parts follow from the point's own phi). psi = 90/m degrees gives the sin(m phi)
// polarisation, the partner of the degenerate pair; a mode with m = 0 has only one.

#include <array>
#include <complex>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace qbem::modes {

using Complex = std::complex<double>;

enum class ModeKind { kTE, kTM };
std::ostream& operator<<(std::ostream& out, ModeKind kind);

struct CircularMode {
  ModeKind kind = ModeKind::kTE;
  int azimuthal = 1;  // m, 0..9
  int radial = 1;     // n, 1..9
  friend bool operator==(const CircularMode&, const CircularMode&) = default;
};
std::ostream& operator<<(std::ostream& out, const CircularMode& mode);

// "TE21", "TM01": the kind, then the azimuthal and the radial order.
std::string ModeName(const CircularMode& mode);
// The mode a name like "TE21" or "tm01" stands for (orders 0..9 and 1..9), or none.
std::optional<CircularMode> ParseModeName(std::string_view name);

enum class FieldComponent { kEx, kEy, kEz, kHx, kHy, kHz };
std::ostream& operator<<(std::ostream& out, FieldComponent component);
inline constexpr std::array<FieldComponent, 6> kFieldComponents = {FieldComponent::kEx, FieldComponent::kEy,
                                                                   FieldComponent::kEz, FieldComponent::kHx,
                                                                   FieldComponent::kHy, FieldComponent::kHz};

// "ex" ... "hz", the extension of the component's file without its dot.
std::string_view ComponentExtension(FieldComponent component);
// The component an extension names ("ex", "EX", ...), or none.
std::optional<FieldComponent> ComponentFromExtension(std::string_view extension);
inline bool IsElectric(FieldComponent c) {
  return c == FieldComponent::kEx || c == FieldComponent::kEy || c == FieldComponent::kEz;
}

// A TE mode has no Ez, a TM mode no Hz.
bool HasComponent(const CircularMode& mode, FieldComponent component);

struct ModeConstants {
  double kc = 0, beta = 0, omega_mu = 0, omega_eps = 0;
};
ModeConstants ModeConstantsOf(const CircularMode& mode);

// Jm(x), Jm(x)/x and Jm'(x) at x = kc rho.
struct RadialValues {
  double j = 0, j_over_x = 0, j_prime = 0;
};
RadialValues RadialAt(const CircularMode& mode, double x);

// One component from the radial values and the angles: cos and sin of m (phi - psi), and of phi.
Complex ModeComponent(const CircularMode& mode, const ModeConstants& constants, const RadialValues& radial,
                      double cos_m_phi, double sin_m_phi, double cos_phi, double sin_phi,
                      FieldComponent component);

// The component at (x, y) in units of the radius, the polarisation turned by `rotation` radians;
// 0 outside the wall. Evaluates the Bessel functions afresh: for single points and tests.
Complex ModeFieldAt(const CircularMode& mode, FieldComponent component, double x, double y,
                    double rotation = 0);

}  // namespace qbem::modes
