// ReadFieldData: from the boxes of the main window and the field data file to the sampled grid.
//
// Notation. n = the grid points per side ("Data X,Y"), full-grid indices 1..n on both sides.
// Sampled column i (1..PointsX) takes full-grid column SampleI = StepX*(i-1)+1; sampled row j
// (1..PointsY) takes row SampleJ = StepY*(j-1)+1, rounded half to even when it is used, so a
// step of 2.5 samples columns 1, 3, 5, ... (StepX = 2) and rows 1, 4 (3.5), 6, 8 (8.5), ...
// GridX/GridY are the plot coordinates (i-1)*StepX and (j-1)*StepY from the origin 0.
//
// Order. All settings are read and checked first, then the file is read, the grid sampled, the
// extremes and levels found and the transformation applied, each into values of our own. Only
// when everything has succeeded do they go into the Session, so a run that fails leaves the
// settings, the grid and every result of the last good run as they were. The arrays are sized
// from the grid size of this run's box, the same value that fills them.
//
// Extremes. The largest value is searched with a strict "greater than", so of equal maxima the
// first in scan order (smaller i, then smaller j) gives MaxI, MaxJ. The search starts from minus
// and plus infinity, so a field whose values all lie beyond -1E9 or 1E9 still gets its true
// extremes and its own MaxI, MaxJ.
//
// Transformations, by (Normalization, DBTransformation); LinearCutoff = 10^-|LowerCutoff/20|:
//   (0, 0) none.
//   (0, 1) z -> 20 log10 z for z >= LinearCutoff, else -|LowerCutoff|; needs ZMax > 0.
//   (1, 0) z -> z / ZMax, extremes searched again (MaxI, MaxJ kept); needs ZMax != 0.
//   (1, 1) z -> 20 log10(z / ZMax) / |LowerCutoff| for z / ZMax >= LinearCutoff, else -1, so the
//          data run from -1 (the cutoff) to 0 (the maximum) while ZMax = 0 and ZMin = -|cutoff|
//          stay in dB; needs ZMax != 0 and LowerCutoff != 0.
//   any other pair leaves the data as they are. The dB conversion is 20 log10 for every quantity.
// A transformation or a level count that leaves the range of numbers is refused, never drawn.
//
// Phase. "Real part" at a phase phi other than 0 is Re(E e^{j phi}) = re cos phi - im sin phi of
// every full-grid point (core/phase.h), from both halves of each pair, before the sampling; at
// phase 0 only the real halves are read, as always, so the values are the real parts themselves.
//
// Phase angle. With the view's phase angle, every full-grid point gets arg(E) in degrees in
// (-180, 180] from both halves of its pair, and a point whose amplitude lies below the mask's
// threshold (core/phase.h: the lower cutoff, or 1 %, under the largest amplitude of the grid) gets
// not-a-number instead: the stages draw nothing through it, and the extremes and levels are those
// of the points left. Normalisation and dB do not apply to an angle and are left out whatever the
// check boxes say.

#include "fielddata/read_field_data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/box_path.h"
#include "core/error.h"
#include "core/number.h"
#include "core/parallel_ranges.h"
#include "fielddata/field_reader.h"
#include "fielddata/memory_check.h"

