#include "render/map_decorations.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "core/parallel_for.h"
#include "render/colour_map.h"
#include "render/figure_render.h"
#include "render/fonts.h"
#include "render/side_thread.h"

namespace qbem::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kFrameSides = 4;   // the map's first segments: the frame
constexpr double kEdgeTolerance = 1e-6;  // grid units a point may lie beyond the sampled grid
constexpr double kFillTint = 0.5;        // the filled map: halfway between the colour and white
constexpr double kTickLength = 4;        // pixels
constexpr double kBarWidth = 8;          // pixels
constexpr double kGap = 3;               // pixels between a mark and its text
constexpr int kMostLabelsPerLine = 3;
constexpr double kShortestLabelledLine = 3;  // label lengths a line needs for a label
constexpr double kLabelSpacing = 8;          // label lengths between labels of one line
constexpr double kLabelClearance = 3;        // pixels kept free around a label
constexpr double kLabelStraightness = 1.5;   // pixels a line may bend away from a label's chord
// The painted contour lines: pixels a line may stray from the map's own segments where its points
// are thinned out (a 401 x 401 map at a window's size has several segments to a pixel).
constexpr double kLineTolerance = 0.1;
constexpr int kMostPaintThreads = 4;  // threads that share the filled map
constexpr int kLinesPerPiece = 16;    // their shares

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
  explicit Affine(const QTransform& t)
      : m11(t.m11()), m12(t.m12()), m21(t.m21()), m22(t.m22()), dx(t.dx()), dy(t.dy()) {}
  QPointF operator()(QPointF p) const {
    return {m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy};
  }
};

// The bilinear value of the field at 0-based sample positions (fi, fj), read straight from the
// grid's storage: the filled map asks it for every pixel and the levels for every segment.
class FieldSampler {
 public:
  explicit FieldSampler(const MapField& field)
      : ok_(field.points_x >= 1 && field.points_y >= 1 && field.z.allocated()),
        last_i_(field.points_x - 1),
        last_j_(field.points_y - 1),
        cell_i_(std::max(field.points_x - 2, 0)),
        cell_j_(std::max(field.points_y - 2, 0)),
        inverse_x_(1 / field.step_x),
        inverse_y_(1 / field.step_y) {
    if (!ok_) return;
    stride_ = field.z.stride();
    first_ = field.z.data() + stride_ + 1;  // ZData(1, 1)
    next_i_ = field.points_x > 1 ? stride_ : 0;
    next_j_ = field.points_y > 1 ? 1 : 0;
  }
  bool ok() const { return ok_; }
  double inverseX() const { return inverse_x_; }
  double inverseY() const { return inverse_y_; }
  // NaN beyond the sampled grid (by more than the edge tolerance).
  double at(double fi, double fj) const {
    if (!(fi >= -kEdgeTolerance && fi <= last_i_ + kEdgeTolerance && fj >= -kEdgeTolerance &&
          fj <= last_j_ + kEdgeTolerance)) {
      return kNaN;
    }
    const double ci = std::clamp(fi, 0.0, static_cast<double>(last_i_));
    const double cj = std::clamp(fj, 0.0, static_cast<double>(last_j_));
    const int i0 = std::min(static_cast<int>(ci), cell_i_), j0 = std::min(static_cast<int>(cj), cell_j_);
    const double tx = ci - i0, ty = cj - j0;
    const double* z = first_ + static_cast<std::size_t>(i0) * stride_ + static_cast<std::size_t>(j0);
    const double bottom = z[0] + (z[next_i_] - z[0]) * tx;
    const double top = z[next_j_] + (z[next_i_ + next_j_] - z[next_j_]) * tx;
    return bottom + (top - bottom) * ty;
  }
  // At grid coordinates.
  double atGrid(double x, double y) const { return at(x * inverse_x_, y * inverse_y_); }

 private:
  bool ok_;
  int last_i_, last_j_, cell_i_, cell_j_;
  double inverse_x_, inverse_y_;
  const double* first_ = nullptr;
  std::size_t stride_ = 0, next_i_ = 0, next_j_ = 0;
};

// ---- label placement --------------------------------------------------------------------------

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

