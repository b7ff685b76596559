#pragma once
// The data exports: the numbers behind the pictures, for analysis in other tools. They are written
// beside the system's own export files and never in place of them.
//
//   NAME_grid.csv   "i,j,x,y,value": every sampled point after the transformation (ZData at
//                   GridX(i), GridY(j)), i outer, j inner, both from 1
//   NAME_grid.npy   ZData as a float64 array of shape (PointsX, PointsY), element [i-1, j-1]
//   NAME_field.csv  "i,j,re,im": the complex value of every point of the full grid, as read
//   NAME_field.npy  the same as a complex128 array of shape (DataX, DataY)
//
// CSV lines end with CR LF; numbers are the shortest text that reads back to the same double.
// .npy files are version 1.0, little-endian, C order, with the header padded to 64 bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/session.h"

namespace qbem {

// The complex values of the full grid, points (1..side, 1..side).
struct ComplexGrid {
  std::size_t side = 0;
  Grid2D<double> re, im;
};

// The digits of an index as the CSV files write it.
constexpr double CsvIndexDigits(std::size_t index) {
  double digits = 1;
  for (; index >= 10; index /= 10) ++digits;
  return digits;
}
// The longest line of NAME_grid.csv and of NAME_field.csv whose two indices have `index_digits`
// digits together: each is reserved whole, so a file's text grows without being copied.
inline constexpr double kMostCsvNumber = 24;  // "-2.2250738585072014e-308"
constexpr double GridCsvLineBound(double index_digits) {
  return index_digits + 3 * kMostCsvNumber + 4 + 2;  // four commas, CR LF
}
constexpr double FieldCsvLineBound(double index_digits) {
  return index_digits + 2 * kMostCsvNumber + 3 + 2;
}

// The header of a .npy file (magic, version, length, dict, padding) for a 2-D array in C order.
std::string NpyHeader(std::string_view descr, std::size_t rows, std::size_t cols);

std::string SampledGridCsv(const Session& session);
std::string SampledGridNpy(const Session& session);
std::string ComplexGridCsv(const ComplexGrid& grid);
std::string ComplexGridNpy(const ComplexGrid& grid);

// Writes each (path, contents) pair through AtomicFile: every file is created and written under a
// temporary name before the first is renamed into place, so a folder that takes no file (or a
// full disk) leaves all earlier files as they were. Throws Error naming the file and the reason.
void WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace qbem
