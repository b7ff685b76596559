#pragma once
// Coarse frames: while the pointer turns a big wireframe, each frame is drawn from a coarse copy
// of the sampled field that keeps every k-th column and row, so that a frame fits its time budget
// at any grid size; the full drawing follows once the pointer stops. A frame costs about as many
// points as it projects and tests, so a step k draws in about 1/k^2 of the full frame's time.
//
// The copy keeps every value it keeps exactly (the same heights, the same plot coordinates), the
// field's extremes, levels, plot range and labels, and the view settings; only the sampling steps
// become k times as long and the grid size that of the coarse grid. A k that divides the sampled columns and
// rows minus one keeps the far edges, so the coarse wireframe has the outline of the full one; the step is
// taken among k .. 2k - 1 where such a k exists.

#include <string>

#include "core/session.h"

namespace qbem {

// The step for frames of a grid whose full frame took `full_ms`, to fit `budget_ms`: 1 when the
// full frame fits, or when the grid has fewer than kFewestThinned points a side (its frames are
// cheap; a slow one was the machine's load, not its size); else at least 2, leaving at least 3
// points a side.
constexpr int kFewestThinned = 101;
int CoarseStep(double full_ms, double budget_ms, int points_x, int points_y);

// `coarse` becomes `full` with its sampled field thinned to every k-th column and row (k >= 2);
// its view is left for ProjectGrid to make. False, leaving `coarse` as it was, when the field
// cannot be thinned so (fewer than 3 points a side would be left, or the step would overflow).
bool CoarsenSession(const Session& full, int k, Session& coarse);

}  // namespace qbem

namespace qbem {

// The frames of a drag over one field: which session a frame is drawn on, the full one or its
// coarse copy, from the time the last full frame of that field took. Over another field (read
// again, another file or grid) that time is first estimated from the last full frame of any
// field, per point; before any full frame was measured, the first frame is a full one.
class DragFrames {
 public:
  static constexpr double kBudgetMs = 12;  // a frame's time, leaving room for the window's paint

  // The session the next frame of a drag over `full` is drawn on: `full` itself, or the coarse copy.
  Session& FrameSession(Session& full);
  // After a frame drawn on `drawn_on` (from FrameSession) in `ms`.
  void FrameDrawn(const Session& drawn_on, const Session& full, double ms);
  // The windows show a coarse frame, which the full one is to replace.
  bool CoarseShown() const { return coarse_shown_; }
  void SetBudget(double ms) { budget_ms_ = ms; }

 private:
  bool SameField(const Session& full) const;

  Session coarse_;
  int coarse_step_ = 0;          // the step coarse_ was made with; 0 for none
  double full_ms_ = -1;          // the last full frame's time on the field below, -1 unknown
  double ms_per_point_ = -1;     // the last full frame's time over its points, any field
  const void* field_ = nullptr;  // the field those belong to: its values' storage and key
  std::string field_key_;
  double budget_ms_ = kBudgetMs;
  bool coarse_shown_ = false;
};

}  // namespace qbem
