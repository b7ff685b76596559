#include "render/map_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/parallel_for.h"
#include "render/colour_map.h"

namespace qbem::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEdgeTolerance = 1e-6;  // grid units a point may lie beyond the sampled grid
constexpr double kFillTint = 0.5;        // the filled map: halfway between the colour and white
constexpr int kMostPaintThreads = 4;     // threads that share the filled map
constexpr int kLinesPerPiece = 16;       // their shares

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

}  // namespace

double fieldValue(const MapField& field, double x, double y) {
  const FieldSampler sampler(field);
  return sampler.ok() ? sampler.atGrid(x, y) : kNaN;
}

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

}  // namespace qbem::ui
