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
#include "render/wireframe_thinning.h"

namespace qbem::ui {
namespace {

// Lines handed to the painter per call: large enough that the call overhead vanishes, small
// enough that the buffer stays in the cache.
constexpr std::size_t kLinesPerCall = 4096;

// A segment that lies wholly beyond one side of the surface, by more than the reach of a
// one-pixel antialiased line (in painter units), cannot touch a pixel inside the clip: it is left
// out before the painter sees it. A big grid at a small scale is mostly such segments.
constexpr double kReach = 4;
// The same for a band of device rows, in device pixels. A line's pixels lie in the rows of its
// ends and at most one row beyond (a flat line covers the row under its centre and the next; a
// steep one the rows it crosses), and the engine's fixed-point steps drift by less than a
// 65536th of a pixel per pixel of its length; two rows keep room for both.
constexpr double kDeviceReach = 2;

// Segments a band is worth: waking a kept thread costs some microseconds, a segment some tens of
// nanoseconds.
constexpr std::size_t kSegmentsPerBand = 16384;
// Rows a band keeps at least, so a thin picture is not cut into slivers that each walk the list.
constexpr int kRowsPerBand = 8;
// Bands at most: a block of segments that reaches into several bands is gone through by each of
// them, so every band beyond a few adds CPU time (and runnable threads on a busy machine) faster
// than it takes wall time off; the pixels are the same for any number of bands.
constexpr int kMaxBands = 6;
// Segments of a block of the display list (see DrawingBlocks): enough that a band passes over a
// block it does not reach at the cost of one test, few enough that a block spans few bands.
constexpr uint32_t kBlockSegments = 64;
// Blocks measured per item of the parallel measuring.
constexpr std::size_t kBlocksPerItem = 1024;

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

// Bounds in user coordinates beyond which a segment cannot touch the surface (painter bounds
// mapped back): a segment beyond them is passed over on its stored coordinates, before it is
// mapped or its colour looked up. A mapping without extent gives bounds that pass nothing over.
struct UserBounds {
  double left, top, right, bottom;
  UserBounds(const PictureMapping& m, double painter_left, double painter_top, double painter_right,
             double painter_bottom) {
    const double x1 = (painter_left - m.ox) / m.kx, x2 = (painter_right - m.ox) / m.kx;
    const double y1 = (painter_top - m.oy) / m.ky, y2 = (painter_bottom - m.oy) / m.ky;
    left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
  }
  // Bitwise, without a branch per comparison: which end lies where is random in a wireframe.
  bool beyond(double x1, double y1, double x2, double y2) const {
    return ((x1 < left) & (x2 < left)) | ((x1 > right) & (x2 > right)) | ((y1 < top) & (y2 < top)) |
           ((y1 > bottom) & (y2 > bottom));
  }
};

// The lines of one painter gathered into drawLines calls, one per run of a colour, and the
// segments of runs gathered into polylines.
class LineBatch {
 public:
  LineBatch(QPainter& painter, const PictureMapping& m, std::size_t segments)
      : painter_(painter),
        m_(m),
        join_(painter.paintEngine() != nullptr && painter.paintEngine()->type() != QPaintEngine::Raster),
        lines_(join_ ? 0 : std::min(segments, kLinesPerCall)),
        chain_(kChainPoints) {}
  ~LineBatch() { flush(); }

  void add(const Segment& seg, Rgb colour) {
    endChain();
    if (join_) {
      join(seg, colour);
      return;
    }
    if (!(colour == colour_) || used_ == kLinesPerCall) {
      flushLines();
      colour_ = colour;
    }
    if (!finite(seg)) return;
    lines_[used_++] = QLineF(m_.ox + seg.x1 * m_.kx, m_.oy + seg.y1 * m_.ky, m_.ox + seg.x2 * m_.kx,
                             m_.oy + seg.y2 * m_.ky);
  }
  void flush() {
    endChain();
    endJoin();
    flushLines();
  }

