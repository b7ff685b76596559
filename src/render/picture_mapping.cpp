#include "render/picture_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/parallel_for.h"

namespace qbem::ui {
namespace {

// Zoom per wheel notch, and the range a user can zoom through.
constexpr double kZoomPerStep = 1.25;
constexpr double kMinZoom = 0.05, kMaxZoom = 1000;

}  // namespace

namespace {

// The extent of the segments whose four coordinates are all finite.
std::optional<QRectF> finiteExtent(const Picture& picture) {
  float left = std::numeric_limits<float>::infinity(), top = left;
  float right = -left, bottom = -left;
  picture.VisitSegments([&](const Segment& s, std::size_t) {
    if (!(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2))) return;
    left = std::min({left, s.x1, s.x2});
    right = std::max({right, s.x1, s.x2});
    top = std::min({top, s.y1, s.y2});
    bottom = std::max({bottom, s.y1, s.y2});
  });
  if (left > right) return std::nullopt;
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The bounds of points, in one pass without a branch per point; `probe` stays 0 exactly when
// every coordinate is finite (x - x is 0 for those and NaN for the rest).
struct Bounds {
  float left = std::numeric_limits<float>::infinity(), top = left;
  float right = -left, bottom = -left;
  float probe = 0;
  void add(float x, float y) {
    probe += (x - x) + (y - y);
    left = x < left ? x : left;
    right = x > right ? x : right;
    top = y < top ? y : top;
    bottom = y > bottom ? y : bottom;
  }
  void join(const Bounds& other) {
    probe += other.probe;
    left = std::min(left, other.left);
    right = std::max(right, other.right);
    top = std::min(top, other.top);
    bottom = std::max(bottom, other.bottom);
  }
};

// Points the drawing's extent takes in one piece of work.
constexpr std::size_t kPointsPerPiece = 65536;

}  // namespace

std::optional<QRectF> drawingExtent(const Picture& picture) {
  // This runs for every frame of a turning view, over some 300 000 segments of a big wireframe:
  // first one pass without a branch per segment, good when every coordinate is finite, in
  // pieces of about kPointsPerPiece points on the kept worker threads. A run's segments share
  // their points, so each point of a run is taken once.
  const std::vector<Segment>& lines = picture.lines();
  const std::vector<GridRun>& runs = picture.runs();
  // Pieces: lines [first, last) or runs [first, last), in any order (the bounds do not care).
  struct Piece {
    bool of_runs;
    std::size_t first, last;
  };
  std::vector<Piece> pieces;
  for (std::size_t first = 0; first < lines.size(); first += kPointsPerPiece / 2) {
    pieces.push_back({false, first, std::min(lines.size(), first + kPointsPerPiece / 2)});
  }
  std::size_t points = 0, first_run = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    points += std::size_t(runs[r].count) + 1;
    if (points >= kPointsPerPiece || r + 1 == runs.size()) {
      pieces.push_back({true, first_run, r + 1});
      first_run = r + 1;
      points = 0;
    }
  }
  std::vector<Bounds> found(pieces.size());
  const std::size_t total = lines.size() * 2 + picture.segment_count();
  const int threads =
      static_cast<int>(std::clamp<std::size_t>(total / kPointsPerPiece, 1, HardwareThreads()));
  ParallelFor(0, static_cast<int>(pieces.size()), threads, [&](int n) {
    const Piece& piece = pieces[static_cast<std::size_t>(n)];
    Bounds& b = found[static_cast<std::size_t>(n)];
    if (!piece.of_runs) {
      for (std::size_t k = piece.first; k < piece.last; ++k) {
        b.add(lines[k].x1, lines[k].y1);
        b.add(lines[k].x2, lines[k].y2);
      }
      return;
    }
    for (std::size_t r = piece.first; r < piece.last; ++r) {
      const GridRun& run = runs[r];
      const PicturePoint* at = picture.point_grid(run.grid).data();
      const std::size_t end = run.first + std::size_t(run.count) * run.stride;
      for (std::size_t k = run.first; k <= end; k += run.stride) b.add(at[k].x, at[k].y);
    }
  });
  Bounds b;
  for (const Bounds& piece : found) b.join(piece);
  if (b.probe != 0) return finiteExtent(picture);  // some coordinate is not finite
  if (b.left > b.right) return std::nullopt;
  return QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
}

