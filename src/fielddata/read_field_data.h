#pragma once
// ReadFieldData: reads the field data file named in txtInputFileName with the settings of the
// main window's boxes, and leaves in the Session the sampled grid of the chosen quantity, its
// extremes, contour levels and plot range. On any error it throws Error and leaves the Session's
// previous grid and results as they were.

#include "core/controls.h"
#include "core/session.h"

namespace qbem {

void ReadFieldData(Session& session, const Controls& controls);

}  // namespace qbem
