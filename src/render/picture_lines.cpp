#include "render/picture_lines.h"

#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "core/parallel_for.h"
#include "render/figure_render.h"
#include "render/map_decorations.h"

namespace qbem::ui {
namespace {

// Lines handed to the painter per call: large enough that the call overhead vanishes, small
// enough that the buffer stays in the cache.
constexpr std::size_t kLinesPerCall = 4096;

// A segment that lies wholly beyond one side of the surface, by more than the reach of a
// one-pixel antialiased line (in painter units), cannot touch a pixel inside the clip: it is left
// out before the painter sees it. A big grid at a small scale is mostly such segments.
constexpr double kReach = 4;
// The same for a band of device rows, in device pixels: a line's pixels lie at most two rows
// above or below the rows of its ends.
constexpr double kDeviceReach = 4;

// Segments a band is worth: waking a kept thread costs some microseconds, a segment some tens of
// nanoseconds.
constexpr std::size_t kSegmentsPerBand = 16384;
// Rows a band keeps at least, so a thin picture is not cut into slivers that each walk the list.
constexpr int kRowsPerBand = 8;
// Segments whose rows the band edges are chosen from (every n-th segment beyond that many).
constexpr std::size_t kRowSamples = 65536;

bool finite(const Segment& s) {
  return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

QPen linePen(Rgb colour) {
  QPen pen(toQColor(colour));
  pen.setCosmetic(true);  // one device pixel whatever the scale: the raster engine's fast path
  pen.setWidth(1);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// One pass over the display list in paint order.
struct LinePass {
  const Picture& picture;
  const std::vector<uint32_t>* order;  // null: the display list's own order
  const MapPainter& decorations;
  PictureMapping m;
  double left, right;  // painter x beyond which a line cannot touch the surface

  // Paints the lines that may touch the surface between painter y `top` and `bottom`.
  void paint(QPainter& painter, double top, double bottom) const {
    const double kx = m.kx, ky = m.ky, ox = m.ox, oy = m.oy;
    // The same bounds in user coordinates: a segment beyond them is passed over on its stored
    // coordinates, before it is mapped or its colour looked up (a band passes over most of the
    // list). A mapping without extent gives bounds that pass nothing over.
    const double ux1 = (left - ox) / kx, ux2 = (right - ox) / kx, uy1 = (top - oy) / ky, uy2 = (bottom - oy) / ky;
    const double user_left = std::min(ux1, ux2), user_right = std::max(ux1, ux2);
    const double user_top = std::min(uy1, uy2), user_bottom = std::max(uy1, uy2);
    std::vector<QLineF> lines(std::min(picture.segment_count(), kLinesPerCall));
    QLineF* const batch = lines.data();
    std::size_t used = 0;
    Rgb colour;  // of the lines gathered; the first segment sets it, as there is nothing to flush yet
    const auto flush = [&] {
      if (used == 0) return;
      painter.setPen(linePen(colour));
      painter.drawLines(batch, static_cast<int>(used));
      used = 0;
    };
    picture.VisitSegments(
        [&](const Segment& seg, std::size_t k) {
          const double x1 = seg.x1, y1 = seg.y1, x2 = seg.x2, y2 = seg.y2;
          // Bitwise, without a branch per comparison: which end lies where is random in a wireframe.
          const bool beyond = ((x1 < user_left) & (x2 < user_left)) | ((x1 > user_right) & (x2 > user_right)) |
                              ((y1 < user_top) & (y2 < user_top)) | ((y1 > user_bottom) & (y2 > user_bottom));
          if (beyond) return;
          if (decorations.paintsLine(k)) return;  // a map's line that its decorations paint themselves
          const Rgb seg_colour = k == Picture::kRunSegment ? seg.colour : decorations.lineColour(k, seg.colour);
          if (!(seg_colour == colour) || used == kLinesPerCall) {
            flush();
            colour = seg_colour;
          }
          if (!finite(seg)) return;
          batch[used++] = QLineF(ox + x1 * kx, oy + y1 * ky, ox + x2 * kx, oy + y2 * ky);
        },
        order);
    flush();
  }
};

// The one-pass painting, as every painter can do it.
void paintOnePass(QPainter& painter, const LinePass& pass, const QRectF& target) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setClipRect(target, Qt::IntersectClip);
  pass.paint(painter, target.top() - kReach, target.bottom() + kReach);
  painter.restore();
}

// The image under `painter` when it may be painted in bands (see the header), else null.
QImage* bandableImage(QPainter& painter) {
  QPaintDevice* device = painter.device();
  QPaintEngine* engine = painter.paintEngine();
  if (device == nullptr || engine == nullptr || device->devType() != QInternal::Image) return nullptr;
  if (engine->type() != QPaintEngine::Raster || engine->paintDevice() != device) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) {
    return nullptr;
  }
  if (painter.hasClipping() || painter.viewTransformEnabled() || painter.opacity() != 1.0 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return nullptr;
  }
  const QTransform to_device = painter.deviceTransform();
  if (to_device.type() > QTransform::TxScale || !(to_device.m22() > 0)) return nullptr;
  return image;
}

// Band edges in device rows, edges[b] to edges[b + 1] for band b: about as many segments each,
// judged by the rows of every n-th segment (of a run's segments, their first points).
std::vector<int> bandEdges(const LinePass& pass, const QTransform& to_device, int rows, int bands) {
  std::vector<uint32_t> per_row(static_cast<std::size_t>(rows), 0);
  const Picture& picture = pass.picture;
  const std::size_t stride = std::max<std::size_t>(1, picture.segment_count() / kRowSamples);
  const double scale = to_device.m22() * pass.m.ky, shift = to_device.m22() * pass.m.oy + to_device.dy();
  uint64_t sampled = 0;
  const auto sample = [&](double user_y) {
    const double y = shift + scale * user_y;
    if (!(y >= 0 && y < rows)) return;  // also NaN
    ++per_row[static_cast<std::size_t>(y)];
    ++sampled;
  };
  const std::vector<Segment>& lines = picture.lines();
  for (std::size_t k = 0; k < lines.size(); k += stride) sample(0.5 * (double(lines[k].y1) + double(lines[k].y2)));
  std::size_t skip = 0;  // of the next run's segments, to keep one sample every `stride` across runs
  for (const GridRun& run : picture.runs()) {
    const PicturePoint* points = picture.point_grid(run.grid).data() + run.first;
    std::size_t n = skip;
    for (; n < run.count; n += stride) sample(points[n * run.stride].y);
    skip = n - run.count;
  }
  std::vector<int> edges{0};
  uint64_t seen = 0;
  for (int row = 0; row < rows && static_cast<int>(edges.size()) < bands; ++row) {
    seen += per_row[static_cast<std::size_t>(row)];
    const int band = static_cast<int>(edges.size());
    if (seen * static_cast<uint64_t>(bands) >= sampled * static_cast<uint64_t>(band) &&
        row + 1 - edges.back() >= kRowsPerBand && rows - (row + 1) >= kRowsPerBand) {
      edges.push_back(row + 1);
    }
  }
  edges.push_back(rows);
  return edges;
}

// Paints `pass` into `image` in bands on up to `threads` threads and returns their number; 0 when
// one pass is as good.
int paintInBands(QPainter& painter, QImage& image, const LinePass& pass, const QRectF& target, int threads) {
  const int rows = image.height();
  const int bands = std::min(threads, rows / kRowsPerBand);
  if (bands < 2) return 0;
  const QTransform to_device = painter.deviceTransform();
  const std::vector<int> edges = bandEdges(pass, to_device, rows, bands);
  const int band_count = static_cast<int>(edges.size()) - 1;
  if (band_count < 2) return 0;

  // Everything a band's painter copies from `painter`, read here on the calling thread.
  const QTransform world = painter.worldTransform();
  const QPainter::RenderHints hints = painter.renderHints() | QPainter::Antialiasing;
  const qreal dpr = image.devicePixelRatio();
  uchar* const pixels = const_cast<uchar*>(image.constBits());  // the very pixels the engine paints on
  const double d22 = to_device.m22(), d_dy = to_device.dy();
  const double top = target.top() - kReach, bottom = target.bottom() + kReach;

  const auto paint_band = [&](int band) {
    // The same device as `painter`'s: the same size, pixels and pixel ratio.
    QImage same(pixels, image.width(), rows, image.bytesPerLine(), image.format());
    same.setDevicePixelRatio(dpr);
    QPainter band_painter(&same);
    band_painter.setRenderHints(hints);
    // The band's rows, given in device pixels, then the surface in the painter's coordinates.
    band_painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    const int from = edges[static_cast<std::size_t>(band)], to = edges[static_cast<std::size_t>(band) + 1];
    band_painter.setClipRect(QRectF(0, from, image.width(), to - from));
    band_painter.setWorldTransform(world);
    band_painter.setClipRect(target, Qt::IntersectClip);
    pass.paint(band_painter, std::max(top, (from - kDeviceReach - d_dy) / d22),
               std::min(bottom, (to + kDeviceReach - d_dy) / d22));
  };
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int band = next.fetch_add(1); band < band_count; band = next.fetch_add(1)) paint_band(band);
  };
  // A pool busy with another job (a computation running meanwhile) leaves the bands to this thread.
  if (!WorkerPool::Shared().Run(band_count - 1, work)) work();
  return band_count;
}

}  // namespace

int paintPictureLines(QPainter& painter, const Picture& picture, const PictureMapping& mapping, const QRectF& target,
                      const MapPainter& decorations, int threads) {
  if (picture.empty()) return 0;
  const LinePass pass{picture, nullptr, decorations, mapping, target.left() - kReach,
                      target.right() + kReach};
  if (threads <= 0) {
    threads = static_cast<int>(std::clamp<std::size_t>(picture.segment_count() / kSegmentsPerBand, 1,
                                                        static_cast<std::size_t>(HardwareThreads())));
  }
  if (threads > 1) {
    if (QImage* image = bandableImage(painter)) {
      if (const int bands = paintInBands(painter, *image, pass, target, threads); bands > 0) return bands;
    }
  }
  paintOnePass(painter, pass, target);
  return 1;
}

}  // namespace qbem::ui
