#pragma once
// File > "Export Data..." and qbem-batch --data DIR: the data exports of the last Overview run
// (export/data_export.h gives the four files) into a folder, named after the output stem.

#include <string>
#include <vector>

#include "core/controls.h"
#include "core/session.h"

namespace qbem {

// The name the files start with: the last part of the output stem ("runs/te11ex" gives "te11ex"),
// else the input file's name with its extension's dot taken out, as Find File Name makes a stem.
std::string DataExportName(const Controls& controls);

// Empty when a run has left data to export; else the message that says to run Overview first.
std::string NoDataToExport(const Session& session);

// Writes NAME_grid.csv, NAME_grid.npy, NAME_field.csv and NAME_field.npy into `folder` (a path
// from a dialog or the command line, so a relative one starts at the working folder) and returns
// their paths. The sampled grid is
// the last run's ZData; the full grid is read again from the run's field data file. Throws Error
// when no run has completed, when the field cannot be read, or when a file cannot be written; no
// earlier file is then replaced.
std::vector<std::string> WriteDataExports(const Session& session, const Controls& controls,
                                          const std::string& folder);

}  // namespace qbem
