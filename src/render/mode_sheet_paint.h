#pragma once
// Painting the Mode window's sheet (overview/mode_sheet.h): the six component maps on the left,
// Ex Ey Ez over Hx Hy Hz, each field's row with its colour bar; the transverse picture on the
// right (render/vector_paint.h); the closest modes below.
//
// A map is an image of the grid, point (i, j) one pixel with i to the right and j upwards, scaled
// smoothly into its square: viridis from the row's lowest to its highest value for the amplitude
// and the intensity, the diverging map about 0 for the real and imaginary parts.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <vector>

#include "overview/mode_sheet.h"

namespace qbem::ui {

// `best`: the closest modes, best first (the first three are shown; none: the line is left out).
void paintModeSheet(QPainter& painter, const QRectF& target, const ModeSheet& sheet,
                    const std::vector<ModeMatch>& best);

// The sheet painted on white into an image of `size`.
QImage renderModeSheet(const ModeSheet& sheet, const std::vector<ModeMatch>& best, QSize size);

// The sheet as the file `path` at `size`: SVG or PDF by its suffix (".svg", ".pdf"), else PNG; written
// under a temporary name and put into place when complete. Throws Error naming the file.
void saveModeSheet(const ModeSheet& sheet, const std::vector<ModeMatch>& best, const QString& path,
                   QSize size);

// "Closest modes: TE11 0.999, TM11 0.548, TE31 0.500".
QString closestModesText(const std::vector<ModeMatch>& best);

}  // namespace qbem::ui
