/*
 * Carries one run's plot data from the session to disk by opening, closing and committing files.
 * Opening zeroes the line count, and the drawing stages then write through the open file.
 * ContourDone must come between the contour and the wireframe, because the count at that moment is
 * what later divides the records into map and wireframe. Closed files wait in a list until Commit
 * puts them into place together.
 */
#include "overview/export_file.h"

#include <filesystem>
#include <utility>

#include "core/box_path.h"
#include "export/code_page.h"
#include "export/graphp.h"

namespace qbem {

ExportFile::ExportFile(Session& s, bool writes, std::string stem, OverviewHooks& hooks)
    : s_(s), writes_(writes), stem_(std::move(stem)), hooks_(hooks) {
  // The lock sits in a member that nothing here resets, so it is held past Commit until this
  // object is destroyed; a run that writes nothing does not take it.
  if (writes_) lock_.emplace(ResolveBoxPath(stem_, s_.BaseFolder), hooks_.ExportLockWait());
}

void ExportFile::Open(const RunStep& open, std::string_view parameter_suffix) {
  open_ = open;
  if (!writes_) return;
  map_lines_ = 0;
  level_colours_.clear();
  s_.XYFilePath = stem_ + std::string(open.suffix);
  xy_ = std::make_unique<XYDataFile>(ResolveBoxPath(s_.XYFilePath, s_.BaseFolder));
  parameter_path_ = stem_ + std::string(parameter_suffix);
  parameters_ = std::make_unique<AtomicFile>(ResolveBoxPath(parameter_path_, s_.BaseFolder));
  s_.AxisRangeLine = "xmin=" + s_.AxisMinText + "," + "xmax=" + s_.AxisMaxText + "," +
                     "ymin=" + s_.AxisMinText + "," + "ymax=" + s_.AxisMaxText;
  xy_->WriteTextLine(s_.AxisRangeLine);
  // The plotting program reads the legends in its own code page.
  xy_->WriteTextLine(open.legends ? ToCodePage932(s_.LegendXLine) : std::string());
  xy_->WriteTextLine(open.legends ? ToCodePage932(s_.LegendYLine) : std::string());
  s_.LineCount = 0;
}

void ExportFile::Close(const GnuplotView& view, bool finish, StageProgress* progress) {
  if (!xy_) return;
  if (finish) xy_->Finish(progress);
  s_.PlotParamFilePath = parameter_path_;
  WriteGraphPParameters(s_, *parameters_);
  done_.push_back(std::move(xy_));
  done_.push_back(std::move(parameters_));
  if (hooks_.WritesGnuplotScripts()) {
    const std::string xy_path = ResolveBoxPath(s_.XYFilePath, s_.BaseFolder);
    auto script = std::make_unique<AtomicFile>(xy_path + ".gp");
    // Parts needs only the counters and colours, so xy_ may already be moved away, but it has to
    // run before the next Open clears them.
    script->Write(GnuplotScript(std::filesystem::path(xy_path).filename().string(), view, Parts()));
    done_.push_back(std::move(script));
  }
}

void ExportFile::Commit() {
  std::vector<AtomicFile*> files;
  for (const auto& file : done_) {
    if (const auto* xy = std::get_if<std::unique_ptr<XYDataFile>>(&file)) (*xy)->Finish();
    files.push_back(std::visit([](auto& f) { return &File(*f); }, file));
  }
  CommitTogether(files);
  for (AtomicFile* file : files) hooks_.Wrote(file->path());
  done_.clear();
}

void ExportFile::ContourDone(const Picture* map, std::size_t first_line) {
  // Set before the early return, so that Parts can tell map from wireframe even without a picture
  // to take colours from.
  map_lines_ = s_.LineCount;
  level_colours_.clear();
  if (!xy_ || map == nullptr) return;
  // The contour stage draws the frame's four sides, then one line per level segment.
  constexpr std::size_t kFrameSides = 4;
  const std::vector<Segment>& lines = map->lines();
  for (std::size_t k = first_line + kFrameSides; k < lines.size(); ++k) {
    // A colour that comes back later starts a new run, which keeps the runs in drawing order.
    if (level_colours_.empty() || !(level_colours_.back().colour == lines[k].colour))
      level_colours_.push_back({0, lines[k].colour});
    ++level_colours_.back().count;
  }
}

XYFileParts ExportFile::Parts() const {
  const auto records = [](double lines) { return static_cast<std::size_t>(lines / 3); };
  XYFileParts parts;
  const std::size_t map = records(map_lines_);
  if (open_.frame && map >= 4) parts.frame = 4;
  parts.map = map - parts.frame;
  parts.wireframe = records(s_.LineCount) - map;
  // A layout writes each level segment the same number of times in a row (twice for the two-figure
  // map); runs that do not divide the records evenly are left out, and the script draws the levels
  // in one colour.
  std::size_t segments = 0;
  for (const ColourRun& run : level_colours_) segments += run.count;
  // With runs of 10 and 15 segments and 50 level records, times is 2 and the runs become 20 and
  // 30; with 60 records no colours are passed on, as 25 does not divide 60.
  if (segments > 0 && parts.map > 0 && parts.map % segments == 0) {
    const std::size_t times = parts.map / segments;
    for (const ColourRun& run : level_colours_) parts.map_colours.push_back({run.count * times, run.colour});
  }
  return parts;
}

}  // namespace qbem
