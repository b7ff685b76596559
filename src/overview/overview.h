#pragma once
// The Overview command: read the field data, project, draw the wireframe and the contour map into
// the figure windows of the chosen figure mode and, in the exporting mode with "Write" checked,
// write the XY data files and their plotting-program parameter files.

#include <chrono>
#include <memory>
#include <string>

#include "core/controls.h"
#include "core/phase.h"
#include "core/session.h"
#include "fielddata/memory_check.h"
#include "io/stem_lock.h"
#include "overview/figures.h"
#include "overview/run_plan.h"

namespace qbem {

// What a run asks of the platform: the main window's pointer, signs of progress between and within
// stages that a view may use to keep its windows painted (and to cancel), and how many cores it
// may use.
class OverviewHooks {
 public:
  virtual ~OverviewHooks() = default;
  virtual void SetBusyPointer(bool /*busy*/) {}
  // The run's progress at the end of each stage (the reading, every contour or wireframe pass).
  virtual void Progress(double /*fraction*/) {}
  // The run's progress within a long stage (the reading, the visibility test, the contour map's
  // tracing, the wireframe's clipping and drawing, the writing out of the wireframe's XY data file
  // that the file's close waits for), a few dozen times a stage at most, always
  // below the stage's end. A view may repaint here, and may stop the run by throwing RunCancelled
  // (core/progress.h): the run then fails as on any error and leaves the last good run's pictures
  // and files.
  virtual void ProgressWithinStage(double /*fraction*/) {}
  // Threads the hidden-line test may use: 0 for as many as the grid keeps busy. The pictures and
  // files do not depend on it.
  virtual int WorkerThreads() const { return 0; }
  // How long an export waits for another run that is writing files of the same output stem.
  virtual std::chrono::milliseconds ExportLockWait() const { return StemLock::kDefaultWait; }
  // Called with the path of every export file once it is in place.
  virtual void Wrote(const std::string& /*path*/) {}
  // True for a run that may keep the field the last run read, when the field data file (its size
  // and modification time) and every setting the reading depends on are unchanged: only the view
  // angles differ, as while the user turns a wireframe. The pictures are the same as after a read.
  virtual bool ReuseReadField() const { return false; }
  // The view settings of the field the run reads (core/phase.h): the phase that "Real part" shows.
  virtual FieldView FieldViewOfRun() const { return {}; }
  // Whether each XY data file gets a gnuplot script beside it (export/gnuplot_script.h): only
  // when the user asked for them (qbem-batch --gnuplot, the viewer's check box in Export Data);
  // otherwise a run writes the system's own files alone.
  virtual bool WritesGnuplotScripts() const { return false; }
  // Whether each contour map gets the description the figure windows' view options paint from
  // (core/picture_descriptions.h): a copy of the sampled field per run, so a caller that never paints
  // the options (qbem-batch without --view) spares that memory and time. The pictures' segments and
  // the export files are the same either way.
  virtual bool DescribesMaps() const { return true; }
  // The same for each wireframe (colours by height): the shared field of the run and the heights
  // of the pieces Hidden Line clipped.
  virtual bool DescribesWireframes() const { return DescribesMaps(); }
  // What the caller writes after the run while the run's grids and pictures are still held (data
  // exports, pictures): the memory checked before the read includes it.
  virtual RunOutputs OutputsAfterRun() const { return {}; }
};

// The checks a run makes before it reads anything: the grid size and the step as the session
// holds them (the remainders divide by the step), and, when the plan writes files, the output
// stem and the legends of a ".xy" header. Throws the Error the run would throw.
void CheckRunSettings(const Session& session, const Controls& controls, const RunPlan& plan);

// What a run that completed left undrawn by design, as one line for the status bar: no option of
// "Drawing" selected, a grayed "Hidden Line" or "DB-Transformation", or contour maps without a
// single contour line (a negative interval, a constant field). Empty when the run drew all.
std::string OverviewNotice(const Session& session, const Controls& controls);

// The run draws into pictures of its own and puts them, with the labels, into the figure windows
// only when it completes. Throws Error on any failure after restoring HeightFactor and the
// pointer, with every picture and label as the last good run left them; export files that were
// not completed are never left in place of earlier ones.
void Overview(Session& session, const Controls& controls, Figures& figures, OverviewMode mode,
              OverviewHooks* hooks = nullptr);

// The export files of a run whose last step goes on after the run has returned: the last XY data
// file's remaining text, then every file's sync and its rename into place, on a thread of its own.
// Wait() returns when every file is in place and throws the Error of one that failed, in which
// case, as after a failed Overview, none of the run's files replaced an old one. Destroying it
// waits too (and drops the failure).
class ExportsInFlight {
 public:
  ExportsInFlight();
  ExportsInFlight(ExportsInFlight&&) noexcept;
  ExportsInFlight& operator=(ExportsInFlight&&) noexcept;
  ~ExportsInFlight();
  void Wait();

  struct State;  // the files, the lock on their stem and the thread (overview.cpp)

 private:
  friend ExportsInFlight OverviewCommittingLater(Session&, const Controls&, Figures&, OverviewMode,
                                                 OverviewHooks*);
  std::unique_ptr<State> state_;
};

// Overview, but returning as soon as the pictures and labels are in the windows, while the export
// files are still being finished: a caller that has more to do with the run's pictures (qbem-batch
// paints them) does it meanwhile, and waits before it writes anything of its own. What the files
// still need they hold themselves, so the caller may change the session meanwhile (run another
// Overview, read another field, turn the view): the files are those of this run. The hooks must
// outlive Wait(): their Wrote is called on the exports' thread. Unlike Overview's, the windows then
// show this run even when Wait() throws: for a caller that ends on that failure.
ExportsInFlight OverviewCommittingLater(Session& session, const Controls& controls, Figures& figures,
                                        OverviewMode mode, OverviewHooks* hooks);

}  // namespace qbem
