#pragma once
// The parameter file (".plc"): one line of 32 comma-separated fields holding one complete set of
// the main window's settings.
//
//   1..6   "2 Figures", "6 Figures", "Amplitude", "Real part", "Imaginary part", "Intensity"
//   7..10  input file, output stem, parameter file, sub name                (texts, in quotes)
//   11,12  grid points Y, X       13,14  step Y (as entered), step X (rounded, integer)
//   15,16  normalisation, dB      17..21 lower cutoff, height factor, azimuth, elevation, interval
//   22     hidden line "0"/"1"    23,24  legend Y, legend X                  (texts, in quotes)
//   25..28 scale Y, X per point, real value Y, X at point 0
//   29..31 "3D View", "2D Contour", "1 Figure"     32  Write (integer)
//
// Reading accepts blanks before a field and line breaks in place of commas; the first 32 fields
// count and anything after them is ignored. A text in quotes runs to the next quote (nothing is
// escaped), so Save refuses a text that holds a double quote.

#include <array>
#include <string>
#include <string_view>

#include "mainwindow/main_window_model.h"
#include "mainwindow/platform.h"

namespace qbem {

inline constexpr int kParameterFieldCount = 32;
inline constexpr std::string_view kParameterFileFilter =
    "All Files (*.*)|*.*|Parameter Files (*.plc)|*.plc|";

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