// Joins the contour segments of each level into lines through their shared ends. Two segments
// meet where they end on the same cell edge at the same level (core/map_description.h): the edge
// 2 of a cell is the edge 4 of the next cell to the right, the edge 3 of a cell the edge 1 of the
// cell above. Each end on a shared edge gets a key that both sides of the edge agree on, the
// lower or left cell's number and the level's place in the pass order, and the contour stage hands
// out the ends of each side in the order of that key; so the pairs are found by walking the two
// sides together, with no search and no sort.
// The directions in which a chord from the last point kept may run while it passes within the
// tolerance of every point passed over since (see contourLines).
struct Thinning {
  bool bounded = false;  // no point farther than the tolerance passed over yet
  QPointF low, high;     // the wedge's sides
  double reach = 0;      // the squared distance of the farthest point passed over

  bool admits(QPointF v) const {
    if (v.x() * v.x() + v.y() * v.y() < reach) return false;
    if (!bounded) return true;
    return low.x() * v.y() - low.y() * v.x() >= 0 && v.x() * high.y() - v.y() * high.x() >= 0 &&
           low.x() * v.x() + low.y() * v.y() > 0;
  }
  // Takes in the point `v` (relative to the kept point) as passed over.
  void narrow(QPointF v, double tolerance) {
    const double d2 = v.x() * v.x() + v.y() * v.y();
    reach = std::max(reach, d2);
    if (d2 <= tolerance * tolerance) return;  // every chord passes close enough
    // v turned either way by the angle whose sine is tolerance / |v|, both scaled by |v|^2:
    // only the directions count.
    const double r = std::sqrt(d2 - tolerance * tolerance), t = tolerance;
    const QPointF turned_high(r * v.x() - t * v.y(), t * v.x() + r * v.y());
    const QPointF turned_low(r * v.x() + t * v.y(), -t * v.x() + r * v.y());
    if (!bounded) {
      low = turned_low;
      high = turned_high;
      bounded = true;
      return;
    }
    if (low.x() * turned_low.y() - low.y() * turned_low.x() > 0) low = turned_low;
    if (turned_high.x() * high.y() - turned_high.y() * high.x() > 0) high = turned_high;
  }
};

}  // namespace

