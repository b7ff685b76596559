/*
 * Writes the last run's sampled grid and its full field as four files under one name.
 * WriteDataExports first asks NoDataToExport whether a run has left data, then reads the field
 * file again, builds all four contents in memory and passes them to WriteFilesTogether in one
 * call.
 */
#include "mainwindow/data_exports.h"

#include <filesystem>

#include "core/box_path.h"
#include "core/error.h"
#include "export/data_export.h"
#include "fielddata/complex_grid.h"
#include "mainwindow/file_names.h"

namespace qbem {

std::string DataExportName(const Controls& controls) {
  // A stem ending in a slash, such as "runs/", has no last part and falls through to the input
  // file's name.
  std::string name = std::filesystem::path(controls.txtOutputFileName).filename().string();
  if (name.empty()) {
    name = std::filesystem::path(controls.txtInputFileName).filename().string();
    const std::size_t dot = FindExtensionDot(name);
    // Only the dot goes, so "te11.ex" becomes "te11ex"; a name without an extension stays as it
    // is.
    if (dot != std::string::npos) name.erase(dot, 1);
  }
  return name.empty() ? "field" : name;
}

std::string NoDataToExport(const Session& session) {
  if (session.PointsX <= 0 || session.InputFileName.empty()) {
    return "No data to export yet: run Overview first, then Export Data writes what it read";
  }
  return {};
}

std::vector<std::string> WriteDataExports(const Session& session, const Controls& controls,
                                          const std::string& folder) {
  // This must come first: the read below needs the session's InputFileName, which the check proves
  // is not empty.
  if (const std::string missing = NoDataToExport(session); !missing.empty()) throw Error(missing);
  const std::filesystem::path where(folder.empty() ? "." : folder);
  const std::string name = DataExportName(controls);
  // The read happens before anything is written, so an unreadable field throws with the folder
  // untouched.
  const ComplexGrid full = ReadComplexGrid(ResolveBoxPath(session.InputFileName, session.BaseFolder),
                                           static_cast<int>(session.DataX));
  // Each file's contents moved in, never copied: for a large grid they are hundreds of megabytes.
  std::vector<std::pair<std::string, std::string>> files;
  // Room for all four pairs up front keeps the vector from reallocating as they are added.
  files.reserve(4);
  files.emplace_back((where / (name + "_grid.csv")).string(), SampledGridCsv(session));
  files.emplace_back((where / (name + "_grid.npy")).string(), SampledGridNpy(session));
  files.emplace_back((where / (name + "_field.csv")).string(), ComplexGridCsv(full));
  files.emplace_back((where / (name + "_field.npy")).string(), ComplexGridNpy(full));
  WriteFilesTogether(files);
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.first);
  return paths;
}

}  // namespace qbem
