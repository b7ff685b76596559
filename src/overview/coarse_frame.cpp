#include "overview/coarse_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace qbem {

namespace {

int MostStep(int points_x, int points_y) {
  return std::max(1, (std::min(points_x, points_y) - 1) / 2);
}

// Everything of `full` but its field and its view, with sampling steps k times as long (the step
// already checked to fit). The grid size becomes the coarse grid's own, so that the view's arrays,
// which the projection and the visibility test size by it, are as small as the coarse grid.
void TakeSettings(const Session& full, int k, Session& coarse) {
  static_cast<SessionSettings&>(coarse) = full;
  static_cast<ExportState&>(coarse) = full;
  static_cast<LoopCounters&>(coarse) = full;
  coarse.StepX = static_cast<int16_t>(full.StepX * k);
  coarse.StepY = static_cast<double>(full.StepY) * k;
  coarse.DataX = (static_cast<int>(static_cast<double>(full.PointsX)) - 1) / k + 1;
  coarse.DataY = (full.PointsY - 1) / k + 1;
}

}  // namespace

int CoarseStep(double full_ms, double budget_ms, int points_x, int points_y) {
  const int most = MostStep(points_x, points_y);
  if (!(full_ms > budget_ms) || !(budget_ms > 0) || std::min(points_x, points_y) < kFewestThinned) return 1;
  const double wanted = std::ceil(std::sqrt(full_ms / budget_ms));
  int k = static_cast<int>(std::clamp(wanted, 2.0, static_cast<double>(most)));
  for (int exact = k; exact < 2 * k && exact <= most; ++exact) {
    if ((points_x - 1) % exact == 0 && (points_y - 1) % exact == 0) return exact;
  }
  return k;
}

