// The Overview command at the main window's boundary: the run itself, with a failure shown in a
// message box and, after a run that completed, what it left undrawn on the status bar. Overview
// restores the pointer and the height factor before it throws.

#include "core/error.h"
#include "core/progress.h"
#include "mainwindow/commands.h"
#include "mainwindow/data_io.h"
#include "overview/run_plan.h"

namespace qbem {

bool MainWindowCommands::Overview(OverviewMode mode) {
  if (PlanRun(model_.controls(), mode).writes &&
      !OfferWritableFolder(model_, platform_, OutputKind::kExportFiles)) {
    return false;
  }
  try {
    qbem::Overview(model_.session(), model_.controls(), figures_, mode, &platform_);
    platform_.ShowStatus(OverviewNotice(model_.session(), model_.controls()));
    return true;
  } catch (const RunCancelled& e) {
    platform_.ShowStatus(e.what());  // asked for: no message box
    return false;
  } catch (const Error& e) {
    platform_.ShowMessage(e.what());
    return false;
  }
}

}  // namespace qbem