  // The segments of a run from `points` on, `stride` apart, `count` of them in `colour`, drawn as
  // polylines where they join: the raster engine lays out each segment of a polyline as it lays
  // out a line between the same two points (one-pixel antialiased pens keep nothing from one
  // segment to the next), only mapping each point once and calling once. A segment whose ends
  // land on one device point (a line the engine paints as a point instead) and one beyond
  // `bounds` or not finite end the polyline; the first is painted as a line of its own. The
  // polyline stays open for the next call that goes on where this one ends (the next block of
  // the same run).
  void addRun(const PicturePoint* points, std::size_t stride, uint32_t count, Rgb colour,
              const UserBounds& bounds, const QTransform& to_device);

 private:
  // Points of one polyline at most (the engine takes up to 65535 in one call).
  static constexpr std::size_t kChainPoints = 4096;

  void flushLines() {
    if (used_ == 0) return;
    painter_.setPen(linePen(colour_));
    painter_.drawLines(lines_.data(), static_cast<int>(used_));
    used_ = 0;
  }
  // On a vector surface (SVG, PDF) a segment that goes on where the one before it ends, in its
  // colour, continues that one's polyline: a file of one element per segment is several times
  // larger and slower to show, for the same drawing.
  void join(const Segment& seg, Rgb colour) {
    if (!finite(seg)) {
      endJoin();
      return;
    }
    const QPointF from(m_.ox + seg.x1 * m_.kx, m_.oy + seg.y1 * m_.ky),
        to(m_.ox + seg.x2 * m_.kx, m_.oy + seg.y2 * m_.ky);
    if (joined_.empty() || !(colour == colour_) || joined_.back() != from || joined_.size() == kChainPoints) {
      endJoin();
      colour_ = colour;
      joined_.push_back(from);
    }
    joined_.push_back(to);
  }
  void endJoin() {
    if (joined_.size() >= 2) {
      painter_.setPen(linePen(colour_));
      painter_.drawPolyline(joined_.data(), static_cast<int>(joined_.size()));
    }
    joined_.clear();
  }
  void endChain() {
    if (chain_length_ >= 2) painter_.drawPolyline(chain_.data(), static_cast<int>(chain_length_));
    chain_length_ = 0;
    chain_next_ = nullptr;
  }

  QPainter& painter_;
  PictureMapping m_;
  bool join_;  // a vector surface: segments joined into polylines
  std::vector<QLineF> lines_;
  std::vector<QPointF> joined_;  // the polyline being joined
  std::size_t used_ = 0;
  Rgb colour_;  // of the lines gathered; the first segment sets it, as there is nothing to flush yet
  std::vector<QPointF> chain_;
  std::size_t chain_length_ = 0;
  const PicturePoint* chain_next_ = nullptr;  // where the open run's next segment starts
};

void LineBatch::addRun(const PicturePoint* points, std::size_t stride, uint32_t count, Rgb colour,
                       const UserBounds& bounds, const QTransform& to_device) {
  if (chain_next_ == nullptr || points != chain_next_ || !(colour == colour_)) {
    flush();  // the lines and the polyline gathered so far go first
    colour_ = colour;
    painter_.setPen(linePen(colour));
  }
  QPointF* const chain = chain_.data();
  const PicturePoint* p = points;
  for (uint32_t n = 0; n < count; ++n, p += stride) {
    const Segment seg{p->x, p->y, p[stride].x, p[stride].y, colour};
    if (bounds.beyond(seg.x1, seg.y1, seg.x2, seg.y2) || !finite(seg)) {
      endChain();
      continue;
    }
    const QPointF from(m_.ox + seg.x1 * m_.kx, m_.oy + seg.y1 * m_.ky),
        to(m_.ox + seg.x2 * m_.kx, m_.oy + seg.y2 * m_.ky);
    if (to_device.map(from) == to_device.map(to)) {
      endChain();
      const QLineF line(from, to);
      painter_.drawLines(&line, 1);
      continue;
    }
    if (chain_length_ == kChainPoints) {  // a full polyline goes, the next starts where it ends
      painter_.drawPolyline(chain, static_cast<int>(chain_length_));
      chain[0] = chain[chain_length_ - 1];
      chain_length_ = 1;
    }
    if (chain_length_ == 0) chain[chain_length_++] = from;
    chain[chain_length_++] = to;
  }
  chain_next_ = p;
}

// The display list cut into blocks in drawing order, each up to kBlockSegments segments of one
// run or of the lines between two runs, with the extent of their coordinates (a NaN counts not at
// all; an infinite one makes the block reach everywhere). A band passes over the blocks it does not reach
// whole, so each band walks the blocks and only the segments near its rows: a grid line across the picture,
// which a run stores point by point at a stride of a whole grid row, is not read by every band.
class DrawingBlocks {
 public:
  static constexpr uint32_t kLines = UINT32_MAX;  // `run` of a block of lines
  struct Block {
    uint32_t run;    // index in runs(), or kLines
    uint32_t first;  // first segment of the run, or first of the lines
    uint32_t count;
    float left = 0, top = 0, right = 0, bottom = 0;  // set by measure()
  };

