#pragma once
// WriteGraphPParameters: the 475-line parameter file for the outside plotting program, naming the
// XY data file XYFilePath, written to PlotParamFilePath.

#include "core/session.h"

namespace qbem {

void WriteGraphPParameters(const Session& session);

}  // namespace qbem
