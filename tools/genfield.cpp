// qbem-genfield: writes sample field data files of circular-waveguide modes.
//
//   qbem-genfield --mode TE11 --component ex --points 61 --out samples/te11.ex
//   qbem-genfield --mode TM01 --component all --points 61 --out samples/tm01   (tm01.ex, tm01.ey, ...)
//
// The guide. Radius a = 1, axis along z, the cross-section z = 0. A mode TEnm or TMnm (n = 0..9
// the azimuthal order, m = 1..9 the radial order) has the cutoff wavenumber kc = p/a, p being the
// m-th positive zero of J'n (TE) or of Jn (TM). The guide is driven at k = 1.5 kc, so the mode
// propagates with beta = sqrt(k^2 - kc^2); omega*mu = k*eta0 and omega*eps = k/eta0 (free space).
//
// The fields, with the cos(n phi) polarisation and x = kc rho (rho, phi the polar coordinates):
//   TE: Hz = Jn(x) cos n phi
//       E_rho = j omega mu n/kc (Jn(x)/x) sin n phi    E_phi = j omega mu/kc Jn'(x) cos n phi
//       H_rho = -j beta/kc Jn'(x) cos n phi             H_phi = j beta n/kc (Jn(x)/x) sin n phi
//   TM: Ez = Jn(x) cos n phi
//       E_rho = -j beta/kc Jn'(x) cos n phi             E_phi = j beta n/kc (Jn(x)/x) sin n phi
//       H_rho = -j omega eps n/kc (Jn(x)/x) sin n phi   H_phi = -j omega eps/kc Jn'(x) cos n phi
// with Jn' = (J(n-1) - J(n+1))/2 (J0' = -J1) and Jn(x)/x -> 1/2 for n = 1, 0 for n >= 2 at the
// axis. Cartesian parts: Fx = F_rho cos phi - F_phi sin phi, Fy = F_rho sin phi + F_phi cos phi.
// Every value is turned by the phase exp(j theta) (--phase, degrees), so that real and imaginary
// parts both carry the pattern. Points outside the wall (rho > a) are 0.
//
// The grid. N x N points (--points) from -a to a on both sides: x_i = -a + 2a (i-1)/(N-1). The
// Bessel values depend on rho only, and on this grid rho^2 is a whole multiple of
// (a/(N-1))^2, so each distinct radius is evaluated once and kept.
//
// The file. Line 1: "N,N" (the first item is not used by the viewer, the second is the grid
// size); then one line "re,im" per point, i outer and j inner, all lines ending in CR LF. The
// numbers have --digits significant digits (default 7; 0 gives the shortest exact form).

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "io/atomic_file.h"

namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFreeSpaceImpedance = 376.730313668;
constexpr double kFrequencyOverCutoff = 1.5;
constexpr int kMaxPoints = 32767;

enum class Kind { kTE, kTM };

struct Mode {
  Kind kind = Kind::kTE;
  int n = 1, m = 1;
  std::string name;  // as the user wrote it, upper case
};

constexpr std::array<std::string_view, 6> kComponents = {"ex", "ey", "ez", "hx", "hy", "hz"};

bool HasComponent(const Mode& mode, std::string_view component) {
  if (component == "ez") return mode.kind == Kind::kTM;
  if (component == "hz") return mode.kind == Kind::kTE;
  return true;
}

double BesselJ(int n, double x) {
  if (n < 0) return (n % 2 ? -1 : 1) * std::cyl_bessel_j(-n, x);
  return std::cyl_bessel_j(n, x);
}
double BesselJPrime(int n, double x) {
  return n == 0 ? -BesselJ(1, x) : 0.5 * (BesselJ(n - 1, x) - BesselJ(n + 1, x));
}