ContourLines contourLines(const Picture& picture, const MapDescription& map, const QTransform& to_surface,
                          bool with_level_zero, double tolerance) {
  ContourLines lines;
  const std::size_t begin = map.first_segment + kFrameSides;
  const std::vector<ContourPiece>& pieces = map.pieces;
  const std::size_t count = pieces.size();
  if (!map.field || map.field->points_y < 2 || begin + count > picture.lines().size() ||
      begin + count != map.end_segment) {
    return lines;
  }
  const auto rows = static_cast<uint64_t>(map.field->points_y - 1);  // cells per column
  const Affine affine(to_surface);
  const std::vector<Segment>& segments = picture.lines();
  // End e of contour segment k on the surface.
  const auto at = [&](int64_t end) {
    const Segment& s = segments[begin + static_cast<std::size_t>(end / 2)];
    return (end & 1) == 0 ? affine(QPointF(s.x1, s.y1)) : affine(QPointF(s.x2, s.y2));
  };
  // Ends beyond any surface (millions of pixels) are left off with those that are not numbers;
  // the first are kept apart, as they may still cross the surface. The contour lines lie within
  // the frame, whose corners are the ends of its sides: when those all land nearer, so does every
  // end, and only the numbers need a look.
  constexpr double kFar = 1e7;
  const auto near = [&](QPointF p) { return std::abs(p.x()) < kFar && std::abs(p.y()) < kFar; };
  bool all_near = true;
  for (std::size_t side = map.first_segment; side < begin; ++side) {
    const Segment& s = segments[side];
    all_near = all_near && near(affine(QPointF(s.x1, s.y1))) && near(affine(QPointF(s.x2, s.y2)));
  }
  std::vector<char> used(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Segment& s = segments[begin + k];
    used[k] = (!with_level_zero && pieces[k].level() == 0) |
              !(std::isfinite(s.x1) & std::isfinite(s.y1) & std::isfinite(s.x2) & std::isfinite(s.y2));
  }
  if (!all_near) {
    for (std::size_t k = 0; k < count; ++k) {
      if (used[k]) continue;
      const int64_t end = 2 * static_cast<int64_t>(k);
      used[k] = !(near(at(end)) && near(at(end + 1)));
      if (used[k]) lines.loose.push_back(static_cast<uint32_t>(k));
    }
  }

  // The ends on each kind of edge (0 to 3 for the edges 1 to 4), in the stage's order, each with
  // the key of its shared edge: the number of the cell below or to the left of it in the high
  // half, the level's place in the pass order (0, s, 2s ... before -s, -2s ...) in the low. Ends
  // on the grid's border share their edge with no cell and are left out. The ends of all four
  // kinds share one buffer, counted out first.
  struct Side {
    uint64_t key;
    uint32_t end;  // 2 k + e for end e of contour segment k
  };
  const auto place = [](int32_t level) {
    return level >= 0 ? static_cast<uint64_t>(level)
                      : (uint64_t{1} << 31) + static_cast<uint64_t>(-static_cast<int64_t>(level));
  };
  // Calls f(edge, key, end) for every usable end on a shared edge, in the stage's order.
  const auto for_each_end = [&](auto&& f) {
    uint64_t column_first = 0, column = 0;  // of the cell at hand, whose column the record walks on
    for (std::size_t k = 0; k < count; ++k) {
      if (used[k]) continue;
      const ContourPiece piece = pieces[k];
      const uint64_t cell = piece.cell;
      while (cell >= column_first + rows) {
        column_first += rows;
        ++column;
      }
      const uint64_t level = place(piece.level());
      for (int e = 0; e < 2; ++e) {
        const auto end = static_cast<uint32_t>(2 * k + static_cast<std::size_t>(e));
        switch (const int edge = piece.edge(e)) {
          case 0:  // edge 1: the edge 3 of the cell below, none in the first row
            if (cell != column_first) f(edge, (cell - 1) << 32 | level, end);
            break;
          case 3:  // edge 4: the edge 2 of the cell to the left, none in the first column
            if (column != 0) f(edge, (cell - rows) << 32 | level, end);
            break;
          default:
            f(edge, cell << 32 | level, end);
            break;
        }
      }
    }
  };
  std::array<std::size_t, 5> kind_start{};  // of each kind's ends in the buffer
  for_each_end([&](int edge, uint64_t, uint32_t) { ++kind_start[static_cast<std::size_t>(edge) + 1]; });
  for (std::size_t edge = 0; edge < 4; ++edge) kind_start[edge + 1] += kind_start[edge];
  const std::unique_ptr<Side[]> sides(new Side[kind_start[4] + 1]);
  std::array<std::size_t, 4> fill{kind_start[0], kind_start[1], kind_start[2], kind_start[3]};
  for_each_end([&](int edge, uint64_t key, uint32_t end) {
    sides[fill[static_cast<std::size_t>(edge)]++] = {key, end};
  });
  // Equal keys are the two ends of one crossing, whatever the order of the record; in another
  // order than the stage's some pairs would only be missed.
  std::vector<int32_t> partner(2 * count, -1);
  for (const auto& [one, other] : {std::pair{1, 3}, std::pair{2, 0}}) {
    const Side *a = sides.get() + kind_start[one], *a_end = sides.get() + kind_start[one + 1];
    const Side *b = sides.get() + kind_start[other], *b_end = sides.get() + kind_start[other + 1];
    while (a != a_end && b != b_end) {
      if (a->key < b->key) {
        ++a;
      } else if (b->key < a->key) {
        ++b;
      } else {
        partner[a->end] = static_cast<int32_t>(b->end);
        partner[b->end] = static_cast<int32_t>(a->end);
        ++a;
        ++b;
      }
    }
  }

  lines.points.reserve(count / 2 + 64);
  lines.along.reserve(count / 2 + 64);
  for (std::size_t k = 0; k < count; ++k) {
    if (used[k]) continue;
    // Back from this segment's first end to the line's first segment (or round a closed line
    // once), then forward along the line from there.
    int64_t first = 2 * static_cast<int64_t>(k);
    for (;;) {
      const int64_t other = partner[first];
      if (other < 0 || used[other / 2] || static_cast<std::size_t>(other / 2) == k) break;
      first = other ^ 1;
    }
    const auto start = static_cast<uint32_t>(lines.points.size());
    QPointF kept = at(first);  // the last point kept
    double along = 0;
    lines.points.push_back(kept);
    lines.along.push_back(along);
    const auto keep = [&](QPointF p) {
      const QPointF d = p - kept;
      along += std::sqrt(d.x() * d.x() + d.y() * d.y());
      lines.points.push_back(p);
      lines.along.push_back(along);
      kept = p;
    };
    // The points passed over since the last one kept bound the chords that may replace them: a
    // chord from the kept point must run within the tolerance of each, that is, inside the wedge
    // of directions from the kept point that pass that close to all of them, and reach at least
    // as far as the farthest. `low` and `high` are the wedge's clockwise and counter-clockwise
    // sides, relative to the kept point (y downward makes them the other way round on screen).
    Thinning wedge;
    QPointF last = kept;  // the point passed over last
    for (int64_t end = first;;) {
      used[end / 2] = 1;
      end ^= 1;  // leave the segment by its other end
      const QPointF p = at(end);
      if (tolerance <= 0) {
        keep(p);
      } else {
        if (!wedge.admits(p - kept)) {
          keep(last);
          wedge = Thinning();
        }
        wedge.narrow(p - kept, tolerance);
        last = p;
      }
      const int64_t other = partner[end];
      if (other < 0 || used[other / 2]) break;
      end = other;
    }
    if (tolerance > 0) keep(last);
    lines.runs.push_back({pieces[k].level(), start, static_cast<uint32_t>(lines.points.size()) - start,
                          static_cast<uint32_t>(k)});
  }
  return lines;
}

