// qbem-genfield: writes sample field data files of circular-waveguide modes.
//
//   qbem-genfield --mode TE11 --component ex --points 61 --out samples/te11.ex
//   qbem-genfield --mode TM01 --component all --points 61 --out samples/tm01   (tm01.ex, tm01.ey, ...)
//
// The modes and their fields are those of src/modes/circular_mode.h: a mode TEmn or TMmn (m the
// azimuthal order 0..9, n the radial order 1..9) in a guide of radius a = 1 driven at 1.5 times its
// cutoff, with the cos(m phi) polarisation, turned by --rotation degrees about the axis.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "io/atomic_file.h"
#include "modes/circular_mode.h"

namespace {

using Complex = std::complex<double>;
using qbem::modes::CircularMode;
using qbem::modes::FieldComponent;
using qbem::modes::ModeKind;

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxPoints = 32767;

struct Mode {
  CircularMode mode;
  std::string name;  // as the user wrote it, upper case
};

struct Radial {
  qbem::modes::RadialValues values;
  bool known = false;
};

struct Options {
  Mode mode;
  std::string component;
  int points = 61;
  std::string out;
  double phase_degrees = 30;
  double rotation_degrees = 0;
  int digits = 7;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(
      stderr,
      "%s%s"
      "usage: qbem-genfield --mode TE11|TM01|TE21|... --component ex|ey|ez|hx|hy|hz|all\n"
      "                     --points N --out FILE [--phase DEGREES] [--rotation DEGREES] [--digits D]\n"
      "\n"
      "Writes field data files of a circular-waveguide mode, one per component.\n"
      "\n"
      "options:\n"
      "  --mode MODE          TE or TM, the azimuthal order 0..9 and the radial order 1..9\n"
      "  --component C        ex, ey, ez, hx, hy or hz; all writes FILE.ex, FILE.ey, ... for every\n"
      "                       component the mode has\n"
      "  --points N           grid points per side, 1 to 32767\n"
      "  --out FILE           the file to write\n"
      "  --phase DEGREES      turns every value by exp(j DEGREES) (default 30)\n"
      "  --rotation DEGREES   turns the polarisation about the guide's axis by DEGREES (default 0)\n"
      "  --digits D           significant digits of each number (default 7, 0 = shortest exact form)\n"
      "  --help               print this text and exit\n",
      problem.c_str(), problem.empty() ? "" : "\n");
  std::exit(problem.empty() ? 0 : 2);
}

bool ParseInt(std::string_view text, int& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

Mode ParseMode(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::optional<CircularMode> mode = qbem::modes::ParseModeName(text);
  if (!mode) {
    Usage("unknown mode \"" + text + "\": give TE or TM, the azimuthal order 0..9 and the radial order 1..9");
  }
  return Mode{*mode, text};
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
    } else if (arg == "--rotation") {
      char* end = nullptr;
      o.rotation_degrees = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !std::isfinite(o.rotation_degrees)) {
        Usage("--rotation must be a number of degrees, not \"" + value + "\"");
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
    const std::optional<FieldComponent> component = qbem::modes::ComponentFromExtension(o.component);
    if (!component || o.component != qbem::modes::ComponentExtension(*component))
      Usage("--component must be one of ex, ey, ez, hx, hy, hz or all, not \"" + o.component + "\"");
    if (!qbem::modes::HasComponent(o.mode.mode, *component)) {
      Usage(o.mode.name + " has no " + o.component + " component (" +
            (o.mode.mode.kind == ModeKind::kTE ? "a TE mode has no ez" : "a TM mode has no hz") + ")");
    }
  }
  return o;
}

// The field on the grid. The Bessel values depend on rho only, and on this grid rho^2 is a whole
// multiple of (a/(N-1))^2, so each distinct radius is evaluated once and kept.
class ModeField {
 public:
  ModeField(const CircularMode& mode, int points, double phase_degrees, double rotation_degrees)
      : mode_(mode),
        points_(points),
        phase_(std::polar(1.0, phase_degrees * kPi / 180)),
        rotation_(rotation_degrees * kPi / 180),
        constants_(qbem::modes::ModeConstantsOf(mode)) {
    half_step_ = points > 1 ? 1.0 / (points - 1) : 0.0;
    // rho^2 = (d_i^2 + d_j^2) * half_step^2 with d = 2i - N - 1, so the key d_i^2 + d_j^2 names a radius.
    const long long d_max = points - 1;
    radial_.resize(static_cast<std::size_t>(2 * d_max * d_max + 1));
  }

  Complex At(int i, int j, FieldComponent component) {
    const int di = 2 * i - points_ - 1, dj = 2 * j - points_ - 1;
    const double x = di * half_step_, y = dj * half_step_;
    const long long key = static_cast<long long>(di) * di + static_cast<long long>(dj) * dj;
    const double rho = std::sqrt(static_cast<double>(key)) * half_step_;
    if (rho > 1 + 1e-12) return 0;
    Radial& r = radial_[static_cast<std::size_t>(key)];
    if (!r.known) {
      r.values = qbem::modes::RadialAt(mode_, constants_.kc * rho);
      r.known = true;
    }
    const double phi = rho > 0 ? std::atan2(y, x) : 0.0;
    const double c = std::cos(mode_.azimuthal * (phi - rotation_)),
                 s = std::sin(mode_.azimuthal * (phi - rotation_));
    return qbem::modes::ModeComponent(mode_, constants_, r.values, c, s, std::cos(phi), std::sin(phi),
                                      component) *
           phase_;
  }

 private:
  CircularMode mode_;
  int points_;
  Complex phase_;
  double rotation_;
  qbem::modes::ModeConstants constants_;
  double half_step_ = 0;
  std::vector<Radial> radial_;
};

std::size_t AppendNumber(char* out, double value, int digits) {
  if (value == 0) value = 0;  // no "-0"
  const auto r = digits == 0 ? std::to_chars(out, out + 32, value)
                             : std::to_chars(out, out + 32, value, std::chars_format::general, digits);
  return static_cast<std::size_t>(r.ptr - out);
}

void WriteComponent(ModeField& field, const Options& o, FieldComponent component, const std::string& path) {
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
    ModeField field(o.mode.mode, o.points, o.phase_degrees, o.rotation_degrees);
    if (o.component == "all") {
      for (const FieldComponent component : qbem::modes::kFieldComponents) {
        if (!qbem::modes::HasComponent(o.mode.mode, component)) continue;
        const std::string path = o.out + "." + std::string(qbem::modes::ComponentExtension(component));
        WriteComponent(field, o, component, path);
        std::printf("%s\n", path.c_str());
      }
    } else {
      WriteComponent(field, o, *qbem::modes::ComponentFromExtension(o.component), o.out);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qbem-genfield: %s\n", e.what());
    return 1;
  }
  return 0;
}
