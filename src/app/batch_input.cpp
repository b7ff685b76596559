/*
 * Carries the options of a batch run into the window model and checks the places it will write to.
 * LoadInput fills the model from a field or a parameter file and lays the edits over it.
 * CheckWritablePlaces works out from the loaded model which files the run touches, so it needs
 * LoadInput first. SaveSettings is given no path: PrepareSavedSettings has to put the parameter
 * file's name and folder into the model before it.
 */
#include "app/batch_input.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/box_path.h"
#include "core/error.h"
#include "fielddata/field_input.h"
#include "io/folder_check.h"
#include "mainwindow/data_exports.h"
#include "mainwindow/data_io.h"
#include "mainwindow/file_names.h"
#include "mainwindow/parameter_file.h"
#include "overview/run_plan.h"

namespace qbem::batch {

namespace fs = std::filesystem;

// The input with the datasets of --re and --im after its file name (fielddata/field_input.h).
std::string InputName(const BatchOptions& options) {
  if (options.re.empty()) return options.input;
  FieldInput input = ParseFieldInput(options.input);
  // A dataset chosen in the input name and one chosen by options would compete, so the pair is
  // refused instead of one silently winning.
  if (input.selected()) {
    throw Error(options.input + " names its dataset already, so --re and --im cannot name its parts");
  }
  input.re = options.re;
  input.im = options.im;
  return FieldInputName(input);
}

void LoadInput(MainWindowModel& model, const BatchOptions& options) {
  const bool field = !IsParameterFileName(options.input);
  if (!field && !options.re.empty())
    throw Error("--re and --im name the parts of a field in an HDF5 or MATLAB file, not of a parameter file");
  if (field) {
    DeriveFileNames(model, InputName(options), FindForm::kFull);
  } else {
    RestoreParameterFile(model, options.input);
  }
  // An unset option differs from a false one. Unset, a field input turns Check10 on and a
  // parameter file keeps its own setting; set, the option decides for both. The second branch
  // tests only that a value is present, which can then only be false.
  if (options.write.value_or(field))
    model.SetCheck(CheckBox::Check10, 1);
  else if (options.write)
    model.SetCheck(CheckBox::Check10, 0);
  // After the file's values, so that the options win, and before the output folder, which moves
  // the stem as the edits left it.
  ApplyEdits(options, model);
  if (!options.output_dir.empty()) {
    // The stem keeps its own name and goes into the folder, made if missing (a folder that cannot
    // be made is named by the check of the places the run writes to).
    const fs::path stem = model.text(TextBox::txtOutputFileName);
    std::error_code ignored;
    fs::create_directories(options.output_dir, ignored);
    // Only the last part of the stem is kept: runs/te11ex with the folder out becomes out/te11ex.
    model.SetText(TextBox::txtOutputFileName, (fs::path(options.output_dir) / stem.filename()).string());
  }
}

// Makes the folder of the parameter file the new base and rewrites the relative paths in the
// boxes, so that they go on naming the same files.
void PrepareSavedSettings(MainWindowModel& model, const std::string& plc) {
  Session& s = model.session();
  const fs::path base =
      fs::absolute(s.BaseFolder.empty() ? fs::current_path() : fs::path(s.BaseFolder)).lexically_normal();
  const fs::path target = fs::absolute(plc).lexically_normal();
  const fs::path folder = target.parent_path();
  if (folder != base) {
    for (TextBox box : {TextBox::txtInputFileName, TextBox::txtOutputFileName}) {
      const fs::path text = model.text(box);
      // An absolute path means the same from any base, and an empty box has to stay empty rather
      // than turn into the path of a folder.
      if (text.empty() || text.is_absolute()) continue;
      // With base /work and the file /work/sets/a.plc, te11.ex becomes ../te11.ex. The work is
      // purely on the text, so the files need not exist.
      model.SetText(box, (base / text).lexically_normal().lexically_relative(folder).string());
    }
  }
  s.BaseFolder = folder.string();
  model.SetText(TextBox::txtParameterFileName, target.filename().string());
}

namespace {

// Whether two paths name one file: the same file where both exist, else the same place.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode identify a file whatever its name, so hard links and symbolic links to one
  // file count as the same.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::error_code ea, eb;
  // At least one file is not there yet. weakly_canonical resolves the part of the path that exists
  // and normalises the rest; if either path cannot be resolved, the two count as different.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a), ea),
                 pb = fs::weakly_canonical(fs::absolute(b), eb);
  return !ea && !eb && pa == pb;
}

// The files the run reads and writes, each with what it is to the run, for --save-plc.
std::vector<std::pair<std::string, std::string>> FilesOfTheRun(const MainWindowModel& model,
                                                               const BatchOptions& options) {
  const Session& s = model.session();
  std::vector<std::pair<std::string, std::string>> files = {
      {options.input, "the run's input"},
      {ResolveBoxPath(model.text(TextBox::txtInputFileName), s.BaseFolder), "the run's field data file"}};
  // Planned in the exporting mode, as CheckWritablePlaces does, so both agree on whether there are
  // export files at all.
  const RunPlan plan = PlanRun(model.controls(), OverviewMode::kExporting);
  if (plan.writes) {
    const std::string stem = ResolveBoxPath(model.text(TextBox::txtOutputFileName), s.BaseFolder);
    for (const std::string_view suffix : plan.FileSuffixes()) {
      files.emplace_back(stem + std::string(suffix), "an export file of the run");
      files.emplace_back(stem + std::string(suffix) + ".gp", "a gnuplot script of the run");
    }
  }
  if (!options.data_dir.empty()) {
    // Listed whether or not the files exist yet, since SameFile can also compare places.
    const std::string name = DataExportName(model.controls());
    for (const char* tail : {"_grid.csv", "_grid.npy", "_field.csv", "_field.npy"}) {
      files.emplace_back((fs::path(options.data_dir) / (name + tail)).string(), "a data export of the run");
    }
  }
  return files;
}

}  // namespace

void CheckWritablePlaces(const MainWindowModel& model, const BatchOptions& options) {
  if (PlanRun(model.controls(), OverviewMode::kExporting).writes) {
    const std::string problem = WritableFolderProblem(model, OutputKind::kExportFiles);
    if (!problem.empty()) throw Error(problem + ": give another output stem with --output STEM");
  }
  if (!options.save_plc.empty()) {
    // The first match is the one reported, so a file that is both the input and the field data
    // file is called the run's input.
    for (const auto& [path, what] : FilesOfTheRun(model, options)) {
      if (SameFile(options.save_plc, path)) {
        throw Error("--save-plc " + options.save_plc + " names " + what + " (" + path +
                    "), which the parameter file would replace: give another file to --save-plc");
      }
    }
    // A bare file name has no parent, so the folder is empty here and is shown as "." in the
    // message.
    const std::string folder = fs::path(options.save_plc).parent_path().string();
    const std::string refusal = FolderRefusal(folder);
    if (!refusal.empty()) {
      throw Error("The folder " + (folder.empty() ? std::string(".") : folder) + " takes no new files (" +
                  refusal + "), so the parameter file " + options.save_plc +
                  " cannot be written there: give another file to --save-plc");
    }
  }
}

void SaveSettings(MainWindowModel& model) {
  WriteParameterFile(model);
}

}  // namespace qbem::batch
