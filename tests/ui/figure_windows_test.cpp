#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "core/error.h"
#include "overview/figures.h"
#include "render/figure_export.h"
#include "render/figure_render.h"
#include "render/picture_mapping.h"
#include "support/address_space_limit.h"
#include "ui/figure_window_view.h"
#include "ui/picture_view.h"
#include "ui/qt_print.h"
#include "ui/status_line.h"

namespace qbem::ui {
namespace {

constexpr Rgb kRed{255, 0, 0};

// The colour of the pixel (x, y) of an image rendered at ratio 1.
QColor pixel(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

TEST(FigureRenderTest, UserScaleMapsTopLeftToTopLeftWithYDown) {
  Picture picture;
  picture.Scale(-50, -50, 50, 50);
  // On a 100 x 100 image one user unit is one pixel; y = -24.5 lies on the centre of pixel row 25.
  picture.Line(-40, -24.5, 40, -24.5, kRed);
  picture.Line(10.5, 0, 10.5, 40, kWireframeColour);
  const QImage image = renderPicture(picture, QSize(100, 100));
  EXPECT_EQ(pixel(image, 30, 25), QColor(255, 0, 0));
  EXPECT_EQ(pixel(image, 30, 75), QColor(Qt::white));  // not mirrored
  EXPECT_EQ(pixel(image, 60, 70), QColor(0, 0, 255));
  EXPECT_EQ(pixel(image, 60, 30), QColor(Qt::white));
}

TEST(FigureRenderTest, LaterSegmentsDrawOverEarlierOnesWhateverTheirColour) {
  // Runs of one colour are batched, but the display-list order is kept across colours.
  Picture picture;
  picture.Scale(0, 0, 10, 10);
  picture.Line(0, 5.5, 10, 5.5, kRed);
  picture.Line(0, 5.5, 10, 5.5, kWireframeColour);
  picture.Line(0, 5.5, 10, 5.5, kRed);
  picture.Line(2.5, 0, 2.5, 10, kWireframeColour);
  const QImage image = renderPicture(picture, QSize(10, 10));
  EXPECT_EQ(pixel(image, 7, 5), QColor(255, 0, 0));
  EXPECT_EQ(pixel(image, 2, 5), QColor(0, 0, 255));
}

TEST(FigureRenderTest, TheDrawingExtentLeavesOutEverySegmentWithACoordinateNotFinite) {
  // A segment with any coordinate NaN or infinite counts not at all, not even its finite ends.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Segment kinds[] = {
      {nan, 90, 1, 1, kRed}, {-90, inf, 1, 1, kRed}, {1, 1, -inf, 1, kRed}, {1, -80, 1, nan, kRed}};
  for (const Segment& odd : kinds) {
    Picture picture;
    picture.Line(2, -3, -4, 5, kRed);
    picture.Line(odd.x1, odd.y1, odd.x2, odd.y2, kRed);
    picture.Line(7, 1, 6, 0.5, kWireframeColour);
    EXPECT_EQ(drawingExtent(picture), QRectF(QPointF(-4, -3), QPointF(7, 5)));
  }
  Picture only_odd;
  only_odd.Line(nan, 1, 2, 3, kRed);
  EXPECT_FALSE(drawingExtent(only_odd).has_value());
  EXPECT_FALSE(drawingExtent(Picture{}).has_value());
}

// A wireframe's grid segments are painted and fitted as the same segments drawn as lines would
// be: the points of its grid that no run draws (hidden ones) count for nothing, and a segment
// with a point that is not finite is left out, its other end included.
TEST(FigureRenderTest, GridSegmentsPaintAndFitAsTheSameLines) {
  for (const bool with_nan : {false, true}) {
    SCOPED_TRACE(with_nan);
    // A 4 x 4 grid of a turned, wavy surface; point (4, 4) lies far away and no run draws it.
    std::vector<PicturePoint> points;
    for (int i = 1; i <= 4; ++i) {
      for (int j = 1; j <= 4; ++j) points.push_back({float(3 * i - 2 * j), float(2 * j + i % 2 - 9)});
    }
    if (with_nan) points[1 * 4 + 1] = {std::numeric_limits<float>::quiet_NaN(), 0};
    points[3 * 4 + 3] = {400, -400};
    Picture grid_picture, line_picture;
    for (Picture* p : {&grid_picture, &line_picture}) {
      p->Scale(-12, -12, 12, 12);
      p->Line(-11, -11, 11, -11, kRed);
    }
    const uint32_t grid = grid_picture.AddPointGrid(points);
    for (uint32_t k = 0; k < 16; ++k) {
      for (const uint32_t stride : {1u, 4u}) {
        if ((stride == 1 && k % 4 == 3) || k + stride >= 15) continue;
        grid_picture.GridSegment(grid, k, stride, kWireframeColour);
        const PicturePoint a = points[k], b = points[k + stride];
        line_picture.Line(a.x, a.y, b.x, b.y, kWireframeColour);
      }
    }
    ASSERT_EQ(grid_picture.segment_count(), line_picture.segment_count());
    EXPECT_EQ(drawingExtent(grid_picture), drawingExtent(line_picture));
    EXPECT_LT(drawingExtent(grid_picture)->right(), 400);
    for (const PictureZoom& zoom : {PictureZoom{}, PictureZoom{3, -0.4, -0.6}}) {
      EXPECT_EQ(renderPicture(grid_picture, QSize(60, 50), 1.0, zoom),
                renderPicture(line_picture, QSize(60, 50), 1.0, zoom));
    }
  }
}

TEST(FigureRenderTest, SegmentsOutsideTheSurfaceChangeNoPixel) {
  // The renderer leaves out segments beyond a side of the surface; the picture must be the one a
  // painter gives that draws every segment, near the edges and crossing them included. The
  // picture is zoomed in twice about its centre, so the drawing reaches beyond the surface.
  Picture picture;
  picture.Scale(-10, -10, 10, 10);
  const double lines[][4] = {{-9, -9, 9, 9},      {-30, 0.5, 30, 0.5},     {-30, -12.5, 30, -12.5},
                             {12.2, -5, 12.2, 5}, {-50, -50, -20, 40},     {-50, 50, 50, -50},
                             {-12.6, -5, -13, 5}, {0, 30, 0, 10.6},        {-30, -10.4, 30, -10.4},
                             {10.3, -8, 10.9, 8}, {-9.5, 10.2, 9.5, 10.2}, {0, 0, 0, 0}};
  for (const auto& l : lines) picture.Line(l[0], l[1], l[2], l[3], kWireframeColour);
  const PictureZoom kZoomIn{2, -0.5, -0.5};
  for (const qreal dpr : {1.0, 2.0}) {
    SCOPED_TRACE(dpr);
    QImage every(QSize(40, 40) * dpr, QImage::Format_RGB32);
    every.setDevicePixelRatio(dpr);
    every.fill(Qt::white);
    {
      QPainter painter(&every);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setClipRect(QRectF(0, 0, 40, 40));
      QPen pen(QColor(0, 0, 255));
      pen.setCosmetic(true);
      pen.setWidth(1);
      pen.setCapStyle(Qt::FlatCap);
      painter.setPen(pen);
      const PictureMapping m = *viewMapping(picture, QRectF(0, 0, 40, 40), kZoomIn);
      for (const auto& l : lines) painter.drawLine(QLineF(m.map(l[0], l[1]), m.map(l[2], l[3])));
    }
    EXPECT_EQ(renderPicture(picture, QSize(40, 40), dpr, kZoomIn), every);
  }
}

TEST(FigureRenderTest, DegenerateScalesAndNonFiniteSegmentsDrawNothing) {
  struct Case {
    const char* name;
    UserScale scale;
    double x1, y1, x2, y2;
  } cases[] = {
      {"zero width", {5, -5, 5, 5}, -5, 0, 5, 0},
      {"zero height", {-5, 5, 5, 5}, 0, -5, 0, 5},
      {"not a number", {-5, -5, 5, 5}, std::nan(""), 0, 5, 0},
      {"infinite end", {-5, -5, 5, 5}, 0, 0, INFINITY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture;
    picture.Scale(c.scale.left, c.scale.top, c.scale.right, c.scale.bottom);
    picture.Line(c.x1, c.y1, c.x2, c.y2, kRed);
    const QImage image = renderPicture(picture, QSize(20, 20));
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
  }
}

TEST(FigureRenderTest, PictureFilesAreWrittenAsPngOrSvgByTheirName) {
  QTemporaryDir dir;
  Picture picture;
  picture.Scale(-50, -50, 50, 50);
  picture.Line(-40, 0, 40, 0, kWireframeColour);
  const QString png = dir.filePath("p.png"), svg = dir.filePath("p.SVG");
  savePictureFile(picture, QSize(120, 80), png);
  savePictureFile(picture, QSize(120, 80), svg);
  EXPECT_EQ(QImage(png).size(), QSize(120, 80));
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<svg"));
}

TEST(FigureRenderTest, AFailedWriteNamesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("missing/p.png");
  Picture picture;
  try {
    savePictureFile(picture, QSize(10, 10), path);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(path.toStdString()), std::string::npos) << error.what();
  }
}

// A picture too large for the memory at hand is refused with one message that names the file, the
// size, the need and what is available, before anything is allocated or painted.
TEST(FigureRenderTest, APictureTooLargeForTheMemoryIsRefusedBeforeItIsPainted) {
  struct Case {
    const char* name;
    QSize pixels;
    std::optional<std::uint64_t> available;
    const char* says;  // empty: accepted
  } cases[] = {
      {"fits", QSize(800, 600), std::uint64_t{1} << 30, ""},
      {"nothing says", QSize(16384, 16384), std::nullopt, ""},
      {"too little memory", QSize(16384, 16384), std::uint64_t{1500} << 20, "16384 x 16384 pixels needs"},
      {"too large a side", QSize(16385, 10), std::nullopt, "larger than 16384 pixels a side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      checkPictureMemory(QStringLiteral("big.png"), c.pixels, c.available);
      EXPECT_STREQ(c.says, "");
    } catch (const Error& error) {
      const std::string message = error.what();
      EXPECT_NE(std::string(c.says), "") << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_NE(message.find("\"big.png\""), std::string::npos) << message;
      EXPECT_NE(message.find("choose a smaller size"), std::string::npos) << message;
    }
  }
}

// Memory that runs out while a vector picture is painted, and again when its engine writes what
// it holds, is the caller's std::bad_alloc: never an end of the process from the painter's
// destructor, and never a file. In a child limited to the address space it has.
TEST(FigureRenderTest, MemoryThatRunsOutWhileAnSvgIsPaintedIsThrownToTheCaller) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  QTemporaryDir dir;
  const QString path = dir.filePath("p.svg");
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 3;
    try {
      savePaintedPicture(path, QSize(800, 600), QStringLiteral("p"), [](QPainter& painter) {
        for (int k = 0; k < 300000; ++k) painter.drawLine(QLineF(k % 800, 0.5 * k / 500, 799 - k % 800, 599));
        testing::LimitAddressSpaceToWhatIsMapped();
        throw std::bad_alloc();
      });
    } catch (const std::bad_alloc&) {
      code = 0;
    } catch (...) {
      code = 2;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_FALSE(QFile::exists(path));
}

// The whole window as it is painted, at ratio 1.
QImage paintedWindow(const FigureWindow& window) {
  QImage image(figureWindowSize(window), QImage::Format_RGB32);
  QPainter painter(&image);
  paintFigureWindow(painter, window);
  return image;
}

// The smallest rectangle holding every pixel in which the two images differ.
QRect changedPixels(const QImage& before, const QImage& after) {
  QRect changed;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    }
  }
  return changed;
}

