/*
 * Translates mode and component names to and from their types, and evaluates the analytic fields.
 * ModeFieldAt chains the calculation: ModeConstantsOf finds the cutoff and propagation constants,
 * RadialAt takes the Bessel values at kc times the radius, and ModeComponent combines both with
 * the angles into one Cartesian component. The constants depend only on the mode and the radial
 * values only on mode and radius, so a caller covering many points can reuse them and call
 * ModeComponent directly.
 */
#include "modes/circular_mode.h"

#include <cctype>
#include <cmath>
#include <ostream>

#include "modes/bessel.h"

namespace qbem::modes {
namespace {

constexpr double kFreeSpaceImpedance = 376.730313668;
constexpr double kFrequencyOverCutoff = 1.5;

}  // namespace

std::ostream& operator<<(std::ostream& out, ModeKind kind) {
  return out << (kind == ModeKind::kTE ? "TE" : "TM");
}

std::ostream& operator<<(std::ostream& out, const CircularMode& mode) {
  return out << ModeName(mode);
}

std::string ModeName(const CircularMode& mode) {
  return std::string(mode.kind == ModeKind::kTE ? "TE" : "TM") + std::to_string(mode.azimuthal) +
         std::to_string(mode.radial);
}

std::optional<CircularMode> ParseModeName(std::string_view name) {
  // One digit per order, so a name such as "TE110" is rejected, not read ambiguously.
  if (name.size() != 4) return std::nullopt;
  const auto upper = [&](std::size_t k) {
    // The cast keeps toupper defined for bytes above 127 where char is signed.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
  };
  if (upper(0) != 'T' || (upper(1) != 'E' && upper(1) != 'M')) return std::nullopt;
  // The azimuthal order may be 0, but the radial order counts zeros from 1: "TM01" parses, "TE10"
  // does not.
  if (name[2] < '0' || name[2] > '9' || name[3] < '1' || name[3] > '9') return std::nullopt;
  return CircularMode{upper(1) == 'E' ? ModeKind::kTE : ModeKind::kTM, name[2] - '0', name[3] - '0'};
}

std::ostream& operator<<(std::ostream& out, FieldComponent component) {
  return out << ComponentExtension(component);
}

std::string_view ComponentExtension(FieldComponent component) {
  // Indexed by the enumerator's value, so the order must match FieldComponent.
  static constexpr std::array<std::string_view, 6> kNames = {"ex", "ey", "ez", "hx", "hy", "hz"};
  return kNames[static_cast<std::size_t>(component)];
}

std::optional<FieldComponent> ComponentFromExtension(std::string_view extension) {
  if (extension.size() != 2) return std::nullopt;
  const char lower[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(extension[0]))),
                         static_cast<char>(std::tolower(static_cast<unsigned char>(extension[1])))};
  // The two lowered characters have no terminator, hence the explicit length.
  for (FieldComponent c : kFieldComponents) {
    if (ComponentExtension(c) == std::string_view(lower, 2)) return c;
  }
  return std::nullopt;
}

bool HasComponent(const CircularMode& mode, FieldComponent component) {
  if (component == FieldComponent::kEz) return mode.kind == ModeKind::kTM;
  if (component == FieldComponent::kHz) return mode.kind == ModeKind::kTE;
  return true;
}

// TE11 takes the first zero of J1', so kc = 1.8412, k = 2.7618 and beta = kc * sqrt(1.25) =
// 2.0585.
ModeConstants ModeConstantsOf(const CircularMode& mode) {
  ModeConstants c;
  c.kc = BesselZero(mode.azimuthal, mode.radial, mode.kind == ModeKind::kTE);  // a = 1
  const double k = kFrequencyOverCutoff * c.kc;
  c.beta = std::sqrt(k * k - c.kc * c.kc);
  c.omega_mu = k * kFreeSpaceImpedance;
  c.omega_eps = k / kFreeSpaceImpedance;
  return c;
}

RadialValues RadialAt(const CircularMode& mode, double x) {
  RadialValues r;
  r.j = BesselJ(mode.azimuthal, x);
  r.j_prime = BesselJPrime(mode.azimuthal, x);
  // On the axis the quotient is replaced by its limit. For order 0 it would diverge, but
  // ModeComponent multiplies it by n = 0, so a finite 0 keeps the product at 0 instead of NaN.
  r.j_over_x = x > 0 ? r.j / x : (mode.azimuthal == 1 ? 0.5 : 0.0);
  return r;
}

Complex ModeComponent(const CircularMode& mode, const ModeConstants& k, const RadialValues& r, double c,
                      double s, double cos_phi, double sin_phi, FieldComponent component) {
  const Complex j_unit(0, 1);
  const double n = mode.azimuthal;
  // These start at zero, so Ez of a TE mode and Hz of a TM mode come out as 0, in agreement with
  // HasComponent.
  Complex f_rho, f_phi, f_z;
  if (mode.kind == ModeKind::kTE) {
    if (IsElectric(component)) {
      f_rho = j_unit * k.omega_mu * n / k.kc * r.j_over_x * s;
      f_phi = j_unit * k.omega_mu / k.kc * r.j_prime * c;
    } else {
      f_rho = -j_unit * k.beta / k.kc * r.j_prime * c;
      f_phi = j_unit * k.beta * n / k.kc * r.j_over_x * s;
      f_z = r.j * c;
    }
  } else {
    if (IsElectric(component)) {
      f_rho = -j_unit * k.beta / k.kc * r.j_prime * c;
      f_phi = j_unit * k.beta * n / k.kc * r.j_over_x * s;
      f_z = r.j * c;
    } else {
      f_rho = -j_unit * k.omega_eps * n / k.kc * r.j_over_x * s;
      f_phi = -j_unit * k.omega_eps / k.kc * r.j_prime * c;
    }
  }
  switch (component) {
    case FieldComponent::kEx:
    case FieldComponent::kHx:
      return f_rho * cos_phi - f_phi * sin_phi;
    case FieldComponent::kEy:
    case FieldComponent::kHy:
      return f_rho * sin_phi + f_phi * cos_phi;
    default:
      return f_z;
  }
}

Complex ModeFieldAt(const CircularMode& mode, FieldComponent component, double x, double y, double rotation) {
  const double rho = std::hypot(x, y);
  // The small tolerance keeps wall points that rounding has pushed just past radius 1.
  if (rho > 1 + 1e-12) return 0;
  const ModeConstants k = ModeConstantsOf(mode);
  const double phi = rho > 0 ? std::atan2(y, x) : 0.0;
  // Only the pattern's angle is turned. For TE11 at (0.5, 0) a rotation of 90 degrees makes the
  // cosine 0 and the sine -1, so the electric field there changes from y-directed to x-directed.
  const double m_phi = mode.azimuthal * (phi - rotation);
  return ModeComponent(mode, k, RadialAt(mode, k.kc * rho), std::cos(m_phi), std::sin(m_phi), std::cos(phi),
                       std::sin(phi), component);
}

}  // namespace qbem::modes
