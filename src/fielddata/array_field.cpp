/*
 * Fills a full grid with one chosen quantity of a square complex array, after checking that the
 * grid fits inside it. FillQuantity pulls each point through the first callback and reports a bad
 * one through the second, which throws with the source's name in front.
 */
#include "fielddata/array_field.h"

namespace qbem {

std::string ElementPlace(int i, int j) {
  return "at [" + std::to_string(i - 1) + ", " + std::to_string(j - 1) + "], grid point (" +
         std::to_string(i) + ", " + std::to_string(j) + ")";
}

void ArrayFieldData(const ArrayField& field, const std::string& what, int data_x, int data_y,
                    FieldQuantity quantity, Grid2D<double>& full) {
  if (static_cast<std::size_t>(data_x) > field.side || static_cast<std::size_t>(data_y) > field.side) {
    throw Error(what + " holds a " + std::to_string(field.side) + " x " + std::to_string(field.side) +
                " array, but a grid of " + std::to_string(data_x) + " x " + std::to_string(data_y) +
                " points (\"Data X,Y\") was asked for");
  }
  const std::size_t side = field.side;
  FillQuantity(
      data_x, data_y, quantity, full,
      [&](int i, int j, double& re, double& im) {
        // Points count from 1, elements from 0: with side 4, point (2, 3) is element 1 * 4 + 2 =
        // 6. The stride is the array's side, so a smaller grid reads its leading corner.
        const std::size_t k = static_cast<std::size_t>(i - 1) * side + static_cast<std::size_t>(j - 1);
        re = field.re[k];
        im = field.im.empty() ? 0.0 : field.im[k];
      },
      [&](const std::string& reason) { throw Error(what + " " + reason); }, what);
}

}  // namespace qbem
