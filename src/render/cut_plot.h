#pragma once
// The plot of one or more line cuts (analysis/cut.h): the value against the distance along the cut
// (or the angle in degrees for a circle), with axes, tick labels, grid lines, a legend when there
// are several cuts, each cut in its own colour, and optionally a marker at the pointer's place.
// The Cut window paints it on the screen; Save Picture As and qbem-batch --cut write it as PNG,
// SVG or PDF from the same painting.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "analysis/cut.h"

namespace qbem::ui {

// The colour of cut n (0-based), distinct for the first eight and cycling after them.
QColor cutColour(int index);

// Where the plot's data go in a picture of a size, and the ranges of its axes.
struct CutPlotFrame {
  QRectF area;  // the data area inside the axes, in picture pixels
  double position_min = 0, position_max = 1, value_min = 0, value_max = 1;
  QPointF at(double position, double value) const;
  double positionAt(double picture_x) const;
};
CutPlotFrame cutPlotFrame(const std::vector<CutProfile>& profiles, QSize size);

// A marker on cut `profile` at its point `point` (indices into the profiles).
struct CutMarker {
  int profile = 0;
  std::size_t point = 0;
};

void paintCutPlot(QPainter& painter, const std::vector<CutProfile>& profiles, QSize size,
                  const QString& value_caption, std::optional<CutMarker> marker = std::nullopt);

// Writes the plot into `path` (PNG, SVG or PDF by its name); throws Error naming the file.
void saveCutPlot(const std::vector<CutProfile>& profiles, const QString& path, QSize size,
                 const QString& value_caption);

}  // namespace qbem::ui
