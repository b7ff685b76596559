/*
 * Turns a map's two axes into marks, numbers and titles on a surface that may be scaled, turned or
 * mirrored. axesRoom estimates the margins from a sample number, while paintMapAxes draws what
 * axisTicks returns. Both find a side's outward direction by turning it a right angle and flipping
 * the result if it points towards the map's centre. Both also add up the same distances outwards
 * (mark, gap, number, gap, title), so a change to one must be matched in the other.
 */
#include "render/map_axes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "render/map_text.h"

namespace qbem::ui {
namespace {

constexpr double kTickLength = 4;  // pixels
constexpr double kGap = 3;         // pixels between a mark and its text

QPointF unit(QPointF v) {
  const double length = std::hypot(v.x(), v.y());
  // A side of no length gives the null vector instead of a division by zero; axesRoom tests for
  // it.
  return length > 0 ? v / length : QPointF();
}

// How far a box of `size` reaches from its centre along the unit direction `n`.
double reach(QSizeF size, QPointF n) {
  // A box 30 wide and 12 high reaches 15 along (1, 0) and 6 along (0, -1).
  return std::abs(n.x()) * size.width() / 2 + std::abs(n.y()) * size.height() / 2;
}

}  // namespace

std::vector<AxisTick> axisTicks(const MapAxis& axis, double end, int most) {
  std::vector<AxisTick> ticks;
  // The negated test also turns away a NaN end, and fewer than two ticks would make the divisor
  // below zero.
  if (!(end > 0) || most < 2) return ticks;
  const double rate = axis.physical ? axis.rate : 1, origin = axis.physical ? axis.origin : 0;
  const double v0 = origin, v1 = origin + rate * end;
  const double lo = std::min(v0, v1), hi = std::max(v0, v1);
  const double step = niceStep((hi - lo) / (most - 1));
  // Rounding can put a tick at either end just outside the range; the slack keeps it.
  const double slack = step * 1e-9;
  // Multiplying a whole m avoids adding up rounding errors. With origin -5, rate 0.5, end 30 and
  // step 5, m runs from -1 to 2: values -5, 0, 5, 10 at grid 0, 10, 20, 30.
  for (double m = std::ceil((lo - slack) / step); m * step <= hi + slack; ++m) {
    const double value = m * step;
    ticks.push_back({(value - origin) / rate, value, numberText(value, step)});
  }
  // Values rise in the loop, so a negative rate yields falling grid coordinates; reversing
  // restores grid order.
  if (rate < 0) std::reverse(ticks.begin(), ticks.end());
  return ticks;
}

QMarginsF axesRoom(const MapDescription& map, const QTransform& grid_to_surface, const QFont& font) {
  const QFontMetricsF metrics(font);
  const QPointF centre = grid_to_surface.map(QPointF(map.end_x / 2, map.end_y / 2));
  const QSizeF widest(metrics.horizontalAdvance(QStringLiteral("-00.00")), metrics.height());
  double left = 0, top = 0, right = 0, bottom = 0;
  for (const bool along_x : {true, false}) {
    const QPointF a = grid_to_surface.map(QPointF(0, 0));
    const QPointF b = grid_to_surface.map(along_x ? QPointF(map.end_x, 0) : QPointF(0, map.end_y));
    QPointF n = unit(QPointF(-(b - a).y(), (b - a).x()));
    if (n.isNull()) continue;
    if (QPointF::dotProduct((a + b) / 2 - centre, n) < 0) n = -n;  // away from the map
    const double depth = kTickLength + kGap + 2 * reach(widest, n) + kGap + metrics.height() + 2;
    // A side adds room only where its normal points; the starting zeros keep out negative amounts.
    left = std::max(left, -n.x() * depth);
    right = std::max(right, n.x() * depth);
    top = std::max(top, -n.y() * depth);
    bottom = std::max(bottom, n.y() * depth);
  }
  return {left, top, right, bottom};
}

void paintMapAxes(QPainter& painter, const MapDescription& map, const QTransform& grid_to_surface,
                  const QFont& font) {
  const QFontMetricsF metrics(font);
  painter.save();
  painter.setFont(font);
  const QPointF centre = grid_to_surface.map(QPointF(map.end_x / 2, map.end_y / 2));
  struct Side {
    const MapAxis* axis;
    double end;
    bool along_x;
  };
  for (const Side& side : {Side{&map.x_axis, map.end_x, true}, Side{&map.y_axis, map.end_y, false}}) {
    const auto at = [&](double g) {
      return grid_to_surface.map(side.along_x ? QPointF(g, 0) : QPointF(0, g));
    };
    const QPointF a = at(0), b = at(side.end);
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length < 10) continue;
    QPointF n = unit(QPointF(-d.y(), d.x()));
    if (QPointF::dotProduct((a + b) / 2 - centre, n) < 0) n = -n;  // away from the map
    const double widest = metrics.horizontalAdvance(QStringLiteral("-00.00"));
    // A 300 pixel side with a 34 pixel sample text allows 300 / 40, so 7 ticks. The lower bound of
    // 2 is the least axisTicks accepts.
    const int most = std::clamp(static_cast<int>(length / (widest + 6)), 2, 10);
    painter.setPen(QPen(Qt::black, 0));
    double text_reach = 0;
    for (const AxisTick& tick : axisTicks(*side.axis, side.end, most)) {
      const QPointF p = at(tick.grid);
      painter.drawLine(QLineF(p, p + n * kTickLength));
      const QSizeF size(metrics.horizontalAdvance(tick.text), metrics.height());
      const double r = reach(size, n);
      text_reach = std::max(text_reach, r);
      // Shifting the centre by the box's own reach leaves the same gap to the mark in whatever
      // direction the side faces.
      const QPointF c = p + n * (kTickLength + kGap + r);
      painter.drawText(
          QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()),
          Qt::AlignCenter, tick.text);
    }
    QString title = QString::fromStdString(side.axis->title);
    if (!side.axis->physical)
      title = title.isEmpty() ? QStringLiteral("points") : title + QStringLiteral(" (points)");
    if (title.isEmpty()) continue;
    // The title runs along its side, upright, beyond the numbers.
    const QSizeF size(metrics.horizontalAdvance(title), metrics.height());
    const QPointF c = (a + b) / 2 + n * (kTickLength + kGap + 2 * text_reach + kGap + size.height() / 2);
    double angle = std::atan2(d.y(), d.x()) * 180 / M_PI;
    // Folds the angle into (-90, 90] so the title is never upside down: 180 becomes 0, and -90
    // becomes 90.
    if (angle > 90) angle -= 180;
    if (angle <= -90) angle += 180;
    const QTransform saved = painter.worldTransform();
    painter.translate(c);
    painter.rotate(angle);
    painter.drawText(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()),
                     Qt::AlignCenter, title);
    painter.setWorldTransform(saved);
  }
  painter.restore();
}

}  // namespace qbem::ui
