// Where a picture's user coordinates land on a surface: one unit as long in x as in y on every box,
// the scale centred with the ground beside it, and the zoom and pan working on that mapping.

#include "render/picture_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "overview/figures.h"
#include "render/figure_render.h"

namespace qbem::ui {
namespace {

// A circle of radius r about (cx, cy) in `sides` segments.
void DrawCircle(Picture& picture, double cx, double cy, double r, int sides = 360) {
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * std::numbers::pi * k / sides, b = 2 * std::numbers::pi * (k + 1) / sides;
    picture.Line(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b),
                 kWireframeColour);
  }
}

QRectF Shown(const PictureMapping& m, const QRectF& extent) {
  return QRectF(m.map(extent.left(), extent.top()), m.map(extent.right(), extent.bottom())).normalized();
}

TEST(PictureMappingTest, OneUnitIsAsLongInXAsInYOnEveryBox) {
  Figures figures;
  const auto native = [&](const FigureWindow& window, int n) {
    return figurePlace(window, window.picture_place(n)).size();
  };
  const struct Box {
    const char* name;
    QSize size;
  } boxes[] = {
      {"square", {400, 400}},
      {"wide", {1000, 500}},
      {"tall", {300, 700}},
      {"the one-figure picture", native(figures.SingleFig, 1)},
      {"the two-figure picture", native(figures.DoubleFigs, 1)},
      {"a six-figure picture", native(figures.SixFigs, 1)},
  };
  const struct Drawing {
    const char* name;
    UserScale scale;
    double radius;  // of the circle about the scale's centre; beyond the scale: fitted
  } drawings[] = {
      {"y up, inside the scale", {-100, 100, 100, -100}, 80},
      {"y down, a wide scale", {0, 0, 300, 100}, 40},
      {"beyond the scale", {-10, 10, 10, -10}, 60},
  };
  for (const Drawing& d : drawings) {
    Picture picture;
    picture.Scale(d.scale.left, d.scale.top, d.scale.right, d.scale.bottom);
    const double cx = (d.scale.left + d.scale.right) / 2, cy = (d.scale.top + d.scale.bottom) / 2;
    DrawCircle(picture, cx, cy, d.radius);
    const QRectF extent = *drawingExtent(picture);
    for (const Box& box : boxes) {
      SCOPED_TRACE(std::string(d.name) + ", " + box.name);
      const QRectF target(QPointF(10, 20), QSizeF(box.size));
      const PictureMapping m = *viewMapping(picture, target, {});
      EXPECT_DOUBLE_EQ(std::abs(m.kx), std::abs(m.ky));
      // The scale's own orientation: y grows downward on the surface only where it does in the scale.
      EXPECT_EQ(m.ky > 0, d.scale.bottom > d.scale.top);
      EXPECT_GT(m.kx, 0);
      // The circle is round, centred and whole.
      const QRectF shown = Shown(m, extent);
      EXPECT_NEAR(shown.width(), shown.height(), 1e-6 * shown.width());
      EXPECT_NEAR(shown.center().x(), target.center().x(), 1e-6);
      EXPECT_NEAR(shown.center().y(), target.center().y(), 1e-6);
      EXPECT_TRUE(target.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown));
      // Within the scale the scale fills the box's shorter side; beyond it the drawing does.
      const QRectF scale =
          Shown(m, QRectF(QPointF(d.scale.left, d.scale.top), QPointF(d.scale.right, d.scale.bottom)));
      if (scale.contains(shown)) {
        EXPECT_TRUE(std::abs(scale.width() - target.width()) < 1e-6 ||
                    std::abs(scale.height() - target.height()) < 1e-6);
      } else {
        EXPECT_NEAR(std::max(shown.width() / target.width(), shown.height() / target.height()),
                    1 - 2 * kFitMargin, 1e-6);
      }
    }
  }
}

// The zoom and the pan work on the true-aspect mapping: the point under the pointer stays there
// when zooming, a pan moves the drawing by the pointer's way, and the readout's inverse mapping
// names the user point that is painted under the pointer.
TEST(PictureMappingTest, ZoomAndPanKeepThePointUnderThePointer) {
  Picture picture;
  picture.Scale(-100, 100, 100, -100);
  DrawCircle(picture, 0, 0, 80);
  for (const QSizeF size : {QSizeF(1000, 500), QSizeF(300, 700)}) {
    SCOPED_TRACE(size.width());
    const QRectF target(QPointF(0, 0), size);
    const QPointF at(size.width() * 0.3, size.height() * 0.6);
    PictureZoom zoom;
    for (int n = 0; n < 3; ++n) {
      const QPointF user = viewMapping(picture, target, zoom)->inverted(at);
      zoom = zoomedAbout(zoom, at, 2, size);
      const PictureMapping m = *viewMapping(picture, target, zoom);
      EXPECT_DOUBLE_EQ(std::abs(m.kx), std::abs(m.ky));
      EXPECT_NEAR(m.map(user.x(), user.y()).x(), at.x(), 1e-6);
      EXPECT_NEAR(m.map(user.x(), user.y()).y(), at.y(), 1e-6);
    }
    const PictureMapping before = *viewMapping(picture, target, zoom);
    const PictureMapping after = *viewMapping(picture, target, panned(zoom, QPointF(25, -40), size));
    EXPECT_NEAR(after.map(10, 10).x() - before.map(10, 10).x(), 25, 1e-6);
    EXPECT_NEAR(after.map(10, 10).y() - before.map(10, 10).y(), -40, 1e-6);
    EXPECT_NEAR(after.inverted(after.map(-33, 47)).x(), -33, 1e-9);
  }
}

}  // namespace
}  // namespace qbem::ui