TEST(FigureRenderTest, LabelsShowTheirCaptionWithinTheWindowAndTheirLines) {
  const std::string long_path = "/home/user/fields/" + std::string(120, 'd') + "/te11.ex";
  struct Case {
    const char* name;
    FigureMode kind;
    const char* label;
    std::string caption;
    bool runs_on;  // passes the label's own width to the right
  } cases[] = {
      {"a long maximum runs on to the right", FigureMode::kTwo, "Label6", "282.547734289999", true},
      {"a long maximum beside the single picture", FigureMode::kOne, "Label7", "0.000123456789012345", true},
      {"a long file name on one line", FigureMode::kTwo, "Label1", long_path, true},
      {"a long file name on two lines", FigureMode::kOne, "Label1", long_path, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FigureWindow window(c.kind);
    window.EnsureLoaded();
    window.SetLabel(c.label, "");
    const QImage blank = paintedWindow(window);
    window.SetLabel(c.label, c.caption);
    const QImage shown = paintedWindow(window);
    const FigureLabel* label = nullptr;
    for (const FigureLabel& l : window.labels()) {
      if (l.name == c.label) label = &l;
    }
    ASSERT_NE(label, nullptr);
    const QRect own = figureLabelRect(window, *label);
    const QRect ink = changedPixels(blank, shown);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top(), own.top());
    // Whole lines only, none cut off at the foot of the label (one pixel of smoothing allowed).
    const qreal spacing = QFontMetricsF(figureLabelFont(window, *label)).lineSpacing();
    const int full_lines = std::max(1, static_cast<int>(own.height() / spacing));
    EXPECT_LE(ink.bottom(), std::ceil(own.top() + full_lines * spacing) + 1);
    EXPECT_LT(ink.right(), shown.width() - 2);
    if (c.runs_on) {
      EXPECT_GT(ink.right(), own.right());
    } else {
      EXPECT_LE(ink.right(), own.right());
    }
  }
}

