#pragma once
// The surface the drawing stages draw on.
//
// A Picture is a white surface with a user scale given by its top-left and bottom-right corners
// (x to the right, y downward) and a display list of straight coloured segments in single
// precision, kept until the picture is cleared. The figure-window models (overview/figures.h) own
// the pictures; the Qt view paints them and follows their `revision` counters.
//
// The display list holds its segments in two forms, in one drawing order:
//   lines  segments drawn one by one (Line): the contour map, its frame, the clipped pieces of a
//          wireframe; lines()[k] is line k;
//   runs   stretches of a wireframe's grid lines drawn whole (GridSegment): a run names a grid of
//          picture points (AddPointGrid) and the first point, the stride to the next point and the
//          number of segments, each from one point to the next. A 3201 x 3201 wireframe is
//          twenty million segments but only ten million points, each kept once (8 bytes) instead
//          of twice in segments (20 bytes a segment).
// A run stands before the line whose index is its `at`: the drawing order is the runs with `at`
// 0, line 0, the runs with `at` 1, line 1, ..., the runs with `at` lines().size(). A segment of a
// run has the coordinates of its two points, the same floats a line between them would have.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/controls.h"
#include "core/picture_descriptions.h"

namespace qbem {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kWireframeColour{0, 0, 255};
inline constexpr Rgb kFrameColour{0, 255, 0};
inline constexpr Rgb kLevelZeroColour{255, 255, 255};
inline constexpr Rgb kLevelAboveColour{255, 0, 255};
inline constexpr Rgb kLevelBelowColour{0, 255, 0};
inline constexpr Rgb kLevelBelowSixColour{0, 0, 255};

struct Segment {
  float x1, y1, x2, y2;  // user coordinates of the picture (y downward)
  Rgb colour;
  friend bool operator==(const Segment&, const Segment&) = default;
};

struct UserScale {
  double left, top, right, bottom;
  friend bool operator==(const UserScale&, const UserScale&) = default;
};

// A point of the picture in user coordinates, in single precision as a segment keeps it.
struct PicturePoint {
  float x, y;
  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// Segments drawn whole along one grid line of a point grid: from point `first` to `first +
// stride`, and on, `count` segments in all.
struct GridRun {
  uint32_t grid;    // the picture's point grid
  uint32_t first;   // index of the first point in it
  uint32_t stride;  // from one point to the next
  uint32_t count;   // segments (count + 1 points)
  uint32_t at;      // lines drawn before it
  Rgb colour;
  friend bool operator==(const GridRun&, const GridRun&) = default;
};

class Picture {
 public:
  // What a visit of the display list gives for a segment of a run in place of a line's index.
  static constexpr std::size_t kRunSegment = static_cast<std::size_t>(-1);

  void Scale(double left, double top, double right, double bottom) {
    scale_ = {left, top, right, bottom};
    ++revision_;
  }
  void Cls() {
    lines_.clear();
    runs_.clear();
    grids_.clear();
    run_segments_ = 0;
    map_.reset();
    wireframe_.reset();
    ++revision_;
  }
  // Room for `count` more lines, so a drawing routine that knows how many it will draw grows the
  // display list once.
  // Draws the straight line from (x1, y1) to (x2, y2) in user coordinates.
  void Line(double x1, double y1, double x2, double y2, Rgb colour) {
    lines_.push_back({static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                      static_cast<float>(y2), colour});
    ++revision_;
  }
  // Keeps a grid of picture points that GridSegment draws between; gives its number.
  uint32_t AddPointGrid(std::vector<PicturePoint> points) {
    if (points.size() > UINT32_MAX || grids_.size() >= UINT32_MAX) {
      throw std::length_error("a picture's point grid beyond 32-bit indices");
    }
    grids_.push_back(std::move(points));
    ++revision_;
    return static_cast<uint32_t>(grids_.size() - 1);
  }
  // Draws the segment from point `from` to point `from + stride` of point grid `grid` in
  // `colour`: the same segment as a Line between the two points. One that continues the last run
  // (next in the drawing order, same grid, stride and colour, starting where it ends) lengthens it.
  void GridSegment(uint32_t grid, uint32_t from, uint32_t stride, Rgb colour) {
    const auto at = static_cast<uint32_t>(lines_.size());
    if (!runs_.empty()) {
      GridRun& last = runs_.back();
      if (last.at == at && last.grid == grid && last.stride == stride && last.colour == colour &&
          uint64_t(last.first) + uint64_t(last.count) * stride == from) {
        ++last.count;
        ++run_segments_;
        ++revision_;
        return;
      }
    }
    runs_.push_back({grid, from, stride, 1, at, colour});
    ++run_segments_;
    ++revision_;
  }
  // Draws `count` segments along one grid line at once: the same as `count` GridSegment calls
  // from point `from` on, each starting where the one before ends.
  void GridSegments(uint32_t grid, uint32_t from, uint32_t stride, uint32_t count, Rgb colour) {
    if (count == 0) return;
    GridSegment(grid, from, stride, colour);
    runs_.back().count += count - 1;
    run_segments_ += count - 1;
    ++revision_;
  }
  // Takes the scale and the display list of `drawn` (a picture a run drew apart from this one),
  // leaving `drawn` empty; the revision moves on, so a view that follows it repaints.
  void TakeFrom(Picture& drawn) {
    scale_ = drawn.scale_;
    lines_.swap(drawn.lines_);
    runs_.swap(drawn.runs_);
    grids_.swap(drawn.grids_);
    std::swap(run_segments_, drawn.run_segments_);
    map_ = std::move(drawn.map_);
    wireframe_ = std::move(drawn.wireframe_);
    drawn.Cls();
    ++revision_;
  }
  const UserScale& scale() const { return scale_; }
  // The segments drawn one by one, and the runs of grid segments between them.
  const std::vector<Segment>& lines() const { return lines_; }
  const std::vector<GridRun>& runs() const { return runs_; }
  const std::vector<PicturePoint>& point_grid(uint32_t grid) const { return grids_[grid]; }
  std::size_t point_grid_count() const { return grids_.size(); }
  // Every segment of the display list, lines and runs.
  std::size_t segment_count() const { return lines_.size() + run_segments_; }
  bool empty() const { return lines_.empty() && runs_.empty(); }

