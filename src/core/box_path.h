#pragma once
// Where a path typed into one of the main window's file boxes points. A relative path is taken
// from the folder of the parameter file last opened (Session::BaseFolder), so a parameter file
// that names its field data file and output stem without a folder gives the same run wherever the
// program was started; before any parameter file is opened it is taken from the working folder.
// The boxes keep the text as typed, and so does everything written from it (Save, the name of the
// XY data file inside the plotting program's parameter file): only opening and creating files
// goes through ResolveBoxPath.

#include <string>

namespace qbem {

// `text` itself when it is absolute, empty, or there is no base folder; else base_folder/text.
std::string ResolveBoxPath(const std::string& text, const std::string& base_folder);

// The folder that relative paths resolve against after opening the parameter file `path`: its
// parent folder, made absolute against the working folder.
std::string BaseFolderOf(const std::string& path);

}  // namespace qbem