std::optional<PictureMapping> scaleMapping(const UserScale& s, const QRectF& target) {
  const double scale_width = s.right - s.left, scale_height = s.bottom - s.top;
  if (!(std::isfinite(scale_width) && std::isfinite(scale_height)) || scale_width == 0 || scale_height == 0) {
    return std::nullopt;  // a scale without extent maps nothing onto the surface
  }
  // One length per unit in both directions: the smaller of the two the target allows, the scale
  // centred on the target.
  const double k = std::min(target.width() / std::abs(scale_width), target.height() / std::abs(scale_height));
  PictureMapping m;
  m.kx = std::copysign(k, scale_width);
  m.ky = std::copysign(k, scale_height);
  const QPointF centre = target.center();
  m.ox = centre.x() - (s.left + s.right) / 2 * m.kx;
  m.oy = centre.y() - (s.top + s.bottom) / 2 * m.ky;
  return m;
}

namespace {

// Whether `shown` lies within `whole`, with half a pixel of slack: a drawing that ends on the
// surface's border is whole already.
bool within(const QRectF& whole, const QRectF& shown) {
  return whole.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown);
}

// `m` shrunk about the drawing `shown` (mapped by m) by the least factor, and moved, so that the
// drawing lies within `room`, centred there.
PictureMapping fitInto(PictureMapping m, const QRectF& shown, const QRectF& room) {
  double f = 1;
  if (shown.width() > 0) f = std::min(f, room.width() / shown.width());
  if (shown.height() > 0) f = std::min(f, room.height() / shown.height());
  // Scale about the drawing's centre, then move that centre to the room's centre.
  const QPointF c = shown.center(), to = room.center();
  m.kx *= f;
  m.ky *= f;
  m.ox = to.x() + (m.ox - c.x()) * f;
  m.oy = to.y() + (m.oy - c.y()) * f;
  return m;
}

QRectF shownExtent(const PictureMapping& m, const QRectF& extent) {
  return QRectF(m.map(extent.left(), extent.top()), m.map(extent.right(), extent.bottom())).normalized();
}

QRectF withMargin(const QRectF& target) {
  return target.adjusted(target.width() * kFitMargin, target.height() * kFitMargin,
                         -target.width() * kFitMargin, -target.height() * kFitMargin);
}

}  // namespace

std::optional<PictureMapping> fittedMapping(const Picture& picture, const QRectF& target) {
  return viewMapping(picture, target, {});
}

std::optional<PictureMapping> viewMapping(const Picture& picture, const QRectF& target,
                                          const PictureZoom& zoom, const QMarginsF& room) {
  std::optional<PictureMapping> m = scaleMapping(picture.scale(), target);
  if (!m) return m;
  if (const std::optional<QRectF> extent = drawingExtent(picture)) {
    // The drawing whole within the surface, then with the decorations' room beside it: a drawing
    // that leaves no room is shrunk and moved into the surface less the room.
    if (const QRectF shown = shownExtent(*m, *extent); !within(target, shown)) {
      m = fitInto(*m, shown, withMargin(target));
    }
    const QRectF less = target.marginsRemoved(room);
    if (!room.isNull() && less.width() > 0 && less.height() > 0) {
      if (const QRectF shown = shownExtent(*m, *extent); !within(target, shown.marginsAdded(room))) {
        m = fitInto(*m, shown, withMargin(less));
      }
    }
  }
  if (zoom.whole()) return m;
  // p' = t + f (p - t) + d, p relative to the surface, t its top-left corner.
  const double tx = target.left(), ty = target.top();
  m->kx *= zoom.factor;
  m->ky *= zoom.factor;
  m->ox = tx + (m->ox - tx) * zoom.factor + zoom.dx * target.width();
  m->oy = ty + (m->oy - ty) * zoom.factor + zoom.dy * target.height();
  return m;
}

PictureZoom zoomedAbout(const PictureZoom& zoom, QPointF at, double steps, QSizeF target) {
  if (target.isEmpty()) return zoom;
  const double factor = std::clamp(zoom.factor * std::pow(kZoomPerStep, steps), kMinZoom, kMaxZoom);
  const double s = factor / zoom.factor;
  // The surface point under `at` stays under it: at = s (at - o) + o', o the shift in pixels.
  const double ox = zoom.dx * target.width(), oy = zoom.dy * target.height();
  PictureZoom z;
  z.factor = factor;
  z.dx = (at.x() - s * (at.x() - ox)) / target.width();
  z.dy = (at.y() - s * (at.y() - oy)) / target.height();
  return z;
}

PictureZoom panned(const PictureZoom& zoom, QPointF delta, QSizeF target) {
  if (target.isEmpty()) return zoom;
  PictureZoom z = zoom;
  z.dx += delta.x() / target.width();
  z.dy += delta.y() / target.height();
  return z;
}

}  // namespace qbem::ui
