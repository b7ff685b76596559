// The parameter file: its 32-field line, New, Save and Open.
//
// Reading. The contents are cut into fields: blanks and tabs before a field are skipped; a field
// in double quotes runs to the next double quote (line breaks included, nothing escaped) and may
// be followed by blanks only; any other field runs to the next comma or line break, its trailing
// blanks dropped. A comma or a line break ends a field; line breaks at the start of a field are
// skipped, so a file may hold one field per line. Reading stops after field 32. Only the first
// kParameterFileReadLimit bytes are read: a file whose 32 fields do not end within them is refused
// rather than read without bound. A UTF-8 byte order mark at the start is skipped. A text field
// that is not UTF-8 comes from an older file in code page 932 and is decoded from it.
//
// What each field holds, how it is written and how it is restored: kParameterFields.

#include "mainwindow/parameter_file.h"

#include <cmath>
#include <ostream>

#include "core/box_path.h"
#include "core/error.h"
#include "core/number.h"
#include "core/plain_number.h"
#include "export/code_page.h"
#include "io/atomic_file.h"
#include "io/bounded_read.h"
#include "mainwindow/text_forms.h"

namespace qbem {

std::ostream& operator<<(std::ostream& os, FieldKind kind) {
  switch (kind) {
    case FieldKind::kText:
      return os << "Text";
    case FieldKind::kNumber:
      return os << "Number";
    case FieldKind::kInteger:
      return os << "Integer";
  }
  return os << "FieldKind(" << static_cast<int>(kind) << ")";
}

std::ostream& operator<<(std::ostream& os, FieldHolds holds) {
  switch (holds) {
    case FieldHolds::kOptionState:
      return os << "OptionState";
    case FieldHolds::kPathText:
      return os << "PathText";
    case FieldHolds::kLowerText:
      return os << "LowerText";
    case FieldHolds::kTypedText:
      return os << "TypedText";
    case FieldHolds::kBoxNumber:
      return os << "BoxNumber";
    case FieldHolds::kNumberCopy:
      return os << "NumberCopy";
    case FieldHolds::kCheckState:
      return os << "CheckState";
    case FieldHolds::kCheckStateText:
      return os << "CheckStateText";
  }
  return os << "FieldHolds(" << static_cast<int>(holds) << ")";
}
namespace {

// The table is whole: every field in its place, every place in the restore order taken once, and
// a copy right after the field whose box it copies.
constexpr bool IsWholeTable(const std::array<ParameterField, kParameterFieldCount>& fields) {
  std::array<bool, kParameterFieldCount + 1> restored{};
  for (int k = 0; k < kParameterFieldCount; ++k) {
    const ParameterField& f = fields[k];
    if (f.index != k + 1 || f.restore < 1 || f.restore > kParameterFieldCount || restored[f.restore])
      return false;
    restored[f.restore] = true;
    if (f.holds == FieldHolds::kNumberCopy &&
        (k == 0 || fields[k - 1].control != f.control || fields[k - 1].restore + 1 != f.restore)) {
      return false;
    }
  }
  return true;
}
static_assert(IsWholeTable(kParameterFields));

// The fields in the order Open restores them.
constexpr std::array<const ParameterField*, kParameterFieldCount> RestoreOrder() {
  std::array<const ParameterField*, kParameterFieldCount> order{};
  for (const ParameterField& f : kParameterFields) order[f.restore - 1] = &f;
  return order;
}

// Sets a Session variable to a field's value: its text, or its number in the variable's type.
void SetVariable(Session& s, const SessionVariable& variable, const std::string& text, double value) {
  struct {
    Session& s;
    const std::string& text;
    double value;
    void operator()(std::monostate) const {}
    void operator()(std::string Session::*v) const { s.*v = text; }
    void operator()(Number Session::*v) const { s.*v = value; }
    void operator()(int16_t Session::*v) const { s.*v = static_cast<int16_t>(value); }
    void operator()(double Session::*v) const { s.*v = value; }
  } set{s, text, value};
  std::visit(set, variable);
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
      if (IsBreak(s_[pos_]))
        SkipBreak();
      else
        ++pos_;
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
      if (s_[pos_] == ',')
        ++pos_;
      else
        SkipBreak();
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
  // A byte order mark, as an editor may put at the start of a UTF-8 file, is not part of field 1.
  if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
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
      throw Error("the file ends after " + fields_text + " (on line " + std::to_string(fields.line[count]) +
                  ")" + needed);
    }
    fields.line[f] = line;
    if (token.find('\0') != std::string_view::npos) {
      throw Error(FieldPlace(line, f) + " holds a zero byte (the file is not a parameter file)");
    }
    const FieldKind kind = kParameterFields[f - 1].kind;
    if (kind == FieldKind::kText) {
      fields.text[f] = TextFromOlderFile(token);
      continue;
    }
    if (quoted) {
      throw Error(FieldPlace(line, f) + ": the text " + QuoteForMessage(token) +
                  " stands where a number is expected");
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
      if (!FitsInt16(rounded)) {
        throw Error(FieldPlace(line, f) + ": " + QuoteForMessage(token) + " does not fit " +
                    std::string(kInt16Range));
      }
      value = rounded;
    }
    fields.value[f] = value;
  }
  return fields;
}

