#pragma once
// The file-name commands. FindInputFile lets the user pick the field data file and derives from
// it the output stem (the name with its extension's dot taken out, or, from the toolbar, with the
// extension dropped), the parameter file name (stem + ".plc") and the grid size (the second value
// of the file). MakeFileNames appends the sub name to the stem the last FindInputFile derived.

#include <string>
#include <string_view>

#include "mainwindow/main_window_model.h"
#include "mainwindow/platform.h"

namespace qbem {

// The third pair offers the arrays of today's solvers (NumPy, HDF5, MATLAB) after the window's
// own two, so the preselected second pair stays the field data files.
inline constexpr std::string_view kFieldFileFilter =
    "All Files (*.*)|*.*|Files (*.ex,*.ey,*.ez,*.hx,*.hy,*.hz)|*.ex;*.ey;*.ez;*.hx;*.hy;*.hz|"
    "Arrays (*.npy,*.h5,*.hdf5,*.mat)|*.npy;*.h5;*.hdf5;*.he5;*.mat|";
inline constexpr std::string_view kFieldFileDialogTitle = "Input File Open";

// kFull: the button "Find File Name" and the menu; sets the dialog title, the stem keeps the
// extension's letters. kToolbar: the toolbar button; leaves the title, the stem drops the
// extension.
enum class FindForm : uint8_t { kFull, kToolbar };
std::ostream& operator<<(std::ostream& os, FindForm form);

// The position of the extension's dot in the last component of `path` ("/" or "\" separate
// components; a dot in the last character does not count), or npos when the name has none.
std::size_t FindExtensionDot(std::string_view path);

// Reads the grid points per side: the second header item of a field data file, the side of an
// array. Throws Error naming the file and the reason.
double ReadGridSize(const std::string& path);

// The output stem Find File Name derives from a field input's name (see DeriveFileNames); empty
// when the name has no extension.
std::string OutputStemOf(const std::string& name, FindForm form);

// What a dataset adds to the output stem: its last name, with every character but letters,
// digits, "_" and "-" made "_" ("/fields/E x" gives "E_x").
std::string DatasetStemPart(std::string_view dataset);

// The name with the field the user picks (Platform::ChooseItem) when it names a container file of
// several fields and none of them; else the name as it is.
std::string WithChosenDataset(Platform& platform, const std::string& name);

// Runs the command with the name the dialog gave. A cancel changes nothing; a failure ends the
// command, keeps the steps done before it and says why on the status bar. True when complete.
bool FindInputFile(MainWindowModel& model, Platform& platform, FindForm form);
// The steps after the dialog, for a chosen name; throws Error on a failure (what was set before
// it stays).
void DeriveFileNames(MainWindowModel& model, const std::string& name, FindForm form);

// The button "Make File Name with Sub Name" and the toolbar's "Make".
void MakeFileNames(MainWindowModel& model);

}  // namespace qbem
