#pragma once
// What qbem-batch does before and after the Overview run beyond opening a parameter file: a field
// data file given instead of one is taken as Find File Name takes it, the options' control edits
// are applied, and --save-plc keeps the settings as a parameter file that gives the same run.

#include "app/batch_options.h"
#include "mainwindow/main_window_model.h"

namespace qbem::batch {

// After Load: File > Open of a parameter file, or Find File Name on a field data file with
// "Write" checked; then the options' edits. Throws Error naming the file and the reason.
void LoadInput(MainWindowModel& model, const BatchOptions& options);

// Before the run, for --save-plc FILE: relative paths in the boxes are rewritten to start at FILE's
// folder, which becomes the folder they resolve against, and the parameter file box names FILE.
// The run and a later run of FILE then read and write the very same files, from any working folder.
void PrepareSavedSettings(MainWindowModel& model, const std::string& plc);

// Before the run (and before PrepareSavedSettings): a folder that takes no new files for the export files
// (when the run writes them) or for --save-plc is refused at once, naming the folder, why, and the option to
// give another place. Throws Error.
void CheckWritablePlaces(const MainWindowModel& model, const BatchOptions& options);

// After a good run: Save to the parameter file box (as File > Save does).
void SaveSettings(MainWindowModel& model);

}  // namespace qbem::batch
