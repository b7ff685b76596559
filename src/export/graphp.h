#pragma once
// WriteGraphPParameters: the 475-line parameter file for the outside plotting program, naming the
// XY data file XYFilePath, written to PlotParamFilePath.

#include "core/session.h"
#include "io/atomic_file.h"

namespace qbem {

void WriteGraphPParameters(const Session& session);
// The same text into a file opened for PlotParamFilePath, left for the caller to put into place
// together with its XY data file.
void WriteGraphPParameters(const Session& session, AtomicFile& file);

}  // namespace qbem
