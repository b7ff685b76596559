#pragma once
// The Overview command: read the field data, project, draw the wireframe and the contour map into
// the figure windows of the chosen figure mode and, in the exporting mode with "Write" checked,
// write the XY data files and their plotting-program parameter files.

#include <string>

#include "core/controls.h"
#include "core/session.h"
#include "overview/figures.h"

namespace qbem {

enum class OverviewMode { kExporting, kDisplay };
std::ostream& operator<<(std::ostream& os, OverviewMode mode);

// What a run asks of the platform: the main window's pointer, a sign of progress between stages
// that a view may use to keep its windows painted, and how many cores it may use.
class OverviewHooks {
 public:
  virtual ~OverviewHooks() = default;
  virtual void SetBusyPointer(bool /*busy*/) {}
  virtual void Progress(double /*fraction*/) {}
  // Threads the hidden-line test may use: 0 for as many as the grid keeps busy. The pictures and
  // files do not depend on it.
  virtual int WorkerThreads() const { return 0; }
  // Whether each XY data file gets a gnuplot script beside it (export/gnuplot_script.h). The
  // viewer and qbem-batch write them; a bare run writes the system's own files alone.
  virtual bool WritesGnuplotScripts() const { return false; }
};

// What a run that completed left undrawn by design, as one line for the status bar: no option of
// "Drawing" selected, a grayed "Hidden Line" or "DB-Transformation", or contour maps without a
// single contour line (a negative interval, a constant field). Empty when the run drew all.
std::string OverviewNotice(const Session& session, const Controls& controls);

// Throws Error on any failure after restoring HeightFactor and the pointer; export files that
// were not completed are never left in place of earlier ones.
void Overview(Session& session, const Controls& controls, Figures& figures, OverviewMode mode,
              OverviewHooks* hooks = nullptr);

}  // namespace qbem
