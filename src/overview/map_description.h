#pragma once
// Describing a contour map that a run drew, for the view options of the figure windows
// (core/map_description.h). The run calls these after DrawContours; they read the session and the
// controls as that drawing used them and write nothing but the picture's description.

#include <cstddef>
#include <memory>
#include <vector>

#include "core/controls.h"
#include "core/map_description.h"
#include "core/picture.h"
#include "core/session.h"

namespace qbem {

// A copy of the run's sampled field, made once and shared by the maps of the run, so a picture
// keeps its values when a later run reads another field.
std::shared_ptr<const MapField> ShareMapField(const Session& session);

// Describes the map whose segments DrawContours appended to `picture` from `first_segment` on:
// its placement in the current figure mode, its levels at ContourStep, the shown unit, the axes
// of the "2D Contour for GP" boxes, and the pieces DrawContours recorded of its lines.
void DescribeMap(const Session& session, const Controls& controls, std::shared_ptr<const MapField> field,
                 Picture& picture, std::size_t first_segment, std::vector<ContourPiece> pieces = {});

}  // namespace qbem
