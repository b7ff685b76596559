// The parameter file: its 32-field line, New, Save and Open.
//
// Reading. The contents are cut into fields: blanks and tabs before a field are skipped; a field
// in double quotes runs to the next double quote (line breaks included, nothing escaped) and may
// be followed by blanks only; any other field runs to the next comma or line break, its trailing
// blanks dropped. A comma or a line break ends a field; line breaks at the start of a field are
// skipped, so a file may hold one field per line. Reading stops after field 32. Only the first
// kParameterFileReadLimit bytes are read: a file whose 32 fields do not end within them is refused
// rather than read without bound.
//
// Field kinds: 7-10 and 22-24 are texts (in quotes or not); 14 and 32 are integers (a plain
// number rounded half to even, within 16 bits); the others are plain numbers. An empty number
// field reads 0. A text in quotes where a number is expected, or a number that is not plain
// decimal, is refused with the field and its line.

#include "mainwindow/parameter_file.h"

#include <sys/stat.h>

#include <cmath>

#include "core/box_path.h"
#include "core/error.h"
#include "core/number.h"
#include "core/plain_number.h"
#include "io/atomic_file.h"
#include "io/bounded_read.h"
#include "mainwindow/text_forms.h"

namespace qbem {
namespace {

enum class FieldKind { kText, kNumber, kInteger };

FieldKind KindOf(int field) {
  switch (field) {
    case 7: case 8: case 9: case 10: case 22: case 23: case 24: return FieldKind::kText;
    case 14: case 32: return FieldKind::kInteger;
    default: return FieldKind::kNumber;
  }
}

std::string FieldPlace(int line, int field) {
  return "line " + std::to_string(line) + ", field " + std::to_string(field);
}

// Cuts the fields out of the contents, one at a time.
class FieldReader {
 public:
  FieldReader(std::string_view contents, bool truncated) : s_(contents), truncated_(truncated) {}

  // Reads the next field into `token`; false when the contents end before a field starts.
  bool Next(std::string_view& token, bool& quoted, int& line) {
    while (pos_ < s_.size() && (IsBlank(s_[pos_]) || IsBreak(s_[pos_]))) {
      if (IsBreak(s_[pos_])) SkipBreak();
      else ++pos_;
    }
    if (pos_ >= s_.size()) {
      if (truncated_) TooLong();
      return false;
    }
    line = line_;
    quoted = s_[pos_] == '"';
    if (quoted) {
      const std::size_t start = ++pos_;
      const std::size_t close = s_.find('"', start);
      if (close == std::string_view::npos) {
        if (truncated_) TooLong();
        throw Error(FieldPlace(line, field_ + 1) + ": the text opened by a double quote is never closed");
      }
      for (std::size_t k = start; k < close; ++k) {
        if (s_[k] == '\n' || (s_[k] == '\r' && (k + 1 >= close || s_[k + 1] != '\n'))) ++line_;
      }
      token = s_.substr(start, close - start);
      pos_ = close + 1;
      while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
      if (pos_ < s_.size() && s_[pos_] != ',' && !IsBreak(s_[pos_])) {
        throw Error(FieldPlace(line_, field_ + 1) + ": " + QuoteForMessage(s_.substr(pos_, 20)) +
                    " follows the closing double quote; a comma is needed");
      }
    } else {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && s_[pos_] != ',' && !IsBreak(s_[pos_])) ++pos_;
      std::size_t end = pos_;
      while (end > start && IsBlank(s_[end - 1])) --end;
      token = s_.substr(start, end - start);
    }
    // A field that runs into the end of what was read may be cut short.
    if (pos_ >= s_.size() && truncated_) TooLong();
    if (pos_ < s_.size()) {
      if (s_[pos_] == ',') ++pos_;
      else SkipBreak();
    }
    ++field_;
    return true;
  }

