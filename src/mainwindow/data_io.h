#pragma once
// The main window's ways in and out beyond its own commands: a file named on the command line,
// File > "Save As...", File > "Export Data...", and another folder for output files when the
// chosen one takes none (an installed copy's read-only samples folder, say).

#include <string>
#include <string_view>

#include "mainwindow/main_window_model.h"
#include "mainwindow/platform.h"

namespace qbem {

// Whether a path names a parameter file (".plc", any letter case) rather than a field data file.
bool IsParameterFileName(std::string_view path);

// Which files a command is about to write: the export files of the output stem, or the parameter file.
enum class OutputKind { kExportFiles, kParameterFile };

// Empty when the folder of those files takes new files (or the box is empty, which the command
// reports itself); else what is wrong: "The folder F takes no new files (Permission denied), so
// the export files of STEM cannot be written there".
std::string WritableFolderProblem(const MainWindowModel& model, OutputKind kind);

// When the folder of those files (a relative box path starting where ResolveBoxPath says) takes
// no new file, says so and offers another folder; on a choice the output stem and the parameter
// file boxes move there (their names stay) and the command goes on. False when the folder refuses
// and no other was chosen: the command ends, and nothing has changed.
bool OfferWritableFolder(MainWindowModel& model, Platform& platform, OutputKind kind);

// `qbem FILE`: File > Open of a parameter file, or Find File Name on a field data file (full form).
// A failure is reported on the status bar, as those commands report theirs. True when done.
bool OpenGivenFile(MainWindowModel& model, Platform& platform, const std::string& path);

// File > "Save As...": the parameter file box takes the chosen name, then Save. A cancel changes
// nothing. True when written.
bool SaveParameterFileAs(MainWindowModel& model, Platform& platform);

// File > "Export Data...": the data exports of the last run into a chosen folder (the output
// stem's, to begin with); the status bar names what was written, a message box any failure.
bool ExportData(MainWindowModel& model, Platform& platform);

}  // namespace qbem
