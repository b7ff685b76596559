#include "fielddata/complex_grid.h"

#include <cmath>

#include "core/error.h"
#include "core/number.h"
#include "core/plain_number.h"
#include "fielddata/field_file.h"
#include "fielddata/npy_file.h"

namespace qbem {

ComplexGrid ReadComplexGrid(const std::string& path, int side) {
  ComplexGrid grid;
  grid.side = static_cast<std::size_t>(side);
  const FieldFileText bytes = ReadFieldFileText(path);
  if (IsNpyData(bytes)) {
    ParseNpyFieldData(bytes, path, side, side, FieldQuantity::kRealPart, grid.re);
    ParseNpyFieldData(bytes, path, side, side, FieldQuantity::kImaginaryPart, grid.im);
  } else {
    ParseFieldData(bytes, path, side, side, FieldQuantity::kRealPart, grid.re);
    ParseFieldData(bytes, path, side, side, FieldQuantity::kImaginaryPart, grid.im);
  }
  return grid;
}

ComplexGrid ReadWholeComplexGrid(const std::string& path) {
  const FieldFileText bytes = ReadFieldFileText(path);
  if (IsNpyData(bytes)) {
    const int side = static_cast<int>(ParseNpyField(bytes, path).side);
    return ReadComplexGrid(path, side);
  }
  const double size = ReadFieldFileHeader(path).grid_size;
  if (!(size >= 1 && size <= 32767 && size == std::floor(size))) {
    throw Error("Field data file \"" + path +
                "\": the grid size in line 1 must be a whole number from 1 to " + "32767, not " +
                QuoteForMessage(NumberToText(size)));
  }
  return ReadComplexGrid(path, static_cast<int>(size));
}

}  // namespace qbem