  int line() const { return line_; }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
  static bool IsBreak(char c) { return c == '\r' || c == '\n'; }
  void SkipBreak() {
    if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }
  [[noreturn]] void TooLong() const {
    throw Error("the first " + std::to_string(kParameterFieldCount) + " fields do not end within the first " +
                std::to_string(kParameterFileReadLimit >> 20) + " MB (the file is not a parameter file)");
  }

  std::string_view s_;
  bool truncated_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int field_ = 0;
};

ParameterFields ParseFields(std::string_view contents, bool truncated) {
  ParameterFields fields;
  FieldReader reader(contents, truncated);
  for (int f = 1; f <= kParameterFieldCount; ++f) {
    std::string_view token;
    bool quoted = false;
    int line = 0;
    if (!reader.Next(token, quoted, line)) {
      const int count = f - 1;
      const std::string needed = ", " + std::to_string(kParameterFieldCount) + " are needed";
      if (count == 0) throw Error("the file holds no fields" + needed);
      const std::string fields_text = std::to_string(count) + (count == 1 ? " field" : " fields");
      if (fields.line[1] == fields.line[count]) {
        throw Error("line " + std::to_string(fields.line[1]) + " has " + fields_text + needed);
      }
      throw Error("the file ends after " + fields_text + " (on line " + std::to_string(fields.line[count]) + ")" +
                  needed);
    }
    fields.line[f] = line;
    if (token.find('\0') != std::string_view::npos) {
      throw Error(FieldPlace(line, f) + " holds a zero byte (the file is not a parameter file)");
    }
    const FieldKind kind = KindOf(f);
    if (kind == FieldKind::kText) {
      fields.text[f] = std::string(token);
      continue;
    }
    if (quoted) {
      throw Error(FieldPlace(line, f) + ": the text " + QuoteForMessage(token) + " stands where a number is expected");
    }
    double value = 0;
    if (!token.empty()) {
      const PlainNumber number = ParsePlainNumber(token);
      if (number.status == PlainNumberStatus::kNotANumber) {
        throw Error(FieldPlace(line, f) + ": " + QuoteForMessage(token) + " is not a number");
      }
      if (number.status == PlainNumberStatus::kOutOfRange) {
        throw Error(FieldPlace(line, f) + ": " + QuoteForMessage(token) + " is out of range");
      }
      value = number.value;
    }
    if (kind == FieldKind::kInteger) {
      const double rounded = RoundHalfEven(value);
      if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        throw Error(FieldPlace(line, f) + ": " + QuoteForMessage(token) +
                    " does not fit a 16-bit integer (-32768 to 32767)");
      }
      value = rounded;
    }
    fields.value[f] = value;
  }
  return fields;
}

// The number a box's text stands for, as Save writes it.
std::string NumberField(const MainWindowModel& model, TextBox box, std::string_view label) {
  const double value = TextToNumber(model.text(box));
  if (!std::isfinite(value)) {
    throw Error(std::string(label) + " " + QuoteForMessage(model.text(box)) +
                " is too large to be stored in the parameter file");
  }
  return NumberToText(value);
}

std::string TextField(std::string_view text, std::string_view label) {
  if (text.find('"') != std::string_view::npos) {
    throw Error(std::string(label) + " " + QuoteForMessage(text) +
                " holds a double quote, which the parameter file cannot store");
  }
  std::string field = "\"";
  field += text;
  field += "\"";
  return field;
}

std::string PathText(const MainWindowModel& model, TextBox box) {
  return model.path_case() == PathCase::kFold ? LowerCase(model.text(box)) : model.text(box);
}

std::string Flag(bool selected) { return selected ? "1" : "0"; }

// A check box state from a parameter file field; 0, 1 and 2 are the states a box takes.
int CheckState(double value, int line, int field, std::string_view token) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= 0 && rounded <= 2)) {
    throw Error(FieldPlace(line, field) + ": " + QuoteForMessage(token) +
                " is not a check box state (0, 1 or 2)");
  }
  return static_cast<int>(rounded);
}

}  // namespace

ParameterFields ParseParameterFields(std::string_view contents) { return ParseFields(contents, false); }

