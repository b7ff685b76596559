/*
 * Carries out the window's file commands: opening a named file, saving under a new name, exporting
 * data and offering another folder when one refuses new files. The text boxes of the model are the
 * shared state: the folder checks read their paths from them, and OfferWritableFolder writes a
 * newly chosen folder back into them. Errors thrown by the file work are caught in OpenGivenFile
 * and ExportData and shown through the Platform.
 */
#include "mainwindow/data_io.h"

#include <filesystem>

#include "core/box_path.h"
#include "core/error.h"
#include "io/folder_check.h"
#include "mainwindow/data_exports.h"
#include "mainwindow/file_names.h"
#include "mainwindow/parameter_file.h"

namespace qbem {

namespace fs = std::filesystem;

namespace {

// Resolves the box against the session's base folder before taking the parent, so the folder
// tested does not depend on how the box spells it. The result may be empty, which the messages
// show as ".".
std::string FolderOf(const MainWindowModel& model, TextBox box) {
  const std::string path = ResolveBoxPath(model.text(box), model.session().BaseFolder);
  return fs::path(path).parent_path().string();
}

}  // namespace

bool IsParameterFileName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  // Folds ASCII letters only, independent of the locale: 'P' - 'A' + 'a' is 'p', so "RUN.PLC"
  // matches.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".plc";
}

std::string WritableFolderProblem(const MainWindowModel& model, OutputKind kind) {
  const TextBox box =
      kind == OutputKind::kExportFiles ? TextBox::txtOutputFileName : TextBox::txtParameterFileName;
  // An empty box counts as no problem, so OfferWritableFolder returns true at once and asks
  // nothing.
  if (model.text(box).empty()) return {};
  const std::string folder = FolderOf(model, box);
  const std::string refusal = FolderRefusal(folder);
  if (refusal.empty()) return {};
  return "The folder " + (folder.empty() ? std::string(".") : folder) + " takes no new files (" + refusal +
         "), so " + (kind == OutputKind::kExportFiles ? "the export files of " : "the parameter file ") +
         model.text(box) + " cannot be written there";
}

bool OfferWritableFolder(MainWindowModel& model, Platform& platform, OutputKind kind) {
  // The problem is worked out again after each choice, because the new folder may refuse files
  // too; the loop ends on a folder that accepts them or on a cancel.
  for (std::string problem = WritableFolderProblem(model, kind); !problem.empty();
       problem = WritableFolderProblem(model, kind)) {
    const std::optional<std::string> chosen = platform.ChooseFolder(
        "Another Folder for the Output Files", "", problem + ". Choose another folder for them.");
    if (!chosen) return false;
    // Both boxes move whichever kind was tested, so the outputs and their parameter file stay
    // together: with "/tmp/out" chosen, "runs/te11ex" becomes "/tmp/out/te11ex".
    for (TextBox moved : {TextBox::txtOutputFileName, TextBox::txtParameterFileName}) {
      const std::string name = fs::path(model.text(moved)).filename().string();
      // An empty box is left empty; joining an empty name would turn it into a bare folder path.
      if (!name.empty()) model.SetText(moved, (fs::path(*chosen) / name).string());
    }
  }
  return true;
}

bool OpenGivenFile(MainWindowModel& model, Platform& platform, const std::string& path) {
  try {
    if (IsParameterFileName(path)) {
      RestoreParameterFile(model, path);
    } else {
      DeriveFileNames(model, WithChosenDataset(platform, path), FindForm::kFull);
    }
    // Reached only when nothing above threw, so a failed open leaves the dialog's remembered name
    // alone.
    model.CommonDialog1().FileName = path;
    return true;
  } catch (const Error& e) {
    platform.ShowStatus(e.what());
    return false;
  }
}

bool SaveParameterFileAs(MainWindowModel& model, Platform& platform) {
  const std::string current =
      ResolveBoxPath(model.text(TextBox::txtParameterFileName), model.session().BaseFolder);
  const std::optional<std::string> chosen = platform.ShowSaveDialog("Save As", current, kParameterFileFilter);
  if (!chosen) return false;
  std::string name = *chosen;
  // Any extension the user typed is kept: "run" becomes "run.plc", but "run.txt" stays.
  if (fs::path(name).extension().empty()) name += ".plc";
  model.SetText(TextBox::txtParameterFileName, name);
  // The check reads the parameter file box, so it has to follow the SetText above.
  if (!OfferWritableFolder(model, platform, OutputKind::kParameterFile)) return false;
  return SaveParameterFile(model, platform);
}

bool ExportData(MainWindowModel& model, Platform& platform) {
  // Said before any folder is asked for: there is nothing to put into one yet.
  if (const std::string missing = NoDataToExport(model.session()); !missing.empty()) {
    platform.ShowMessage(missing);
    return false;
  }
  std::optional<std::string> folder =
      platform.ChooseExportFolder(FolderOf(model, TextBox::txtOutputFileName));
  // A folder that takes no files gets the same offer of another as Overview and Save make.
  for (std::string refusal = folder ? FolderRefusal(*folder) : std::string(); folder && !refusal.empty();
       refusal = folder ? FolderRefusal(*folder) : std::string()) {
    // A cancel here empties `folder`, which ends the loop and is caught by the test after it.
    // Unlike OfferWritableFolder, this choice leaves the text boxes unchanged.
    folder = platform.ChooseFolder("Another Folder for the Data Exports", "",
                                   "The folder " + (folder->empty() ? std::string(".") : *folder) +
                                       " takes no new files (" + refusal +
                                       "), so the data exports cannot be written there. Choose another "
                                       "folder for them.");
  }
  if (!folder) return false;
  try {
    // The run is checked again inside this call, and any Error it throws ends in the message box
    // below.
    const std::vector<std::string> paths = WriteDataExports(model.session(), model.controls(), *folder);
    std::string names;
    for (const std::string& path : paths)
      names += (names.empty() ? "" : ", ") + fs::path(path).filename().string();
    platform.ShowStatus("Exported " + names + " to " + *folder);
    return true;
  } catch (const Error& e) {
    platform.ShowMessage(e.what());
    return false;
  }
}

}  // namespace qbem