TEST(FigureExportTest, WritesEveryShownWindowAndOnlyThose) {
  QTemporaryDir dir;
  Figures figures;
  figures.DoubleFigs.LoadPicture(1).Line(-40, 0, 40, 0, kWireframeColour);
  figures.DoubleFigs.SetLabel("Label2", "31");
  figures.DoubleFigs.Show();
  figures.SingleFig.SetLabel("Label3", "31");  // loaded, not shown
  const std::string png_dir = dir.filePath("png").toStdString(), svg_dir = dir.filePath("svg").toStdString();
  const std::vector<std::string> written = writeShownFigures(figures, png_dir, svg_dir);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], png_dir + "/double.png");
  EXPECT_EQ(written[1], svg_dir + "/double.svg");
  const QImage image(QString::fromStdString(written[0]));
  EXPECT_EQ(image.size(), QSize(632, 347));  // 9480 x 5205 twips
  // The wireframe line crosses the left picture: 600 twips in, 300 + 3765 / 2 down.
  EXPECT_EQ(image.pixelColor(100, 20 + 125), QColor(0, 0, 255));
  EXPECT_TRUE(writeShownFigures(figures, "", "").empty());
}

TEST(FigureExportTest, AnUnwritableFolderIsAnError) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Figures figures;
  figures.SixFigs.Show();
  EXPECT_THROW(writeShownFigures(figures, dir.filePath("file").toStdString(), ""), Error);
}