std::string FormatParameterLine(const MainWindowModel& model) {
  const Controls& c = model.controls();
  const double step = TextToNumber(c.txtStepXY);
  const double step_rounded = std::isfinite(step) ? RoundHalfEven(step) : step;
  if (!(step_rounded >= -32768.0 && step_rounded <= 32767.0)) {
    throw Error("Step X,Y " + QuoteForMessage(c.txtStepXY) +
                " does not fit a 16-bit integer (-32768 to 32767); the parameter file needs a step that does");
  }
  const std::string fields[kParameterFieldCount] = {
      Flag(c.Option1),
      Flag(c.Option2),
      Flag(c.Option3),
      Flag(c.Option4),
      Flag(c.Option5),
      Flag(c.Option6),
      TextField(PathText(model, TextBox::txtInputFileName), "Input File Name"),
      TextField(PathText(model, TextBox::txtOutputFileName), "Output File Name"),
      TextField(PathText(model, TextBox::txtParameterFileName), "Parameter File Name"),
      TextField(LowerCase(c.txtSubName), "SubName"),
      NumberField(model, TextBox::txtDataXY, "Data X,Y"),
      NumberField(model, TextBox::txtDataXY, "Data X,Y"),
      NumberToText(step),
      NumberToText(step_rounded),
      std::to_string(c.chkNormalization),
      std::to_string(c.chkDBTransformation),
      NumberField(model, TextBox::txtLowerCutoff, "Lower Cutoff"),
      NumberField(model, TextBox::txtHeightFactor, "Height Factor"),
      NumberField(model, TextBox::txtAzimuthal, "Azimuthal"),
      NumberField(model, TextBox::txtElevation, "Elevation"),
      NumberField(model, TextBox::txtContour, "Contour Interval"),
      TextField(std::to_string(c.chkHiddenLine), "Hidden Line"),
      TextField(LowerCase(c.txtLegendY), "Legend Y"),
      TextField(LowerCase(c.txtLegendX), "Legend X"),
      NumberField(model, TextBox::txtReducedRateY, "Scale Y"),
      NumberField(model, TextBox::txtReducedRateX, "Scale X"),
      NumberField(model, TextBox::txtRealValueY, "Real Value Y(0)"),
      NumberField(model, TextBox::txtRealValueX, "Real Value X(0)"),
      Flag(c.Option7),
      Flag(c.Option8),
      Flag(c.Option9),
      std::to_string(c.Check10),
  };
  std::string line;
  for (int f = 0; f < kParameterFieldCount; ++f) {
    if (f > 0) line.push_back(',');
    line += fields[f];
  }
  line += "\r\n";
  return line;
}

void NewParameterFile(MainWindowModel& model) {
  for (TextBox box : {TextBox::txtOutputFileName, TextBox::txtInputFileName, TextBox::txtParameterFileName,
                      TextBox::txtSubName, TextBox::txtDataXY, TextBox::txtStepXY}) {
    model.SetText(box, "");
  }
  model.SetCheck(CheckBox::chkNormalization, 0);
  model.SetCheck(CheckBox::chkDBTransformation, 0);
  model.SetText(TextBox::txtLowerCutoff, "");
  model.SetText(TextBox::txtHeightFactor, "");
  model.SetText(TextBox::txtAzimuthal, "225");
  model.SetText(TextBox::txtElevation, "45");
  model.SetText(TextBox::txtContour, "");
  model.SelectOption(OptionButton::Option1);
  model.SelectOption(OptionButton::Option3);
  model.SetCheck(CheckBox::chkHiddenLine, 0);
  for (TextBox box : {TextBox::txtLegendY, TextBox::txtLegendX, TextBox::txtReducedRateY,
                      TextBox::txtReducedRateX, TextBox::txtRealValueY, TextBox::txtRealValueX}) {
    model.SetText(box, "");
  }
}

