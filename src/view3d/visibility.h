#pragma once
// The hidden-line visibility test: TestVisibility for one point, ComputeVisibility for the table.

#include "pipeline/session.h"

namespace qbem {

// True when the point (x, y, z) (z a field value, scaled inside) is visible.
bool TestVisibility(const Session& session, double x, double y, double z);
// Fills VisibilityTable (1 visible, -1 hidden) for every sampled point.
void ComputeVisibility(Session& session);

}  // namespace qbem
