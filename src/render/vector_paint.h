#pragma once
// Painting a transverse-field picture into any QPainter (a widget, an image, SVG, PDF).

#include <QPainter>
#include <QRectF>

#include "analysis/transverse_picture.h"

namespace qbem::ui {

// Paints `picture` into `target` on white, the caption at its top.
void paintTransversePicture(QPainter& painter, const QRectF& target, const TransversePicture& picture);

}  // namespace qbem::ui
