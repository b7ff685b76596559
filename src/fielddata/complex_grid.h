#pragma once
// The complex values of a field's full grid as its file holds them, for the data exports: the
// pairs of a field data file, or the elements of an array (a real array's imaginary parts are
// 0). Read again from the file, as the Overview keeps only the sampled grid of one quantity.

#include <string>

#include "export/data_export.h"

namespace qbem {

// Points (1..side, 1..side); throws Error naming the file and the reason, as ReadFieldData would.
ComplexGrid ReadComplexGrid(const std::string& path, int side);

// The whole grid of a file, its size taken from the file itself: the second header item of a field
// data file (a whole number from 1 to 32767), or the shape of an array. For the analyses of
// whole fields (comparing two, naming a mode), which read no boxes. Throws Error naming the file.
ComplexGrid ReadWholeComplexGrid(const std::string& path);

}  // namespace qbem
