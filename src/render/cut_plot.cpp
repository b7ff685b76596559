// The plot of line cuts. The axes' ranges are the profiles' own, widened to whole steps of a
// "nice" tick spacing (1, 2 or 5 times a power of ten, about six ticks an axis); a constant
// value gets a range of one about it. A circle's angle axis runs 0..360 with ticks every 45
// degrees. Positions grow from left to right, values from bottom to top.

#include "render/cut_plot.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/phase.h"
#include "render/figure_render.h"
#include "render/fonts.h"

namespace qbem::ui {
namespace {

// Shared by cutPlotFrame, which measures the margins, and paintCutPlot, which fills them;
// different sizes would make the labels miss their space.
constexpr qreal kFontPoints = 9;
constexpr int kTicks = 6;

double niceStep(double span) {
  // Written as a negation so that NaN is caught too; the logarithm below needs a positive, finite
  // number.
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / kTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= m * power) return m * power;
  }
  // Reached only if rounding in the logarithm or the power leaves raw slightly above 10 * power.
  return 10 * power;
}

QString tickText(double value, double step) {
  // Ticks are whole multiples of the step: drop the rounding noise of their product.
  const double rounded = std::round(value / step) * step;
  // A value within a billionth of a step of zero prints as plain 0, which also avoids "-0". Ten
  // digits hide what the product leaves, so 0.30000000000000004 reads 0.3.
  return QString::number(std::fabs(rounded) < step * 1e-9 ? 0 : rounded, 'g', 10);
}

}  // namespace

QColor cutColour(int index) {
  static const QColor kColours[] = {QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 140, 0),
                                    QColor(170, 0, 170), QColor(0, 140, 160), QColor(200, 120, 0),
                                    QColor(90, 90, 90),  QColor(120, 60, 0)};
  // Colours repeat after the eighth cut. Curve, marker and legend all look up the same profile
  // index, which keeps them matched.
  return kColours[static_cast<std::size_t>(index) % std::size(kColours)];
}

// Picture y grows downwards, so the value is subtracted from the bottom edge. Both ranges must be
// wider than zero, which cutPlotFrame ensures.
QPointF CutPlotFrame::at(double position, double value) const {
  const double px = area.left() + (position - position_min) / (position_max - position_min) * area.width();
  const double py = area.bottom() - (value - value_min) / (value_max - value_min) * area.height();
  return {px, py};
}

// Inverse of the x part of at(). It does not clamp: an x outside the area gives a position beyond
// the axis range.
double CutPlotFrame::positionAt(double picture_x) const {
  return position_min + (picture_x - area.left()) / area.width() * (position_max - position_min);
}

CutPlotFrame cutPlotFrame(const std::vector<CutProfile>& profiles, QSize size) {
  CutPlotFrame frame;
  // The ranges start inside out, so the first point sets both ends, and a range that met no point
  // still fails the min < max tests below.
  double p_min = std::numeric_limits<double>::infinity(), p_max = -p_min;
  double v_min = p_min, v_max = -p_min;
  // An empty list counts as no circles and gets the distance axis.
  bool circles_only = !profiles.empty();
  for (const CutProfile& profile : profiles) {
    circles_only &= profile.shape == CutShape::kCircle;
    for (const CutPoint& p : profile.points) {
      p_min = std::min(p_min, p.position);
      p_max = std::max(p_max, p.position);
      // A point without a finite value still widens the position axis, so a gap at the end of a
      // cut keeps its place.
      if (std::isfinite(p.value)) {
        v_min = std::min(v_min, p.value);
        v_max = std::max(v_max, p.value);
      }
    }
  }
  // A single position 5 becomes 4..6, and no points at all give 0..2.
  if (!(p_min < p_max)) {
    p_min = std::isfinite(p_min) ? p_min - 1 : 0;
    p_max = p_min + 2;
  }
  if (!(v_min < v_max)) {
    const double centre = std::isfinite(v_min) ? v_min : 0;
    v_min = centre - 0.5;
    v_max = centre + 0.5;
  }
  if (circles_only) {
    p_min = 0;
    p_max = 360;
  } else {
    // Positions 0.3 to 9.7 give a step of 2 and an axis from 0 to 10.
    const double step = niceStep(p_max - p_min);
    p_min = std::floor(p_min / step) * step;
    p_max = std::ceil(p_max / step) * step;
  }
  const double v_step = niceStep(v_max - v_min);
  frame.value_min = std::floor(v_min / v_step) * v_step;
  frame.value_max = std::ceil(v_max / v_step) * v_step;
  frame.position_min = p_min;
  frame.position_max = p_max;
  const QFontMetrics metrics(gothicFont(kFontPoints));
  // A fixed sample text sets the left margin, so the area does not shift sideways when the data's
  // labels change length.
  const int left = metrics.horizontalAdvance(QStringLiteral("-0.000000")) + 12;
  const int line = metrics.height();
  // Of the five text lines taken from the height, two lie above the area for the caption and three
  // below for tick labels and axis title. The minimum of 10 keeps the area from collapsing in a
  // tiny window and positionAt from dividing by zero.
  frame.area =
      QRectF(left, 2 * line, std::max(10, size.width() - left - 16), std::max(10, size.height() - 5 * line));
  return frame;
}

