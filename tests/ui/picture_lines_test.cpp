// Painting a display list in bands of rows on several threads gives the image that one pass
// gives, to the last bit: dense pictures of lines at every angle and length, crossing the band
// edges, the surface's edges and the image's, at several pixel ratios, zooms and places.

#include "render/picture_lines.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"
#include "render/map_decorations.h"
#include "render/picture_mapping.h"

namespace qbem::ui {
namespace {

constexpr Rgb kPalette[] = {kWireframeColour, kLevelAboveColour, kFrameColour, {255, 0, 0}};

// Lines over the scale (-50..50 both ways) and a fifth beyond it: short ones as a wireframe has,
// long ones that cross many bands, a fan through the middle at every half degree, horizontal and
// near-horizontal lines on every row, points, and some with an end that is not finite, and a
// grid's runs among them. Colours change in runs, as the stages draw them.
Picture densePicture(int count, unsigned seed) {
  Picture picture;
  picture.Scale(-50, -50, 50, 50);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> place(-60, 60), unit(0, 1);
  const double kPi = std::acos(-1.0);
  int colour = 0;
  for (int n = 0; n < count; ++n) {
    if (n % 257 == 0) colour = (colour + 1) % 4;
    const double x = place(random), y = place(random), angle = 2 * kPi * unit(random);
    const double u = unit(random);
    const double length = u < 0.8 ? 1.5 * unit(random) : u < 0.97 ? 20 * unit(random) : 150 * unit(random);
    picture.Line(x, y, x + length * std::cos(angle), y + length * std::sin(angle), kPalette[colour]);
  }
  // A turned wireframe's whole segments, as runs along the lines of a point grid, between the lines.
  constexpr int kSide = 120;
  std::vector<PicturePoint> points;
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      const double u = i - kSide / 2.0, v = j - kSide / 2.0;
      points.push_back({static_cast<float>(0.45 * u + 0.3 * v),
                        static_cast<float>(0.2 * u - 0.35 * v + 4 * std::sin(u / 9))});
    }
  }
  const uint32_t grid = picture.AddPointGrid(std::move(points));
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j + 1 < kSide; ++j) picture.GridSegment(grid, i * kSide + j, 1, kWireframeColour);
    picture.Line(-50, i - 60.5, 50, i - 59.5, kPalette[i % 4]);
  }
  for (int j = 0; j < kSide; ++j) {
    for (int i = 0; i + 1 < kSide; ++i)
      picture.GridSegment(grid, i * kSide + j, kSide, kPalette[(j / 7) % 4]);
  }
  // Runs with what a polyline must not join: repeated points (segments of no length), points not
  // finite, and jumps far beyond the surface and back.
  constexpr int kOdd = 40;
  std::vector<PicturePoint> odd;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int n = 0; n < kOdd * kOdd; ++n) {
    const float x = static_cast<float>(-45 + 90.0 * (n % kOdd) / kOdd + 0.3 * (n / kOdd));
    const float y = static_cast<float>(-40 + 80.0 * (n / kOdd) / kOdd - 0.2 * (n % kOdd));
    if (n % 13 == 5) {
      odd.push_back({nan, y});
    } else if (n % 17 == 3) {
      odd.push_back({x * 40, y - 900});
    } else if (n % 7 == 2 && n > 0) {
      odd.push_back(odd.back());
    } else {
      odd.push_back({x, y});
    }
  }
  const uint32_t odd_grid = picture.AddPointGrid(std::move(odd));
  for (int i = 0; i < kOdd; ++i) {
    for (int j = 0; j + 1 < kOdd; ++j) picture.GridSegment(odd_grid, i * kOdd + j, 1, kPalette[(i + 1) % 4]);
  }
  for (int j = 0; j < kOdd; ++j) {
    for (int i = 0; i + 1 < kOdd; ++i) picture.GridSegment(odd_grid, i * kOdd + j, kOdd, kPalette[j % 4]);
  }
  for (int step = 0; step < 720; ++step) {
    const double angle = kPi * step / 360;
    picture.Line(3 - 70 * std::cos(angle), -2 - 70 * std::sin(angle), 3 + 70 * std::cos(angle),
                 -2 + 70 * std::sin(angle), kPalette[step % 4]);
  }
  for (int row = -60; row <= 60; ++row) {
    picture.Line(-55, row + 0.3, 55, row + 0.3, kPalette[row & 3]);
    picture.Line(-55, row + 0.7, 55, row + 0.9, kPalette[(row + 1) & 3]);
    picture.Line(row * 0.5, row * 0.5, row * 0.5, row * 0.5, kPalette[(row + 2) & 3]);  // a point
  }
  picture.Line(nan, 0, 10, 10, kPalette[0]);
  picture.Line(0, 0, std::numeric_limits<float>::infinity(), 10, kPalette[1]);
  return picture;
}

