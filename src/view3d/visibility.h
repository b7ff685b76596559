#pragma once
// The hidden-line visibility test: TestVisibility for one point, ComputeVisibility for the table.

#include <memory>

#include "core/progress.h"
#include "core/session.h"
#include "core/view_transform.h"

namespace qbem {

class SightlineSearch;

// True when the point is visible from the viewer of the last ProjectGrid: (x, y) in the plot
// coordinates of GridX/GridY, z its height already scaled by ScaleHeight. Reads the session only,
// so any number of tests may run at once.
bool TestVisibility(const Session& session, double x, double y, double z);

// Fills VisibilityTable (allocated anew, 0..DataX by 0..DataY, all 0) with 1 (visible) or -1
// (hidden) for every sampled point, on `thread_count` threads (0: as many as the grid keeps busy,
// up to one per core). The table does not depend on the thread count. Throws Error when
// PointsX/PointsY exceed the grid arrays.
void ComputeVisibility(Session& session, int thread_count = 0);
// The same, and keeps in `search` the search it tested with: DrawWireframe of the same grid, field
// and view can take it instead of building its own, which at 801 x 801 costs a few milliseconds.
// Reports its columns to `progress` as they are done (core/progress.h).
void ComputeVisibility(Session& session, int thread_count, std::shared_ptr<const SightlineSearch>& search,
                       StageProgress* progress = nullptr);
// What it reads and writes: the grid, its steps and extremes, the view at the HeightFactor of the
// moment (`view`); it writes `table` (the session's VisibilityTable) alone.
void ComputeVisibility(const SessionSettings& settings, const SampledField& field, const ViewTransform& view,
                       Grid2D<std::int8_t>& table, int thread_count,
                       std::shared_ptr<const SightlineSearch>& search, StageProgress* progress = nullptr);

}  // namespace qbem
