#pragma once
// Painting the difference of two fields: its map (point (i, j) one pixel, i to the right, j
// upwards; the diverging colour map about 0 for |A| - |B|, viridis from 0 for |A - B|) beside its
// wireframe (every k-th line of the grid, at most 61 each way, seen from azimuth 225 and
// elevation 45 degrees, the heights up to half the picture's width, in the wireframe's blue),
// the caption lines above them.

#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <vector>

namespace qbem::ui {

struct DifferencePicture {
  std::size_t side = 0;
  std::vector<double> values;  // (i-1) * side + (j-1)
  bool signed_values = false;  // |A| - |B|
  QStringList caption;         // one line each
};

void paintDifferencePicture(QPainter& painter, const QRectF& target, const DifferencePicture& picture);

}  // namespace qbem::ui
