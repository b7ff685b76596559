#pragma once
// Describing a contour map that a run drew, for the view options of the figure windows
// (core/picture_descriptions.h). The run calls these after DrawContours and DrawWireframe; they
// read the session's groups, the view transform, the pass and the controls as that drawing used
// them, and write nothing but the picture's description.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "contour/contour.h"
#include "core/controls.h"
#include "core/picture.h"
#include "core/picture_descriptions.h"
#include "core/session.h"
#include "core/view_transform.h"

namespace qbem {

// A copy of the run's sampled field, made once and shared by the maps of the run, so a picture
// keeps its values when a later run reads another field.
std::shared_ptr<const MapField> ShareMapField(const Session& session);

// Describes the map whose segments DrawContours appended to `picture` from `first_segment` on:
// its placement in the pass's figure mode through `view`, its levels at the pass's step, the shown
// unit, the axes of the "2D Contour for GP" boxes, and the pieces DrawContours recorded of its
// lines.
void DescribeMap(const SessionSettings& settings, const SampledField& sampled, const ViewTransform& view,
                 const ContourPass& pass, const Controls& controls, std::shared_ptr<const MapField> field,
                 Picture& picture, std::size_t first_segment, std::vector<ContourPiece> pieces = {});

// Describes the wireframe that DrawWireframe drew into `picture` as its point grid `grid` and the
// lines from `first_line` on, one for each of `line_heights` (the heights DrawWireframe gave its
// clipped pieces, and `piece_lines` their grid lines): the heights of the grid points in `field`, and the
// levels at `step` (the run's contour interval) that its colours follow, as the map at that interval has
// them.
void DescribeWireframe(const SessionSettings& settings, const SampledField& sampled, const Controls& controls,
                       std::shared_ptr<const MapField> field, double step, Picture& picture, uint32_t grid,
                       std::size_t first_line, std::vector<float> line_heights,
                       std::vector<uint32_t> piece_lines = {});

}  // namespace qbem