void WriteParameterFile(MainWindowModel& model) {
  const std::string path = ResolveBoxPath(model.text(TextBox::txtParameterFileName), model.session().BaseFolder);
  if (path.empty()) throw Error("Could not save the parameter file: the Parameter File Name box is empty");
  std::string line;
  try {
    line = FormatParameterLine(model);
  } catch (const Error& e) {
    throw Error("Could not save " + path + ": " + e.what());
  }
  // The new file takes the old one's place by a rename, which a read-only file would not stop:
  // keep the protection the user asked for (no write permission for anyone).
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) {
    throw Error("Could not save " + path + ": the file is read-only");
  }
  AtomicFile file(path);
  file.Write(line);
  file.Commit();

  Session& s = model.session();
  const Controls& c = model.controls();
  s.InputFileName = PathText(model, TextBox::txtInputFileName);
  s.OutputFileName = PathText(model, TextBox::txtOutputFileName);
  s.ParameterFileName = PathText(model, TextBox::txtParameterFileName);
  s.SubName = LowerCase(c.txtSubName);
  s.LegendY = LowerCase(c.txtLegendY);
  s.LegendX = LowerCase(c.txtLegendX);
  s.DataY = TextToNumber(c.txtDataXY);
  s.DataX = s.DataY;
  s.StepY = TextToNumber(c.txtStepXY);
  s.StepX = ToInt16(s.StepY, "Step X,Y");
  s.Normalization = c.chkNormalization;
  s.DBTransformation = c.chkDBTransformation;
  s.LowerCutoff = TextToNumber(c.txtLowerCutoff);
  s.HeightFactor = TextToNumber(c.txtHeightFactor);
  s.Azimuthal = TextToNumber(c.txtAzimuthal);
  s.Elevation = TextToNumber(c.txtElevation);
  s.ContourInterval = TextToNumber(c.txtContour);
  s.ReducedRateY = TextToNumber(c.txtReducedRateY);
  s.ReducedRateX = TextToNumber(c.txtReducedRateX);
  s.RealValueY = TextToNumber(c.txtRealValueY);
  s.RealValueX = TextToNumber(c.txtRealValueX);
  s.HiddenLine = std::to_string(c.chkHiddenLine);
}

bool SaveParameterFile(MainWindowModel& model, Platform& platform) {
  try {
    WriteParameterFile(model);
    return true;
  } catch (const Error& e) {
    platform.ShowMessage(e.what());
    return false;
  }
}