TEST(FigureWindowViewTest, FollowsTheModelAndClosingUnloadsIt) {
  Figures figures;
  FigureWindowView view(figures.DoubleFigs);
  EXPECT_EQ(view.windowTitle(), " Quenby EM Double Figures");
  // The designed window, and its own status line below it.
  EXPECT_EQ(view.contentSize(), QSize(632, 347));
  EXPECT_EQ(view.size(), QSize(632, 347 + view.statusHeight()));
  EXPECT_EQ(view.statusLine()->geometry().top(), 348);
  EXPECT_EQ(view.pictureView(2)->geometry(), QRect(336, 20, 267, 251));
  view.sync();
  EXPECT_FALSE(view.isVisible());

  figures.DoubleFigs.LoadPicture(1).Scale(-100, -100, 100, 100);
  figures.DoubleFigs.LoadPicture(1).Line(-90, 0, 90, 0, kWireframeColour);
  figures.DoubleFigs.SetLabel("Label6", "1");
  figures.DoubleFigs.Show();
  view.sync();
  EXPECT_TRUE(view.isVisible());
  // The designed place (-18, 16) lies partly off the screen: the window moves onto it.
  EXPECT_EQ(view.pos(), QPoint(0, 16));
  EXPECT_EQ(view.labelText("Label6"), "1");
  const qint64 drawn = view.pictureView(1)->image().cacheKey();
  EXPECT_EQ(view.pictureView(1)->image().cacheKey(), drawn);  // no change, no new rendering

  // A drag on the grey ground moves the window; the place is kept for the next showing.
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseMove(&view, QPoint(35, 25));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
  EXPECT_EQ(view.pos(), QPoint(30, 36));
  view.move(200, 100);
  EXPECT_TRUE(view.close());
  EXPECT_FALSE(figures.DoubleFigs.loaded());
  EXPECT_FALSE(view.isVisible());

  // The next run loads the window again: load scale, first captions, the place the user left it.
  EXPECT_EQ(figures.DoubleFigs.LoadPicture(1).scale(), (UserScale{-50, -50, 50, 50}));
  figures.DoubleFigs.Show();
  view.sync();
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.pos(), QPoint(200, 100));
  view.forgetPlace();
  EXPECT_EQ(view.labelText("Label6"), "Label6");
  const QImage& cleared = view.pictureView(1)->image();
  EXPECT_NE(cleared.cacheKey(), drawn);
  EXPECT_EQ(cleared.pixelColor(133, 125), QColor(Qt::white));
  view.close();
}

