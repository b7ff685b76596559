#pragma once
// The cuts of a run as files: qbem-batch --cut and the Cut window's CSV. A cut's file is named
// after the run's output stem as the data exports are (DataExportName): <name>_cut_<cut>.csv,
// "te11ex_cut_x.csv", "te11ex_cut_circle20.csv".

#include <string>
#include <vector>

#include "analysis/cut.h"
#include "core/controls.h"
#include "core/session.h"

namespace qbem {

// "<name>_cut_<cut>", without extension.
std::string CutFileStem(const Controls& controls, const CutRequest& request);

// The folder the run's export files go to: that of the output stem as the box names it.
std::string OutputFolder(const Session& session, const Controls& controls);

// What the cuts' values are, for the plot's caption: "Real part", "Amplitude, normalised, dB".
std::string CutValueCaption(const Session& session, const Controls& controls);

// The profiles of the requests on the last run's grid, in order. Throws Error naming the cut that
// cannot be taken.
std::vector<CutProfile> SampleCuts(const Session& session, const std::vector<CutRequest>& requests);

// Writes each profile as CSV into `folder` (empty: the output folder), all files put into place
// together, and returns their paths. Throws Error; no earlier file is then replaced.
std::vector<std::string> WriteCutFiles(const Session& session, const Controls& controls,
                                       const std::vector<CutRequest>& requests, const std::string& folder);

}  // namespace qbem
