#pragma once
// The files of one mode: the six component files beside one stem (".ex", ".ey", ".ez", ".hx",
// ".hy", ".hz"), found from any one of them or from a stem the file-name commands make of one.
//
// The forms a name may take, with the stem they lead to:
//   te11.ex     a component file                      stem te11 (the other files: te11.ey, ...)
//   te11        the stem itself (the toolbar's form)  stem te11
//   te11ex      the stem with the dot taken out       stem te11, when files of te11 are there
//   te11ex.plc  the parameter file of such a stem     stem te11, likewise
// An upper-case extension (TE11.EX) leads to upper-case siblings first, then lower-case ones, and
// the other way round. A name that leads to no component file gives an empty set.

#include <array>
#include <optional>
#include <string>

#include "modes/circular_mode.h"

namespace qbem {

struct ModeFiles {
  std::string stem;                 // the path without the component's extension
  std::array<std::string, 6> path;  // by FieldComponent; empty where the component has no file

  const std::string& Path(modes::FieldComponent c) const { return path[static_cast<std::size_t>(c)]; }
  bool Has(modes::FieldComponent c) const { return !Path(c).empty(); }
  bool Empty() const;
  // How many of the six component files are there.
  int Count() const;
};

ModeFiles FindModeFiles(const std::string& name);

// The component a file's extension names ("te11.ex" is Ex), or none.
std::optional<modes::FieldComponent> ComponentOfFile(const std::string& path);

}  // namespace qbem