void RestoreParameterFile(MainWindowModel& model, const std::string& path) {
  ParameterFields f;
  try {
    const FilePrefix prefix = ReadFilePrefix(path, kParameterFileReadLimit);
    f = ParseFields(prefix.bytes, prefix.truncated);
  } catch (const Error& e) {
    throw Error("Could not open " + path + ": " + e.what());
  }

  Session& s = model.session();
  s.BaseFolder = BaseFolderOf(path);
  int field = 0;  // the field being restored, for the message of a failure
  try {
    field = 8;
    model.SetText(TextBox::txtOutputFileName, f.text[8]);
    s.OutputFileName = f.text[8];
    field = 7;
    model.SetText(TextBox::txtInputFileName, f.text[7]);
    s.InputFileName = f.text[7];
    field = 9;
    model.SetText(TextBox::txtParameterFileName, f.text[9]);
    s.ParameterFileName = f.text[9];
    field = 10;
    model.SetText(TextBox::txtSubName, f.text[10]);
    s.SubName = f.text[10];
    field = 11;
    model.SetText(TextBox::txtDataXY, NumberToSignedText(f.value[11]));
    s.DataY = f.value[11];
    s.DataX = f.value[12];
    field = 13;
    model.SetText(TextBox::txtStepXY, NumberToSignedText(f.value[13]));
    s.StepY = f.value[13];
    s.StepX = static_cast<int16_t>(f.value[14]);
    field = 15;
    model.SetCheck(CheckBox::chkNormalization, CheckState(f.value[15], f.line[15], 15, NumberToText(f.value[15])));
    s.Normalization = f.value[15];
    field = 16;
    model.SetCheck(CheckBox::chkDBTransformation,
                   CheckState(f.value[16], f.line[16], 16, NumberToText(f.value[16])));
    s.DBTransformation = f.value[16];
    const struct {
      TextBox box;
      Number Session::*variable;
    } numbers[] = {{TextBox::txtLowerCutoff, &Session::LowerCutoff},
                   {TextBox::txtHeightFactor, &Session::HeightFactor},
                   {TextBox::txtAzimuthal, &Session::Azimuthal},
                   {TextBox::txtElevation, &Session::Elevation},
                   {TextBox::txtContour, &Session::ContourInterval}};
    for (int k = 0; k < 5; ++k) {
      field = 17 + k;
      model.SetText(numbers[k].box, NumberToSignedText(f.value[17 + k]));
      s.*(numbers[k].variable) = f.value[17 + k];
    }
    field = 22;
    std::string_view hidden_text = f.text[22];
    while (!hidden_text.empty() && (hidden_text.front() == ' ' || hidden_text.front() == '\t')) hidden_text.remove_prefix(1);
    while (!hidden_text.empty() && (hidden_text.back() == ' ' || hidden_text.back() == '\t')) hidden_text.remove_suffix(1);
    const PlainNumber hidden = ParsePlainNumber(hidden_text);
    if (hidden.status != PlainNumberStatus::kOk) {
      throw Error(FieldPlace(f.line[22], 22) + ": " + QuoteForMessage(f.text[22]) +
                  " is not a check box state (0, 1 or 2)");
    }
    model.SetCheck(CheckBox::chkHiddenLine, CheckState(hidden.value, f.line[22], 22, f.text[22]));
    s.HiddenLine = f.text[22];
    field = 23;
    model.SetText(TextBox::txtLegendY, f.text[23]);
    s.LegendY = f.text[23];
    field = 24;
    model.SetText(TextBox::txtLegendX, f.text[24]);
    s.LegendX = f.text[24];
    field = 25;
    model.SetText(TextBox::txtReducedRateY, NumberToSignedText(f.value[25]));
    s.ReducedRateY = f.value[25];
    field = 26;
    model.SetText(TextBox::txtReducedRateX, NumberToSignedText(f.value[26]));
    s.ReducedRateX = f.value[26];
    field = 27;
    model.SetText(TextBox::txtRealValueY, NumberToSignedText(f.value[27]));
    s.RealValueY = f.value[27];
    field = 28;
    model.SetText(TextBox::txtRealValueX, NumberToSignedText(f.value[28]));
    s.RealValueX = f.value[28];
    const struct {
      OptionButton button;
      int field;
    } options[] = {{OptionButton::Option1, 1},  {OptionButton::Option2, 2},  {OptionButton::Option3, 3},
                   {OptionButton::Option4, 4},  {OptionButton::Option5, 5},  {OptionButton::Option6, 6},
                   {OptionButton::Option7, 29}, {OptionButton::Option8, 30}, {OptionButton::Option9, 31}};
    for (const auto& o : options) {
      field = o.field;
      model.SetOption(o.button, f.value[o.field] != 0);
    }
    field = 32;
    model.SetCheck(CheckBox::Check10, CheckState(f.value[32], f.line[32], 32, NumberToText(f.value[32])));
  } catch (const Error& e) {
    const std::string what = e.what();
    const std::string place = what.rfind("line ", 0) == 0 ? what : FieldPlace(f.line[field], field) + ": " + what;
    throw Error("Could not open " + path + ": " + place + "; the fields before it were restored");
  }
}

bool OpenParameterFile(MainWindowModel& model, Platform& platform) {
  FileDialogState& dialog = model.CommonDialog1();
  dialog.Filter = kParameterFileFilter;
  dialog.FilterIndex = 2;
  const std::optional<std::string> chosen = platform.ShowOpenDialog(dialog);
  if (!chosen) return false;  // cancelled: nothing changes
  dialog.FileName = *chosen;
  try {
    RestoreParameterFile(model, *chosen);
    return true;
  } catch (const Error& e) {
    platform.ShowStatus(e.what());
    return false;
  }
}

}  // namespace qbem
