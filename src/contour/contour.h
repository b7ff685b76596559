#pragma once
// The contour map with its frame: DrawContours.

#include "export/xy_data_file.h"
#include "pipeline/controls.h"
#include "pipeline/figures.h"
#include "pipeline/session.h"

namespace qbem {

void DrawContours(Session& session, const Controls& controls, Figures& figures, XYDataFile* xy);

}  // namespace qbem