// The m-th positive zero of Jn (derivative false) or of Jn' (derivative true): a scan for a sign
// change in steps of 0.05, then bisection to full precision.
double BesselZero(int n, int m, bool derivative) {
  const auto f = [&](double x) { return derivative ? BesselJPrime(n, x) : BesselJ(n, x); };
  constexpr double kStep = 0.05;
  double lo = 1e-3, f_lo = f(lo);
  int found = 0;
  while (true) {
    const double hi = lo + kStep, f_hi = f(hi);
    if ((f_lo < 0) != (f_hi < 0) && ++found == m) {
      double a = lo, b = hi, fa = f_lo;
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

struct Radial {
  double j = 0, j_over_x = 0, j_prime = 0;
  bool known = false;
};

struct Options {
  Mode mode;
  std::string component;
  int points = 61;
  std::string out;
  double phase_degrees = 30;
  int digits = 7;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr,
               "%s%s"
               "usage: qbem-genfield --mode TE11|TM01|TE21|... --component ex|ey|ez|hx|hy|hz|all\n"
               "                     --points N --out FILE [--phase DEGREES] [--digits D]\n"
               "  --component all writes FILE.ex, FILE.ey, ... for every component the mode has\n"
               "  --phase    turns every value by exp(j DEGREES) (default 30)\n"
               "  --digits   significant digits of each number (default 7, 0 = shortest exact form)\n",
               problem.c_str(), problem.empty() ? "" : "\n");
  std::exit(problem.empty() ? 0 : 2);
}

bool ParseInt(std::string_view text, int& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

Mode ParseMode(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Mode mode;
  mode.name = text;
  if (text.size() != 4 || (text.compare(0, 2, "TE") != 0 && text.compare(0, 2, "TM") != 0) || text[2] < '0' ||
      text[2] > '9' || text[3] < '1' || text[3] > '9') {
    Usage("unknown mode \"" + text + "\": give TE or TM, the azimuthal order 0..9 and the radial order 1..9");
  }
  mode.kind = text[1] == 'E' ? Kind::kTE : Kind::kTM;
  mode.n = text[2] - '0';
  mode.m = text[3] - '0';
  return mode;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  bool have_mode = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--help" || arg == "-h") Usage("");
    if (k + 1 >= argc) Usage("missing value after " + std::string(arg));
    const std::string value = argv[++k];
    if (arg == "--mode") {
      o.mode = ParseMode(value);
      have_mode = true;
    } else if (arg == "--component") {
      o.component = value;
    } else if (arg == "--points") {
      if (!ParseInt(value, o.points) || o.points < 1 || o.points > kMaxPoints) {
        Usage("--points must be a whole number from 1 to 32767, not \"" + value + "\"");
      }
    } else if (arg == "--out") {
      o.out = value;
    } else if (arg == "--phase") {
      char* end = nullptr;
      o.phase_degrees = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !std::isfinite(o.phase_degrees)) {
        Usage("--phase must be a number of degrees, not \"" + value + "\"");
      }
    } else if (arg == "--digits") {
      if (!ParseInt(value, o.digits) || o.digits < 0 || o.digits > 17) {
        Usage("--digits must be a whole number from 0 to 17, not \"" + value + "\"");
      }
    } else {
      Usage("unknown option " + std::string(arg));
    }
  }
  if (!have_mode) Usage("--mode is missing");
  if (o.out.empty()) Usage("--out is missing");
  if (o.component != "all") {
    bool known = false;
    for (auto c : kComponents) known |= c == o.component;
    if (!known)
      Usage("--component must be one of ex, ey, ez, hx, hy, hz or all, not \"" + o.component + "\"");
    if (!HasComponent(o.mode, o.component)) {
      Usage(o.mode.name + " has no " + o.component + " component (" +
            (o.mode.kind == Kind::kTE ? "a TE mode has no ez" : "a TM mode has no hz") + ")");
    }
  }
  return o;
}

class ModeField {
 public:
  ModeField(const Mode& mode, int points, double phase_degrees)
      : mode_(mode), points_(points), phase_(std::polar(1.0, phase_degrees * kPi / 180)) {
    const double p = BesselZero(mode.n, mode.m, mode.kind == Kind::kTE);
    kc_ = p;  // a = 1
    const double k = kFrequencyOverCutoff * kc_;
    beta_ = std::sqrt(k * k - kc_ * kc_);
    omega_mu_ = k * kFreeSpaceImpedance;
    omega_eps_ = k / kFreeSpaceImpedance;
    half_step_ = points > 1 ? 1.0 / (points - 1) : 0.0;
    // rho^2 = (d_i^2 + d_j^2) * half_step^2 with d = 2i - N - 1, so the key d_i^2 + d_j^2 names a radius.
    const long long d_max = points - 1;
    radial_.resize(static_cast<std::size_t>(2 * d_max * d_max + 1));
  }

  Complex At(int i, int j, std::string_view component) {
    const int di = 2 * i - points_ - 1, dj = 2 * j - points_ - 1;
    const double x = di * half_step_, y = dj * half_step_;
    const long long key = static_cast<long long>(di) * di + static_cast<long long>(dj) * dj;
    const double rho = std::sqrt(static_cast<double>(key)) * half_step_;
    if (rho > 1 + 1e-12) return 0;
    Radial& r = radial_[static_cast<std::size_t>(key)];
    if (!r.known) {
      const double arg = kc_ * rho;
      r.j = BesselJ(mode_.n, arg);
      r.j_prime = BesselJPrime(mode_.n, arg);
      r.j_over_x = arg > 0 ? r.j / arg : (mode_.n == 1 ? 0.5 : 0.0);
      r.known = true;
    }
    const double phi = rho > 0 ? std::atan2(y, x) : 0.0;
    const double c = std::cos(mode_.n * phi), s = std::sin(mode_.n * phi);
    const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
    const Complex j_unit(0, 1);
    const double n = mode_.n;

    Complex f_rho, f_phi, f_z;
    const bool electric = component[0] == 'e';
    if (mode_.kind == Kind::kTE) {
      if (electric) {
        f_rho = j_unit * omega_mu_ * n / kc_ * r.j_over_x * s;
        f_phi = j_unit * omega_mu_ / kc_ * r.j_prime * c;
      } else {
        f_rho = -j_unit * beta_ / kc_ * r.j_prime * c;
        f_phi = j_unit * beta_ * n / kc_ * r.j_over_x * s;
        f_z = r.j * c;
      }
    } else {
      if (electric) {
        f_rho = -j_unit * beta_ / kc_ * r.j_prime * c;
        f_phi = j_unit * beta_ * n / kc_ * r.j_over_x * s;
        f_z = r.j * c;
      } else {
        f_rho = -j_unit * omega_eps_ * n / kc_ * r.j_over_x * s;
        f_phi = -j_unit * omega_eps_ / kc_ * r.j_prime * c;
      }
    }
    Complex value;
    switch (component[1]) {
      case 'x':
        value = f_rho * cos_phi - f_phi * sin_phi;
        break;
      case 'y':
        value = f_rho * sin_phi + f_phi * cos_phi;
        break;
      default:
        value = f_z;
        break;
    }
    return value * phase_;
  }

 private:
  Mode mode_;
  int points_;
  Complex phase_;
  double kc_ = 0, beta_ = 0, omega_mu_ = 0, omega_eps_ = 0, half_step_ = 0;
  std::vector<Radial> radial_;
};

std::size_t AppendNumber(char* out, double value, int digits) {
  if (value == 0) value = 0;  // no "-0"
  const auto r = digits == 0 ? std::to_chars(out, out + 32, value)
                             : std::to_chars(out, out + 32, value, std::chars_format::general, digits);
  return static_cast<std::size_t>(r.ptr - out);
}

void WriteComponent(ModeField& field, const Options& o, std::string_view component, const std::string& path) {
  qbem::AtomicFile file(path);
  const std::string header = std::to_string(o.points) + "," + std::to_string(o.points) + "\r\n";
  file.Write(header);
  for (int i = 1; i <= o.points; ++i) {
    for (int j = 1; j <= o.points; ++j) {
      const Complex v = field.At(i, j, component);
      char* out = file.BufferSpace(80);
      std::size_t used = AppendNumber(out, v.real(), o.digits);
      out[used++] = ',';
      used += AppendNumber(out + used, v.imag(), o.digits);
      out[used++] = '\r';
      out[used++] = '\n';
      file.KeepBuffered(used);
    }
  }
  file.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  try {
    ModeField field(o.mode, o.points, o.phase_degrees);
    if (o.component == "all") {
      for (auto component : kComponents) {
        if (!HasComponent(o.mode, component)) continue;
        const std::string path = o.out + "." + std::string(component);
        WriteComponent(field, o, component, path);
        std::printf("%s\n", path.c_str());
      }
    } else {
      WriteComponent(field, o, o.component, o.out);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qbem-genfield: %s\n", e.what());
    return 1;
  }
  return 0;
}
