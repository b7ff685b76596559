#pragma once
// A field in a NumPy .npy file: a square 2-D array of complex128 ("<c16"), complex64 ("<c8"),
// float64 ("<f8") or float32 ("<f4") values, element [i-1, j-1] being grid point (i, j), so that
// the array in C order runs through the points in the order of a field data file's pairs. A real
// array holds real parts; its imaginary parts are 0. Single precision widens to double exactly.
// Either byte order and either memory order (fortran_order) are read.
//
// The format: the magic "\x93NUMPY", a version byte pair (1.0, 2.0 or 3.0), the header's length
// (2 bytes little-endian in 1.0, 4 bytes after), the header (a Python dict literal with 'descr',
// 'fortran_order' and 'shape'), then the elements.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/grid.h"
#include "fielddata/field_file.h"

namespace qbem {

// Whether the bytes start as a .npy file does; the readers then take it as one, whatever its name.
bool IsNpyData(std::string_view bytes);

struct NpyField {
  bool complex = false;     // complex, else real
  bool single = false;      // complex64 / float32, else complex128 / float64
  bool big_endian = false;  // ">" in the descr
  std::size_t element_size() const { return (complex ? 2 : 1) * (single ? 4 : 8); }
  bool fortran_order = false;
  std::size_t side = 0;   // rows = columns
  std::string_view data;  // side * side elements
};

// Checks the header and the size; throws Error naming the file and what is wrong (not a field's
// dtype, not 2-D, not square, larger than kMaxNpySide points per side, fewer bytes than the shape
// needs).
inline constexpr std::size_t kMaxNpySide = 32767;  // the grid's indices are 16-bit integers
NpyField ParseNpyField(std::string_view bytes, const std::string& path);

// The value (re, im) of grid point (i, j), both from 1.
void NpyElement(const NpyField& field, std::size_t i, std::size_t j, double& re, double& im);

// As ParseFieldData for a text: the chosen quantity of points (1..data_x, 1..data_y) into `full`;
// the grid in "Data X,Y" may be smaller than the array, never larger.
void ParseNpyFieldData(std::string_view bytes, const std::string& path, int data_x, int data_y,
                       FieldQuantity quantity, Grid2D<double>& full);

}  // namespace qbem