  DrawingBlocks(const Picture& picture, int threads) : picture_(picture) {
    const std::vector<GridRun>& runs = picture.runs();
    const auto line_count = static_cast<uint32_t>(picture.lines().size());
    std::size_t r = 0;
    const auto add_runs_at = [&](uint32_t at) {
      for (; r < runs.size() && runs[r].at == at; ++r) {
        for (uint32_t first = 0; first < runs[r].count; first += kBlockSegments) {
          blocks_.push_back(
              {static_cast<uint32_t>(r), first, std::min(kBlockSegments, runs[r].count - first)});
        }
      }
    };
    for (uint32_t n = 0; n < line_count; ++n) {
      add_runs_at(n);
      if (!blocks_.empty() && blocks_.back().run == kLines &&
          blocks_.back().first + blocks_.back().count == n && blocks_.back().count < kBlockSegments) {
        ++blocks_.back().count;
      } else {
        blocks_.push_back({kLines, n, 1});
      }
    }
    add_runs_at(line_count);
    const int items = static_cast<int>((blocks_.size() + kBlocksPerItem - 1) / kBlocksPerItem);
    ParallelFor(0, items, threads, [this](int item) {
      const std::size_t from = std::size_t(item) * kBlocksPerItem;
      const std::size_t to = std::min(blocks_.size(), from + kBlocksPerItem);
      for (std::size_t b = from; b < to; ++b) measure(blocks_[b]);
    });
  }

  const std::vector<Block>& blocks() const { return blocks_; }

  // Calls f(segment, index) for the segments of `block` as Picture::VisitSegments does.
  template <typename F>
  void visit(const Block& block, F&& f) const {
    if (block.run == kLines) {
      const std::vector<Segment>& lines = picture_.lines();
      for (uint32_t n = block.first; n < block.first + block.count; ++n) f(lines[n], n);
      return;
    }
    const GridRun& run = picture_.runs()[block.run];
    const std::size_t stride = run.stride;
    const PicturePoint* p = picture_.point_grid(run.grid).data() + run.first + block.first * stride;
    for (uint32_t n = 0; n < block.count; ++n, p += stride) {
      f(Segment{p->x, p->y, p[stride].x, p[stride].y, run.colour}, Picture::kRunSegment);
    }
  }

 private:
  void measure(Block& block) const {
    float left = std::numeric_limits<float>::infinity(), top = left, right = -left, bottom = -left;
    const auto add = [&](float x, float y) {
      left = x < left ? x : left;
      right = x > right ? x : right;
      top = y < top ? y : top;
      bottom = y > bottom ? y : bottom;
    };
    visit(block, [&](const Segment& s, std::size_t) {
      add(s.x1, s.y1);
      add(s.x2, s.y2);
    });
    block.left = left, block.top = top, block.right = right, block.bottom = bottom;
  }