// Draws in layers: grid and labels, then the clipped curves and marker, then the legend on top.
// The geometry comes from cutPlotFrame alone, so a caller asking for the frame of the same
// profiles and size gets the mapping used here.
void paintCutPlot(QPainter& painter, const std::vector<CutProfile>& profiles, QSize size,
                  const QString& value_caption, std::optional<CutMarker> marker) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setFont(gothicFont(kFontPoints));
  const QFontMetrics metrics(painter.font());
  const CutPlotFrame frame = cutPlotFrame(profiles, size);
  const QRectF& area = frame.area;
  // The range alone does not prove a circle plot, since straight cuts may also span 0 to 360; the
  // shapes are checked as well.
  const bool circles_only = frame.position_min == 0 && frame.position_max == 360 && !profiles.empty() &&
                            std::all_of(profiles.begin(), profiles.end(),
                                        [](const CutProfile& p) { return p.shape == CutShape::kCircle; });

  // Grid lines and tick labels.
  const double p_step = circles_only ? 45 : niceStep(frame.position_max - frame.position_min);
  const double v_step = niceStep(frame.value_max - frame.value_min);
  // Width 0 is Qt's cosmetic pen: one pixel wide at any scale of the painter.
  const QPen grid_pen(QColor(220, 220, 220), 0);
  painter.setPen(grid_pen);
  // Repeated addition can land a hair above the maximum; the small tolerance keeps that last tick.
  for (double p = frame.position_min; p <= frame.position_max + p_step * 1e-9; p += p_step) {
    const double x = frame.at(p, frame.value_min).x();
    painter.setPen(grid_pen);
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(Qt::black);
    const QString text = tickText(p, p_step);
    painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2.0, area.bottom() + metrics.ascent() + 3),
                     text);
  }
  for (double v = frame.value_min; v <= frame.value_max + v_step * 1e-9; v += v_step) {
    const double y = frame.at(frame.position_min, v).y();
    painter.setPen(grid_pen);
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(Qt::black);
    const QString text = tickText(v, v_step);
    painter.drawText(
        QPointF(area.left() - metrics.horizontalAdvance(text) - 5, y + metrics.ascent() / 2.0 - 1), text);
  }
  painter.setPen(QPen(Qt::black, 0));
  painter.drawRect(area);
  // Lines and circles on one plot share the axis: it says which reading each takes.
  const bool some_circle = std::any_of(profiles.begin(), profiles.end(),
                                       [](const CutProfile& p) { return p.shape == CutShape::kCircle; });
  const QString axis = circles_only  ? QStringLiteral("angle (degrees)")
                       : some_circle ? QStringLiteral("distance (grid units); circles: angle (degrees)")
                                     : QStringLiteral("distance (grid units)");
  painter.drawText(QPointF(area.center().x() - metrics.horizontalAdvance(axis) / 2.0,
                           area.bottom() + 2 * metrics.height() + 3),
                   axis);
  painter.drawText(QPointF(4, metrics.ascent()), value_caption);

  // The profiles, clipped to the data area.
  painter.setClipRect(area.adjusted(-1, -1, 1, 1));
  for (std::size_t k = 0; k < profiles.size(); ++k) {
    QPainterPath path;
    bool open = false;
    double last_position = 0, last = 0;
    for (const CutPoint& p : profiles[k].points) {
      // A value that is not finite breaks the curve: the next finite point starts a new piece
      // instead of being joined across the gap.
      if (!std::isfinite(p.value)) {
        open = false;
        continue;
      }
      const QPointF at = frame.at(p.position, p.value);
      // A phase angle that passes the cut at +-180 degrees leaves the plot at one side and comes in
      // at the other: the step runs out past 180 (or -180) a turn on, and in again from a turn back,
      // never straight across the plot.
      if (profiles[k].cyclic && open && AcrossPhaseCut(std::min(last, p.value), std::max(last, p.value))) {
        // From 170 to -170 the turn is positive: the line runs on to 190, restarts at -190 at the
        // previous position, and the lineTo below brings it to -170. The clip hides what lies
        // outside the area.
        const double turn = last > p.value ? kFullCycleDegrees : -kFullCycleDegrees;
        path.lineTo(frame.at(p.position, p.value + turn));
        path.moveTo(frame.at(last_position, last - turn));
      }
      last_position = p.position;
      last = p.value;
      if (open) {
        path.lineTo(at);
      } else {
        path.moveTo(at);
        open = true;
      }
    }
    painter.setPen(QPen(cutColour(static_cast<int>(k)), 1.5));
    painter.drawPath(path);
  }
  // A marker whose profile or point index does not exist in these profiles is ignored. The sign is
  // tested before the cast, which would turn -1 into a huge index.
  if (marker && marker->profile >= 0 && static_cast<std::size_t>(marker->profile) < profiles.size() &&
      marker->point < profiles[static_cast<std::size_t>(marker->profile)].points.size()) {
    const CutPoint& p = profiles[static_cast<std::size_t>(marker->profile)].points[marker->point];
    const QPointF at = frame.at(p.position, p.value);
    painter.setPen(QPen(QColor(120, 120, 120), 0, Qt::DashLine));
    painter.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(cutColour(marker->profile));
    painter.drawEllipse(at, 4, 4);
    painter.setBrush(Qt::NoBrush);
  }
  // Lifted before the legend, which may be larger than the area when names are long or cuts are
  // many.
  painter.setClipping(false);

  // The legend, top right inside the area, when there is more than one cut.
  if (profiles.size() > 1) {
    int width = 0;
    for (const CutProfile& p : profiles)
      width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(p.name)));
    const double line = metrics.height();
    // The 34 beyond the text width are 28 for the colour sample and its margins and 6 after the
    // name; starting at width + 40 leaves a gap of 6 to the right edge.
    const QRectF box(area.right() - width - 40, area.top() + 6, width + 34, line * profiles.size() + 6);
    painter.setPen(QPen(QColor(160, 160, 160), 0));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t k = 0; k < profiles.size(); ++k) {
      // The middle of row k: the sample line lies on it, and the text baseline sits about half an
      // ascent lower to centre the name.
      const double y = box.top() + 3 + line * k + line / 2;
      painter.setPen(QPen(cutColour(static_cast<int>(k)), 2));
      painter.drawLine(QPointF(box.left() + 5, y), QPointF(box.left() + 23, y));
      painter.setPen(Qt::black);
      painter.drawText(QPointF(box.left() + 28, y + metrics.ascent() / 2.0 - 1),
                       QString::fromStdString(profiles[k].name));
    }
  }
  painter.restore();
}

// Draws through paintCutPlot without passing a marker. The lambda captures by reference, so it is
// valid only while this call lasts.
void saveCutPlot(const std::vector<CutProfile>& profiles, const QString& path, QSize size,
                 const QString& value_caption) {
  savePaintedFile(path, size, QStringLiteral("Quenby EM cut"),
                  [&](QPainter& painter) { paintCutPlot(painter, profiles, size, value_caption); });
}

}  // namespace qbem::ui
