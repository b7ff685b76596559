#pragma once
// The one way into a field's values, whatever holds them: a field data file, a NumPy .npy array,
// an HDF5 dataset or a MATLAB variable. The kind is told by the file's first bytes, never by its
// name, so a field data file is read as one whatever it is called. `name` is the input's name as
// the box "Input File Name" holds it (field_input.h: a container may name its dataset after a
// ":"), with any folder already resolved.

#include <cstddef>
#include <string>
#include <vector>

#include "core/grid.h"
#include "fielddata/container_field.h"
#include "fielddata/field_file.h"
#include "fielddata/field_input.h"

namespace qbem {

enum class FieldFormat { kFieldFile, kNpy, kHdf5, kMat };
std::ostream& operator<<(std::ostream& out, FieldFormat format);

// A file that cannot be read is taken as a field data file, whose reading then says why.
FieldFormat FieldFormatOf(const std::string& file);

// The chosen quantity of points (1..data_x, 1..data_y) into `full`, as ParseFieldData gives it
// for a field data file. Throws Error naming the file (and dataset) and the reason.
void ReadFieldQuantity(const std::string& name, int data_x, int data_y, FieldQuantity quantity,
                       Grid2D<double>& full);

// Both parts of points (1..side, 1..side).
void ReadFieldParts(const std::string& name, int side, Grid2D<double>& re, Grid2D<double>& im);

// The grid points per side: a field data file's second header item, an array's side.
double ReadFieldSide(const std::string& name);

// A container file's square 2-D datasets, for a chooser; empty for any other file.
std::vector<std::string> FieldDatasetNames(const std::string& file);

}  // namespace qbem