struct Painted {
  QImage image;
  int bands = 0;
};

// The picture's lines painted on a grey image of `size` (logical) with `threads`, on the
// surface `target`, zoomed by `zoom`.
Painted paint(const Picture& picture, QSize size, qreal dpr, const QRectF& target, const PictureZoom& zoom,
              int threads, const ViewOptions& options = {}) {
  Painted out;
  out.image = QImage(size * dpr, QImage::Format_RGB32);
  out.image.setDevicePixelRatio(dpr);
  out.image.fill(QColor(212, 208, 200));
  QPainter painter(&out.image);
  painter.fillRect(target, Qt::white);
  const PictureMapping m = *viewMapping(picture, target, zoom);
  const MapPainter decorations(picture, options, QTransform(m.kx, 0, 0, m.ky, m.ox, m.oy), target);
  out.bands = paintPictureLines(painter, picture, m, target, decorations, threads);
  return out;
}

TEST(PictureLinesTest, BandsPaintTheImageOnePassPaints) {
  const Picture picture = densePicture(60000, 7);
  struct Case {
    const char* name;
    QSize size;
    qreal dpr;
    QRectF target;
    PictureZoom zoom;
  } cases[] = {
      {"rotation frame's picture", {267, 251}, 1.0, {0, 0, 267, 251}, {}},
      {"batch picture", {800, 800}, 1.0, {0, 0, 800, 800}, {}},
      {"picture inside a window", {640, 480}, 1.0, {37, 52.5, 300.25, 401}, {}},
      {"zoomed in and panned", {400, 300}, 1.0, {0, 0, 400, 300}, {3.5, -0.8, -1.1}},
      {"zoomed out", {300, 300}, 1.0, {0, 0, 300, 300}, {0.3, 0.2, 0.35}},
      {"twice the pixels", {267, 251}, 2.0, {0, 0, 267, 251}, {}},
      {"a pixel and a quarter", {267, 251}, 1.25, {10, 10, 240, 220}, {}},
      {"a pixel and a half, zoomed", {201, 203}, 1.5, {0, 0, 201, 203}, {1.7, -0.2, -0.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Painted one = paint(picture, c.size, c.dpr, c.target, c.zoom, 1);
    ASSERT_EQ(one.bands, 1);
    for (const int threads : {2, 3, 5, 8, 16}) {
      SCOPED_TRACE(threads);
      const Painted bands = paint(picture, c.size, c.dpr, c.target, c.zoom, threads);
      EXPECT_GT(bands.bands, 1);
      EXPECT_TRUE(bands.image == one.image);
    }
  }
}

// With colours by height the runs break into stretches of one colour: the bands still paint what
// one pass paints, on the dense picture's first grid (120 x 120 points) with heights over -1..1
// at steps of 0.1, and heights for some of its lines as clipped pieces have them.
TEST(PictureLinesTest, ColoursByHeightPaintInBandsAsInOnePass) {
  Picture picture = densePicture(20000, 11);
  constexpr int kSide = 120;
  auto field = std::make_shared<MapField>();
  field->points_x = field->points_y = kSide;
  field->z.Allocate(kSide, kSide);
  for (int i = 1; i <= kSide; ++i) {
    for (int j = 1; j <= kSide; ++j) field->z(i, j) = std::sin(i / 11.0) * std::cos(j / 7.0);
  }
  field->z_min = -1, field->z_max = 1;
  auto wire = std::make_shared<WireframeDescription>();
  wire->levels.field = field;
  wire->levels.step = 0.1;
  wire->levels.lowest_level = -1;
  wire->levels.highest_level = 0.9;
  wire->levels.value_min = -1, wire->levels.value_max = 1;
  wire->grid = 0;
  wire->first_line = 100;
  for (int n = 0; n < 3000; ++n) wire->line_heights.push_back(static_cast<float>(std::sin(n * 0.01)));
  wire->end_line = wire->first_line + wire->line_heights.size();
  picture.DescribeWireframe(wire);
  const ViewOptions colours{true};
  for (const QSize size : {QSize(267, 251), QSize(800, 800)}) {
    const QRectF target(QPointF(0, 0), QSizeF(size));
    const Painted one = paint(picture, size, 1.0, target, {}, 1, colours);
    ASSERT_EQ(one.bands, 1);
    EXPECT_FALSE(one.image == paint(picture, size, 1.0, target, {}, 1).image);
    for (const int threads : {2, 5, 16}) {
      SCOPED_TRACE(threads);
      const Painted bands = paint(picture, size, 1.0, target, {}, threads, colours);
      EXPECT_GT(bands.bands, 1);
      EXPECT_TRUE(bands.image == one.image);
    }
  }
}

TEST(PictureLinesTest, TheExtentOfABigDrawingTakenInPiecesIsTheExtentOfItsFiniteSegments) {
  // The extent that fits a drawing is taken in pieces on several threads; every piece counts,
  // the last as the first, and a segment with an end not finite counts not at all.
  const auto expected = [](const Picture& picture) {
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const Segment& s : picture.ExpandSegments()) {
      if (!(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2)))
        continue;
      left = std::min({left, double(s.x1), double(s.x2)}),
      right = std::max({right, double(s.x1), double(s.x2)});
      top = std::min({top, double(s.y1), double(s.y2)}),
      bottom = std::max({bottom, double(s.y1), double(s.y2)});
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
  };
  Picture finite_only;
  std::vector<PicturePoint> points(1000 * 500);
  for (std::size_t n = 0; n < points.size(); ++n)
    points[n] = {float(n % 1000) * 0.01f, float(n / 1000) * 0.02f};
  points.back() = {77, -3};  // the far corner in the last run
  const uint32_t grid = finite_only.AddPointGrid(std::move(points));
  for (uint32_t i = 0; i < 500; ++i) {
    for (uint32_t j = 0; j + 1 < 1000; ++j) finite_only.GridSegment(grid, i * 1000 + j, 1, kWireframeColour);
    finite_only.Line(-2, 0.5 * i, -1, 0.5 * i, kPalette[1]);
  }
  finite_only.Line(5, 300, 6, 301, kPalette[2]);
  EXPECT_EQ(drawingExtent(finite_only), expected(finite_only));
  const Picture with_odd_ends = densePicture(200000, 3);
  EXPECT_EQ(drawingExtent(with_odd_ends), expected(with_odd_ends));
}

TEST(PictureLinesTest, AnotherPainterStateIsPaintedInOnePass) {
  // A clip of the caller's own, or a turned painter, is not cut into bands.
  const Picture picture = densePicture(40000, 11);
  QImage image(QSize(200, 200), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const QRectF target(0, 0, 200, 200);
  const PictureMapping m = *viewMapping(picture, target, {});
  const MapPainter decorations(picture, {}, QTransform(m.kx, 0, 0, m.ky, m.ox, m.oy), target);
  painter.setClipRect(QRect(10, 10, 150, 150));
  EXPECT_EQ(paintPictureLines(painter, picture, m, target, decorations, 4), 1);
  painter.setClipping(false);
  painter.rotate(10);
  EXPECT_EQ(paintPictureLines(painter, picture, m, target, decorations, 4), 1);
}

}  // namespace
}  // namespace qbem::ui
