#include "render/map_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/parallel_for.h"
#include "core/phase.h"
#include "render/colour_map.h"

namespace qbem::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEdgeTolerance = 1e-6;  // grid units a point may lie beyond the sampled grid
constexpr int64_t kMostBands = 4096;     // beyond: shaded continuously
constexpr int kContinuousSteps = 1024;   // colours of a continuous map (and of its bar)
constexpr int kMostPaintThreads = 4;     // threads that share the filled map
constexpr int kLinesPerPiece = 16;       // their shares

// The bilinear value of the field at 0-based sample positions (fi, fj), read straight from the
// grid's storage: the filled map asks it for every pixel and the levels for every segment.
class FieldSampler {
 public:
  // A `cyclic` field (the phase angle) is interpolated across its cut at +-180 degrees with its
  // negative corners a turn up (core/phase.h), so that the colours there are the phases between.
  explicit FieldSampler(const MapField& field, bool cyclic = false)
      : ok_(field.points_x >= 1 && field.points_y >= 1 && field.z.allocated()),
        cyclic_(cyclic),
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
    if (cyclic_) return cyclicAt(z, tx, ty);
    const double bottom = z[0] + (z[next_i_] - z[0]) * tx;
    const double top = z[next_j_] + (z[next_i_ + next_j_] - z[next_j_]) * tx;
    return bottom + (top - bottom) * ty;
  }
  // At grid coordinates.
  double atGrid(double x, double y) const { return at(x * inverse_x_, y * inverse_y_); }

 private:
  double cyclicAt(const double* z, double tx, double ty) const {
    double c[4] = {z[0], z[next_i_], z[next_j_], z[next_i_ + next_j_]};
    if (AcrossPhaseCut(std::min(std::min(c[0], c[1]), std::min(c[2], c[3])),
                       std::max(std::max(c[0], c[1]), std::max(c[2], c[3])))) {
      for (double& v : c) v = UnwrappedPhaseAngle(v);
    }
    const double bottom = c[0] + (c[1] - c[0]) * tx;
    const double top = c[2] + (c[3] - c[2]) * tx;
    return WrappedPhaseAngle(bottom + (top - bottom) * ty);
  }

  bool ok_;
  bool cyclic_;
  int last_i_, last_j_, cell_i_, cell_j_;
  double inverse_x_, inverse_y_;
  const double* first_ = nullptr;
  std::size_t stride_ = 0, next_i_ = 0, next_j_ = 0;
};

}  // namespace

MapBands::MapBands(const MapDescription& map) : map_(map), step_(std::abs(map.step)) {
  if (!(step_ > 0) || !std::isfinite(step_) || !(map.value_max >= map.value_min)) return;
  const double first = std::floor(map.value_min / step_), last = std::floor(map.value_max / step_);
  if (!(last - first < kMostBands)) return;
  first_ = static_cast<int64_t>(first);
  const MapColours colours(map);
  for (int64_t b = first_; b <= static_cast<int64_t>(last); ++b) {
    // The middle of the part of the band the values reach.
    const double from = std::max(map.value_min, static_cast<double>(b) * step_);
    const double to = std::min(map.value_max, static_cast<double>(b + 1) * step_);
    colours_.push_back(colours.colour((from + to) / 2));
  }
}

Rgb MapBands::colour(double value) const {
  if (colours_.empty()) return MapColours(map_).colour(value);
  const double b = std::floor(value / step_) - static_cast<double>(first_);
  const double last = static_cast<double>(colours_.size() - 1);
  return colours_[static_cast<std::size_t>(std::clamp(b, 0.0, last))];
}

void MapBands::forEachBand(const std::function<void(double, double, Rgb)>& f) const {
  const double lo = map_.value_min, hi = map_.value_max;
  if (colours_.empty()) {
    const MapColours colours(map_);
    for (int k = 0; k < kContinuousSteps; ++k) {
      const double from = lo + (hi - lo) * k / kContinuousSteps,
                   to = lo + (hi - lo) * (k + 1) / kContinuousSteps;
      f(from, to, colours.colour((from + to) / 2));
    }
    return;
  }
  for (std::size_t n = 0; n < colours_.size(); ++n) {
    const double b = static_cast<double>(first_) + static_cast<double>(n);
    f(std::max(lo, b * step_), std::min(hi, (b + 1) * step_), colours_[n]);
  }
}

double fieldValue(const MapField& field, double x, double y) {
  const FieldSampler sampler(field);
  return sampler.ok() ? sampler.atGrid(x, y) : kNaN;
}

QImage filledMap(const MapDescription& map, const QTransform& to_grid, const QRect& pixels, qreal dpr) {
  QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const FieldSampler sampler(*map.field, map.cyclic);
  if (!sampler.ok()) return QImage();
  // The colour's index is linear in the value, t = t0 + dt v: the band (counted from the lowest)
  // when banded, else the step of a continuous table over the value range.
  const MapBands bands(map);
  std::vector<QRgb> table;
  double t0 = 0, dt = 0;
  if (bands.banded()) {
    const double step = std::abs(map.step);
    const int64_t first = static_cast<int64_t>(std::floor(map.value_min / step));
    const int64_t last = static_cast<int64_t>(std::floor(map.value_max / step));
    for (int64_t b = first; b <= last; ++b) {
      const Rgb c = bands.colour((static_cast<double>(b) + 0.5) * step);
      table.push_back(qRgb(c.r, c.g, c.b));
    }
    t0 = -static_cast<double>(first) - 0.5;  // floor(v / step) - first, by rounding below
    dt = 1 / step;
  } else {
    for (int k = 0; k <= kContinuousSteps; ++k) {
      const Rgb c = bands.colour(map.value_min + (map.value_max - map.value_min) * k / kContinuousSteps);
      table.push_back(qRgb(c.r, c.g, c.b));
    }
    const double range = map.value_max - map.value_min;
    dt = range > 0 ? kContinuousSteps / range : 0;
    t0 = -map.value_min * dt;
  }
  const double last_index = static_cast<double>(table.size() - 1);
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
        const double t = std::clamp(t0 + dt * v, 0.0, last_index);
        *pixel = table[static_cast<std::size_t>(t + 0.5)];
      }
    }
  });
  return image;
}

}  // namespace qbem::ui
