#pragma once
// The parameter file (".plc"): one line of 32 comma-separated fields holding one complete set of
// the main window's settings. kParameterFields below lists them, in the order of the line: what
// each holds, which control it comes from and goes back to, the Session variable it fills, and
// its place in the order in which Open restores them. Save, Open and this description all come
// from that one table, and the user guide's table of the fields is checked against it.
//
// Reading accepts blanks before a field and line breaks in place of commas; the first 32 fields
// count and anything after them is ignored. A text in quotes runs to the next quote (nothing is
// escaped), so Save refuses a text that holds a double quote.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

#include "mainwindow/main_window_model.h"
#include "mainwindow/platform.h"

namespace qbem {

inline constexpr int kParameterFieldCount = 32;

// How a field is read: a text (in quotes or not), a plain number (an empty field reads 0), or an
// integer (a plain number rounded half to even, within 16 bits).
enum class FieldKind : uint8_t { kText, kNumber, kInteger };

// What a field holds, which decides how Save writes it and how Open restores it.
enum class FieldHolds : uint8_t {
  kOptionState,     // an option button: 1 selected, 0 not; Open selects or clears it
  kPathText,        // a path box's text in quotes, lower-cased where file names ignore case
  kLowerText,       // a box's text in quotes, lower-cased (the sub name)
  kTypedText,       // a box's text in quotes as typed (the legends: a run writes them so)
  kBoxNumber,       // the number of a box's text; Open shows it with its sign's blank (" 61")
  kNumberCopy,      // the number of the box the field before came from, as this field's kind
                    // stores it; Open fills only the Session variable
  kCheckState,      // a check box's state (0, 1 or 2)
  kCheckStateText,  // a check box's state as a text in quotes ("0", "1" or "2")
};

// The enumerator's name without its k ("Text", "BoxNumber"), for test messages and traces.
std::ostream& operator<<(std::ostream& os, FieldKind kind);
std::ostream& operator<<(std::ostream& os, FieldHolds holds);

using ParameterControl = std::variant<TextBox, CheckBox, OptionButton>;
using SessionVariable = std::variant<std::monostate, std::string Session::*, Number Session::*,
                                     int16_t Session::*, double Session::*>;

struct ParameterField {
  int index;  // 1..32, its place in the line
  FieldKind kind;
  FieldHolds holds;
  ParameterControl control;  // the control it is saved from and restored to
  SessionVariable variable;  // the Session variable Save and Open set from it, if any
  int restore;               // 1..32, its place in the order in which Open restores the fields
  std::string_view label;    // the control's caption, as messages name it
  std::string_view guide;    // what the user guide's table of the fields calls it
};

// The table, with the enumerators spelt out once here instead of on every row.
constexpr std::array<ParameterField, kParameterFieldCount> ParameterFieldTable() {
  using enum FieldKind;
  using enum FieldHolds;
  using enum TextBox;
  using enum CheckBox;
  using enum OptionButton;
  // clang-format off: one field a line
  return {{
      {1, kNumber, kOptionState, Option1, {}, 23, "2 Figures", "2 Figures"},
      {2, kNumber, kOptionState, Option2, {}, 24, "6 Figures", "6 Figures"},
      {3, kNumber, kOptionState, Option3, {}, 25, "Amplitude", "Amplitude"},
      {4, kNumber, kOptionState, Option4, {}, 26, "Real part", "Real part"},
      {5, kNumber, kOptionState, Option5, {}, 27, "Imaginary part", "Imaginary part"},
      {6, kNumber, kOptionState, Option6, {}, 28, "Intensity", "Intensity"},
      {7, kText, kPathText, txtInputFileName, &Session::InputFileName, 2, "Input File Name", "input file"},
      {8, kText, kPathText, txtOutputFileName, &Session::OutputFileName, 1, "Output File Name",
       "output stem"},
      {9, kText, kPathText, txtParameterFileName, &Session::ParameterFileName, 3, "Parameter File Name",
       "parameter file"},
      {10, kText, kLowerText, txtSubName, &Session::SubName, 4, "SubName", "sub name"},
      {11, kNumber, kBoxNumber, txtDataXY, &Session::DataY, 5, "Data X,Y", "grid points Y"},
      {12, kNumber, kNumberCopy, txtDataXY, &Session::DataX, 6, "Data X,Y", "grid points X"},
      {13, kNumber, kBoxNumber, txtStepXY, &Session::StepY, 7, "Step X,Y", "step Y as typed"},
      {14, kInteger, kNumberCopy, txtStepXY, &Session::StepX, 8, "Step X,Y", "step X as a whole number"},
      {15, kNumber, kCheckState, chkNormalization, &Session::Normalization, 9, "Normalization",
       "normalisation"},
      {16, kNumber, kCheckState, chkDBTransformation, &Session::DBTransformation, 10, "DB-Transformation",
       "dB transformation"},
      {17, kNumber, kBoxNumber, txtLowerCutoff, &Session::LowerCutoff, 11, "Lower Cutoff", "lower cutoff"},
      {18, kNumber, kBoxNumber, txtHeightFactor, &Session::HeightFactor, 12, "Height Factor",
       "height factor"},
      {19, kNumber, kBoxNumber, txtAzimuthal, &Session::Azimuthal, 13, "Azimuthal", "azimuth"},
      {20, kNumber, kBoxNumber, txtElevation, &Session::Elevation, 14, "Elevation", "elevation"},
      {21, kNumber, kBoxNumber, txtContour, &Session::ContourInterval, 15, "Contour Interval",
       "contour interval"},
      {22, kText, kCheckStateText, chkHiddenLine, &Session::HiddenLine, 16, "Hidden Line",
       "hidden line (\"0\" or \"1\")"},
      {23, kText, kTypedText, txtLegendY, &Session::LegendY, 17, "Legend Y", "legend Y"},
      {24, kText, kTypedText, txtLegendX, &Session::LegendX, 18, "Legend X", "legend X"},
      {25, kNumber, kBoxNumber, txtReducedRateY, &Session::ReducedRateY, 19, "Scale Y", "scale Y"},
      {26, kNumber, kBoxNumber, txtReducedRateX, &Session::ReducedRateX, 20, "Scale X", "scale X"},
      {27, kNumber, kBoxNumber, txtRealValueY, &Session::RealValueY, 21, "Real Value Y(0)",
       "real value Y(0)"},
      {28, kNumber, kBoxNumber, txtRealValueX, &Session::RealValueX, 22, "Real Value X(0)",
       "real value X(0)"},
      {29, kNumber, kOptionState, Option7, {}, 29, "3D View", "3D View"},
      {30, kNumber, kOptionState, Option8, {}, 30, "2D Contour", "2D Contour"},
      {31, kNumber, kOptionState, Option9, {}, 31, "1 Figure", "1 Figure"},
      {32, kInteger, kCheckState, Check10, {}, 32, "Write", "Write"},
  }};
  // clang-format on
}
inline constexpr std::array<ParameterField, kParameterFieldCount> kParameterFields = ParameterFieldTable();

inline constexpr std::string_view kParameterFileFilter = "All Files (*.*)|*.*|Parameter Files (*.plc)|*.plc|";

// The 32 fields as read, by field number 1..32: `text` holds the text fields, `value` the number
// fields (the integer fields already rounded), `line` the line each field starts on.
struct ParameterFields {
  std::array<std::string, kParameterFieldCount + 1> text;
  std::array<double, kParameterFieldCount + 1> value{};
  std::array<int, kParameterFieldCount + 1> line{};
};
// Only this much of a parameter file is read; the 32 fields must end within it.
inline constexpr std::size_t kParameterFileReadLimit = 1 << 20;

// Reads the first 32 fields of a parameter file's contents; throws Error with a one-line reason
// ("line 1 has 31 fields, 32 are needed") on anything that does not fit.
ParameterFields ParseParameterFields(std::string_view contents);

// The line that Save writes for the model's controls (CR LF included); throws Error when a value
// cannot be stored (a step outside the 16-bit range, a text holding a double quote).
std::string FormatParameterLine(const MainWindowModel& model);

// File > New: clears the window for a new set of settings (Dimension, Write and the base file
// name stay).
void NewParameterFile(MainWindowModel& model);

// File > Save: writes the file named in txtParameterFileName, replacing it only once the whole
// line is written. Throws Error naming the file and the reason; a failed Save leaves the
// previous file and the Session as they were.
void WriteParameterFile(MainWindowModel& model);
// The command: WriteParameterFile, with a failure shown in a message box. True when written.
bool SaveParameterFile(MainWindowModel& model, Platform& platform);

// Reads `path` and restores the window from it. Throws Error naming the file and the reason.
// A failure up to the end of reading changes nothing; a failure while restoring keeps what was
// restored before it.
void RestoreParameterFile(MainWindowModel& model, const std::string& path);
// File > Open: the dialog, then RestoreParameterFile. A cancel ends the command and changes
// nothing; a failure is reported in one line on the status bar. True when restored.
bool OpenParameterFile(MainWindowModel& model, Platform& platform);

}  // namespace qbem
