/*
 * Builds the names, caption and CSV files for cuts through a run's grid. WriteCutFiles settles the
 * folder, samples every request through SampleCuts, pairs each profile with a path from
 * CutFileStem and hands the whole list to WriteFilesTogether. Everything is read from the session
 * and controls, and neither is changed.
 */
#include "mainwindow/cut_exports.h"

#include <filesystem>
#include <utility>

#include "core/box_path.h"
#include "export/data_export.h"
#include "mainwindow/data_exports.h"

namespace qbem {

std::string CutFileStem(const Controls& controls, const CutRequest& request) {
  return DataExportName(controls) + "_cut_" + CutName(request);
}

std::string OutputFolder(const Session& session, const Controls& controls) {
  // Only the output box decides the folder, even when DataExportName falls back to the input file
  // for the name.
  const std::filesystem::path stem(ResolveBoxPath(controls.txtOutputFileName, session.BaseFolder));
  const std::filesystem::path folder = stem.parent_path();
  return folder.empty() ? "." : folder.string();
}

std::string CutValueCaption(const Session& session, const Controls& controls) {
  // A phase plot returns here, so the normalised and dB suffixes below are never added to it.
  if (session.PhaseAngle) return "Phase angle (degrees)";
  // The quantity as the reading tests the options: Intensity, Amplitude, Real part, Imaginary part.
  std::string caption = controls.Option6   ? "Intensity"
                        : controls.Option3 ? "Amplitude"
                        : controls.Option4 ? "Real part"
                        : controls.Option5 ? "Imaginary part"
                                           : "Value";
  // Suffixes add up in this order: Option6 with only DBTransformation at 1 gives "Intensity, dB".
  if (session.Normalization == 1) caption += ", normalised";
  if (session.DBTransformation == 1) caption += ", dB";
  return caption;
}

std::vector<CutProfile> SampleCuts(const Session& session, const std::vector<CutRequest>& requests) {
  std::vector<CutProfile> profiles;
  profiles.reserve(requests.size());
  for (const CutRequest& request : requests) {
    // Profile k belongs to request k; WriteCutFiles pairs them by that index.
    profiles.push_back(SampleCut(session, CutPathOf(session, request), CutName(request)));
  }
  return profiles;
}

std::vector<std::string> WriteCutFiles(const Session& session, const Controls& controls,
                                       const std::vector<CutRequest>& requests, const std::string& folder) {
  const std::filesystem::path where(folder.empty() ? OutputFolder(session, controls) : folder);
  // All sampling comes before any writing, so a cut that throws leaves no file of this call
  // behind.
  const std::vector<CutProfile> profiles = SampleCuts(session, requests);
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    files.emplace_back((where / (CutFileStem(controls, requests[k]) + ".csv")).string(), CutCsv(profiles[k]));
  }
  WriteFilesTogether(files);
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.first);
  return paths;
}

}  // namespace qbem
