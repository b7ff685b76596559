#include "render/map_decorations.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "render/colour_map.h"
#include "render/fonts.h"

namespace qbem::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kFrameSides = 4;     // the map's first segments: the frame
constexpr double kEdgeTolerance = 1e-6;    // grid units a point may lie beyond the sampled grid
constexpr double kFillTint = 0.5;          // the filled map: halfway between the colour and white
constexpr double kTickLength = 4;          // pixels
constexpr double kBarWidth = 8;            // pixels
constexpr double kGap = 3;                 // pixels between a mark and its text
constexpr int kMostLabelsPerLine = 3;
constexpr double kShortestLabelledLine = 3;  // label lengths a line needs for a label
constexpr double kLabelSpacing = 8;          // label lengths between labels of one line
constexpr double kLabelClearance = 3;        // pixels kept free around a label
constexpr double kLabelStraightness = 1.5;  // pixels a line may bend away from a label's chord
constexpr double kEndpointResolution = 64;  // endpoints closer than 1/64 pixel are one point

QTransform gridToUser(const MapDescription& map) {
  const auto& t = map.to_picture;
  return QTransform(t[0], t[3], t[1], t[4], t[2], t[5]);
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double niceStep(double raw) {
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

QString numberText(double value, double scale) {
  if (std::abs(value) < 1e-9 * std::max(1.0, std::abs(scale))) value = 0;  // no "-0" or 1e-17
  return QString::number(value, 'g', 6);
}

QPointF unit(QPointF v) {
  const double length = std::hypot(v.x(), v.y());
  return length > 0 ? v / length : QPointF();
}

// How far a box of `size` reaches from its centre along the unit direction `n`.
double reach(QSizeF size, QPointF n) {
  return std::abs(n.x()) * size.width() / 2 + std::abs(n.y()) * size.height() / 2;
}

// A QTransform without perspective, applied inline: the lines' ends are many.
struct Affine {
  double m11, m12, m21, m22, dx, dy;
  explicit Affine(const QTransform& t) : m11(t.m11()), m12(t.m12()), m21(t.m21()), m22(t.m22()), dx(t.dx()), dy(t.dy()) {}
  QPointF operator()(QPointF p) const { return {m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy}; }
};

// Sorts `items` by their `key` member, keeping the order of equal keys: least significant byte
// first, skipping the bytes in which every key agrees. Linear in the items, which matters for the
// tens of thousands of line ends and segments of a big map.
template <typename Item>
void radixSort(std::vector<Item>& items) {
  if (items.size() < 2) return;
  uint64_t all_or = 0, all_and = ~uint64_t{0};
  for (const Item& item : items) {
    all_or |= item.key;
    all_and &= item.key;
  }
  std::vector<Item> scratch(items.size());
  for (int shift = 0; shift < 64; shift += 8) {
    if ((((all_or ^ all_and) >> shift) & 0xFF) == 0) continue;  // this byte is the same in every key
    std::size_t start[257] = {};
    for (const Item& item : items) ++start[((item.key >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (const Item& item : items) scratch[start[(item.key >> shift) & 0xFF]++] = item;
    items.swap(scratch);
  }
}

// ---- label placement --------------------------------------------------------------------------

struct Line {
  int64_t level;
  std::vector<QPointF> points;
  std::vector<double> along;  // arc length at each point
};

// Joins the contour segments of each level into lines through their shared ends.
std::vector<Line> traceLines(const std::vector<Segment>& segments, std::size_t begin, const std::vector<double>& levels,
                             double step, const QTransform& to_surface, bool with_level_zero) {
  const std::size_t count = levels.size();
  std::vector<QPointF> ends(2 * count);
  std::vector<int64_t> index(count, 0);
  std::vector<char> used(count, 1);
  // Every end with its position rounded to the resolution and its level, sorted so that ends that
  // meet lie side by side; each end is then paired with the one it meets.
  struct End {
    uint64_t key;  // level, x and y packed into one number
    int64_t id;    // 2 k + e: end e of contour segment k
  };
  std::vector<End> sorted;
  sorted.reserve(2 * count);
  const Affine affine(to_surface);
  for (std::size_t k = 0; k < count; ++k) {
    if (!std::isfinite(levels[k])) continue;
    const Segment& s = segments[begin + k];
    if (!with_level_zero && s.colour == kLevelZeroColour) continue;
    index[k] = std::llround(levels[k] / step);
    ends[2 * k] = affine(QPointF(s.x1, s.y1));
    ends[2 * k + 1] = affine(QPointF(s.x2, s.y2));
    if (!std::isfinite(ends[2 * k].x()) || !std::isfinite(ends[2 * k].y()) || !std::isfinite(ends[2 * k + 1].x()) ||
        !std::isfinite(ends[2 * k + 1].y())) {
      continue;
    }
    used[k] = 0;
    for (int e = 0; e < 2; ++e) {
      const QPointF p = ends[2 * k + e];
      // 21 bits each for x and y (a surface of up to 32768 pixels at the resolution), the rest for
      // the level; positions beyond wrap, which at worst joins two lines that do not meet.
      const uint64_t x = static_cast<uint64_t>(std::llround(p.x() * kEndpointResolution)) & 0x1FFFFF;
      const uint64_t y = static_cast<uint64_t>(std::llround(p.y() * kEndpointResolution)) & 0x1FFFFF;
      sorted.push_back({static_cast<uint64_t>(index[k]) << 42 | x << 21 | y, static_cast<int64_t>(2 * k + e)});
    }
  }
  radixSort(sorted);
  std::vector<int64_t> partner(2 * count, -1);
  for (std::size_t n = 0; n + 1 < sorted.size(); ++n) {
    if (sorted[n].key == sorted[n + 1].key && sorted[n].id / 2 != sorted[n + 1].id / 2) {
      partner[sorted[n].id] = sorted[n + 1].id;
      partner[sorted[n + 1].id] = sorted[n].id;
      ++n;
    }
  }
  // The end that meets `end`, if its segment is not yet on a line.
  const auto next = [&](int64_t end) -> int64_t {
    const int64_t other = partner[end];
    return other >= 0 && !used[other / 2] ? other : -1;
  };
  std::vector<Line> lines;
  for (std::size_t k = 0; k < count; ++k) {
    if (used[k]) continue;
    used[k] = 1;
    std::vector<QPointF> forward{ends[2 * k], ends[2 * k + 1]}, backward;
    for (int64_t end = 2 * static_cast<int64_t>(k) + 1; (end = next(end)) >= 0;) {
      used[end / 2] = 1;
      end ^= 1;  // leave the segment by its other end
      forward.push_back(ends[end]);
    }
    for (int64_t end = 2 * static_cast<int64_t>(k); (end = next(end)) >= 0;) {
      used[end / 2] = 1;
      end ^= 1;
      backward.push_back(ends[end]);
    }
    Line line{index[k], {}, {}};
    line.points.assign(backward.rbegin(), backward.rend());
    line.points.insert(line.points.end(), forward.begin(), forward.end());
    line.along.resize(line.points.size());
    line.along[0] = 0;
    for (std::size_t p = 1; p < line.points.size(); ++p) {
      const QPointF d = line.points[p] - line.points[p - 1];
      line.along[p] = line.along[p - 1] + std::sqrt(d.x() * d.x() + d.y() * d.y());
    }
    lines.push_back(std::move(line));
  }
  return lines;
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

// Whether a label of `size` at `centre`, widened by the clearance, meets a label placed before.
bool overlapsAny(const QPointF& centre, double angle, QSizeF size,
                 const std::vector<LevelLabel>& labels) {
  QTransform place;
  place.translate(centre.x(), centre.y());
  place.rotate(angle);
  const double w = size.width() + 2 * kLabelClearance, h = size.height() + 2 * kLabelClearance;
  const QPolygonF wide = place.map(QPolygonF(QRectF(-w / 2, -h / 2, w, h)));
  for (const LevelLabel& other : labels) {
    if (wide.boundingRect().intersects(other.box.boundingRect()) && wide.intersects(other.box)) return true;
  }
  return false;
}

}  // namespace

// ---- values and levels ------------------------------------------------------------------------

double fieldValue(const MapField& field, double x, double y) {
  if (field.points_x < 1 || field.points_y < 1 || !field.z.allocated()) return kNaN;
  const double fi = x / field.step_x, fj = y / field.step_y;  // 0-based sample positions
  const double last_i = field.points_x - 1, last_j = field.points_y - 1;
  if (!(fi >= -kEdgeTolerance && fi <= last_i + kEdgeTolerance && fj >= -kEdgeTolerance &&
        fj <= last_j + kEdgeTolerance)) {
    return kNaN;
  }
  const double ci = std::clamp(fi, 0.0, last_i), cj = std::clamp(fj, 0.0, last_j);
  const int i0 = std::min(static_cast<int>(ci), std::max(field.points_x - 2, 0));
  const int j0 = std::min(static_cast<int>(cj), std::max(field.points_y - 2, 0));
  const int i1 = std::min(i0 + 1, field.points_x - 1), j1 = std::min(j0 + 1, field.points_y - 1);
  const double tx = ci - i0, ty = cj - j0;
  const auto z = [&](int i, int j) { return field.z(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(j + 1)); };
  const double bottom = z(i0, j0) + (z(i1, j0) - z(i0, j0)) * tx;
  const double top = z(i0, j1) + (z(i1, j1) - z(i0, j1)) * tx;
  return bottom + (top - bottom) * ty;
}

std::vector<double> segmentLevels(const Picture& picture, const MapDescription& map) {
  const std::size_t begin = map.first_segment + kFrameSides;
  const std::size_t end = std::min(map.end_segment, picture.segments().size());
  if (begin >= end || !map.field) return {};
  std::vector<double> levels(end - begin, kNaN);
  bool invertible = false;
  const QTransform to_grid = gridToUser(map).inverted(&invertible);
  if (!invertible || !(std::abs(map.step) > 0) || !std::isfinite(map.step)) return levels;
  const std::vector<Segment>& segments = picture.segments();
  const Affine grid(to_grid);
  for (std::size_t k = begin; k < end; ++k) {
    const Segment& s = segments[k];
    const QPointF a = grid(QPointF(s.x1, s.y1));
    double v = fieldValue(*map.field, a.x(), a.y());
    if (std::isnan(v)) {
      const QPointF b = grid(QPointF(s.x2, s.y2));
      v = fieldValue(*map.field, b.x(), b.y());
    }
    if (std::isfinite(v)) levels[k - begin] = std::round(v / map.step) * map.step;
  }
  return levels;
}

QString levelText(const MapDescription& map, double level) {
  return numberText(level * map.display_factor, map.step * map.display_factor);
}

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

std::vector<AxisTick> axisTicks(const MapAxis& axis, double end, int most) {
  std::vector<AxisTick> ticks;
  if (!(end > 0) || most < 2) return ticks;
  const double rate = axis.physical ? axis.rate : 1, origin = axis.physical ? axis.origin : 0;
  const double v0 = origin, v1 = origin + rate * end;
  const double lo = std::min(v0, v1), hi = std::max(v0, v1);
  const double step = niceStep((hi - lo) / (most - 1));
  const double slack = step * 1e-9;
  for (double m = std::ceil((lo - slack) / step); m * step <= hi + slack; ++m) {
    const double value = m * step;
    ticks.push_back({(value - origin) / rate, value, numberText(value, step)});
  }
  if (rate < 0) std::reverse(ticks.begin(), ticks.end());
  return ticks;
}

QFont decorationFont() {
  return gothicFont(7);
}

std::vector<LevelLabel> levelLabels(const Picture& picture, const MapDescription& map,
                                    const std::vector<double>& levels, const QTransform& to_surface,
                                    const QRectF& bounds, const QFont& font, bool with_level_zero) {
  std::vector<LevelLabel> labels;
  if (levels.empty()) return labels;
  const QFontMetricsF metrics(font);
  std::vector<Line> lines = traceLines(picture.segments(), map.first_segment + kFrameSides, levels, map.step,
                                       to_surface, with_level_zero);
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
          if (!bounds.contains(box.boundingRect()) || overlapsAny(at, angle, QSizeF(w, h), labels)) continue;
          labels.push_back({at, angle, text, box});
          placed = true;
          break;
        }
      }
    }
  }
  return labels;
}

// ---- the painter ------------------------------------------------------------------------------

MapPainter::MapPainter(const Picture& picture, const ViewOptions& options, const QTransform& to_surface,
                       const QRectF& target)
    : picture_(picture), options_(options), to_surface_(to_surface), target_(target) {
  const MapDescription* map = picture.map();
  if (!options.any() || map == nullptr || !map->field) return;
  map_ = map;
  grid_to_surface_ = gridToUser(*map) * to_surface;
  map_box_ = grid_to_surface_.mapRect(QRectF(0, 0, map->end_x, map->end_y));
  if (options.colour_by_level || options.labels) levels_ = segmentLevels(picture, *map);
  if (options.colour_by_level && !levels_.empty()) {
    const MapColours colours(*map);
    colour_begin_ = map->first_segment + kFrameSides;
    colours_.resize(levels_.size());
    for (std::size_t k = 0; k < levels_.size(); ++k) {
      colours_[k] = std::isfinite(levels_[k]) ? colours.colour(levels_[k]) : picture.segments()[colour_begin_ + k].colour;
    }
    // The map's lines one colour after the other, so the painter changes its pen once per level
    // rather than at nearly every segment (the map is traced cell by cell, all levels at once).
    struct Keyed {
      uint64_t key;  // the colour
      uint32_t index;
    };
    std::vector<Keyed> keyed(colours_.size());
    for (std::size_t k = 0; k < colours_.size(); ++k) {
      const Rgb c = colours_[k];
      keyed[k] = {uint64_t(c.r) << 16 | uint64_t(c.g) << 8 | c.b, static_cast<uint32_t>(colour_begin_ + k)};
    }
    radixSort(keyed);
    order_.resize(picture.segments().size());
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<uint32_t>(k);
    for (std::size_t k = 0; k < keyed.size(); ++k) order_[colour_begin_ + k] = keyed[k].index;
  }
  if (options.colour_bar && map->value_max > map->value_min) {
    const QFontMetricsF metrics(decorationFont());
    double text = metrics.horizontalAdvance(QString::fromStdString(map->unit));
    for (const BarTick& tick : colourBarTicks(*map, 1000)) text = std::max(text, metrics.horizontalAdvance(tick.text));
    const double width = kBarWidth + kGap + text + 2;
    double left = map_box_.right() + 3 * kGap;
    if (left + width > target.right() - 2) left = target.right() - 2 - width;
    double top = std::max(map_box_.top(), target.top() + 2 + metrics.height());
    double bottom = std::min(map_box_.bottom(), target.bottom() - 2 - metrics.height() / 2);
    if (bottom - top < 40) {
      const double middle = (top + bottom) / 2;
      top = std::max(target.top() + 2 + metrics.height(), middle - 20);
      bottom = std::min(target.bottom() - 2, top + 40);
    }
    if (bottom > top) bar_ = QRectF(left, top, kBarWidth, bottom - top);
  }
}

void MapPainter::paintUnder(QPainter& painter) const {
  if (map_ == nullptr || !options_.filled) return;
  bool invertible = false;
  const QTransform to_grid = grid_to_surface_.inverted(&invertible);
  if (!invertible) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QRectF box = map_box_.intersected(target_);
  if (box.isEmpty()) return;
  const QRect pixels(QPoint(static_cast<int>(std::floor(box.left() * dpr)), static_cast<int>(std::floor(box.top() * dpr))),
                     QPoint(static_cast<int>(std::ceil(box.right() * dpr)) - 1,
                            static_cast<int>(std::ceil(box.bottom() * dpr)) - 1));
  if (pixels.isEmpty()) return;
  QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The tints of the colour map in 1024 steps: the pixels look their colour up.
  const MapColours colours(*map_);
  constexpr int kSteps = 1024;
  std::vector<QRgb> tints(kSteps + 1);
  for (int k = 0; k <= kSteps; ++k) {
    const Rgb c = tint(colourAt(colours.kind(), static_cast<double>(k) / kSteps), kFillTint);
    tints[k] = qRgb(c.r, c.g, c.b);
  }
  const MapField& field = *map_->field;
  const double end_x = map_->end_x, end_y = map_->end_y;
  // Grid coordinates of the pixel centres, stepped along each row.
  const QPointF origin = to_grid.map(QPointF((pixels.left() + 0.5) / dpr, (pixels.top() + 0.5) / dpr));
  const QPointF along_row = to_grid.map(QPointF((pixels.left() + 1.5) / dpr, (pixels.top() + 0.5) / dpr)) - origin;
  const QPointF down = to_grid.map(QPointF((pixels.left() + 0.5) / dpr, (pixels.top() + 1.5) / dpr)) - origin;
  for (int y = 0; y < pixels.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const double gx = origin.x() + x * along_row.x() + y * down.x();
      const double gy = origin.y() + x * along_row.y() + y * down.y();
      if (!(gx >= 0 && gx <= end_x && gy >= 0 && gy <= end_y)) continue;
      const double v = fieldValue(field, gx, gy);
      if (std::isnan(v)) continue;
      const double t = std::clamp(colours.position(v), 0.0, 1.0);
      row[x] = tints[static_cast<int>(t * kSteps + 0.5)];
    }
  }
  painter.save();
  painter.setClipRect(target_, Qt::IntersectClip);
  painter.drawImage(QRectF(pixels.left() / dpr, pixels.top() / dpr, pixels.width() / dpr, pixels.height() / dpr),
                    image);
  painter.restore();
}

