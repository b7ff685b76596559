#pragma once
// The surface the drawing stages draw on.
//
// A Picture is a white surface with a user scale given by its top-left and bottom-right corners
// (x to the right, y downward) and a display list of straight coloured segments in single
// precision, kept until the picture is cleared. The figure-window models (overview/figures.h) own
// the pictures; the Qt view paints them and follows their `revision` counters.

#include <cstdint>
#include <optional>
#include <string_view>
#include <memory>
#include <utility>
#include <vector>

#include "core/controls.h"
#include "core/map_description.h"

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

class Picture {
 public:
  void Scale(double left, double top, double right, double bottom) {
    scale_ = {left, top, right, bottom};
    ++revision_;
  }
  void Cls() {
    segments_.clear();
    map_.reset();
    ++revision_;
  }
  // Room for `count` more segments, so a drawing routine that knows how many it will draw grows
  // the display list once.
  void Reserve(std::size_t count) { segments_.reserve(segments_.size() + count); }
  // Draws the straight line from (x1, y1) to (x2, y2) in user coordinates.
  void Line(double x1, double y1, double x2, double y2, Rgb colour) {
    segments_.push_back({static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2), colour});
    ++revision_;
  }
  // Takes the scale and the display list of `drawn` (a picture a run drew apart from this one),
  // leaving `drawn` empty; the revision moves on, so a view that follows it repaints.
  void TakeFrom(Picture& drawn) {
    scale_ = drawn.scale_;
    segments_.swap(drawn.segments_);
    drawn.segments_.clear();
    map_ = std::move(drawn.map_);
    drawn.map_.reset();
    ++revision_;
  }
  const UserScale& scale() const { return scale_; }
  const std::vector<Segment>& segments() const { return segments_; }
  uint64_t revision() const { return revision_; }
  // The contour map drawn here, for the painter's view options; null until a run describes one,
  // and again after Cls.
  void DescribeMap(std::shared_ptr<const MapDescription> map) {
    map_ = std::move(map);
    ++revision_;
  }
  const MapDescription* map() const { return map_.get(); }

 private:
  UserScale scale_{0, 0, 1, 1};
  std::vector<Segment> segments_;
  std::shared_ptr<const MapDescription> map_;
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
