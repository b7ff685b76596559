/*
 * Reads a field's complex values over the full grid, at a side the caller gives or at the one the
 * file states; the second way settles the side first, then reads through the first.
 */
#include "fielddata/complex_grid.h"

#include <cmath>

#include "core/error.h"
#include "core/number.h"
#include "core/plain_number.h"
#include "fielddata/field_file.h"
#include "fielddata/field_reader.h"

namespace qbem {

ComplexGrid ReadComplexGrid(const std::string& path, int side) {
  ComplexGrid grid;
  grid.side = static_cast<std::size_t>(side);
  ReadFieldParts(path, side, grid.re, grid.im);
  return grid;
}

ComplexGrid ReadWholeComplexGrid(const std::string& path) {
  // An array says its side in its shape, which its reader has checked.
  if (FieldFormatOf(ParseFieldInput(path).file) != FieldFormat::kFieldFile)
    return ReadComplexGrid(path, static_cast<int>(ReadFieldSide(path)));
  const double size = ReadFieldFileHeader(path).grid_size;
  // The test is written as a negation so that NaN, which fails every comparison, is refused too.
  // 2.5 fails the floor test, and the cast to int below only sees values that fit.
  if (!(size >= 1 && size <= 32767 && size == std::floor(size))) {
    throw Error("Field data file \"" + path +
                "\": the grid size in line 1 must be a whole number from 1 to " + "32767, not " +
                QuoteForMessage(NumberToText(size)));
  }
  return ReadComplexGrid(path, static_cast<int>(size));
}

}  // namespace qbem