void MapPainter::paintOver(QPainter& painter) const {
  if (map_ == nullptr) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const QFont font = decorationFont();
  painter.setFont(font);
  if (options_.labels) {
    const QFontMetricsF metrics(font);
    const QColor ground = options_.filled ? QColor(255, 255, 255, 200) : QColor(Qt::white);
    painter.setPen(Qt::black);
    for (const LevelLabel& label : levelLabels(picture_, *map_, levels_, to_surface_, target_, font,
                                               options_.colour_by_level)) {
      const double w = metrics.horizontalAdvance(label.text) + 4, h = metrics.height();
      const QTransform saved = painter.worldTransform();
      painter.translate(label.centre);
      painter.rotate(label.angle);
      const QRectF rect(-w / 2, -h / 2, w, h);
      painter.fillRect(rect, ground);
      painter.drawText(rect, Qt::AlignCenter, label.text);
      painter.setWorldTransform(saved);
    }
  }
  if (options_.axes) paintAxes(painter);
  if (options_.colour_bar) paintColourBar(painter);
  painter.restore();
}

void MapPainter::paintAxes(QPainter& painter) const {
  const QFontMetricsF metrics(decorationFont());
  const QPointF centre = grid_to_surface_.map(QPointF(map_->end_x / 2, map_->end_y / 2));
  struct Side {
    const MapAxis* axis;
    double end;
    bool along_x;
  };
  for (const Side& side : {Side{&map_->x_axis, map_->end_x, true}, Side{&map_->y_axis, map_->end_y, false}}) {
    const auto at = [&](double g) {
      return grid_to_surface_.map(side.along_x ? QPointF(g, 0) : QPointF(0, g));
    };
    const QPointF a = at(0), b = at(side.end);
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length < 10) continue;
    QPointF n = unit(QPointF(-d.y(), d.x()));
    if (QPointF::dotProduct((a + b) / 2 - centre, n) < 0) n = -n;  // away from the map
    const double widest = metrics.horizontalAdvance(QStringLiteral("-00.00"));
    const int most = std::clamp(static_cast<int>(length / (widest + 6)), 2, 10);
    painter.setPen(QPen(Qt::black, 0));
    double text_reach = 0;
    for (const AxisTick& tick : axisTicks(*side.axis, side.end, most)) {
      const QPointF p = at(tick.grid);
      painter.drawLine(QLineF(p, p + n * kTickLength));
      const QSizeF size(metrics.horizontalAdvance(tick.text), metrics.height());
      const double r = reach(size, n);
      text_reach = std::max(text_reach, r);
      const QPointF c = p + n * (kTickLength + kGap + r);
      painter.drawText(QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height()),
                       Qt::AlignCenter, tick.text);
    }
    QString title = QString::fromStdString(side.axis->title);
    if (!side.axis->physical) title = title.isEmpty() ? QStringLiteral("points") : title + QStringLiteral(" (points)");
    if (title.isEmpty()) continue;
    // The title runs along its side, upright, beyond the numbers.
    const QSizeF size(metrics.horizontalAdvance(title), metrics.height());
    const QPointF c = (a + b) / 2 + n * (kTickLength + kGap + 2 * text_reach + kGap + size.height() / 2);
    double angle = std::atan2(d.y(), d.x()) * 180 / M_PI;
    if (angle > 90) angle -= 180;
    if (angle <= -90) angle += 180;
    const QTransform saved = painter.worldTransform();
    painter.translate(c);
    painter.rotate(angle);
    painter.drawText(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), Qt::AlignCenter,
                     title);
    painter.setWorldTransform(saved);
  }
}

