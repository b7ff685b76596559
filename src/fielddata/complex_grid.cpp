#include "fielddata/complex_grid.h"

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

}  // namespace qbem