bool CoarsenSession(const Session& full, int k, Session& coarse) {
  const int points_x = static_cast<int>(static_cast<double>(full.PointsX));
  const int points_y = full.PointsY;
  if (k < 2 || k > MostStep(points_x, points_y)) return false;
  if (full.ZData.upper_i() < static_cast<std::size_t>(points_x) ||
      full.ZData.upper_j() < static_cast<std::size_t>(points_y)) {
    return false;
  }
  const long long step_x = static_cast<long long>(full.StepX) * k;
  if (step_x > std::numeric_limits<int16_t>::max()) return false;
  const int coarse_x = (points_x - 1) / k + 1, coarse_y = (points_y - 1) / k + 1;

  TakeSettings(full, k, coarse);

  // The scalars of the field as they are; the grids thinned.
  SampledField& field = coarse;
  const SampledField& whole = full;
  field.ZMax = whole.ZMax;
  field.ZMin = whole.ZMin;
  field.MaxI = whole.MaxI;
  field.MaxJ = whole.MaxJ;
  field.LevelTop = whole.LevelTop;
  field.LevelBottom = whole.LevelBottom;
  field.LinearCutoff = whole.LinearCutoff;
  field.PlotMin = whole.PlotMin;
  field.PlotMax = whole.PlotMax;
  field.AxisMinText = whole.AxisMinText;
  field.AxisMaxText = whole.AxisMaxText;
  field.ScaledMinText = whole.ScaledMinText;
  field.ScaledMaxText = whole.ScaledMaxText;
  field.OriginX = whole.OriginX;
  field.OriginY = whole.OriginY;
  field.PhaseAngle = whole.PhaseAngle;
  field.FullData.Release();
  field.RealPart.Release();
  field.ImagPart.Release();
  field.GridX.Allocate(static_cast<std::size_t>(coarse_x));
  field.GridY.Allocate(static_cast<std::size_t>(coarse_y));
  field.ZData.Allocate(static_cast<std::size_t>(coarse_x), static_cast<std::size_t>(coarse_y));
  for (int i = 1; i <= coarse_x; ++i) {
    const auto from_i = static_cast<std::size_t>(1 + (i - 1) * k);
    field.GridX(static_cast<std::size_t>(i)) = whole.GridX(from_i);
    for (int j = 1; j <= coarse_y; ++j) {
      field.ZData(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
          whole.ZData(from_i, static_cast<std::size_t>(1 + (j - 1) * k));
    }
  }
  for (int j = 1; j <= coarse_y; ++j) {
    field.GridY(static_cast<std::size_t>(j)) = whole.GridY(static_cast<std::size_t>(1 + (j - 1) * k));
  }
  // The phasor of a phase frame, thinned as the field is; none when the full field keeps none.
  field.PhasorRe.Release();
  field.PhasorIm.Release();
  if (whole.PhasorRe.upper_i() == whole.ZData.upper_i() &&
      whole.PhasorRe.upper_j() == whole.ZData.upper_j() &&
      whole.PhasorIm.upper_i() == whole.ZData.upper_i() &&
      whole.PhasorIm.upper_j() == whole.ZData.upper_j()) {
    field.PhasorRe.Allocate(static_cast<std::size_t>(coarse_x), static_cast<std::size_t>(coarse_y));
    field.PhasorIm.Allocate(static_cast<std::size_t>(coarse_x), static_cast<std::size_t>(coarse_y));
    for (int i = 1; i <= coarse_x; ++i) {
      const auto from_i = static_cast<std::size_t>(1 + (i - 1) * k);
      for (int j = 1; j <= coarse_y; ++j) {
        const auto from_j = static_cast<std::size_t>(1 + (j - 1) * k);
        field.PhasorRe(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
            whole.PhasorRe(from_i, from_j);
        field.PhasorIm(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
            whole.PhasorIm(from_i, from_j);
      }
    }
  }
  field.PointsX = coarse_x;
  field.PointsY = static_cast<int16_t>(coarse_y);
  field.EndX = field.GridX(static_cast<std::size_t>(coarse_x));
  field.EndY = field.GridY(static_cast<std::size_t>(coarse_y));
  return true;
}

}  // namespace qbem

namespace qbem {

bool DragFrames::SameField(const Session& full) const {
  return field_ == full.ZData.data() && field_key_ == full.FieldReadKey;
}

Session& DragFrames::FrameSession(Session& full) {
  const int points_x = static_cast<int>(static_cast<double>(full.PointsX));
  const int points_y = full.PointsY;
  if (!SameField(full)) {
    coarse_step_ = 0;
    full_ms_ = -1;
    if (ms_per_point_ > 0) {
      full_ms_ = ms_per_point_ * points_x * points_y;
      field_ = full.ZData.data();
      field_key_ = full.FieldReadKey;
    }
  }
  if (full_ms_ < 0) return full;
  const int step = CoarseStep(full_ms_, budget_ms_, points_x, points_y);
  if (step < 2) return full;
  // A copy whose key a failed frame cleared is made again: its field is no longer known.
  if (step != coarse_step_ || coarse_.FieldReadKey.empty()) {
    if (!CoarsenSession(full, step, coarse_)) return full;
    coarse_step_ = step;
  } else {
    // The boxes may have changed since; the copy's field stays its own, and so does the key that
    // says which phase it holds (a phase frame derives the copy's field, not the full one's).
    std::string coarse_key = std::move(coarse_.FieldReadKey);
    TakeSettings(full, step, coarse_);
    coarse_.FieldReadKey = std::move(coarse_key);
  }
  return coarse_;
}

void DragFrames::FrameDrawn(const Session& drawn_on, const Session& full, double ms) {
  if (&drawn_on == &full) {
    field_ = full.ZData.data();
    field_key_ = full.FieldReadKey;
    full_ms_ = ms;
    const double points = static_cast<double>(full.PointsX) * full.PointsY;
    if (points > 0) ms_per_point_ = ms / points;
    coarse_shown_ = false;
    return;
  }
  coarse_shown_ = true;
  // A coarse frame over its budget: the next one is coarser (a frame costs as its points).
  if (ms > budget_ms_ && coarse_step_ > 0) {
    full_ms_ = std::max(full_ms_, ms * coarse_step_ * coarse_step_);
  }
}

}  // namespace qbem