namespace qbem {
namespace {

constexpr int kMaxGridSize = 32767;        // the grid's indices are 16-bit integers
constexpr double kMaxStep = 32767;         // StepX is a 16-bit integer
constexpr double kPlotRangeScale = 0.714;  // the scaled texts are the plot range divided by this
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Captions of the boxes, as the user sees them next to the box.
constexpr std::string_view kDataXYCaption = ControlCaption(TextBox::txtDataXY);
constexpr std::string_view kStepXYCaption = ControlCaption(TextBox::txtStepXY);
constexpr std::string_view kLowerCutoffCaption = ControlCaption(TextBox::txtLowerCutoff);
constexpr std::string_view kAzimuthalCaption = ControlCaption(TextBox::txtAzimuthal);
constexpr std::string_view kElevationCaption = ControlCaption(TextBox::txtElevation);
constexpr std::string_view kHeightFactorCaption = ControlCaption(TextBox::txtHeightFactor);
constexpr std::string_view kContourCaption = ControlCaption(TextBox::txtContour);

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

[[noreturn]] void FailBox(std::string_view caption, const std::string& text, const std::string& what) {
  throw Error(Quoted(std::string(caption)) + " is " + Quoted(text) + ": " + what);
}

double FiniteBoxValue(std::string_view caption, const std::string& text) {
  const double value = TextToNumber(text);
  if (!std::isfinite(value)) FailBox(caption, text, "the value is beyond the range of numbers");
  return value;
}

// The settings of one run, as read from the boxes and options.
struct Settings {
  std::string input_file_name;
  double data_xy = 0;
  int n = 0;  // data_xy as an integer
  int16_t step_x = 1;
  double step_y = 1;
  double lower_cutoff = 0, azimuthal = 0, elevation = 0, height_factor = 0, contour_interval = 0;
  double linear_cutoff = 0;
  FieldQuantity quantity = FieldQuantity::kAmplitude;
  bool transform = false;  // (Normalization, DBTransformation) is (0, 1), (1, 0) or (1, 1)
  bool normalise = false;  // ... and Normalization is 1
  bool to_db = false;      // ... and DBTransformation is 1
};

Settings ReadSettings(const Session& session, const Controls& controls, bool phase_angle = false) {
  Settings s;
  s.input_file_name = controls.txtInputFileName;

  s.data_xy = TextToNumber(controls.txtDataXY);
  if (!(s.data_xy >= 1 && s.data_xy <= kMaxGridSize && std::floor(s.data_xy) == s.data_xy)) {
    FailBox(kDataXYCaption, controls.txtDataXY,
            "the grid size must be a whole number of points from 1 to " + std::to_string(kMaxGridSize));
  }
  s.n = static_cast<int>(s.data_xy);

  const double step = TextToNumber(controls.txtStepXY);
  if (!(step >= 1)) {
    FailBox(kStepXYCaption, controls.txtStepXY, "the sampling step must be a number of at least 1");
  }
  if (!(step <= kMaxStep))
    FailBox(kStepXYCaption, controls.txtStepXY, "the sampling step must be at most 32767");
  s.step_x = ToInt16(step, kStepXYCaption);
  s.step_y = step;

  s.lower_cutoff = FiniteBoxValue(kLowerCutoffCaption, controls.txtLowerCutoff);
  s.azimuthal = FiniteBoxValue(kAzimuthalCaption, controls.txtAzimuthal);
  s.elevation = FiniteBoxValue(kElevationCaption, controls.txtElevation);
  s.height_factor = FiniteBoxValue(kHeightFactorCaption, controls.txtHeightFactor);
  s.contour_interval = FiniteBoxValue(kContourCaption, controls.txtContour);
  if (s.contour_interval == 0)
    FailBox(kContourCaption, controls.txtContour, "the contour interval must not be 0");

  // The options are tested in the order Intensity, Amplitude, Real part, Imaginary part.
  if (controls.Option6) {
    s.quantity = FieldQuantity::kIntensity;
  } else if (controls.Option3) {
    s.quantity = FieldQuantity::kAmplitude;
  } else if (controls.Option4) {
    s.quantity = FieldQuantity::kRealPart;
  } else if (controls.Option5) {
    s.quantity = FieldQuantity::kImaginaryPart;
  } else if (!phase_angle) {
    throw Error(
        "No quantity is selected in the frame \"View\": choose Amplitude, Real part, "
        "Imaginary part or Intensity");
  }

  s.linear_cutoff = std::pow(10.0, -std::fabs(s.lower_cutoff / 20));
  if (phase_angle) return s;  // an angle is neither normalised nor converted to dB

  const double normalization = session.Normalization, db = session.DBTransformation;
  s.transform =
      (normalization == 0 || normalization == 1) && (db == 0 || db == 1) && !(normalization == 0 && db == 0);
  s.normalise = s.transform && normalization == 1;
  s.to_db = s.transform && db == 1;

  if (s.to_db) {
    if (s.normalise && s.lower_cutoff == 0) {
      FailBox(kLowerCutoffCaption, controls.txtLowerCutoff,
              "the normalised dB transformation needs a lower cutoff other than 0");
    }
    if (!(s.linear_cutoff > 0)) {
      FailBox(kLowerCutoffCaption, controls.txtLowerCutoff,
              "the lower cutoff lies beyond the range of numbers (at most about 6400 dB)");
    }
  }
  return s;
}

struct Extremes {
  double max = -kInfinity, min = kInfinity;
  int max_i = 0, max_j = 0;
};

// Columns are taken in runs on the kept worker threads; every pass gives what a scan of the
// columns in order gives.
constexpr int kMinColumnsPerRun = 16;

// The extremes of columns [first, last) in scan order.
Extremes ExtremesOf(const Grid2D<double>& z, int first, int last, int points_y) {
  // Locals, not the struct, carry the running values: they stay in registers through the loop.
  double max = -kInfinity, min = kInfinity;
  int max_i = 0, max_j = 0;
  for (int i = first; i < last; ++i) {
    const double* row = &z(static_cast<std::size_t>(i), 0);
    for (int j = 1; j <= points_y; ++j) {
      const double v = row[j];
      if (v > max) {
        max = v;
        max_i = i;
        max_j = j;
      }
      min = v < min ? v : min;
    }
  }
  return Extremes{max, min, max_i, max_j};
}

// The runs' extremes are combined in scan order with the scan's own comparisons, so of equal
// maxima (or of 0 and -0 as the minimum) the first in scan order still wins.
Extremes FindExtremes(const Grid2D<double>& z, int points_x, int points_y) {
  std::vector<Extremes> runs(
      static_cast<std::size_t>(std::max(ParallelRuns(1, points_x + 1, kMinColumnsPerRun), 1)));
  ParallelRanges(1, points_x + 1, kMinColumnsPerRun, [&](int run, int first, int last) {
    runs[static_cast<std::size_t>(run)] = ExtremesOf(z, first, last, points_y);
  });
  Extremes all;
  for (const Extremes& run : runs) {
    if (run.max > all.max) {
      all.max = run.max;
      all.max_i = run.max_i;
      all.max_j = run.max_j;
    }
    all.min = run.min < all.min ? run.min : all.min;
  }
  return all;
}

template <typename Transform>
void TransformEach(Grid2D<double>& z, int points_x, int points_y, Transform transform) {
  ParallelRanges(1, points_x + 1, kMinColumnsPerRun, [&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      double* row = &z(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= points_y; ++j) row[j] = transform(row[j]);
    }
  });
}

bool AllFinite(const Grid2D<double>& z, int points_x, int points_y) {
  std::atomic<bool> finite{true};
  ParallelRanges(1, points_x + 1, kMinColumnsPerRun, [&](int, int first, int last) {
    bool run_finite = true;
    for (int i = first; i < last; ++i) {
      const double* row = &z(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= points_y; ++j) run_finite &= std::isfinite(row[j]);
    }
    if (!run_finite) finite.store(false, std::memory_order_relaxed);
  });
  return finite.load();
}

// The sampled values of the quantity turned into what is drawn: their extremes (the first largest
// in scan order), normalisation and dB, and the contour levels.
struct Derived {
  Grid2D<double> z_data;
  Extremes found;
  double z_max = 0, z_min = 0, level_top = 0, level_bottom = 0;
};

Derived Derive(const Settings& s, const Controls& controls, const std::string& path, Grid2D<double> z_data,
               int points_x, int points_y) {
  // Extremes and levels of the data as read.
  const Extremes found = FindExtremes(z_data, points_x, points_y);
  double z_max = found.max, z_min = found.min;
  const auto level = [&](double v) { return std::floor(v / s.contour_interval); };
  double level_top = level(z_max), level_bottom = level(z_min);

  // Normalisation and dB.
  const char* what = FieldQuantityCaption(s.quantity);
  if (s.transform) {
    if (s.normalise && z_max == 0) {
      throw Error("Cannot normalise the " + std::string(what) + " of field data file " + Quoted(path) +
                  ": its largest value is 0");
    }
    const double cutoff = s.linear_cutoff;
    const double cutoff_db = 20 * std::log10(cutoff);
    if (!s.normalise) {  // (0, 1)
      if (!(z_max > 0)) {
        throw Error("Cannot convert the " + std::string(what) + " of field data file " + Quoted(path) +
                    " to dB: its largest value is " + NumberToText(z_max) + ", and dB needs a value above 0");
      }
      TransformEach(z_data, points_x, points_y,
                    [cutoff, cutoff_db](double z) { return z >= cutoff ? 20 * std::log10(z) : cutoff_db; });
      z_max = 20 * std::log10(z_max);
      z_min = cutoff_db;
      level_top = level(z_max);
      level_bottom = level(z_min);
    } else if (!s.to_db) {  // (1, 0)
      const double divisor = z_max;
      TransformEach(z_data, points_x, points_y, [divisor](double z) { return z / divisor; });
      const Extremes again = FindExtremes(z_data, points_x, points_y);
      z_max = again.max;
      z_min = again.min;
      level_top = level(z_max);
      level_bottom = level(z_min);
    } else {  // (1, 1)
      const double divisor = z_max;
      const double range_db = std::fabs(s.lower_cutoff);
      TransformEach(z_data, points_x, points_y, [divisor, cutoff, range_db](double z) {
        const double fraction = z / divisor;
        return fraction >= cutoff ? 20 * std::log10(fraction) / range_db : -1.0;
      });
      z_max = 0;
      z_min = cutoff_db;
      level_top = 0;
      level_bottom = level(z_min);
    }
    if (!AllFinite(z_data, points_x, points_y)) {
      throw Error(std::string(s.normalise ? "Normalising" : "Converting to dB") + " the " + what +
                  " of field data file " + Quoted(path) + " gives values beyond the range of numbers");
    }
  }
  if (!std::isfinite(level_top) || !std::isfinite(level_bottom)) {
    FailBox(kContourCaption, controls.txtContour,
            "the contour interval is too small for the values of field data file " + Quoted(path) +
                ": the number of contour levels is beyond the range of numbers");
  }

  return Derived{std::move(z_data), found, z_max, z_min, level_top, level_bottom};
}

// The sampled points of a full grid: columns by StepX, rows by the rounded row indices.
Grid2D<double> SampleOf(const Grid2D<double>& full, std::size_t n, int points_x, int points_y, int16_t step_x,
                        const std::vector<std::size_t>& sample_j) {
  Grid2D<double> sampled;
  sampled.Allocate(n, n);
  for (int i = 1; i <= points_x; ++i) {
    const std::size_t sample_i = static_cast<std::size_t>(step_x) * static_cast<std::size_t>(i - 1) + 1;
    const double* from = &full(sample_i, 0);
    double* to = &sampled(static_cast<std::size_t>(i), 0);
    for (int j = 1; j <= points_y; ++j) to[j] = from[sample_j[static_cast<std::size_t>(j)]];
  }
  return sampled;
}

// re (in `re`) becomes Re(E e^{j phi}) at every full-grid point.
void TurnToPhase(Grid2D<double>& re, const Grid2D<double>& im, int n, PhaseTurn turn) {
  ParallelRanges(1, n + 1, kMinColumnsPerRun, [&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      double* to = &re(static_cast<std::size_t>(i), 0);
      const double* from = &im(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= n; ++j) to[j] = FieldAtPhase(to[j], from[j], turn);
    }
  });
}