// Regression: a kept place near the end of the coordinate range (another monitor, or a settings
// file written by hand) left a few pixels of the window on the screen. A kept place comes back by
// the rule of a drag of the ground: the top edge on the screen, a strip of the window in reach.
TEST(FigureWindowViewTest, AKeptPlaceOffTheScreenComesBackOntoIt) {
  Figures figures;
  FigureWindowView view(figures.DoubleFigs);
  figures.DoubleFigs.Show();
  view.sync();
  const QRect room = view.screen()->availableGeometry();
  for (const QPoint kept : {QPoint(room.right() - 20, room.bottom() - 11), QPoint(100, room.top() - 300),
                            QPoint(room.left() - 5000, 100)}) {
    SCOPED_TRACE(::testing::Message() << kept.x() << "," << kept.y());
    view.move(kept);
    ASSERT_TRUE(view.close());
    figures.DoubleFigs.Show();
    view.sync();
    const QRect place(view.pos(), view.size());
    EXPECT_GE(place.top(), room.top());
    EXPECT_GE((place & room).width(), FigureWindowView::kGroundInReach);
    EXPECT_GE((place & room).height(), FigureWindowView::kGroundInReach);
  }
  view.close();
}

// The version before the status line kept the designed window's size: such a place comes back a
// status line taller, so the pictures keep their designed places; a place kept now comes back as
// it was left.
TEST(FigureWindowViewTest, APlaceKeptBeforeTheStatusLineGetsRoomForIt) {
  Figures figures;
  FigureWindowView view(figures.SingleFig);
  const QSize designed = figureWindowSize(figures.SingleFig);
  {
    QWidget earlier;
    earlier.resize(designed);
    earlier.move(40, 60);
    QSettings().setValue(QStringLiteral("figures/%1/geometry").arg(view.objectName()),
                         earlier.saveGeometry());
  }
  figures.SingleFig.Show();
  view.sync();
  EXPECT_EQ(view.contentSize(), designed);
  EXPECT_EQ(view.pictureView(1)->geometry(),
            figurePlace(figures.SingleFig, figures.SingleFig.picture_place(1)));

  const QSize left = view.size() + QSize(30, 20);
  view.resize(left);
  ASSERT_TRUE(view.close());
  figures.SingleFig.Show();
  view.sync();
  EXPECT_EQ(view.size(), left);
  view.close();
}

// Regression: dragging the ground upward left the window above the screen (y = -300), out of reach.
TEST(FigureWindowViewTest, ADragOfTheGroundKeepsTheWindowOnTheScreen) {
  Figures figures;
  FigureWindowView view(figures.DoubleFigs);
  figures.DoubleFigs.Show();
  view.sync();
  const QRect room = view.screen()->availableGeometry();
  const QPoint ground(2, 2);  // the grey margin above the pictures
  ASSERT_EQ(view.childAt(ground), nullptr);
  QTest::mousePress(&view, Qt::LeftButton, {}, ground);
  for (const QPoint far : {QPoint(0, -5000), QPoint(-5000, 0), QPoint(5000, 5000)}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(ground), QPointF(view.mapToGlobal(ground) + far),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    const QRect place(view.pos(), view.size());
    SCOPED_TRACE(place.topLeft().y());
    EXPECT_GE(place.top(), room.top());
    EXPECT_GE((place & room).width(), FigureWindowView::kGroundInReach);
    EXPECT_GE((place & room).height(), FigureWindowView::kGroundInReach);
  }
  QTest::mouseRelease(&view, Qt::LeftButton, {}, ground);
}

TEST(FigureWindowViewTest, ClosingWaitsWhileACommandRuns) {
  Figures figures;
  FigureWindowView view(figures.SingleFig);
  figures.SingleFig.Show();
  view.sync();
  view.setBusy(true);
  EXPECT_FALSE(view.close());
  EXPECT_TRUE(figures.SingleFig.loaded());
  view.setBusy(false);
  EXPECT_TRUE(view.close());
}

}  // namespace
}  // namespace qbem::ui