  const Picture& picture_;
  std::vector<Block> blocks_;
};

// The colour a segment is painted in: a run's own (or its height's, see WireframeColours), a
// line's as the view options give it. The lines
// a map's decorations paint themselves (MapPainter::paintsLine) are passed over.
Rgb paintColour(const MapPainter& decorations, const Segment& seg, std::size_t k) {
  return k == Picture::kRunSegment ? seg.colour : decorations.lineColour(k, seg.colour);
}

// The one-pass painting, as every painter can do it.
void paintOnePass(QPainter& painter, const Picture& picture, const PictureMapping& m, const QRectF& target,
                  const MapPainter& decorations, const WireframeThinning& thinning) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setClipRect(target, Qt::IntersectClip);
  {
    const UserBounds bounds(m, target.left() - kReach, target.top() - kReach, target.right() + kReach,
                            target.bottom() + kReach);
    LineBatch batch(painter, m, picture.segment_count());
    const auto paint_line = [&](const Segment& seg, std::size_t k) {
      if (!bounds.beyond(seg.x1, seg.y1, seg.x2, seg.y2) && !decorations.paintsLine(k) &&
          thinning.keepsLine(k)) {
        batch.add(seg, paintColour(decorations, seg, k));
      }
    };
    const WireframeColours& heights = decorations.wireframeColours();
    if (!heights.active() && !thinning.active()) {
      picture.VisitSegments(paint_line);
    } else {
      // The runs' segments in the colours of their heights, the lines as the view options give them.
      const std::vector<GridRun>& runs = picture.runs();
      const std::vector<Segment>& lines = picture.lines();
      std::size_t r = 0;
      const auto paint_runs_at = [&](std::size_t at) {
        for (; r < runs.size() && runs[r].at == at; ++r) {
          const GridRun& run = runs[r];
          if (!thinning.keepsRun(run)) continue;
          const PicturePoint* points = picture.point_grid(run.grid).data() + run.first;
          if (!heights.active()) {
            picture.VisitRun(run, paint_line);
            continue;
          }
          heights.forEachStretch(run, 0, run.count, [&](uint32_t from, uint32_t count, Rgb colour) {
            const PicturePoint* p = points + std::size_t(from) * run.stride;
            for (uint32_t n = 0; n < count; ++n, p += run.stride) {
              const Segment seg{p->x, p->y, p[run.stride].x, p[run.stride].y, colour};
              if (!bounds.beyond(seg.x1, seg.y1, seg.x2, seg.y2)) batch.add(seg, colour);
            }
          });
        }
      };
      for (std::size_t n = 0; n < lines.size(); ++n) {
        paint_runs_at(n);
        paint_line(lines[n], n);
      }
      paint_runs_at(lines.size());
    }
  }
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
// judged by the rows of the blocks' middles.
std::vector<int> bandEdges(const DrawingBlocks& drawing, const PictureMapping& m, const QTransform& to_device,
                           int rows, int bands) {
  std::vector<uint64_t> per_row(static_cast<std::size_t>(rows), 0);
  const double scale = to_device.m22() * m.ky, shift = to_device.m22() * m.oy + to_device.dy();
  uint64_t counted = 0;
  for (const DrawingBlocks::Block& block : drawing.blocks()) {
    const double y = shift + scale * (0.5 * (double(block.top) + double(block.bottom)));
    if (!(y >= 0 && y < rows)) continue;  // also NaN
    per_row[static_cast<std::size_t>(y)] += block.count;
    counted += block.count;
  }
  std::vector<int> edges{0};
  uint64_t seen = 0;
  for (int row = 0; row < rows && static_cast<int>(edges.size()) < bands; ++row) {
    seen += per_row[static_cast<std::size_t>(row)];
    const int band = static_cast<int>(edges.size());
    if (seen * static_cast<uint64_t>(bands) >= counted * static_cast<uint64_t>(band) &&
        row + 1 - edges.back() >= kRowsPerBand && rows - (row + 1) >= kRowsPerBand) {
      edges.push_back(row + 1);
    }
  }
  // Lines whose blocks have their middles off the image (a zoomed view) give no rows to go by:
  // bands of equal height then.
  if (edges.size() == 1) {
    for (int band = 1; band < bands; ++band) edges.push_back(rows * band / bands);
  }
  edges.push_back(rows);
  return edges;
}

// Paints the picture's lines into `image` in bands on up to `threads` threads and returns their
// number; 0 when one pass is as good.
int paintInBands(QPainter& painter, QImage& image, const Picture& picture, const PictureMapping& m,
                 const QRectF& target, const MapPainter& decorations, int threads,
                 const WireframeThinning& thinning) {
  const int rows = image.height();
  const int bands = std::min({threads, rows / kRowsPerBand, kMaxBands});
  if (bands < 2) return 0;
  const DrawingBlocks drawing(picture, bands);
  const QTransform to_device = painter.deviceTransform();
  const std::vector<int> edges = bandEdges(drawing, m, to_device, rows, bands);
  const int band_count = static_cast<int>(edges.size()) - 1;
  if (band_count < 2) return 0;

  // Everything a band's painter copies from `painter`, read here on the calling thread.
  const QTransform world = painter.worldTransform();
  const QPainter::RenderHints hints = painter.renderHints() | QPainter::Antialiasing;
  const qreal dpr = image.devicePixelRatio();
  uchar* const pixels = const_cast<uchar*>(image.constBits());  // the very pixels the engine paints on
  const double d22 = to_device.m22(), d_dy = to_device.dy();
  const WireframeColours& heights = decorations.wireframeColours();

  ParallelFor(0, band_count, band_count, [&](int band) {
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

    const UserBounds bounds(
        m, target.left() - kReach, std::max(target.top() - kReach, (from - kDeviceReach - d_dy) / d22),
        target.right() + kReach, std::min(target.bottom() + kReach, (to + kDeviceReach - d_dy) / d22));
    LineBatch batch(band_painter, m, picture.segment_count());
    const QTransform band_to_device = band_painter.deviceTransform();
    for (const DrawingBlocks::Block& block : drawing.blocks()) {
      if (bounds.beyond(block.left, block.top, block.right, block.bottom)) continue;
      if (block.run != DrawingBlocks::kLines) {
        const GridRun& run = picture.runs()[block.run];
        if (!thinning.keepsRun(run)) continue;
        const PicturePoint* points = picture.point_grid(run.grid).data() + run.first;
        if (!heights.active()) {
          batch.addRun(points + std::size_t(block.first) * run.stride, run.stride, block.count, run.colour,
                       bounds, band_to_device);
        } else {
          heights.forEachStretch(run, block.first, block.count,
                                 [&](uint32_t start, uint32_t count, Rgb colour) {
                                   batch.addRun(points + std::size_t(start) * run.stride, run.stride, count,
                                                colour, bounds, band_to_device);
                                 });
        }
        continue;
      }
      drawing.visit(block, [&](const Segment& seg, std::size_t k) {
        if (!bounds.beyond(seg.x1, seg.y1, seg.x2, seg.y2) && !decorations.paintsLine(k) &&
            thinning.keepsLine(k)) {
          batch.add(seg, paintColour(decorations, seg, k));
        }
      });
    }
  });
  return band_count;
}

}  // namespace

int paintPictureLines(QPainter& painter, const Picture& picture, const PictureMapping& mapping,
                      const QRectF& target, const MapPainter& decorations, int threads,
                      const WireframeThinning* thinning) {
  if (picture.empty()) return 0;
  static const WireframeThinning kEveryLine;
  const WireframeThinning& thin = thinning != nullptr ? *thinning : kEveryLine;
  if (threads <= 0) {
    threads = static_cast<int>(std::clamp<std::size_t>(picture.segment_count() / kSegmentsPerBand, 1,
                                                       static_cast<std::size_t>(HardwareThreads())));
  }
  if (threads > 1) {
    if (QImage* image = bandableImage(painter)) {
      const int bands = paintInBands(painter, *image, picture, mapping, target, decorations, threads, thin);
      if (bands > 0) return bands;
    }
  }
  paintOnePass(painter, picture, mapping, target, decorations, thin);
  return 1;
}

}  // namespace qbem::ui