// `re` becomes arg(E) in degrees at every full-grid point, not a number where the amplitude lies
// below the mask's threshold; `im` is left holding the amplitudes.
void TurnToPhaseAngle(Grid2D<double>& re, Grid2D<double>& im, int n, const Settings& s) {
  std::vector<double> largest(
      static_cast<std::size_t>(std::max(ParallelRuns(1, n + 1, kMinColumnsPerRun), 1)), 0);
  ParallelRanges(1, n + 1, kMinColumnsPerRun, [&](int run, int first, int last) {
    double most = 0;
    for (int i = first; i < last; ++i) {
      double* angle = &re(static_cast<std::size_t>(i), 0);
      double* amplitude = &im(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= n; ++j) {
        const double a = std::hypot(angle[j], amplitude[j]);
        angle[j] = PhaseAngleDegrees(angle[j], amplitude[j]);
        amplitude[j] = a;
        most = a > most ? a : most;
      }
    }
    largest[static_cast<std::size_t>(run)] = most;
  });
  const double most = *std::max_element(largest.begin(), largest.end());
  const double fraction = s.lower_cutoff != 0 ? s.linear_cutoff : kPhaseAngleMaskFraction;
  const double threshold = fraction * most;
  constexpr double kMasked = std::numeric_limits<double>::quiet_NaN();
  ParallelRanges(1, n + 1, kMinColumnsPerRun, [&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      double* angle = &re(static_cast<std::size_t>(i), 0);
      const double* amplitude = &im(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= n; ++j) {
        if (!(amplitude[j] > 0) || amplitude[j] < threshold) angle[j] = kMasked;
      }
    }
  });
}

}  // namespace