// The number a box's text stands for, as Save writes it.
std::string NumberField(double value, std::string_view box_text, std::string_view label) {
  if (!std::isfinite(value)) {
    throw Error(std::string(label) + " " + QuoteForMessage(box_text) +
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

// One field as Save stores it: the text in the line, and the text or number the Session keeps.
struct StoredField {
  std::string field;
  std::string text;
  double value = 0;
};

StoredField Store(const MainWindowModel& model, const ParameterField& f) {
  const Controls& c = model.controls();
  StoredField stored;
  switch (f.holds) {
    case FieldHolds::kOptionState:
      stored.value = c.option(std::get<OptionButton>(f.control)) ? 1 : 0;
      stored.field = NumberToText(stored.value);
      return stored;
    case FieldHolds::kPathText:
    case FieldHolds::kLowerText:
    case FieldHolds::kTypedText: {
      // A legend keeps what the user wrote, capitals and all, as the run that used it wrote it
      // into the XY data file: Save then Open gives the same run.
      const TextBox box = std::get<TextBox>(f.control);
      stored.text = f.holds == FieldHolds::kPathText    ? PathText(model, box)
                    : f.holds == FieldHolds::kLowerText ? LowerCase(c.text(box))
                                                        : c.text(box);
      stored.field = TextField(stored.text, f.label);
      return stored;
    }
    case FieldHolds::kBoxNumber:
    case FieldHolds::kNumberCopy: {
      const std::string& box_text = c.text(std::get<TextBox>(f.control));
      stored.value = TextToNumber(box_text);
      if (f.kind == FieldKind::kInteger) stored.value = RoundHalfEven(stored.value);
      stored.field = NumberField(stored.value, box_text, f.label);
      return stored;
    }
    case FieldHolds::kCheckState:
      stored.value = c.check(std::get<CheckBox>(f.control));
      stored.field = NumberToText(stored.value);
      return stored;
    case FieldHolds::kCheckStateText:
      stored.text = std::to_string(c.check(std::get<CheckBox>(f.control)));
      stored.field = TextField(stored.text, f.label);
      return stored;
  }
  return stored;
}

std::array<StoredField, kParameterFieldCount> StoreFields(const MainWindowModel& model) {
  const Controls& c = model.controls();
  // The step goes into a 16-bit field: say so before anything else is looked at.
  const double step = TextToNumber(c.txtStepXY);
  const double step_rounded = std::isfinite(step) ? RoundHalfEven(step) : step;
  if (!FitsInt16(step_rounded)) {
    throw Error("Step X,Y " + QuoteForMessage(c.txtStepXY) + " does not fit " + std::string(kInt16Range) +
                "; the parameter file needs a step that does");
  }
  std::array<StoredField, kParameterFieldCount> stored;
  for (int k = 0; k < kParameterFieldCount; ++k) stored[k] = Store(model, kParameterFields[k]);
  return stored;
}

std::string JoinFields(const std::array<StoredField, kParameterFieldCount>& stored) {
  std::string line;
  for (int k = 0; k < kParameterFieldCount; ++k) {
    if (k > 0) line.push_back(',');
    line += stored[k].field;
  }
  line += "\r\n";
  return line;
}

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

ParameterFields ParseParameterFields(std::string_view contents) {
  return ParseFields(contents, false);
}

std::string FormatParameterLine(const MainWindowModel& model) {
  return JoinFields(StoreFields(model));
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
  const std::string path =
      ResolveBoxPath(model.text(TextBox::txtParameterFileName), model.session().BaseFolder);
  if (path.empty()) throw Error("Could not save the parameter file: the Parameter File Name box is empty");
  std::array<StoredField, kParameterFieldCount> stored;
  try {
    stored = StoreFields(model);
  } catch (const Error& e) {
    throw Error("Could not save " + path + ": " + e.what());
  }
  // The new file takes the old one's place by a rename, which a read-only file would not stop:
  // keep the protection the user asked for (no write permission for anyone).
  if (IsReadOnlyFile(path)) throw Error("Could not save " + path + ": the file is read-only");
  AtomicFile file(path);
  file.Write(JoinFields(stored));
  file.Commit();

  Session& s = model.session();
  for (int k = 0; k < kParameterFieldCount; ++k) {
    SetVariable(s, kParameterFields[k].variable, stored[k].text, stored[k].value);
  }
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
    for (const ParameterField* p : RestoreOrder()) {
      const int n = field = p->index;
      switch (p->holds) {
        case FieldHolds::kOptionState:
          model.SetOption(std::get<OptionButton>(p->control), f.value[n] != 0);
          break;
        case FieldHolds::kPathText:
        case FieldHolds::kLowerText:
        case FieldHolds::kTypedText:
          model.SetText(std::get<TextBox>(p->control), f.text[n]);
          break;
        case FieldHolds::kBoxNumber:
          model.SetText(std::get<TextBox>(p->control), NumberToSignedText(f.value[n]));
          break;
        case FieldHolds::kNumberCopy:
          break;  // the box shows the field before
        case FieldHolds::kCheckState:
          model.SetCheck(std::get<CheckBox>(p->control),
                         CheckState(f.value[n], f.line[n], n, NumberToText(f.value[n])));
          break;
        case FieldHolds::kCheckStateText: {
          std::string_view state_text = f.text[n];
          while (!state_text.empty() && (state_text.front() == ' ' || state_text.front() == '\t')) {
            state_text.remove_prefix(1);
          }
          while (!state_text.empty() && (state_text.back() == ' ' || state_text.back() == '\t')) {
            state_text.remove_suffix(1);
          }
          const PlainNumber state = ParsePlainNumber(state_text);
          if (state.status != PlainNumberStatus::kOk) {
            throw Error(FieldPlace(f.line[n], n) + ": " + QuoteForMessage(f.text[n]) +
                        " is not a check box state (0, 1 or 2)");
          }
          model.SetCheck(std::get<CheckBox>(p->control), CheckState(state.value, f.line[n], n, f.text[n]));
          break;
        }
      }
      SetVariable(s, p->variable, f.text[n], f.value[n]);
    }
  } catch (const Error& e) {
    const std::string what = e.what();
    const std::string place =
        what.rfind("line ", 0) == 0 ? what : FieldPlace(f.line[field], field) + ": " + what;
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
