#include "render/wireframe_thinning.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <memory>
#include <vector>

#include "render/figure_render.h"
#include "render/picture_mapping.h"

namespace qbem::ui {
namespace {

// A flat wireframe of n x n points over -40..40 on the scale -50..50, drawn as the wireframe
// draws its whole lines (columns, then rows), with its description.
Picture FlatWireframe(int n) {
  Picture picture;
  picture.Scale(-50, -50, 50, 50);
  std::vector<PicturePoint> points;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      points.push_back({static_cast<float>(-40 + 80.0 * (i - 1) / (n - 1)),
                        static_cast<float>(-40 + 80.0 * (j - 1) / (n - 1))});
    }
  }
  const uint32_t grid = picture.AddPointGrid(std::move(points));
  const auto un = static_cast<uint32_t>(n);
  for (uint32_t i = 0; i < un; ++i) picture.GridSegments(grid, i * un, 1, un - 1, kWireframeColour);
  for (uint32_t j = 0; j < un; ++j) picture.GridSegments(grid, j, un, un - 1, kWireframeColour);
  auto field = std::make_shared<MapField>();
  field->points_x = n;
  field->points_y = n;
  auto wireframe = std::make_shared<WireframeDescription>();
  wireframe->levels.field = field;
  wireframe->grid = grid;
  picture.DescribeWireframe(wireframe);
  return picture;
}

// The columns of a row of pixels that the painting touched, from left to right.
std::vector<int> InkedColumns(const QImage& image, int y) {
  std::vector<int> inked;
  for (int x = 0; x < image.width(); ++x) {
    if (image.pixelColor(x, y) != QColor(Qt::white)) inked.push_back(x);
  }
  return inked;
}

// The smallest distance between the lines a row of pixels crosses: each line inks one pixel or two
// neighbours (antialiased), and is taken at the middle of what it inks.
std::vector<double> LineCentres(const std::vector<int>& inked) {
  std::vector<double> centres;
  for (std::size_t k = 0; k < inked.size();) {
    std::size_t end = k + 1;
    while (end < inked.size() && inked[end] == inked[end - 1] + 1) ++end;
    centres.push_back((inked[k] + inked[end - 1]) / 2.0);
    k = end;
  }
  return centres;
}

double SmallestSpacing(const std::vector<double>& centres) {
  double smallest = 1e9;
  for (std::size_t k = 1; k < centres.size(); ++k) smallest = std::min(smallest, centres[k] - centres[k - 1]);
  return smallest;
}

TEST(WireframeThinningTest, LinesStayThreePixelsApartAtEveryZoomAndComeBackWhenZoomedIn) {
  const Picture picture = FlatWireframe(301);  // 80 / 300 user units between lines
  const QSize size(300, 300);                  // 3 pixels a unit: 0.8 pixels between lines
  ViewOptions thin;
  thin.thin_wireframes = true;
  struct Case {
    const char* name;
    PictureZoom zoom;
    int step;
  } cases[] = {
      {"whole", {}, 4},                   // 0.8 pixels: every 4th line, 3.2 pixels apart
      {"zoomed 2x", {2, -0.5, -0.5}, 2},  // 1.6 pixels: every 2nd
      {"zoomed 4x", {4, -1.5, -1.5}, 1},  // 3.2 pixels: every line again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRectF target(QPointF(0, 0), QSizeF(size));
    const std::optional<PictureMapping> mapping = viewMapping(picture, target, c.zoom);
    ASSERT_TRUE(mapping);
    const WireframeThinning thinning(picture, *mapping, thin);
    EXPECT_EQ(thinning.columnStep(), c.step);
    EXPECT_EQ(thinning.rowStep(), c.step);
    const QImage image = renderPicture(picture, size, 1, c.zoom, thin);
    // Half-way between two painted rows, the row of pixels crosses the painted columns only.
    const double between = -40 + 80.0 * (148 + c.step / 2.0) / 300;
    const std::vector<int> inked = InkedColumns(image, static_cast<int>(mapping->map(0, between).y()));
    ASSERT_GE(inked.size(), 10u);
    if (c.step > 1) {
      // The painted columns of the wireframe's 240 pixels, one in `step`, each seen on its own.
      const std::vector<double> centres = LineCentres(inked);
      EXPECT_GE(centres.size(), 50u);
      EXPECT_GE(SmallestSpacing(centres), 2.5);  // 3.2 pixels, within a pixel's rounding
    }
  }
  // With the option off every line is painted, as the system paints it.
  EXPECT_EQ(renderPicture(picture, size, 1, {}, ViewOptions{}), renderPicture(picture, size));
  EXPECT_NE(renderPicture(picture, size, 1, {}, thin), renderPicture(picture, size));
}

TEST(WireframeThinningTest, APieceOfAThinnedLineGoesWithItsLine) {
  Picture picture = FlatWireframe(301);
  // Two pieces as Hidden Line leaves them: one on column 1 (painted), one on column 2 (thinned).
  picture.Line(-40, 0, -40, 1, kWireframeColour);
  picture.Line(-39.7, 0, -39.7, 1, kWireframeColour);
  auto wireframe = std::make_shared<WireframeDescription>(*picture.wireframe());
  wireframe->first_line = 0;
  wireframe->end_line = 2;
  wireframe->line_heights = {0, 0};
  wireframe->piece_lines = {0, 1};
  picture.DescribeWireframe(wireframe);
  ViewOptions thin;
  thin.thin_wireframes = true;
  const WireframeThinning thinning(picture, *viewMapping(picture, QRectF(0, 0, 300, 300), {}), thin);
  ASSERT_TRUE(thinning.active());
  EXPECT_TRUE(thinning.keepsLine(0));
  EXPECT_FALSE(thinning.keepsLine(1));
  EXPECT_TRUE(thinning.keepsLine(2));  // not of the wireframe
}

}  // namespace
}  // namespace qbem::ui
