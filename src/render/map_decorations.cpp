#include "render/map_decorations.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/kept_threads.h"
#include "render/colour_map.h"
#include "render/figure_render.h"
#include "render/map_fill_paths.h"

namespace qbem::ui {
namespace {

constexpr double kVectorFillPixels = 4;  // image pixels per point of a filled map in SVG and PDF as an image
constexpr std::size_t kMostFillPoints = 2'000'000;  // points of the filled map's paths in SVG and PDF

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
        onWhite(colours.colour(static_cast<double>(int64_t{low} + static_cast<int64_t>(m)) * map.step));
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

// The map's lines on the surface, thinned out for painting.
std::shared_ptr<const ContourLines> paintedLines(const Picture& picture, const MapDescription& map,
                                                 const QTransform& to_surface) {
  return std::make_shared<const ContourLines>(contourLines(picture, map, to_surface, true, kLineTolerance));
}

}  // namespace

// ---- the painter ------------------------------------------------------------------------------

// What a painter of a new map hands to a side job and waits for: the joined lines, while the
// filled map is painted, then the labels along them, while the lines are painted.
struct SideWork {
  std::array<double, 6> to_surface{};
  QRectF bounds;
  bool labels_wanted = false, with_level_zero = false;
  std::shared_ptr<const ContourLines> lines;  // null until the painter has them
  std::vector<LevelLabel> labels;
  bool labels_done = false;
  KeptThreads::Task job;                           // the side job under way, if any
  std::shared_ptr<const ContourLines> made_lines;  // written by the side job, read after it
};

namespace {

// Waits for the side job of `work`, if one is under way; throws what it threw.
void finishSideJob(SideWork& work) {
  if (work.job.valid()) work.job.Wait();
}

// Starts job() beside the painting; with no thread to be had, nothing is started and the painter
// does the work itself when it needs it.
KeptThreads::Task startSideJob(std::function<void()> job) {
  try {
    return KeptThreads::Shared().Start(std::move(job));
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace

MapPainter::MapPainter(const Picture& picture, const ViewOptions& options, const QTransform& to_surface,
                       const QRectF& target, const PictureLayout* layout)
    : picture_(picture),
      options_(options),
      to_surface_(to_surface),
      target_(target),
      font_(layout ? layout->font : decorationFont()),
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
      // The painter waits for the job before its work goes, so the job holds it by address.
      work.job = startSideJob([side = work_.get(), &picture, map, to_surface] {
        side->made_lines = paintedLines(picture, *map, to_surface);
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
  if (options.colour_bar)
    bar_ = layout ? layout->bar : qbem::ui::colourBarRect(*map, map_box_, target, font_);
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
      work.job = startSideJob([side = work_.get(), map = map_, font = font_] {
        side->labels = placeLabels(*side->lines, *map, side->bounds, font, side->with_level_zero);
      });
    }
  }
  return *work.lines;
}

std::vector<LevelLabel> MapPainter::labels() const {
  lines();
  SideWork& work = *work_;
  if (!work.labels_done) {
    if (work.job.valid()) {
      finishSideJob(work);
    } else {
      work.labels = placeLabels(*work.lines, *map_, target_, font_, work.with_level_zero);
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
  // A vector surface (SVG, PDF) has no pixels of its own: its fill is a path per band, or, for a
  // map shaded continuously or too fine for paths, an image of kVectorFillPixels pixels per unit.
  const bool raster =
      painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
  if (!raster) {
    if (const std::optional<std::vector<BandPath>> paths = filledMapPaths(*map_, kMostFillPoints)) {
      painter.save();
      painter.setClipRect(target_, Qt::IntersectClip);
      painter.setTransform(grid_to_surface_, true);
      painter.setPen(Qt::NoPen);
      for (const BandPath& band : *paths) painter.fillPath(band.path, toQColor(band.colour));
      painter.restore();
      return;
    }
  }
  const qreal dpr =
      raster ? (painter.device() ? painter.device()->devicePixelRatioF() : 1.0) : kVectorFillPixels;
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
  const QFont& font = font_;
  painter.setFont(font);
  if (options_.labels) paintLevelLabels(painter, labels(), font, options_.filled);
  if (options_.axes) paintMapAxes(painter, *map_, grid_to_surface_, font);
  if (options_.colour_bar) paintColourBar(painter, *map_, bar_, font);
  painter.restore();
}

}  // namespace qbem::ui