  // Calls f(segment, index) for every segment in the drawing order: index is the line's index in
  // lines() for a line, kRunSegment for a segment of a run.
  template <typename F>
  void VisitSegments(F&& f) const {
    std::size_t r = 0;
    const std::size_t line_count = lines_.size();
    for (std::size_t n = 0; n < line_count; ++n) {
      for (; r < runs_.size() && runs_[r].at == n; ++r) VisitRun(runs_[r], f);
      f(lines_[n], n);
    }
    for (; r < runs_.size(); ++r) VisitRun(runs_[r], f);
  }
  // The calls of VisitSegments for the segments of one run.
  template <typename F>
  void VisitRun(const GridRun& run, F&& f) const {
    const PicturePoint* p = grids_[run.grid].data() + run.first;
    const std::size_t stride = run.stride;
    for (uint32_t n = 0; n < run.count; ++n, p += stride) {
      f(Segment{p->x, p->y, p[stride].x, p[stride].y, run.colour}, kRunSegment);
    }
  }
  // The whole display list as segments, in the drawing order.
  std::vector<Segment> ExpandSegments() const {
    std::vector<Segment> all;
    all.reserve(segment_count());
    VisitSegments([&all](const Segment& s, std::size_t) { all.push_back(s); });
    return all;
  }

  uint64_t revision() const { return revision_; }
  // The contour map drawn here, for the painter's view options; null until a run describes one,
  // and again after Cls.
  void DescribeMap(std::shared_ptr<const MapDescription> map) {
    map_ = std::move(map);
    ++revision_;
  }
  const MapDescription* map() const { return map_.get(); }
  // The same for the wireframe drawn here.
  void DescribeWireframe(std::shared_ptr<const WireframeDescription> wireframe) {
    wireframe_ = std::move(wireframe);
    ++revision_;
  }
  const WireframeDescription* wireframe() const { return wireframe_.get(); }

 private:
  UserScale scale_{0, 0, 1, 1};
  std::vector<Segment> lines_;
  std::vector<GridRun> runs_;
  std::vector<std::vector<PicturePoint>> grids_;
  std::size_t run_segments_ = 0;  // segments of all runs
  std::shared_ptr<const MapDescription> map_;
  std::shared_ptr<const WireframeDescription> wireframe_;
  uint64_t revision_ = 0;
};

// The pictures a drawing stage draws into, chosen by the figure mode and FigureNumber: the
// wireframe of one figure shares the single picture with the map, two figures put the wireframe
// left and the map right, six figures number their pictures 1 to 6. The figure windows
// (overview/figures.h) answer with their own pictures; a caller may answer with pictures of its
// own. Fetching a picture may load its window, so a stage asks only when it will draw.
class PictureTargets {
 public:
  virtual Picture& WireframePicture(FigureMode mode, int figure_number) = 0;
  virtual Picture& ContourPicture(FigureMode mode, int figure_number) = 0;

 protected:
  ~PictureTargets() = default;
};

// The size of a picture file: "800x600" (also "800X600") as width and height, each 1 to
// kMaxPictureSide pixels; nullopt for anything else.
struct PictureSize {
  int width = 0, height = 0;
};
inline constexpr int kMaxPictureSide = 16384;
inline std::optional<PictureSize> ParsePictureSize(std::string_view text) {
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return std::nullopt;
  auto side = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxPictureSide) return std::nullopt;
    return value;
  };
  const std::optional<int> width = side(text.substr(0, cross)), height = side(text.substr(cross + 1));
  if (!width || !height) return std::nullopt;
  return PictureSize{*width, *height};
}

}  // namespace qbem
