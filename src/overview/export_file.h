#pragma once
// ExportFile: the export files of one Overview run and the session fields that describe them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/picture.h"
#include "core/progress.h"
#include "core/session.h"
#include "export/gnuplot_script.h"
#include "export/xy_data_file.h"
#include "io/atomic_file.h"
#include "io/stem_lock.h"
#include "overview/overview.h"
#include "overview/run_plan.h"

namespace qbem {

// The export files of a run and the session fields that describe them. Each XY data file and its
// parameter file are created together, both under temporaries, when the XY data file is opened;
// Close finishes the pair without putting it into place, and Commit puts every pair of the run
// into place at once, each XY data file before its parameter file. A run that fails before Commit
// leaves every old file as it was. The output stem stays locked from the first file to the last.
class ExportFile {
 public:
  ExportFile(Session& s, bool writes, std::string stem, OverviewHooks& hooks);

  XYDataFile* get() { return xy_.get(); }

  // Whether Close writes a gnuplot script, which reads the view of the shown picture.
  bool WritesScripts() const { return hooks_.WritesGnuplotScripts(); }

  // Creates stem + the open step's suffix and the parameter file stem + parameter_suffix, and
  // writes the XY data file's header: the axis range, then the legends (".xy") or two empty lines.
  // LineCount starts after the header.
  void Open(const RunStep& open, std::string_view parameter_suffix);

  // A contour pass ended: what the open file holds so far is the map (and its frame). `map`, where
  // the gnuplot script needs its colours, holds the pass's segments from line `first_line` on, the
  // frame's four sides first; the colours of the levels are kept for the script.
  void ContourDone(const Picture* map, std::size_t first_line);

  // The picture of its window that shows what the open file holds, and whether the file takes the
  // map's frame, as the run plan says.
  int ShownPicture() const { return open_.shown_picture; }
  bool FrameWritten() const { return open_.frame; }

  // Finishes the XY data file, then writes the parameter file naming it and, where the hooks ask
  // for it, the gnuplot script that draws it in `view`; none goes into place yet. The run's last
  // XY data file may be left for Commit to finish (`finish` false): its remaining text and its
  // sync then need nothing of the session. While the finishing waits for the drawing's later
  // writing it reports to `progress` (when given), which may stop the run there.
  void Close(const GnuplotView& view, bool finish = true, StageProgress* progress = nullptr);

  // Finishes what Close left, then puts every file into place. Touches neither the session nor
  // the pictures, so it may run on a thread of its own while the caller goes on.
  void Commit();

 private:
  static AtomicFile& File(XYDataFile& xy) { return xy.file(); }
  static AtomicFile& File(AtomicFile& file) { return file; }

  Session& s_;
  bool writes_;
  std::string stem_;
  OverviewHooks& hooks_;
  std::optional<StemLock> lock_;
  std::unique_ptr<XYDataFile> xy_;  // removed unfinished when the run fails
  std::unique_ptr<AtomicFile> parameters_;
  std::string parameter_path_;  // as the session names it
  std::vector<std::variant<std::unique_ptr<XYDataFile>, std::unique_ptr<AtomicFile>>> done_;
  RunStep open_{StepKind::kOpenFile};     // the plan's step that opened the XY data file
  double map_lines_ = 0;                  // LineCount when the last contour pass into it ended
  std::vector<ColourRun> level_colours_;  // of the map's level segments in the picture, in order

  // The records in file order: the map's frame (its first four records, where the plan writes it),
  // the levels, then the wireframe.
  XYFileParts Parts() const;
};

}  // namespace qbem
