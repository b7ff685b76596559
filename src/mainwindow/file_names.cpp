// FindInputFile and MakeFileNames.
//
// The extension's dot is searched from the second-to-last character of the chosen name back to the
// start of its last component ("/" and "\" separate components), so a dot in a folder name
// (c:\data.old\field) is never taken for the extension's; a name whose last character is the dot
// has no extension. The grid size is the second header item of the field data file, read by the
// field data reader's own rules.

#include "mainwindow/file_names.h"

#include <ostream>

#include "core/error.h"
#include "core/number.h"
#include "fielddata/field_input.h"
#include "fielddata/field_reader.h"
#include "mainwindow/text_forms.h"

namespace qbem {
std::ostream& operator<<(std::ostream& os, FindForm form) {
  return os << (form == FindForm::kFull ? "full form" : "toolbar form");
}

std::size_t FindExtensionDot(std::string_view path) {
  if (path.size() < 2) return std::string_view::npos;
  for (std::size_t k = path.size() - 1; k-- > 0;) {
    if (path[k] == '.') return k;
    if (path[k] == '/' || path[k] == '\\') break;
  }
  return std::string_view::npos;
}

std::string DatasetStemPart(std::string_view dataset) {
  const std::size_t slash = dataset.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? dataset : dataset.substr(slash + 1);
  std::string part;
  for (const char c : last) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    part += plain ? c : '_';
  }
  return part.empty() ? "data" : part;
}

double ReadGridSize(const std::string& path) {
  try {
    return ReadFieldSide(path);
  } catch (const Error& e) {
    throw Error(std::string("Find File Name: ") + e.what());
  }
}

std::string OutputStemOf(const std::string& name, FindForm form) {
  const FieldInput input = ParseFieldInput(name);
  const std::size_t dot = FindExtensionDot(input.file);
  if (dot == std::string::npos) return "";
  std::string stem = input.file.substr(0, dot);
  if (form == FindForm::kFull) stem += input.file.substr(dot + 1);
  if (input.selected()) stem += "_" + DatasetStemPart(input.shown_dataset());
  return stem;
}

void DeriveFileNames(MainWindowModel& model, const std::string& name, FindForm form) {
  Session& s = model.session();
  model.SetText(TextBox::txtInputFileName, name);
  if (name.empty()) throw Error("Find File Name: no file name was chosen");
  // A dataset named after a container file's name is not part of the file's name; its last
  // name joins the stem, so each dataset of one file gets its own outputs.
  const FieldInput input = ParseFieldInput(name);
  const std::string& file = input.file;
  const std::size_t dot = FindExtensionDot(file);
  s.IndexI = dot == std::string::npos ? 0.0 : static_cast<double>(dot + 1);  // where the search stopped
  if (dot == std::string::npos) {
    throw Error("Find File Name: " + name +
                " has no extension, so no output or parameter file name was derived from it");
  }
  model.SetText(TextBox::txtOutputFileName, OutputStemOf(name, form));
  s.BaseFileName = model.text(TextBox::txtOutputFileName);
  model.SetText(TextBox::txtParameterFileName, s.BaseFileName + ".plc");
  model.SetText(TextBox::txtDataXY, NumberToSignedText(ReadGridSize(name)));
}

// A container file of several fields asks which one; a cancel leaves the name as it is, and the
// reading then lists the candidates.
std::string WithChosenDataset(Platform& platform, const std::string& name) {
  FieldInput input = ParseFieldInput(name);
  if (input.selected()) return name;
  std::vector<std::string> names;
  try {
    names = FieldDatasetNames(input.file);
  } catch (const Error&) {
    return name;  // the reading says what is wrong
  }
  if (names.size() < 2) return name;
  const std::optional<std::string> chosen =
      platform.ChooseItem("Choose a Field", "Fields in " + input.file + ":", names);
  if (!chosen) return name;
  input.dataset = *chosen;
  return FieldInputName(input);
}

bool FindInputFile(MainWindowModel& model, Platform& platform, FindForm form) {
  FileDialogState& dialog = model.CommonDialog1();
  dialog.Filter = kFieldFileFilter;
  dialog.FilterIndex = 2;
  if (form == FindForm::kFull) dialog.DialogTitle = kFieldFileDialogTitle;
  const std::optional<std::string> chosen = platform.ShowOpenDialog(dialog);
  if (!chosen) return false;  // cancelled: nothing changes
  dialog.FileName = *chosen;
  try {
    DeriveFileNames(model, WithChosenDataset(platform, *chosen), form);
    return true;
  } catch (const Error& e) {
    platform.ShowStatus(e.what());
    return false;
  }
}

void MakeFileNames(MainWindowModel& model) {
  const std::string& base = model.session().BaseFileName;
  const std::string stem = (model.path_case() == PathCase::kFold ? LowerCase(base) : base) +
                           LowerCase(model.text(TextBox::txtSubName));
  model.SetText(TextBox::txtParameterFileName, stem + ".plc");
  model.SetText(TextBox::txtOutputFileName, stem);
}

}  // namespace qbem
