#pragma once
// The 3D wireframe: DrawWireframe and DrawClippedSegment.

#include "export/xy_data_file.h"
#include "pipeline/controls.h"
#include "pipeline/figures.h"
#include "pipeline/session.h"

namespace qbem {

// Draws the wireframe into the picture that the figure mode and FigureNumber select; when
// Check10 is checked and xy is not null, writes every segment to it and adds to LineCount.
void DrawWireframe(Session& session, const Controls& controls, Figures& figures, XYDataFile* xy);

}  // namespace qbem
