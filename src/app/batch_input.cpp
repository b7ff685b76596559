#include "app/batch_input.h"

#include <filesystem>

#include "mainwindow/data_io.h"
#include "mainwindow/file_names.h"
#include "mainwindow/parameter_file.h"

namespace qbem::batch {

namespace fs = std::filesystem;

void LoadInput(MainWindowModel& model, const BatchOptions& options) {
  const bool field = !IsParameterFileName(options.input);
  if (field) {
    DeriveFileNames(model, options.input, FindForm::kFull);
  } else {
    RestoreParameterFile(model, options.input);
  }
  if (options.write.value_or(field)) model.SetCheck(CheckBox::Check10, 1);
  else if (options.write) model.SetCheck(CheckBox::Check10, 0);
  ApplyEdits(options, model);
}

void PrepareSavedSettings(MainWindowModel& model, const std::string& plc) {
  Session& s = model.session();
  const fs::path base = fs::absolute(s.BaseFolder.empty() ? fs::current_path() : fs::path(s.BaseFolder)).lexically_normal();
  const fs::path target = fs::absolute(plc).lexically_normal();
  const fs::path folder = target.parent_path();
  if (folder != base) {
    for (TextBox box : {TextBox::txtInputFileName, TextBox::txtOutputFileName}) {
      const fs::path text = model.text(box);
      if (text.empty() || text.is_absolute()) continue;
      model.SetText(box, (base / text).lexically_normal().lexically_relative(folder).string());
    }
  }
  s.BaseFolder = folder.string();
  model.SetText(TextBox::txtParameterFileName, target.filename().string());
}

void SaveSettings(MainWindowModel& model) { WriteParameterFile(model); }

}  // namespace qbem::batch