void ReadFieldData(Session& session, const Controls& controls, const FieldView& view, StageProgress* progress,
                   bool keep_phasor, const RunOutputs& outputs) {
  // The reading's steps: the checks, the text parsed, the grid sampled, the extremes found.
  const auto reached = [progress](double fraction) {
    if (progress != nullptr) progress->Advance(fraction);
  };
  const Settings s = ReadSettings(session, controls, view.phase_angle);
  const std::string path = ResolveBoxPath(s.input_file_name, session.BaseFolder);
  const int n = s.n;
  const auto un = static_cast<std::size_t>(n);

  // Memory is checked before it is spent: a file wrong from its first items, or a run that cannot
  // fit, is refused before the file is read or a grid allocated.
  // A container file (HDF5, MATLAB) is checked by its own reader, which looks at its datasets'
  // shapes before it reads their values.
  const std::string file = ParseFieldInput(path).file;
  const FieldFormat format = FieldFormatOf(file);
  if (format == FieldFormat::kFieldFile || format == FieldFormat::kNpy)
    CheckFieldFileStart(file, n, s.quantity);
  // The real part at another phase and the phase angle read both parts of every point, as does a
  // read that keeps the phasor for later phases.
  const bool phased =
      !view.phase_angle && s.quantity == FieldQuantity::kRealPart && !IsRealPhase(view.phase_degrees);
  keep_phasor = keep_phasor && !view.phase_angle && s.quantity == FieldQuantity::kRealPart;
  CheckRunMemory(file, n, s.step_x, s.step_y, controls, outputs,
                 FieldParts{view.phase_angle || phased || keep_phasor, keep_phasor});

  reached(0.05);

  // Sampling. Columns step by StepX; rows by StepY, each row index rounded half to even.
  int points_x = 0;
  for (int i = 1; i <= n; ++i) {
    const long long sample_i = static_cast<long long>(s.step_x) * (i - 1) + 1;
    if (sample_i > n) break;
    points_x = i;
  }
  std::vector<std::size_t> sample_j(1, 0);
  for (int j = 1; j <= n; ++j) {
    const double sample = s.step_y * (j - 1) + 1;
    if (sample > n) break;
    sample_j.push_back(static_cast<std::size_t>(RoundHalfEven(sample)));
  }
  const int points_y = static_cast<int>(sample_j.size()) - 1;

  // The file, read once, into the full-grid array of the chosen quantity (both parts where the
  // check above counted them).
  Grid2D<double> full_data, phasor_re, phasor_im;
  if (view.phase_angle) {
    Grid2D<double> imaginary;
    ReadFieldParts(path, n, full_data, imaginary);
    TurnToPhaseAngle(full_data, imaginary, n, s);
  } else if (phased || keep_phasor) {
    Grid2D<double> imaginary;
    ReadFieldParts(path, n, full_data, imaginary);
    if (keep_phasor) {
      phasor_re = SampleOf(full_data, un, points_x, points_y, s.step_x, sample_j);
      phasor_im = SampleOf(imaginary, un, points_x, points_y, s.step_x, sample_j);
    }
    if (phased) TurnToPhase(full_data, imaginary, n, PhaseTurnOf(view.phase_degrees));
  } else {
    ReadFieldQuantity(path, n, n, s.quantity, full_data);
  }
  reached(0.6);

  Grid2D<double> z_data;
  if (s.step_x == 1 && s.step_y == 1) {
    z_data = std::move(full_data);  // every point is sampled: the full grid is the sampled one
  } else {
    try {
      z_data.Allocate(un, un);
    } catch (const std::bad_alloc&) {
      throw Error("Not enough memory for the sampled grid of field data file " + Quoted(path));
    }
    for (int i = 1; i <= points_x; ++i) {
      const std::size_t sample_i = static_cast<std::size_t>(s.step_x) * static_cast<std::size_t>(i - 1) + 1;
      const double* from = &full_data(sample_i, 0);
      double* to = &z_data(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= points_y; ++j) to[j] = from[sample_j[j]];
    }
  }
  full_data.Release();
  reached(0.8);

  // Plot range: the rounded half-width plus 3 on either side.
  const int16_t half = ToInt16(s.data_xy / 2);
  const double minus_half = -s.data_xy / 2;
  int16_t plot_max = 0;
  double plot_min = 0;
  if (half > minus_half) {
    plot_max = static_cast<int16_t>(std::floor(half + 0.01) + 3);
    plot_min = ToInt16(minus_half) - 3;
  } else {
    plot_min = std::floor(half + 0.01) - 3;
    plot_max = static_cast<int16_t>(ToInt16(minus_half) + 3);
  }

  // Plot coordinates of the sampled columns and rows.
  const double origin_x = session.OriginX, origin_y = session.OriginY;
  Grid1D<double> grid_x, grid_y;
  grid_x.Allocate(un);
  grid_y.Allocate(un);
  for (int i = 1; i <= points_x; ++i)
    grid_x(static_cast<std::size_t>(i)) = static_cast<double>(i - 1) * s.step_x + origin_x;
  for (int j = 1; j <= points_y; ++j)
    grid_y(static_cast<std::size_t>(j)) = static_cast<double>(j - 1) * s.step_y + origin_y;

  Derived derived = Derive(s, controls, path, std::move(z_data), points_x, points_y);
  if (view.phase_angle && !(derived.found.max >= derived.found.min)) {
    throw Error("No point of field data file " + Quoted(path) +
                " has a phase angle to show: every sampled point's amplitude lies below the cutoff (" +
                (s.lower_cutoff != 0 ? NumberToText(-std::fabs(s.lower_cutoff)) + " dB, from the box " +
                                           Quoted(std::string(kLowerCutoffCaption))
                                     : std::string("1 % of the largest amplitude")) +
                ")");
  }
  const Extremes& found = derived.found;
  const double z_max = derived.z_max, z_min = derived.z_min;
  const double level_top = derived.level_top, level_bottom = derived.level_bottom;
  reached(0.9);

  // Everything succeeded: the run's settings and results go into the Session.
  session.InputFileName = s.input_file_name;
  session.DataX = s.data_xy;
  session.DataY = s.data_xy;
  session.StepX = s.step_x;
  session.StepY = s.step_y;
  session.LowerCutoff = s.lower_cutoff;
  session.Azimuthal = s.azimuthal;
  session.Elevation = s.elevation;
  session.HeightFactor = s.height_factor;
  session.ContourInterval = s.contour_interval;

  session.ZData = std::move(derived.z_data);
  session.GridX = std::move(grid_x);
  session.GridY = std::move(grid_y);
  session.FullData.Release();
  session.RealPart.Release();
  session.ImagPart.Release();
  session.PhasorRe = std::move(phasor_re);
  session.PhasorIm = std::move(phasor_im);
  session.PhaseAngle = view.phase_angle;

  session.PointsX = points_x;
  session.PointsY = static_cast<int16_t>(points_y);
  session.EndX = session.GridX(static_cast<std::size_t>(points_x));
  session.EndY = session.GridY(static_cast<std::size_t>(points_y));
  session.ZMax = z_max;
  session.ZMin = z_min;
  session.MaxI = found.max_i;
  session.MaxJ = found.max_j;
  session.LevelTop = level_top;
  session.LevelBottom = level_bottom;
  session.LinearCutoff = s.linear_cutoff;
  session.PlotMax = plot_max;
  session.PlotMin = plot_min;
  session.ScaledMaxText = NumberToText(plot_max / kPlotRangeScale);
  session.ScaledMinText = NumberToText(plot_min / kPlotRangeScale);
  session.AxisMaxText = NumberToText(plot_max);
  session.AxisMinText = NumberToText(plot_min);
}

