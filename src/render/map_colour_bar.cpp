#include "render/map_colour_bar.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/colour_map.h"
#include "render/map_text.h"

namespace qbem::ui {
namespace {

constexpr double kBarWidth = 8;  // pixels
constexpr double kGap = 3;       // pixels between a mark and its text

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

QRectF colourBarRect(const MapDescription& map, const QRectF& map_box, const QRectF& target) {
  if (!(map.value_max > map.value_min)) return {};
  const QFontMetricsF metrics(decorationFont());
  double text = metrics.horizontalAdvance(QString::fromStdString(map.unit));
  for (const BarTick& tick : colourBarTicks(map, 1000))
    text = std::max(text, metrics.horizontalAdvance(tick.text));
  const double width = kBarWidth + kGap + text + 2;
  double left = map_box.right() + 3 * kGap;
  if (left + width > target.right() - 2) left = target.right() - 2 - width;
  double top = std::max(map_box.top(), target.top() + 2 + metrics.height());
  double bottom = std::min(map_box.bottom(), target.bottom() - 2 - metrics.height() / 2);
  if (bottom - top < 40) {
    const double middle = (top + bottom) / 2;
    top = std::max(target.top() + 2 + metrics.height(), middle - 20);
    bottom = std::min(target.bottom() - 2, top + 40);
  }
  return bottom > top ? QRectF(left, top, kBarWidth, bottom - top) : QRectF();
}

void paintColourBar(QPainter& painter, const MapDescription& map, const QRectF& bar) {
  if (bar.isEmpty()) return;
  const QFontMetricsF metrics(decorationFont());
  const MapColours colours(map);
  const double lo = map.value_min, hi = map.value_max;
  QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
  constexpr int kStops = 32;
  for (int k = 0; k <= kStops; ++k) {
    const double f = static_cast<double>(k) / kStops;
    const Rgb c = colours.colour(lo + (hi - lo) * f);
    gradient.setColorAt(f, QColor(c.r, c.g, c.b));
  }
  painter.fillRect(bar, gradient);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bar);
  const int room = std::max(1, static_cast<int>(bar.height() / metrics.height()));
  for (const BarTick& tick : colourBarTicks(map, room)) {
    const double y = bar.bottom() - (tick.level - lo) / (hi - lo) * bar.height();
    painter.drawLine(QLineF(bar.left(), y, bar.right() + 2, y));
    painter.drawText(QRectF(bar.right() + kGap, y - metrics.height() / 2, 200, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, tick.text);
  }
  painter.drawText(QRectF(bar.left() - 2, bar.top() - metrics.height() - 1, 200, metrics.height()),
                   Qt::AlignLeft | Qt::AlignBottom, QString::fromStdString(map.unit));
}

}  // namespace qbem::ui
