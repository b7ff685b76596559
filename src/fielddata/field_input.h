#pragma once
// The name of a field input, as the box "Input File Name" holds it. A field data file or a .npy
// array is a file name alone. A container file (HDF5, MATLAB) may be followed by what to read
// from it:
//
//   run.h5                      the only 2-D dataset in the file
//   run.h5:/fields/ex           that dataset
//   run.h5:re=/ex_re;im=/ex_im  two real datasets, the real and the imaginary parts
//   run.mat:Ex, run.mat:re=ExRe;im=ExIm   the same with MATLAB variables
//
// The file name ends at the first ":" after an extension of a container (".h5", ".hdf5", ".he5",
// ".mat", in any case), so a folder with a ":" in its name stays part of the file name.

#include <string>
#include <string_view>

namespace qbem {

struct FieldInput {
  std::string file;     // the file to open
  std::string dataset;  // one complex or real dataset; empty: the only one
  std::string re, im;   // or two real datasets (both set)
  bool two_parts() const { return !re.empty() || !im.empty(); }
  bool selected() const { return !dataset.empty() || two_parts(); }
  // The dataset, or the real part's, as messages and file names show it.
  const std::string& shown_dataset() const { return two_parts() ? re : dataset; }
};

FieldInput ParseFieldInput(std::string_view name);
std::string FieldInputName(const FieldInput& input);

// Whether a name's file part ends in a container's extension (a hint for choosers; the readers
// go by the file's first bytes).
bool HasContainerExtension(std::string_view file);

}  // namespace qbem
