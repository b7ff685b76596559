#include "render/map_labels.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "render/map_text.h"

namespace qbem::ui {
namespace {

constexpr int kMostLabelsPerLine = 3;
constexpr double kShortestLabelledLine = 3;  // label lengths a line needs for a label
constexpr double kLabelSpacing = 8;          // label lengths between labels of one line
constexpr double kLabelClearance = 3;        // pixels kept free around a label
constexpr double kLabelStraightness = 1.5;   // pixels a line may bend away from a label's chord

// A contour line of ContourLines, as the label placement reads it.
struct Line {
  int64_t level;
  std::span<const QPointF> points;
  std::span<const double> along;  // arc length at each point
};

std::vector<Line> linesOf(const ContourLines& lines, bool with_level_zero) {
  std::vector<Line> out;
  out.reserve(lines.runs.size());
  for (const ContourLines::Run& run : lines.runs) {
    if (run.level == 0 && !with_level_zero) continue;
    out.push_back({run.level, std::span(lines.points).subspan(run.first, run.size),
                   std::span(lines.along).subspan(run.first, run.size)});
  }
  return out;
}

QPointF pointAt(const Line& line, double s) {
  const auto it = std::lower_bound(line.along.begin(), line.along.end(), s);
  if (it == line.along.begin()) return line.points.front();
  if (it == line.along.end()) return line.points.back();
  const std::size_t p = static_cast<std::size_t>(it - line.along.begin());
  const double span = line.along[p] - line.along[p - 1];
  const double f = span > 0 ? (s - line.along[p - 1]) / span : 0;
  return line.points[p - 1] + (line.points[p] - line.points[p - 1]) * f;
}

// Whether the line runs nearly straight from arc length s0 to s1; its chord when it does.
std::optional<QLineF> straightPart(const Line& line, double s0, double s1) {
  const QPointF a = pointAt(line, s0), b = pointAt(line, s1);
  const QPointF d = b - a;
  const double chord = std::hypot(d.x(), d.y());
  if (chord < 0.9 * (s1 - s0) || chord == 0) return std::nullopt;
  const auto first = std::upper_bound(line.along.begin(), line.along.end(), s0);
  for (auto it = first; it != line.along.end() && *it < s1; ++it) {
    const QPointF p = line.points[static_cast<std::size_t>(it - line.along.begin())] - a;
    if (std::abs(p.x() * d.y() - p.y() * d.x()) / chord > kLabelStraightness) return std::nullopt;
  }
  return QLineF(a, b);
}

// A label's box as placed: its corners and the rectangle around them.
struct PlacedBox {
  std::array<QPointF, 4> corners;
  QRectF bounds;
};

PlacedBox placedBox(const QPolygonF& box) {
  PlacedBox placed{{box.value(0), box.value(1), box.value(2), box.value(3)}, box.boundingRect()};
  return placed;
}

// Whether two convex quadrilaterals meet (touching counts): no side of either separates them.
bool quadsMeet(const std::array<QPointF, 4>& a, const std::array<QPointF, 4>& b) {
  for (const std::array<QPointF, 4>* quad : {&a, &b}) {
    for (std::size_t e = 0; e < 4; ++e) {
      const QPointF side = (*quad)[(e + 1) % 4] - (*quad)[e];
      const QPointF normal(-side.y(), side.x());
      double a_low = INFINITY, a_high = -INFINITY, b_low = INFINITY, b_high = -INFINITY;
      for (std::size_t c = 0; c < 4; ++c) {
        const double pa = QPointF::dotProduct(a[c], normal), pb = QPointF::dotProduct(b[c], normal);
        a_low = std::min(a_low, pa);
        a_high = std::max(a_high, pa);
        b_low = std::min(b_low, pb);
        b_high = std::max(b_high, pb);
      }
      if (a_high < b_low || b_high < a_low) return false;
    }
  }
  return true;
}

// Whether a label of `size` at `centre`, widened by the clearance, meets a label placed before.
bool overlapsAny(const QPointF& centre, double angle, QSizeF size, const std::vector<PlacedBox>& placed) {
  QTransform place;
  place.translate(centre.x(), centre.y());
  place.rotate(angle);
  const double w = size.width() + 2 * kLabelClearance, h = size.height() + 2 * kLabelClearance;
  const PlacedBox wide = placedBox(place.map(QPolygonF(QRectF(-w / 2, -h / 2, w, h))));
  for (const PlacedBox& other : placed) {
    if (wide.bounds.intersects(other.bounds) && quadsMeet(wide.corners, other.corners)) return true;
  }
  return false;
}

}  // namespace

std::vector<LevelLabel> placeLabels(const ContourLines& traced, const MapDescription& map,
                                    const QRectF& bounds, const QFont& font, bool with_level_zero) {
  std::vector<LevelLabel> labels;
  std::vector<Line> lines = linesOf(traced, with_level_zero);
  if (lines.empty()) return labels;
  std::vector<PlacedBox> boxes;  // those of `labels`
  const QFontMetricsF metrics(font);
  // The longest lines choose their places first.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.along.back() > b.along.back(); });
  std::unordered_map<int64_t, std::pair<QString, double>> texts;  // per level: text and width
  for (const Line& line : lines) {
    const double length = line.along.back();
    auto [it, fresh] = texts.try_emplace(line.level);
    if (fresh) {
      it->second.first = levelText(map, static_cast<double>(line.level) * map.step);
      it->second.second = metrics.horizontalAdvance(it->second.first) + 4;
    }
    const QString& text = it->second.first;
    const double w = it->second.second, h = metrics.height();
    if (length < kShortestLabelledLine * w) continue;
    const int count = std::clamp(static_cast<int>(length / (kLabelSpacing * w)), 1, kMostLabelsPerLine);
    const double spacing = length / count;
    for (int n = 0; n < count; ++n) {
      // From the middle of its share of the line outward, in quarters of the label's length.
      const double centre = (n + 0.5) * spacing;
      bool placed = false;
      for (double shift = 0; !placed && shift <= spacing / 2 - w / 2; shift += w / 4) {
        for (double s : {centre + shift, centre - shift}) {
          if (s - w / 2 < 0 || s + w / 2 > length) continue;
          const std::optional<QLineF> chord = straightPart(line, s - w / 2, s + w / 2);
          if (!chord) continue;
          // QLineF counts counter-clockwise from 0 to 360; the painter turns clockwise. Folded
          // into (-90, 90] so that no label reads upside down.
          double angle = -chord->angle();
          if (angle <= -180) angle += 360;
          if (angle > 90) angle -= 180;
          if (angle <= -90) angle += 180;
          const QPointF at = pointAt(line, s);
          QTransform place;
          place.translate(at.x(), at.y());
          place.rotate(angle);
          const QPolygonF box = place.map(QPolygonF(QRectF(-w / 2, -h / 2, w, h)));
          if (!bounds.contains(box.boundingRect()) || overlapsAny(at, angle, QSizeF(w, h), boxes)) continue;
          labels.push_back({at, angle, text, box});
          boxes.push_back(placedBox(box));
          placed = true;
          break;
        }
      }
    }
  }
  return labels;
}

std::vector<LevelLabel> levelLabels(const Picture& picture, const MapDescription& map,
                                    const QTransform& to_surface, const QRectF& bounds, const QFont& font,
                                    bool with_level_zero) {
  return placeLabels(contourLines(picture, map, to_surface, true, kLineTolerance), map, bounds, font,
                     with_level_zero);
}

void paintLevelLabels(QPainter& painter, const std::vector<LevelLabel>& labels, const QFont& font,
                      bool over_fill) {
  const QFontMetricsF metrics(font);
  const QColor ground = over_fill ? QColor(255, 255, 255, 200) : QColor(Qt::white);
  painter.save();
  painter.setFont(font);
  painter.setPen(Qt::black);
  // On a raster surface each level's text is drawn once, upright, into a small image at twice
  // the device's resolution, and the labels are that image turned into place: turned text is
  // the slow path of the text engine. Vector surfaces (PDF, SVG) keep real text.
  const bool raster =
      painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
  const qreal scale = 2 * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
  std::unordered_map<QString, QImage> drawn;
  if (raster) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const LevelLabel& label : labels) {
    const double w = metrics.horizontalAdvance(label.text) + 4, h = metrics.height();
    const QTransform saved = painter.worldTransform();
    painter.translate(label.centre);
    painter.rotate(label.angle);
    const QRectF rect(-w / 2, -h / 2, w, h);
    if (raster) {
      auto [it, fresh] = drawn.try_emplace(label.text);
      if (fresh) {
        QImage image(QSize(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(ground);
        QPainter text(&image);
        text.setRenderHint(QPainter::TextAntialiasing, true);
        text.setFont(font);
        text.setPen(Qt::black);
        text.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, label.text);
        text.end();
        it->second = std::move(image);
      }
      painter.drawImage(rect, it->second);
    } else {
      painter.fillRect(rect, ground);
      painter.drawText(rect, Qt::AlignCenter, label.text);
    }
    painter.setWorldTransform(saved);
  }
  painter.restore();
}

}  // namespace qbem::ui
