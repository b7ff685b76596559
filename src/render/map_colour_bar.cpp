#include "render/map_colour_bar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/colour_map.h"
#include "render/map_fill.h"
#include "render/map_text.h"

namespace qbem::ui {
namespace {

constexpr double kGap = 3;  // pixels between a mark and its text

// The bar's width grows with the font: a little under one line's height.
double barWidth(const QFontMetricsF& metrics) {
  return std::round(metrics.height() * 0.8);
}

}  // namespace

std::vector<BarTick> colourBarTicks(const MapDescription& map, int room) {
  std::vector<BarTick> ticks;
  const double step = std::abs(map.step);
  if (!(map.lowest_level <= map.highest_level) || !(step > 0) || room < 1) return ticks;
  const int64_t first = std::llround(map.lowest_level / step), last = std::llround(map.highest_level / step);
  int64_t stride = 1;
  while ((last - first) / stride + 1 > room) {
    stride = static_cast<int64_t>(niceStep(static_cast<double>(stride) + 0.5));
  }
  for (int64_t m = first; m <= last; ++m) {
    if (m % stride != 0) continue;
    const double level = static_cast<double>(m) * step;
    ticks.push_back({level, levelText(map, level)});
  }
  return ticks;
}

QString colourBarTitle(const MapDescription& map) {
  const QString unit = QString::fromStdString(map.unit);
  if (map.quantity.empty()) return unit;
  if (unit.isEmpty()) return QString::fromStdString(map.quantity);
  return QString::fromStdString(map.quantity) + QStringLiteral(" (") + unit + QLatin1Char(')');
}

double colourBarWidth(const MapDescription& map, const QFont& font) {
  const QFontMetricsF metrics(font);
  double text = std::max(metrics.horizontalAdvance(levelText(map, map.value_min)),
                         metrics.horizontalAdvance(levelText(map, map.value_max)));
  for (const BarTick& tick : colourBarTicks(map, 1000))
    text = std::max(text, metrics.horizontalAdvance(tick.text));
  // The gap to the map, the bar, its numbers, and the title turned along the bar.
  return 3 * kGap + barWidth(metrics) + kGap + text + 2 * kGap + metrics.height() + 2;
}

QRectF colourBarRect(const MapDescription& map, const QRectF& map_box, const QRectF& target,
                     const QFont& font) {
  if (!(map.value_max > map.value_min)) return {};
  const QFontMetricsF metrics(font);
  const double width = colourBarWidth(map, font);
  double left = map_box.right() + 3 * kGap;
  if (left + width - 3 * kGap > target.right()) left = target.right() - width + 3 * kGap;
  // Room above and below for the end values, which stand centred on the bar's ends.
  const double margin = metrics.height() / 2 + 2;
  double top = std::max(map_box.top(), target.top() + margin);
  double bottom = std::min(map_box.bottom(), target.bottom() - margin);
  const double least = 4 * metrics.height();
  if (bottom - top < least) {
    const double middle = (top + bottom) / 2;
    top = std::max(target.top() + margin, middle - least / 2);
    bottom = std::min(target.bottom() - margin, top + least);
  }
  return bottom > top ? QRectF(left, top, barWidth(metrics), bottom - top) : QRectF();
}

void paintColourBar(QPainter& painter, const MapDescription& map, const QRectF& bar, const QFont& font) {
  if (bar.isEmpty()) return;
  const QFontMetricsF metrics(font);
  const double lo = map.value_min, hi = map.value_max;
  const auto y_of = [&](double value) { return bar.bottom() - (value - lo) / (hi - lo) * bar.height(); };
  painter.save();
  painter.setFont(font);
  // The bands of the filled map, each from its level (or the range's end) to the next.
  const MapBands bands(map);
  painter.setPen(Qt::NoPen);
  bands.forEachBand([&](double from, double to, Rgb colour) {
    const double y0 = y_of(to), y1 = y_of(from);
    painter.fillRect(QRectF(bar.left(), y0, bar.width(), y1 - y0), QColor(colour.r, colour.g, colour.b));
  });
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bar);
  const double text_left = bar.right() + kGap;
  double text_right = text_left;
  const auto mark = [&](double y, const QString& text, double tick) {
    painter.drawLine(QLineF(bar.left(), y, bar.right() + tick, y));
    painter.drawText(QRectF(text_left, y - metrics.height() / 2, 400, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    text_right = std::max(text_right, text_left + metrics.horizontalAdvance(text));
  };
  // The two ends with their values; the levels between, those too near an end left out.
  const double end_clearance = metrics.height();
  mark(y_of(lo), levelText(map, lo), 0);
  mark(y_of(hi), levelText(map, hi), 0);
  const int room = std::max(1, static_cast<int>(bar.height() / metrics.height()));
  for (const BarTick& tick : colourBarTicks(map, room)) {
    const double y = y_of(tick.level);
    if (std::abs(y - y_of(lo)) < end_clearance || std::abs(y - y_of(hi)) < end_clearance) continue;
    mark(y, tick.text, 2);
  }
  // The title runs up along the bar, beyond the numbers.
  // The quantity with its unit where the bar is long enough, else the unit alone.
  const double length = bar.height() + 2 * metrics.height();
  QString title = colourBarTitle(map);
  if (metrics.horizontalAdvance(title) > length) title = QString::fromStdString(map.unit);
  const QString shown = metrics.elidedText(title, Qt::ElideRight, length);
  const QTransform saved = painter.worldTransform();
  painter.translate(text_right + 2 * kGap + metrics.height() / 2, bar.center().y());
  painter.rotate(-90);
  const double w = metrics.horizontalAdvance(shown) + 2;
  painter.drawText(QRectF(-w / 2, -metrics.height() / 2, w, metrics.height()), Qt::AlignCenter, shown);
  painter.setWorldTransform(saved);
  painter.restore();
}

}  // namespace qbem::ui
