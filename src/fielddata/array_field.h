#pragma once
// A field held as an array in a container file (a NumPy .npy file, an HDF5 dataset, a MATLAB
// variable): element [i-1, j-1] is grid point (i, j). The quantity of each element goes into the
// full-grid array by the rules of a field data file's pairs, so every input gives the same grid
// for the same values.
//
// ArrayField        the complex values of a square array, widened to double, in grid order.
// FillQuantity      the chosen quantity of points (1..data_x, 1..data_y), from any element source;
//                   the first value that is not a finite number, in scan order, is refused.
// ArrayFieldData    FillQuantity over an ArrayField, after checking that the grid fits the array.

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/grid.h"
#include "fielddata/field_file.h"

namespace qbem {

struct ArrayField {
  std::size_t side = 0;        // rows = columns
  std::vector<double> re, im;  // side * side values each, point (i, j) at (i-1) * side + (j-1)
};

// "at [1, 0], grid point (2, 1)": where an element is, in the array's indices and the grid's.
std::string ElementPlace(int i, int j);

// `element(i, j, re, im)` gives point (i, j); `fail(reason)` throws, the reason ending in the
// element's place. Allocates `full` with bounds 0..data_x by 0..data_y.
template <typename Element, typename Fail>
void FillQuantity(int data_x, int data_y, FieldQuantity quantity, Grid2D<double>& full, Element element,
                  Fail fail, const std::string& what) {
  try {
    full.Allocate(static_cast<std::size_t>(data_x), static_cast<std::size_t>(data_y));
  } catch (const std::bad_alloc&) {
    throw Error("Not enough memory for the grid of " + what);
  }
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  for (int i = 1; i <= data_x; ++i) {
    double* row = &full(static_cast<std::size_t>(i), 0);
    for (int j = 1; j <= data_y; ++j) {
      double re = 0, im = 0;
      element(i, j, re, im);
      if (std::isnan(re) || std::isnan(im)) fail("holds NaN, which is not a number, " + ElementPlace(i, j));
      if (!std::isfinite(re) || !std::isfinite(im))
        fail("holds a value that is not a finite number " + ElementPlace(i, j));
      switch (quantity) {
        case FieldQuantity::kRealPart:
          row[j] = re;
          break;
        case FieldQuantity::kImaginaryPart:
          row[j] = im;
          break;
        case FieldQuantity::kAmplitude:
        case FieldQuantity::kIntensity: {
          // As from a field data file: the imaginary part in single precision.
          if (!(std::fabs(im) <= kFloatMax)) {
            fail("holds an imaginary part too large for the single precision in which " +
                 std::string(FieldQuantityCaption(quantity)) + " takes it (at most 3.4E+38) " +
                 ElementPlace(i, j));
          }
          const double im_single = static_cast<float>(im);
          const double sum = re * re + im_single * im_single;
          const double value = quantity == FieldQuantity::kIntensity ? sum : std::sqrt(sum);
          if (!std::isfinite(value)) {
            fail("holds a value whose " + std::string(FieldQuantityCaption(quantity)) +
                 " is beyond the range of numbers " + ElementPlace(i, j));
          }
          row[j] = value;
          break;
        }
      }
    }
  }
}

// `what` names the source in messages: HDF5 file "f.h5", dataset "/ex".
void ArrayFieldData(const ArrayField& field, const std::string& what, int data_x, int data_y,
                    FieldQuantity quantity, Grid2D<double>& full);

}  // namespace qbem