namespace {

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

// ---- values and levels ------------------------------------------------------------------------

double fieldValue(const MapField& field, double x, double y) {
  const FieldSampler sampler(field);
  return sampler.ok() ? sampler.atGrid(x, y) : kNaN;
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

namespace {

// The labels along `traced`, the map's lines on the surface.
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

}  // namespace

std::vector<LevelLabel> levelLabels(const Picture& picture, const MapDescription& map,
                                    const QTransform& to_surface, const QRectF& bounds, const QFont& font,
                                    bool with_level_zero) {
  return placeLabels(contourLines(picture, map, to_surface, true, kLineTolerance), map, bounds, font,
                     with_level_zero);
}

namespace {

// Whether the contour stage's record of the map's lines goes with the picture's lines.
bool recorded(const Picture& picture, const MapDescription& map) {
  const std::size_t begin = map.first_segment + kFrameSides;
  return !map.pieces.empty() && map.end_segment <= picture.lines().size() &&
         begin + map.pieces.size() == map.end_segment;
}

// The colours of the levels of a map's lines.
std::shared_ptr<const MapAnalysis> analyse(const Picture& picture, const MapDescription& map) {
  auto analysis = std::make_shared<MapAnalysis>();
  if (!recorded(picture, map) || !(std::abs(map.step) > 0) || !std::isfinite(map.step)) return analysis;
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (const ContourPiece& piece : map.pieces) {
    low = std::min(low, piece.level());
    high = std::max(high, piece.level());
  }
  const MapColours colours(map);
  analysis->lowest = low;
  analysis->colours.resize(static_cast<std::size_t>(int64_t{high} - low + 1));
  for (std::size_t m = 0; m < analysis->colours.size(); ++m) {
    analysis->colours[m] =
        colours.colour(static_cast<double>(int64_t{low} + static_cast<int64_t>(m)) * map.step);
  }
  return analysis;
}

// The analyses of the pictures painted last, with the labels of their last paint: a window that
// repaints (exposed, resized, zoomed) finds its picture's levels and colours, and its labels when
// the surface is the same. A picture is known by its address and revision, which moves on with
// every change of its drawing, and by its map and display list.
struct PaintedPicture {
  const Picture* picture;
  uint64_t revision;
  const MapDescription* map;
  const Segment* segments;
  std::size_t count;
  friend bool operator==(const PaintedPicture&, const PaintedPicture&) = default;
};
struct LabelPlace {
  std::array<double, 6> to_surface;
  QRectF bounds;
  bool with_level_zero;
  friend bool operator==(const LabelPlace&, const LabelPlace&) = default;
};
struct LinesPlace {
  std::array<double, 6> to_surface;
  friend bool operator==(const LinesPlace&, const LinesPlace&) = default;
};
struct FillPlace {
  std::array<double, 6> grid_to_surface;
  QRect pixels;
  double dpr;
  friend bool operator==(const FillPlace&, const FillPlace&) = default;
};
struct Remembered {
  PaintedPicture key;
  std::shared_ptr<const MapAnalysis> analysis;
  std::optional<LinesPlace> lines_place;
  std::shared_ptr<const ContourLines> lines;
  std::optional<LabelPlace> label_place;
  std::vector<LevelLabel> labels;
  std::optional<FillPlace> fill_place;
  QImage fill;
};
constexpr std::size_t kRememberedPictures = 8;  // the six figures' pictures and a spare
std::mutex remembered_lock;
std::vector<Remembered> remembered;  // the latest first

PaintedPicture keyOf(const Picture& picture) {
  return {&picture, picture.revision(), picture.map(), picture.lines().data(), picture.lines().size()};
}

std::array<double, 6> matrixOf(const QTransform& t) {
  return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
}

// The entry of `picture`, made the latest (a new one if there is none); under remembered_lock.
Remembered& rememberedEntry(const Picture& picture) {
  const PaintedPicture key = keyOf(picture);
  for (std::size_t n = 0; n < remembered.size(); ++n) {
    if (remembered[n].key == key) {
      std::rotate(remembered.begin(), remembered.begin() + static_cast<std::ptrdiff_t>(n),
                  remembered.begin() + static_cast<std::ptrdiff_t>(n) + 1);
      return remembered.front();
    }
  }
  remembered.insert(remembered.begin(),
                    Remembered{key, nullptr, std::nullopt, nullptr, std::nullopt, {}, std::nullopt, {}});
  if (remembered.size() > kRememberedPictures) remembered.pop_back();
  return remembered.front();
}

// `make()` or what it gave for `picture` last at the same `place`, kept in `slot` beside it.
// What `slot` holds for `picture` from its last paint at the same `place`, if anything.
template <typename Value, typename Place>
std::optional<Value> known(const Picture& picture, std::optional<Place> Remembered::*place_slot,
                           Value Remembered::*slot, const Place& place) {
  const std::lock_guard<std::mutex> hold(remembered_lock);
  Remembered& entry = rememberedEntry(picture);
  if (entry.*place_slot == place) return entry.*slot;
  return std::nullopt;
}

template <typename Value, typename Place>
void remember(const Picture& picture, std::optional<Place> Remembered::*place_slot, Value Remembered::*slot,
              const Place& place, const Value& value) {
  const std::lock_guard<std::mutex> hold(remembered_lock);
  Remembered& entry = rememberedEntry(picture);
  entry.*place_slot = place;
  entry.*slot = value;
}

// `make()` or what it gave for `picture` last at the same `place`, kept in `slot` beside it.
template <typename Value, typename Place, typename Make>
Value rememberedOr(const Picture& picture, std::optional<Place> Remembered::*place_slot,
                   Value Remembered::*slot, const Place& place, Make make) {
  if (std::optional<Value> value = known(picture, place_slot, slot, place)) return std::move(*value);
  Value value = make();
  remember(picture, place_slot, slot, place, value);
  return value;
}

std::shared_ptr<const MapAnalysis> rememberedAnalysis(const Picture& picture, const MapDescription& map) {
  {
    const std::lock_guard<std::mutex> hold(remembered_lock);
    Remembered& entry = rememberedEntry(picture);
    if (entry.analysis) return entry.analysis;
  }
  std::shared_ptr<const MapAnalysis> analysis = analyse(picture, map);
  const std::lock_guard<std::mutex> hold(remembered_lock);
  rememberedEntry(picture).analysis = analysis;
  return analysis;
}

// The filled map over `pixels` of a surface of `dpr` device pixels per pixel, transparent beyond
// the sampled grid.
QImage filledMap(const MapDescription& map, const QTransform& to_grid, const QRect& pixels, qreal dpr) {
  QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The tints of the colour map in 1024 steps: the pixels look their colour up.
  const MapColours colours(map);
  constexpr int kSteps = 1024;
  std::vector<QRgb> tints(kSteps + 1);
  for (int k = 0; k <= kSteps; ++k) {
    const Rgb c = tint(colourAt(colours.kind(), static_cast<double>(k) / kSteps), kFillTint);
    tints[k] = qRgb(c.r, c.g, c.b);
  }
  const FieldSampler sampler(*map.field);
  if (!sampler.ok()) return QImage();
  // The tint index is linear in the value: t = t0 + dt v, in steps of the table.
  const double t0 = colours.position(0) * kSteps, dt = (colours.position(1) - colours.position(0)) * kSteps;
  const double end_x = map.end_x, end_y = map.end_y;
  const double ix = sampler.inverseX(), iy = sampler.inverseY();
  // Grid coordinates of the pixel centres, stepped along each row.
  const QPointF origin = to_grid.map(QPointF((pixels.left() + 0.5) / dpr, (pixels.top() + 0.5) / dpr));
  const QPointF along_row =
      to_grid.map(QPointF((pixels.left() + 1.5) / dpr, (pixels.top() + 0.5) / dpr)) - origin;
  const QPointF down = to_grid.map(QPointF((pixels.left() + 0.5) / dpr, (pixels.top() + 1.5) / dpr)) - origin;
  // The grid is stored column by column of i (ZData(i, 1..)), one column per few kilobytes: walk
  // the pixels in the direction in which i changes least, so that neighbouring pixels read
  // neighbouring values and the reads stream through the cache instead of missing at each pixel.
  const bool down_first = std::abs(down.x() * ix) + std::abs(down.y() * iy) * 1e-3 <
                          std::abs(along_row.x() * ix) + std::abs(along_row.y() * iy) * 1e-3;
  const QPointF inner_step = down_first ? down : along_row, outer_step = down_first ? along_row : down;
  const int inner_count = down_first ? pixels.height() : pixels.width();
  const int outer_count = down_first ? pixels.width() : pixels.height();
  QRgb* const bits = reinterpret_cast<QRgb*>(image.bits());
  const std::ptrdiff_t line = image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
  const std::ptrdiff_t inner_stride = down_first ? line : 1, outer_stride = down_first ? 1 : line;
  const int pieces = (outer_count + kLinesPerPiece - 1) / kLinesPerPiece;
  ParallelFor(0, pieces, std::min(kMostPaintThreads, HardwareThreads()), [&](int piece) {
    for (int o = piece * kLinesPerPiece; o < std::min(outer_count, (piece + 1) * kLinesPerPiece); ++o) {
      QRgb* pixel = bits + o * outer_stride;
      const double start_x = origin.x() + o * outer_step.x(), start_y = origin.y() + o * outer_step.y();
      for (int n = 0; n < inner_count; ++n, pixel += inner_stride) {
        const double gx = start_x + n * inner_step.x();
        const double gy = start_y + n * inner_step.y();
        if (!(gx >= 0 && gx <= end_x && gy >= 0 && gy <= end_y)) continue;
        const double v = sampler.at(gx * ix, gy * iy);
        if (std::isnan(v)) continue;
        const double t = std::clamp(t0 + dt * v, 0.0, static_cast<double>(kSteps));
        *pixel = tints[static_cast<int>(t + 0.5)];
      }
    }
  });
  return image;
}

// The map's lines on the surface, thinned out for painting.
std::shared_ptr<const ContourLines> paintedLines(const Picture& picture, const MapDescription& map,
                                                 const QTransform& to_surface) {
  return std::make_shared<const ContourLines>(contourLines(picture, map, to_surface, true, kLineTolerance));
}

}  // namespace

// ---- the painter ------------------------------------------------------------------------------

// What a painter of a new map hands to the side thread and waits for: the joined lines, while the
// filled map is painted, then the labels along them, while the lines are painted.
struct SideWork {
  std::array<double, 6> to_surface{};
  QRectF bounds;
  bool labels_wanted = false, with_level_zero = false;
  std::shared_ptr<const ContourLines> lines;  // null until the painter has them
  std::vector<LevelLabel> labels;
  bool labels_done = false;
  uint64_t job = 0;  // the side thread's job under way, 0 for none
  // Written by the side thread's job, read after it: its lines, or what went wrong.
  std::shared_ptr<const ContourLines> made_lines;
  std::exception_ptr failure;
};

namespace {

// Waits for the side thread's job of `work`, if one is under way; throws what it threw.
void finishSideJob(SideWork& work) {
  if (work.job == 0) return;
  SideThread::shared().finish(work.job);
  work.job = 0;
  if (std::exception_ptr failure = std::exchange(work.failure, nullptr)) std::rethrow_exception(failure);
}

}  // namespace

MapPainter::MapPainter(const Picture& picture, const ViewOptions& options, const QTransform& to_surface,
                       const QRectF& target)
    : picture_(picture),
      options_(options),
      to_surface_(to_surface),
      target_(target),
      wireframe_(picture, options) {
  const MapDescription* map = picture.map();
  if (!options.any() || map == nullptr || !map->field) return;
  map_ = map;
  grid_to_surface_ = gridToUser(*map) * to_surface;
  map_box_ = grid_to_surface_.mapRect(QRectF(0, 0, map->end_x, map->end_y));
  if (options.colour_by_level) analysis_ = rememberedAnalysis(picture, *map);
  if (options.colour_by_level || options.labels) {
    // The lines with colours by level or labels are painted from the joined lines, level 0 among
    // them, each in the colour the option gives or its own. Known from the last paint on this
    // surface, or joined beside the painting of the filled map.
    if (recorded(picture, *map)) {
      own_first_ = map->first_segment + kFrameSides;
      own_count_ = map->pieces.size();
    }
    work_ = std::make_shared<SideWork>();
    SideWork& work = *work_;
    work.to_surface = matrixOf(to_surface);
    work.bounds = target;
    work.labels_wanted = options.labels;
    work.with_level_zero = options.colour_by_level;
    if (std::optional<std::shared_ptr<const ContourLines>> lines =
            known(picture, &Remembered::lines_place, &Remembered::lines, LinesPlace{work.to_surface})) {
      work.lines = std::move(*lines);
    } else {
      work.job = SideThread::shared().start([side = work_, &picture, map, to_surface] {
        try {
          side->made_lines = paintedLines(picture, *map, to_surface);
        } catch (...) {
          side->failure = std::current_exception();
        }
      });
    }
    if (std::optional<std::vector<LevelLabel>> labels =
            options.labels ? known(picture, &Remembered::label_place, &Remembered::labels,
                                   LabelPlace{work.to_surface, target, work.with_level_zero})
                           : std::nullopt) {
      work.labels = std::move(*labels);
      work.labels_done = true;
    }
  }
  if (options.colour_bar && map->value_max > map->value_min) {
    const QFontMetricsF metrics(decorationFont());
    double text = metrics.horizontalAdvance(QString::fromStdString(map->unit));
    for (const BarTick& tick : colourBarTicks(*map, 1000))
      text = std::max(text, metrics.horizontalAdvance(tick.text));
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

MapPainter::~MapPainter() {
  if (!work_) return;
  try {
    finishSideJob(*work_);
  } catch (...) {
    // What was never painted loses nothing.
  }
}

const ContourLines& MapPainter::lines() const {
  SideWork& work = *work_;
  if (!work.lines) {
    finishSideJob(work);
    work.lines = work.made_lines ? std::move(work.made_lines) : paintedLines(picture_, *map_, to_surface_);
    remember(picture_, &Remembered::lines_place, &Remembered::lines, LinesPlace{work.to_surface}, work.lines);
    // The labels are placed while the lines are painted.
    if (work.labels_wanted && !work.labels_done) {
      work.job = SideThread::shared().start([side = work_, map = map_, font = decorationFont()] {
        try {
          side->labels = placeLabels(*side->lines, *map, side->bounds, font, side->with_level_zero);
        } catch (...) {
          side->failure = std::current_exception();
        }
      });
    }
  }
  return *work.lines;
}

std::vector<LevelLabel> MapPainter::labels() const {
  lines();
  SideWork& work = *work_;
  if (!work.labels_done) {
    if (work.job != 0) {
      finishSideJob(work);
    } else {
      work.labels = placeLabels(*work.lines, *map_, target_, decorationFont(), work.with_level_zero);
    }
    work.labels_done = true;
    remember(picture_, &Remembered::label_place, &Remembered::labels,
             LabelPlace{work.to_surface, work.bounds, work.with_level_zero}, work.labels);
  }
  return work.labels;
}

void MapPainter::paintLines(QPainter& painter) const {
  if (own_count_ == 0) return;
  const ContourLines& lines = this->lines();
  const std::vector<Segment>& segments = picture_.lines();
  // Each line in the colour of its level, or in the map's own colour of it (that of any of its
  // segments: the contour stage colours by the level).
  const auto pen = [&](std::size_t k) {
    QPen line_pen(toQColor(lineColour(own_first_ + k, segments[own_first_ + k].colour)));
    line_pen.setCosmetic(true);  // one device pixel, as the display list's lines
    line_pen.setWidth(1);
    line_pen.setCapStyle(Qt::FlatCap);
    return line_pen;
  };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setClipRect(target_, Qt::IntersectClip);
  // One level after the other, so the pen changes once per level.
  std::vector<uint32_t> by_level(lines.runs.size());
  for (std::size_t n = 0; n < by_level.size(); ++n) by_level[n] = static_cast<uint32_t>(n);
  std::stable_sort(by_level.begin(), by_level.end(),
                   [&](uint32_t a, uint32_t b) { return lines.runs[a].level < lines.runs[b].level; });
  for (std::size_t n = 0; n < by_level.size(); ++n) {
    const ContourLines::Run& run = lines.runs[by_level[n]];
    if (n == 0 || run.level != lines.runs[by_level[n - 1]].level) painter.setPen(pen(run.segment));
    painter.drawPolyline(lines.points.data() + run.first, static_cast<int>(run.size));
  }
  for (const uint32_t k : lines.loose) {
    const Segment& s = segments[own_first_ + k];
    painter.setPen(pen(k));
    painter.drawLine(to_surface_.map(QLineF(s.x1, s.y1, s.x2, s.y2)));
  }
  painter.restore();
}

void MapPainter::paintUnder(QPainter& painter) const {
  if (map_ == nullptr || !options_.filled) return;
  bool invertible = false;
  const QTransform to_grid = grid_to_surface_.inverted(&invertible);
  if (!invertible) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QRectF box = map_box_.intersected(target_);
  if (box.isEmpty()) return;
  const QRect pixels(
      QPoint(static_cast<int>(std::floor(box.left() * dpr)), static_cast<int>(std::floor(box.top() * dpr))),
      QPoint(static_cast<int>(std::ceil(box.right() * dpr)) - 1,
             static_cast<int>(std::ceil(box.bottom() * dpr)) - 1));
  if (pixels.isEmpty()) return;
  const QImage image = rememberedOr(picture_, &Remembered::fill_place, &Remembered::fill,
                                    FillPlace{matrixOf(grid_to_surface_), pixels, dpr},
                                    [&] { return filledMap(*map_, to_grid, pixels, dpr); });
  if (image.isNull()) return;
  painter.save();
  painter.setClipRect(target_, Qt::IntersectClip);
  painter.drawImage(
      QRectF(pixels.left() / dpr, pixels.top() / dpr, pixels.width() / dpr, pixels.height() / dpr), image);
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
    // On a raster surface each level's text is drawn once, upright, into a small image at twice
    // the device's resolution, and the labels are that image turned into place: turned text is
    // the slow path of the text engine. Vector surfaces (PDF, SVG) keep real text.
    const bool raster =
        painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
    const qreal scale = 2 * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    std::unordered_map<QString, QImage> drawn;
    if (raster) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const LevelLabel& label : labels()) {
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
    if (angle > 90) angle -= 180;
    if (angle <= -90) angle += 180;
    const QTransform saved = painter.worldTransform();
    painter.translate(c);
    painter.rotate(angle);
    painter.drawText(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()),
                     Qt::AlignCenter, title);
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