bool DeriveAtPhase(Session& session, const Controls& controls, const FieldView& view) {
  if (view.phase_angle) return false;  // the angle of a phasor does not turn with the phase shown
  const Settings s = ReadSettings(session, controls);
  const int points_x = static_cast<int>(static_cast<double>(session.PointsX)), points_y = session.PointsY;
  const Grid2D<double>& re = session.PhasorRe;
  const Grid2D<double>& im = session.PhasorIm;
  if (s.quantity != FieldQuantity::kRealPart || points_x < 1 || points_y < 1 ||
      re.upper_i() != session.ZData.upper_i() || re.upper_j() != session.ZData.upper_j() ||
      im.upper_i() != re.upper_i() || im.upper_j() != re.upper_j() ||
      re.upper_i() < static_cast<std::size_t>(points_x) ||
      re.upper_j() < static_cast<std::size_t>(points_y)) {
    return false;
  }
  Grid2D<double> z_data;
  z_data.Allocate(re.upper_i(), re.upper_j());
  const bool real = IsRealPhase(view.phase_degrees);
  const PhaseTurn turn = PhaseTurnOf(view.phase_degrees);
  ParallelRanges(1, points_x + 1, kMinColumnsPerRun, [&](int, int first, int last) {
    for (int i = first; i < last; ++i) {
      const double* from_re = &re(static_cast<std::size_t>(i), 0);
      const double* from_im = &im(static_cast<std::size_t>(i), 0);
      double* to = &z_data(static_cast<std::size_t>(i), 0);
      for (int j = 1; j <= points_y; ++j)
        to[j] = real ? from_re[j] : FieldAtPhase(from_re[j], from_im[j], turn);
    }
  });
  const std::string path = ResolveBoxPath(s.input_file_name, session.BaseFolder);
  Derived derived = Derive(s, controls, path, std::move(z_data), points_x, points_y);
  session.ZData = std::move(derived.z_data);
  session.ZMax = derived.z_max;
  session.ZMin = derived.z_min;
  session.MaxI = derived.found.max_i;
  session.MaxJ = derived.found.max_j;
  session.LevelTop = derived.level_top;
  session.LevelBottom = derived.level_bottom;
  return true;
}

}  // namespace qbem
