#include "render/png_encode.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace qbem::ui {
namespace {

// Antialiased lines at many angles over a white ground, as a figure window's picture holds them.
QImage LineDrawing(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 60; ++k) {
    painter.setPen(QPen(QColor(k * 4, 255 - k * 4, (k * 37) % 256), 0));
    const double angle = k * 0.107;
    painter.drawLine(QPointF(width / 2.0, height / 2.0),
                     QPointF(width / 2.0 + width * std::cos(angle), height / 2.0 + height * std::sin(angle)));
  }
  return image;
}

// What Qt reads back from the bytes is the picture, pixel for pixel, whatever its size: one row,
// one column, fewer rows than a strip, rows that do not divide into strips evenly.
TEST(PngEncodeTest, ReadsBackAsThePicture) {
  const struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"one pixel", 1, 1},    {"one row", 517, 1},         {"one column", 1, 999},
               {"a few rows", 40, 31}, {"uneven strips", 803, 797}, {"the batch's size", 800, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = LineDrawing(c.width, c.height);
    QImage read;
    ASSERT_TRUE(read.loadFromData(encodePng(image), "PNG"));
    EXPECT_EQ(read.size(), image.size());
    EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB32) == image);
  }
}

// Transparency, and the resolution, survive; so do images in other formats.
TEST(PngEncodeTest, KeepsAlphaResolutionAndOtherFormats) {
  QImage clear(64, 48, QImage::Format_ARGB32);
  clear.fill(QColor(10, 20, 30, 0));
  for (int x = 0; x < 64; ++x) clear.setPixelColor(x, x % 48, QColor(200, x * 3, 7, x * 4));
  clear.setDotsPerMeterX(5000);
  clear.setDotsPerMeterY(2500);
  QImage read;
  ASSERT_TRUE(read.loadFromData(encodePng(clear), "PNG"));
  EXPECT_TRUE(read.hasAlphaChannel());
  EXPECT_TRUE(read.convertToFormat(QImage::Format_ARGB32) == clear);
  EXPECT_EQ(read.dotsPerMeterX(), 5000);
  EXPECT_EQ(read.dotsPerMeterY(), 2500);

  const QImage packed = LineDrawing(90, 70).convertToFormat(QImage::Format_RGB888);
  ASSERT_TRUE(read.loadFromData(encodePng(packed), "PNG"));
  EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB888) == packed);
}

}  // namespace
}  // namespace qbem::ui
