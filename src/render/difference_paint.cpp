/*
 * Draws one square grid of numbers twice, as a colour map on the left and as a projected wireframe
 * on the right, below the caption lines. The largest absolute value is found once and handed to
 * both halves, so colours and heights share one scale. The grid is drawn only when it holds
 * exactly side times side values, because both helpers index it without a check of their own.
 */
#include "render/difference_paint.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "render/colour_map.h"

namespace qbem::ui {
namespace {

constexpr int kMaxWireLines = 61;
constexpr double kAzimuthDegrees = 225, kElevationDegrees = 45;

QImage mapImage(const DifferencePicture& p, double largest) {
  const int side = static_cast<int>(p.side);
  QImage image(side, side, QImage::Format_RGB32);
  for (int j = 1; j <= side; ++j) {
    // Image rows count downwards from the top while j counts upwards, so j = 1 goes to the bottom
    // row, side - 1.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(side - j));
    for (int i = 1; i <= side; ++i) {
      const double v = p.values[static_cast<std::size_t>(i - 1) * p.side + static_cast<std::size_t>(j - 1)];
      // Signed values put 0 at the middle of the map: with a largest of 4, v = -2 gives 0.25 and v
      // = 4 gives 1. A grid of zeros takes 0.5 throughout, which avoids dividing by zero.
      const double t = largest > 0 ? (p.signed_values ? 0.5 + v / (2 * largest) : v / largest) : 0.5;
      const Rgb c = colourAt(p.signed_values ? ColourMapKind::kDiverging : ColourMapKind::kViridis, t);
      row[i - 1] = qRgb(c.r, c.g, c.b);
    }
  }
  return image;
}

void paintWireframe(QPainter& painter, const QRectF& box, const DifferencePicture& p, double largest) {
  const std::size_t n = p.side;
  // A single point has no lines, and half would be 0 and divide the coordinates below.
  if (n < 2) return;
  const std::size_t step = std::max<std::size_t>(1, (n + kMaxWireLines - 2) / (kMaxWireLines - 1));
  const double a = kAzimuthDegrees * M_PI / 180, e = kElevationDegrees * M_PI / 180;
  const double half = (static_cast<double>(n) - 1) / 2;
  // The grid's square spans [-1, 1]; the heights reach 0.5 at the largest |value|.
  const auto project = [&](std::size_t i, std::size_t j) {
    const double x = (static_cast<double>(i) - 1 - half) / half,
                 y = (static_cast<double>(j) - 1 - half) / half;
    const double z = largest > 0 ? 0.5 * p.values[(i - 1) * n + (j - 1)] / largest : 0;
    const double sx = x * std::cos(a) - y * std::sin(a);
    const double sy = (x * std::sin(a) + y * std::cos(a)) * std::sin(e) + z * std::cos(e);
    return QPointF(sx, sy);
  };
  // A corner of the turned square lies sqrt(2) from the centre; 5 percent of slack and the
  // greatest height of 0.5 are added, so the drawing stays inside the box.
  const double extent = std::sqrt(2.0) * 1.05 + 0.5;
  const double scale = std::min(box.width(), box.height()) / (2 * extent);
  const QPointF centre = box.center();
  const auto at = [&](QPointF q) { return QPointF(centre.x() + q.x() * scale, centre.y() - q.y() * scale); };
  painter.setPen(QPen(QColor(0, 0, 255), 0.8));
  std::vector<std::size_t> lines;
  for (std::size_t k = 1; k <= n; k += step) lines.push_back(k);
  // The far edge is drawn even when the step jumps over it, so the surface is closed on that side.
  if (lines.back() != n) lines.push_back(n);
  for (const std::size_t i : lines) {
    QPolygonF row;
    // Only the number of lines is thinned; each line still passes through all n of its points.
    for (std::size_t j = 1; j <= n; ++j) row << at(project(i, j));
    painter.drawPolyline(row);
  }
  for (const std::size_t j : lines) {
    QPolygonF column;
    for (std::size_t i = 1; i <= n; ++i) column << at(project(i, j));
    painter.drawPolyline(column);
  }
}

}  // namespace

void paintDifferencePicture(QPainter& painter, const QRectF& target, const DifferencePicture& p) {
  painter.save();
  painter.fillRect(target, Qt::white);
  QFont font = painter.font();
  font.setPixelSize(std::clamp(static_cast<int>(target.height() / 34), 10, 15));
  painter.setFont(font);
  const double line = QFontMetricsF(font).height() * 1.25;
  painter.setPen(Qt::black);
  double y = target.top() + 4;
  for (const QString& text : p.caption) {
    painter.drawText(QRectF(target.left() + 6, y, target.width() - 12, line),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    y += line;
  }
  if (p.side > 0 && p.values.size() == p.side * p.side) {
    double largest = 0;
    for (const double v : p.values) largest = std::max(largest, std::abs(v));
    // Captions may use up the height, which makes room zero or negative; then only the text is
    // painted.
    const double room = std::min(target.width() / 2, target.bottom() - y) - 12;
    if (room > 0) {
      const QRectF square(target.left() + 6, y + 6, room, room);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.drawImage(square, mapImage(p, largest));
      painter.setPen(Qt::black);
      painter.drawRect(square);
      painter.setRenderHint(QPainter::Antialiasing, true);
      paintWireframe(painter, QRectF(target.left() + target.width() / 2, y + 6, target.width() / 2 - 6, room),
                     p, largest);
    }
  }
  painter.restore();
}

}  // namespace qbem::ui