void MapPainter::paintColourBar(QPainter& painter) const {
  if (bar_.isEmpty()) return;
  const QFontMetricsF metrics(decorationFont());
  const MapColours colours(*map_);
  const double lo = map_->value_min, hi = map_->value_max;
  QLinearGradient gradient(bar_.bottomLeft(), bar_.topLeft());
  constexpr int kStops = 32;
  for (int k = 0; k <= kStops; ++k) {
    const double f = static_cast<double>(k) / kStops;
    const Rgb c = colours.colour(lo + (hi - lo) * f);
    gradient.setColorAt(f, QColor(c.r, c.g, c.b));
  }
  painter.fillRect(bar_, gradient);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bar_);
  const int room = std::max(1, static_cast<int>(bar_.height() / metrics.height()));
  for (const BarTick& tick : colourBarTicks(*map_, room)) {
    const double y = bar_.bottom() - (tick.level - lo) / (hi - lo) * bar_.height();
    painter.drawLine(QLineF(bar_.left(), y, bar_.right() + 2, y));
    painter.drawText(QRectF(bar_.right() + kGap, y - metrics.height() / 2, 200, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, tick.text);
  }
  painter.drawText(QRectF(bar_.left() - 2, bar_.top() - metrics.height() - 1, 200, metrics.height()),
                   Qt::AlignLeft | Qt::AlignBottom, QString::fromStdString(map_->unit));
}

}  // namespace qbem::ui
