// The view options of the figure windows: what they add to a contour map, and that with every
// option off a picture is painted exactly as the system draws it.

#include "render/map_decorations.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "core/error.h"
#include "core/number.h"
#include "overview/overview.h"
#include "render/colour_map.h"
#include "render/figure_export.h"
#include "render/figure_render.h"
#include "render/map_fill.h"
#include "render/map_fill_paths.h"
#include "render/map_layout.h"
#include "render/picture_mapping.h"
#include "render/view_options.h"
#include "render/wireframe_colours.h"
#include "support/field_file_writer.h"
#include "support/test_files.h"
#include "ui/view_settings.h"

namespace qbem::ui {
namespace {

namespace fs = std::filesystem;
using Field = std::function<std::pair<double, double>(double x, double y)>;  // x, y in [0, 1]

const ViewOptions kAll{true, true, true, true, true};

class MapDecorationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.txtStepXY = "1";
    c_.txtHeightFactor = "10";
    c_.txtContour = "0.1";
    c_.txtLowerCutoff = "40";
    c_.chkNormalization = 1;
    c_.txtReducedRateX = c_.txtReducedRateY = "1";
    c_.txtRealValueX = c_.txtRealValueY = "0";
    TwoFigureContour();
  }
  // "2 Figures" with "2D Contour": the plain top view of the grid.
  void TwoFigureContour() {
    c_.Option9 = c_.Option2 = c_.Option7 = false;
    c_.Option1 = c_.Option8 = true;
    c_.txtAzimuthal = "180";
    c_.txtElevation = "90";
  }
  // Writes an n x n field and runs Overview in the display mode on it.
  void Run(int n, const Field& field) {
    const fs::path path = folder_.path() / ("f" + std::to_string(runs_++) + ".ex");
    testing::WriteFieldFile(path, n,
                            [&](int i, int j) { return field((i - 1.0) / (n - 1), (j - 1.0) / (n - 1)); });
    c_.txtInputFileName = path.string();
    c_.txtDataXY = std::to_string(n);
    s_.DataX = s_.DataY = n;
    s_.StepX = 1;
    s_.StepY = 1;
    s_.Azimuthal = TextToNumber(c_.txtAzimuthal);
    s_.Elevation = TextToNumber(c_.txtElevation);
    s_.HeightFactor = 10;
    s_.ContourInterval = TextToNumber(c_.txtContour);
    s_.LowerCutoff = TextToNumber(c_.txtLowerCutoff);
    s_.Normalization = c_.chkNormalization;
    s_.DBTransformation = c_.chkDBTransformation;
    Overview(s_, c_, f_, OverviewMode::kDisplay);
  }
  const Picture& map() const { return f_.DoubleFigs.PeekPicture(2); }

  testing::ScratchFolder folder_;
  Session s_;
  Controls c_;
  Figures f_;
  int runs_ = 0;
};

std::pair<double, double> Ramp(double x, double) {
  return {x, 0};
}
std::pair<double, double> Bumps(double x, double y) {
  return {std::sin(3 * x) * std::cos(4 * y) + 0.3 * std::cos(7 * x * y), 0.2};
}

QImage Render(const Picture& picture, const ViewOptions& options = {}) {
  return renderPicture(picture, QSize(267, 251), 1.0, {}, options);
}

TEST_F(MapDecorationsTest, EveryOptionOffPaintsTheSystemsPicture) {
  Run(31, Bumps);
  ASSERT_NE(map().map(), nullptr);
  Picture plain = map();
  plain.DescribeMap(nullptr);  // the picture as the stages drew it, with nothing for the options
  EXPECT_EQ(Render(map()), Render(plain));
  EXPECT_EQ(Render(map(), ViewOptions{}), Render(plain));
  // The wireframe picture changes only with colours by level (by height).
  const Picture& wireframe = f_.DoubleFigs.PeekPicture(1);
  EXPECT_EQ(wireframe.map(), nullptr);
  ASSERT_NE(wireframe.wireframe(), nullptr);
  Picture plain_wireframe = wireframe;
  plain_wireframe.DescribeWireframe(nullptr);
  EXPECT_EQ(Render(wireframe), Render(plain_wireframe));
  EXPECT_EQ(Render(wireframe, parseViewOptions("colour-bar,labels,filled,axes,dense-wireframes")),
            Render(plain_wireframe));
  EXPECT_NE(Render(wireframe, kAll), Render(plain_wireframe));
  // And each option does change the map's picture.
  for (bool ViewOptions::*flag : {&ViewOptions::colour_by_level, &ViewOptions::colour_bar,
                                  &ViewOptions::labels, &ViewOptions::filled, &ViewOptions::axes}) {
    ViewOptions one;
    one.*flag = true;
    EXPECT_NE(Render(map(), one), Render(plain)) << viewOptionsText(one);
  }
}

// The painter keeps what it found out of a picture for its repaints; a new run into the same
// window's picture, or the same drawing elsewhere, is painted as if seen for the first time.
TEST_F(MapDecorationsTest, RepaintsFollowTheDrawing) {
  Run(31, Bumps);
  const QImage first = Render(map(), kAll);
  EXPECT_EQ(Render(map(), kAll), first);
  const Picture copy = map();
  EXPECT_EQ(Render(copy, kAll), first);
  Run(31, [](double x, double y) { return Bumps(y, x); });
  const Picture fresh = map();
  const QImage second = Render(fresh, kAll);
  EXPECT_NE(second, first);
  EXPECT_EQ(Render(map(), kAll), second);
  // Each option alone after every option on, on the same picture.
  for (const char* list : {"colour-by-level", "labels", "filled", "labels,filled"}) {
    EXPECT_EQ(Render(map(), parseViewOptions(list)), Render(fresh, parseViewOptions(list))) << list;
  }
}

TEST_F(MapDecorationsTest, ColourByLevelGivesEachLevelItsColourInTheMapsOrder) {
  Run(21, Ramp);  // normalised amplitude from 0 to 1: levels 0, 0.1 ... 0.9 across the grid
  const MapDescription& description = *map().map();
  EXPECT_DOUBLE_EQ(description.lowest_level, 0);
  EXPECT_NEAR(description.highest_level, 0.9, 1e-12);
  const MapPainter painter(map(), ViewOptions{true}, QTransform(), QRectF(0, 0, 100, 100));
  ASSERT_EQ(description.pieces.size(), description.end_segment - description.first_segment - 4);
  std::map<double, std::set<uint32_t>> colours_by_level;
  for (std::size_t k = 0; k < description.pieces.size(); ++k) {
    const std::size_t index = description.first_segment + 4 + k;
    const double level = description.pieces[k].level() * description.step;
    // A vertical line at x = level on the ramp: the level the contour stage kept is the line's own.
    const Segment& s = map().lines()[index];
    const double x = (s.x1 - description.to_picture[2]) / description.to_picture[0] / 20;
    EXPECT_NEAR(level, std::round(x * 10) / 10, 1e-9);
    const Rgb c = painter.lineColour(index, s.colour);
    colours_by_level[std::round(level * 10) / 10].insert(c.r << 16 | c.g << 8 | c.b);
  }
  ASSERT_EQ(colours_by_level.size(), 10u);
  const MapColours colours(description);
  double last_position = -1;
  std::set<uint32_t> seen;
  for (const auto& [level, set] : colours_by_level) {
    SCOPED_TRACE(level);
    ASSERT_EQ(set.size(), 1u);                      // one colour per level
    EXPECT_TRUE(seen.insert(*set.begin()).second);  // and none shared with another level
    // Darkened where a thin line on white would hardly show.
    const Rgb expected = onWhite(colourAt(ColourMapKind::kViridis, colours.position(level)));
    EXPECT_EQ(*set.begin(), uint32_t(expected.r << 16 | expected.g << 8 | expected.b));
    EXPECT_GT(colours.position(level), last_position);
    last_position = colours.position(level);
  }
  // The frame keeps its colour.
  EXPECT_EQ(painter.lineColour(description.first_segment, kFrameColour), kFrameColour);
}

// The colour bar and the axes take room of their own beside the drawing, shrinking it where the
// picture has too little ground; the bar keeps a strip the drawing never enters, zoomed or not.
TEST_F(MapDecorationsTest, TheColourBarNeverMeetsTheDrawingInAnyFigureMode) {
  struct Mode {
    const char* name;
    bool one, two, six;
    std::vector<std::pair<FigureWindow*, int>> maps;
  };
  const Mode modes[] = {
      {"1 Figure", true, false, false, {{&f_.SingleFig, 1}}},
      {"2 Figures, 3D View", false, true, false, {{&f_.DoubleFigs, 2}}},
      {"6 Figures", false, false, true, {{&f_.SixFigs, 4}, {&f_.SixFigs, 5}, {&f_.SixFigs, 6}}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    c_.Option9 = mode.one;
    c_.Option1 = mode.two;
    c_.Option2 = mode.six;
    c_.Option7 = true;
    c_.Option8 = false;
    c_.txtAzimuthal = "225";
    c_.txtElevation = "45";
    Run(31, Bumps);
    for (const auto& [window, n] : mode.maps) {
      const Picture& picture = window->PeekPicture(n);
      ASSERT_NE(picture.map(), nullptr);
      const QSize native = figurePlace(*window, window->picture_place(n)).size();
      for (const QSize size : {native, QSize(800, 800), QSize(1000, 500), QSize(300, 700)}) {
        for (const PictureZoom& zoom : {PictureZoom{}, PictureZoom{3, -1, -1}}) {
          SCOPED_TRACE(::testing::Message()
                       << n << " at " << size.width() << " x " << size.height() << " zoom " << zoom.factor);
          const QRectF target(QPointF(0, 0), QSizeF(size));
          const PictureLayout layout = pictureLayout(picture, target, zoom, kAll);
          ASSERT_TRUE(layout.mapping);
          ASSERT_FALSE(layout.bar.isEmpty());
          EXPECT_TRUE(target.contains(layout.bar));
          // The drawing paints only left of the bar's strip ...
          EXPECT_LT(layout.drawing.right(), layout.bar.left());
          // ... and, shown whole, lies there anyway.
          const PictureLayout whole = pictureLayout(picture, target, {}, kAll);
          const QRectF extent = *drawingExtent(picture);
          const PictureMapping& m = *whole.mapping;
          const QRectF shown =
              QRectF(m.map(extent.left(), extent.top()), m.map(extent.right(), extent.bottom())).normalized();
          EXPECT_LT(shown.right(), layout.bar.left());
          EXPECT_TRUE(target.contains(shown));
          EXPECT_DOUBLE_EQ(std::abs(m.kx), std::abs(m.ky));
          // And the painter puts the bar where the layout keeps it.
          const MapPainter painter(picture, kAll,
                                   QTransform(layout.mapping->kx, 0, 0, layout.mapping->ky,
                                              layout.mapping->ox, layout.mapping->oy),
                                   layout.drawing, &layout);
          EXPECT_EQ(painter.colourBarRect(), layout.bar);
        }
      }
    }
  }
}

// The filled map is painted in bands of full-strength colours, each of which the colour bar shows.
TEST_F(MapDecorationsTest, TheFilledMapsColoursAreTheColourBarsBands) {
  for (const bool real : {false, true}) {
    SCOPED_TRACE(real ? "real part" : "amplitude");
    c_.Option3 = !real;
    c_.Option4 = real;
    Run(41, Bumps);
    ASSERT_EQ(map().map()->diverging, real);
    const Picture& picture = map();
    const QSize size(500, 400);
    const QRectF target(QPointF(0, 0), QSizeF(size));
    const PictureLayout layout = pictureLayout(picture, target, {}, parseViewOptions("filled,colour-bar"));
    const QImage image = renderPicture(picture, size, 1.0, {}, parseViewOptions("filled,colour-bar"));
    const MapBands bands(*picture.map());
    ASSERT_TRUE(bands.banded());
    std::set<QRgb> band_colours, tall_bands;  // tall: 3 pixels or more of the bar, beside its ticks
    const double range = picture.map()->value_max - picture.map()->value_min;
    bands.forEachBand([&](double from, double to, Rgb c) {
      band_colours.insert(qRgb(c.r, c.g, c.b));
      if ((to - from) / range * layout.bar.height() >= 3) tall_bands.insert(qRgb(c.r, c.g, c.b));
    });
    EXPECT_GE(band_colours.size(), 5u);
    // Down the middle of the bar (clear of its frame and ticks): only band colours, all of them.
    std::set<QRgb> on_bar;
    const int x = static_cast<int>(layout.bar.center().x());
    for (int y = static_cast<int>(layout.bar.top()) + 2; y < static_cast<int>(layout.bar.bottom()) - 1; ++y) {
      on_bar.insert(image.pixel(x, y) | 0xff000000);
    }
    std::set<QRgb> off_band;
    std::set_difference(on_bar.begin(), on_bar.end(), band_colours.begin(), band_colours.end(),
                        std::inserter(off_band, off_band.begin()));
    EXPECT_LE(off_band.size(), 2u * band_colours.size());  // at most the antialiased band edges
    for (const QRgb c : tall_bands) EXPECT_TRUE(on_bar.count(c)) << std::hex << c;
    // Most of the map's pixels are band colours too: only the lines and their edges differ.
    const MapPainter painter(picture, kAll, QTransform(), target);
    const PictureMapping& m = *layout.mapping;
    const QRectF inner = QTransform(m.kx, 0, 0, m.ky, m.ox, m.oy).mapRect(QRectF(-10, -10, 20, 20));
    int in_bands = 0, all = 0;
    for (int py = static_cast<int>(inner.top()); py < static_cast<int>(inner.bottom()); py += 3) {
      for (int px = static_cast<int>(inner.left()); px < static_cast<int>(inner.right()); px += 3) {
        const QRgb pixel = image.pixel(px, py) | 0xff000000;
        if (pixel == qRgb(255, 255, 255)) continue;
        ++all;
        in_bands += band_colours.count(pixel) ? 1 : 0;
      }
    }
    EXPECT_GT(all, 100);
    EXPECT_GT(in_bands, all / 2);
  }
}

// The filled map's paths for SVG and PDF: the edge of each band's path is the contour line of
// its level, saddles paired as the contour stage pairs them, so a contour segment has the band's
// path on exactly one side; a map shaded continuously, one of the phase angle, or one too fine for
// paths, has none.
TEST_F(MapDecorationsTest, TheFillsPathsEndOnTheContourLines) {
  // The real part, with saddles: sin sin has four crossings in the cells about its zeros' crossings.
  c_.Option3 = false;
  c_.Option4 = true;
  Run(21, [](double x, double y) { return std::pair{std::sin(9 * x) * std::sin(9 * y), 0.0}; });
  const MapDescription& map_description = *map().map();
  ASSERT_FALSE(map_description.pieces.empty());
  const std::optional<std::vector<BandPath>> paths = filledMapPaths(map_description, 1'000'000);
  ASSERT_TRUE(paths.has_value());
  const double step = std::abs(map_description.step);
  const auto first_band = static_cast<int>(std::floor(map_description.value_min / step));
  ASSERT_EQ(static_cast<double>(paths->size()),
            std::floor(map_description.value_max / step) - first_band + 1);
  // Picture to grid coordinates.
  const std::array<double, 6>& t = map_description.to_picture;
  const QTransform to_grid = QTransform(t[0], t[3], t[1], t[4], t[2], t[5]).inverted();
  const std::vector<Segment>& lines = map().lines();
  int checked = 0, saddles = 0;
  for (std::size_t k = 0; k < map_description.pieces.size(); ++k) {
    const ContourPiece& piece = map_description.pieces[k];
    const Segment& seg = lines[map_description.first_segment + 4 + k];
    const QLineF line = to_grid.map(QLineF(seg.x1, seg.y1, seg.x2, seg.y2));
    // The lowest band covers the grid whole; a corner cut off by a hair leaves no room for a side.
    if (piece.level() == first_band || line.length() < 0.05) continue;
    const QPointF mid = line.center();
    const QPointF normal = QPointF(-line.dy(), line.dx()) / line.length() * 1e-3;
    const QPainterPath& path = (*paths)[static_cast<std::size_t>(piece.level() - first_band)].path;
    SCOPED_TRACE(::testing::Message()
                 << "segment " << k << " of level " << piece.level() << " at " << mid.x() << ", " << mid.y());
    EXPECT_NE(path.contains(mid + normal), path.contains(mid - normal));
    ++checked;
    // Two segments of one level in one cell: a saddle.
    saddles += k > 0 && map_description.pieces[k - 1].cell == piece.cell &&
               map_description.pieces[k - 1].level() == piece.level();
  }
  EXPECT_GT(checked, 100);
  EXPECT_GE(saddles, 4);
  // The lowest band covers the grid whole.
  EXPECT_TRUE((*paths)[0].path.contains(QRectF(0.01, 0.01, 19.98, 19.98)));
  EXPECT_FALSE(filledMapPaths(map_description, 100).has_value());
  MapDescription continuous = map_description;
  continuous.step = (continuous.value_max - continuous.value_min) / 1e5;
  EXPECT_FALSE(filledMapPaths(continuous, 1'000'000).has_value());
  // The phase angle's cells across its cut would get a stripe of every band between their corners.
  MapDescription phase_angle = map_description;
  phase_angle.cyclic = true;
  EXPECT_FALSE(filledMapPaths(phase_angle, 1'000'000).has_value());
}

// SVG and PDF hold a drawing lean and sharp: segments that go on from each other in one colour are
// one polyline, the filled map is a path per band (a lossless image where paths do not serve),
// and the SVG names fonts that every viewer has.
TEST_F(MapDecorationsTest, VectorPicturesJoinTheirLinesAndKeepTheFillLossless) {
  // A wireframe-like drawing: 60 lines of 400 segments each, alternately blue and red, and a few
  // loose segments.
  Picture lines;
  lines.Scale(-100, 100, 100, -100);
  for (int n = 0; n < 60; ++n) {
    const Rgb colour = n % 2 == 0 ? kWireframeColour : Rgb{255, 0, 0};
    for (int k = 0; k < 400; ++k) {
      const double y = -90 + 3 * n + std::sin(k * 0.1);
      lines.Line(-90 + k * 0.45, y, -90 + (k + 1) * 0.45, -90 + 3 * n + std::sin((k + 1) * 0.1), colour);
    }
  }
  for (int k = 0; k < 5; ++k) lines.Line(k * 10, 95, k * 10 + 5, 95, kFrameColour);
  const fs::path svg = folder_.path() / "lines.svg";
  savePictureFile(lines, QSize(400, 400), QString::fromStdString(svg.string()));
  const std::string text = testing::ReadAll(svg);
  std::size_t polylines = 0;
  for (std::size_t at = text.find("<polyline"); at != std::string::npos;
       at = text.find("<polyline", at + 1)) {
    ++polylines;
  }
  EXPECT_LE(polylines, 60u + 5u);
  EXPECT_GE(polylines, 60u);

  // The filled map with its text: no image in the SVG or the PDF; a path in each band's colour,
  // and the SVG, as a viewer draws it, in the colours of the window's picture.
  Run(31, Bumps);
  const ViewOptions options = parseViewOptions("filled,colour-bar,axes");
  const fs::path map_svg = folder_.path() / "map.svg", map_pdf = folder_.path() / "map.pdf";
  const QSize size(267, 251);
  savePictureFile(map(), size, QString::fromStdString(map_svg.string()), {}, 1.0, options);
  savePictureFile(map(), size, QString::fromStdString(map_pdf.string()), {}, 1.0, options);
  const std::string map_text = testing::ReadAll(map_svg), pdf = testing::ReadAll(map_pdf);
  EXPECT_EQ(map_text.find("<image"), std::string::npos);
  EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
  MapBands(*map().map()).forEachBand([&](double, double, Rgb c) {
    const std::string fill = "fill=\"" + toQColor(c).name().toStdString() + "\"";
    EXPECT_NE(map_text.find(fill), std::string::npos) << fill;
  });
  QSvgRenderer viewer(QString::fromStdString(map_svg.string()));
  ASSERT_TRUE(viewer.isValid());
  QImage drawn(size, QImage::Format_ARGB32);
  drawn.fill(Qt::white);
  {
    QPainter painter(&drawn);
    viewer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  const QImage window = renderPicture(map(), size, 1.0, {}, options).convertToFormat(QImage::Format_ARGB32);
  int same = 0, all = 0;
  for (int y = 0; y < size.height(); y += 2) {
    for (int x = 0; x < size.width(); x += 2) {
      const QRgb a = window.pixel(x, y), b = drawn.pixel(x, y);
      if (a == qRgb(255, 255, 255) && b == a) continue;
      ++all;
      same +=
          std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 24;
    }
  }
  EXPECT_GT(all, 1000);
  EXPECT_GT(same, all * 8 / 10);
  // A map shaded continuously (more bands than a picture shows) keeps a lossless image at four
  // pixels a point, never JPEG.
  Picture shaded = map();
  auto continuous = std::make_shared<MapDescription>(*map().map());
  continuous->step = (continuous->value_max - continuous->value_min) / 1e5;
  shaded.DescribeMap(continuous);
  ASSERT_FALSE(MapBands(*shaded.map()).banded());
  savePictureFile(shaded, size, QString::fromStdString(map_svg.string()), {}, 1.0, options);
  savePictureFile(shaded, size, QString::fromStdString(map_pdf.string()), {}, 1.0, options);
  const std::string shaded_text = testing::ReadAll(map_svg), shaded_pdf = testing::ReadAll(map_pdf);
  EXPECT_EQ(shaded_pdf.find("DCTDecode"), std::string::npos);
  EXPECT_EQ(shaded_text.find("image/jpeg"), std::string::npos);
  const std::size_t image = shaded_text.find("<image");
  ASSERT_NE(image, std::string::npos);
  const std::size_t width_at = shaded_text.find("width=\"", image);
  ASSERT_NE(width_at, std::string::npos);
  const std::size_t data_at = shaded_text.find("base64,", image);
  ASSERT_NE(data_at, std::string::npos);
  const QImage fill = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(
      shaded_text.substr(data_at + 7, shaded_text.find('"', data_at) - data_at - 7))));
  ASSERT_FALSE(fill.isNull());
  EXPECT_GE(fill.width(), 3.9 * std::stod(shaded_text.substr(width_at + 7)));
  // Every text names a family every Linux viewer has as its last resort.
  EXPECT_EQ(map_text.find("font-family=\"Sans Serif\""), std::string::npos);
  EXPECT_NE(map_text.find("'IPAPGothic', 'IPA PGothic', sans-serif\""), std::string::npos);
}

// A big run's fill costs less than its lines: the two-figure window of a 401-point run as SVG and
// PDF with the filled map stays within twice its size without the fill, and holds no image.
TEST_F(MapDecorationsTest, ABigRunsFilledPicturesStayWithinTwiceTheirLinesAlone) {
  c_.Option3 = false;
  c_.Option4 = true;
  c_.Option8 = false;  // the wireframe beside the map, at the start-up view
  c_.txtAzimuthal = "225";
  c_.txtElevation = "45";
  Run(401, Bumps);
  std::map<std::string, std::uintmax_t> sizes;
  // Every line of the wireframe in both: a list of options would otherwise thin it.
  for (const char* view : {"", "filled,dense-wireframes"}) {
    const fs::path folder = folder_.path() / (std::string("view-") + view);
    fs::create_directories(folder);
    PictureFolders folders{"", folder.string(), folder.string()};
    folders.view = parseViewOptions(view);
    folders.stem = "run";
    for (const std::string& written : writeShownFigures(f_, folders)) {
      sizes[std::string(view) + fs::path(written).extension().string()] = fs::file_size(written);
      if (*view) {
        const std::string text = testing::ReadAll(written);
        EXPECT_EQ(text.find("<image"), std::string::npos) << written;
        EXPECT_EQ(text.find("/Subtype /Image"), std::string::npos) << written;
      }
    }
  }
  for (const char* suffix : {".svg", ".pdf"}) {
    SCOPED_TRACE(suffix);
    const std::string filled = "filled,dense-wireframes" + std::string(suffix);
    ASSERT_TRUE(sizes.count(suffix) && sizes.count(filled));
    EXPECT_GT(sizes[filled], sizes[suffix]);
    EXPECT_LE(sizes[filled], 2 * sizes[suffix]);
  }
}

// Thin lines in the colour map's colours stay visible on white: the pale ends are darkened, the
// dark colours kept.
TEST(ColourMapTest, LineColoursKeepTheirContrastAgainstWhite) {
  const auto luminance = [](Rgb c) {
    const auto linear = [](int v) {
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  for (const ColourMapKind kind : {ColourMapKind::kViridis, ColourMapKind::kDiverging}) {
    for (int k = 0; k <= 100; ++k) {
      const Rgb c = colourAt(kind, k / 100.0), line = onWhite(c);
      SCOPED_TRACE(::testing::Message() << static_cast<int>(kind) << " at " << k);
      EXPECT_GE(1.05 / (luminance(line) + 0.05), kLineContrast - 0.05);
      if (1.05 / (luminance(c) + 0.05) >= kLineContrast) EXPECT_EQ(line, c);
      // The hue stays: the channels keep their order.
      EXPECT_EQ(c.r >= c.g, line.r >= line.g);
      EXPECT_EQ(c.g >= c.b, line.g >= line.b);
    }
  }
  EXPECT_EQ(onWhite(Rgb{68, 1, 84}), (Rgb{68, 1, 84}));          // viridis' dark end
  EXPECT_NE(onWhite(Rgb{253, 231, 37}), (Rgb{253, 231, 37}));    // its yellow end
  EXPECT_NE(onWhite(Rgb{221, 221, 221}), (Rgb{221, 221, 221}));  // the diverging map's middle
}

// The wireframe by height. A whole segment's height is the mean of its grid points' heights, a
// clipped piece's the height where its middle lies along its grid line; the colour is that of the
// level at or below the height on the map beside it, held to the map's lowest and highest levels.
class WireframeColoursTest : public MapDecorationsTest {
 protected:
  // "2 Figures" with "3D View" at the given angles.
  void TwoFigure3D(const char* azimuth, const char* elevation, bool hidden) {
    c_.Option9 = c_.Option2 = c_.Option8 = false;
    c_.Option1 = c_.Option7 = true;
    c_.txtAzimuthal = azimuth;
    c_.txtElevation = elevation;
    c_.chkHiddenLine = hidden ? 1 : 0;
  }
  const Picture& wireframe() const { return f_.DoubleFigs.PeekPicture(1); }
  // The colour the map beside the wireframe gives a height.
  Rgb expectedColour(double height) const {
    const MapDescription& m = *map().map();
    const double level = std::clamp(std::floor(height / m.step), std::round(m.lowest_level / m.step),
                                    std::round(m.highest_level / m.step));
    return onWhite(MapColours(m).colour(level * m.step));
  }
  // The grid point (i, j) of point p of the wireframe's point grid, and its height.
  double heightAt(uint32_t p) const {
    const MapField& field = *wireframe().wireframe()->levels.field;
    return field.z(p / field.points_y + 1, p % field.points_y + 1);
  }
};

TEST_F(WireframeColoursTest, SegmentsTakeTheMapsColourOfTheirHeight) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    TwoFigure3D("225", "30", hidden);
    Run(21, Bumps);
    const Picture& drawn = wireframe();
    ASSERT_NE(drawn.wireframe(), nullptr);
    const WireframeDescription& wire = *drawn.wireframe();
    EXPECT_EQ(wire.levels.step, map().map()->step);
    EXPECT_EQ(wire.levels.lowest_level, map().map()->lowest_level);
    EXPECT_EQ(wire.levels.highest_level, map().map()->highest_level);
    EXPECT_EQ(wire.end_line, drawn.lines().size());
    EXPECT_EQ(wire.line_heights.size(), hidden ? drawn.lines().size() : 0u);
    if (hidden) {
      EXPECT_GT(drawn.lines().size(), 10u);
    }
    // The same drawing as lines of its own in the expected colours, painted without options,
    // gives the same pixels as the wireframe painted with colours by level.
    Picture expected;
    expected.Scale(drawn.scale().left, drawn.scale().top, drawn.scale().right, drawn.scale().bottom);
    std::size_t r = 0;
    const auto runs_at = [&](std::size_t at) {
      for (; r < drawn.runs().size() && drawn.runs()[r].at == at; ++r) {
        const GridRun& run = drawn.runs()[r];
        const std::vector<PicturePoint>& points = drawn.point_grid(run.grid);
        for (uint32_t n = 0, p = run.first; n < run.count; ++n, p += run.stride) {
          const Rgb colour = expectedColour((heightAt(p) + heightAt(p + run.stride)) / 2);
          expected.Line(points[p].x, points[p].y, points[p + run.stride].x, points[p + run.stride].y, colour);
        }
      }
    };
    for (std::size_t k = 0; k < drawn.lines().size(); ++k) {
      runs_at(k);
      const Segment& s = drawn.lines()[k];
      expected.Line(s.x1, s.y1, s.x2, s.y2, expectedColour(wire.line_heights[k]));
    }
    runs_at(drawn.lines().size());
    EXPECT_EQ(Render(drawn, ViewOptions{true}), Render(expected));
  }
}

TEST_F(WireframeColoursTest, ColoursFollowTheHeightInTheMapsOrder) {
  TwoFigure3D("225", "45", false);
  Run(21, Ramp);  // heights 0 .. 1 along i: levels 0, 0.1 ... 0.9
  const WireframeColours colours(wireframe(), ViewOptions{true});
  ASSERT_TRUE(colours.active());
  const MapColours map_colours(*map().map());
  double last = -1;
  std::set<uint32_t> seen;
  for (int step = 0; step < 100; ++step) {
    const double height = (step + 0.5) / 100;  // between the levels, where no rounding decides
    const Rgb c = colours.heightColour(height);
    EXPECT_EQ(c, expectedColour(height)) << height;
    // In the colour map's order: the position of the colour's level never goes back.
    const double position = map_colours.position(std::floor(height * 10) / 10);
    EXPECT_GE(position, last);
    last = position;
    seen.insert(c.r << 16 | c.g << 8 | c.b);
  }
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(colours.heightColour(-5), expectedColour(0));  // held to the lowest and highest levels
  EXPECT_EQ(colours.heightColour(7), expectedColour(0.95));
  // A line along i is cut into a stretch per level it crosses; one along j keeps one colour.
  const GridRun* along_i = nullptr;
  const GridRun* along_j = nullptr;
  for (const GridRun& run : wireframe().runs()) (run.stride == 1 ? along_j : along_i) = &run;
  ASSERT_TRUE(along_i && along_j);
  std::vector<Rgb> stretches;
  colours.forEachStretch(*along_i, 0, along_i->count,
                         [&](uint32_t, uint32_t, Rgb c) { stretches.push_back(c); });
  EXPECT_EQ(stretches.size(), 10u);
  stretches.clear();
  colours.forEachStretch(*along_j, 0, along_j->count,
                         [&](uint32_t, uint32_t, Rgb c) { stretches.push_back(c); });
  EXPECT_EQ(stretches.size(), 1u);
}

// A clipped piece ends on its visible grid point and runs along the grid line towards a
// neighbour; its height is the height at its middle along that line.
TEST_F(WireframeColoursTest, ClippedPiecesTakeTheHeightWhereTheyLieAlongTheirGridLine) {
  TwoFigure3D("200", "15", true);
  Run(25, Bumps);
  const Picture& drawn = wireframe();
  const WireframeDescription& wire = *drawn.wireframe();
  const std::vector<PicturePoint>& points = drawn.point_grid(wire.grid);
  const int n = 25;
  ASSERT_EQ(wire.line_heights.size(), drawn.lines().size());
  ASSERT_GT(drawn.lines().size(), 20u);
  int checked = 0;
  for (std::size_t k = 0; k < drawn.lines().size(); ++k) {
    const Segment& s = drawn.lines()[k];
    const auto visible = std::find(points.begin(), points.end(), PicturePoint{s.x2, s.y2});
    ASSERT_NE(visible, points.end()) << k;
    const auto v = static_cast<uint32_t>(visible - points.begin());
    const int i = static_cast<int>(v) / n, j = static_cast<int>(v) % n;
    // The neighbour whose segment holds the piece's other end.
    double best = 1e9, along = 0;
    uint32_t other = v;
    for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      if (i + di < 0 || i + di >= n || j + dj < 0 || j + dj >= n) continue;
      const uint32_t w = static_cast<uint32_t>((i + di) * n + j + dj);
      const double ex = points[w].x - s.x2, ey = points[w].y - s.y2;
      const double t = ((s.x1 - s.x2) * ex + (s.y1 - s.y2) * ey) / (ex * ex + ey * ey);
      const double off = std::hypot(s.x1 - s.x2 - t * ex, s.y1 - s.y2 - t * ey);
      if (t >= -1e-6 && t <= 1 + 1e-6 && off < best) best = off, along = t, other = w;
    }
    if (s.x1 == s.x2 && s.y1 == s.y2) along = 0;  // a piece of no length: at the grid point
    ASSERT_LT(best, 1e-3) << k;
    const double expected = heightAt(v) + along / 2 * (heightAt(other) - heightAt(v));
    EXPECT_NEAR(wire.line_heights[k], expected, 1e-4) << k;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(drawn.lines().size()));
}

// Every figure mode describes its wireframes with the levels of the run's contour interval, and a
// run that only describes its maps keeps nothing for them.
TEST_F(WireframeColoursTest, EveryFigureModeDescribesItsWireframes) {
  c_.chkHiddenLine = 1;
  c_.Option8 = false;
  c_.Option7 = true;
  c_.txtAzimuthal = "225";
  c_.txtElevation = "45";
  c_.Option1 = false;
  c_.Option9 = true;  // one figure: the wireframe shares the picture with the map
  Run(21, Bumps);
  const Picture& single = f_.SingleFig.PeekPicture(1);
  ASSERT_NE(single.wireframe(), nullptr);
  ASSERT_NE(single.map(), nullptr);
  EXPECT_EQ(single.wireframe()->levels.step, single.map()->step);
  EXPECT_GE(single.wireframe()->first_line, single.map()->end_segment);  // drawn after the map
  EXPECT_NE(Render(single, ViewOptions{true}), Render(single, parseViewOptions("colour-bar")));
  c_.Option9 = false;
  c_.Option2 = true;  // six figures: wireframes 1 to 3 at the interval of map 4
  Run(21, Bumps);
  for (int n = 1; n <= 3; ++n) {
    const Picture& picture = f_.SixFigs.PeekPicture(n);
    ASSERT_NE(picture.wireframe(), nullptr) << n;
    EXPECT_EQ(picture.wireframe()->levels.step, f_.SixFigs.PeekPicture(4).map()->step) << n;
  }
  struct MapsOnly : OverviewHooks {
    bool DescribesWireframes() const override { return false; }
  } maps_only;
  Overview(s_, c_, f_, OverviewMode::kDisplay, &maps_only);
  EXPECT_EQ(f_.SixFigs.PeekPicture(1).wireframe(), nullptr);
  EXPECT_NE(f_.SixFigs.PeekPicture(4).map(), nullptr);
}

TEST_F(MapDecorationsTest, SignedPartsUseTheDivergingMapCentredOnZero) {
  c_.Option3 = false;
  c_.Option4 = true;  // "Real part"
  c_.chkNormalization = 0;
  Run(21, [](double x, double) { return std::pair{2 * x - 1.5, 0.0}; });  // -1.5 .. 0.5
  const MapDescription& description = *map().map();
  EXPECT_TRUE(description.diverging);
  const MapColours colours(description);
  EXPECT_EQ(colours.kind(), ColourMapKind::kDiverging);
  EXPECT_DOUBLE_EQ(colours.position(0), 0.5);
  EXPECT_DOUBLE_EQ(colours.position(-1.5), 0);
  EXPECT_EQ(colours.colour(0), colourAt(ColourMapKind::kDiverging, 0.5));
}

TEST_F(MapDecorationsTest, ColourBarNumbersAreTheLevelsInTheShownUnit) {
  struct Case {
    const char* name;
    int db;
    const char* interval;
    const char* unit;
    std::vector<QString> texts;
  } cases[] = {
      // Normalised dB with a 40 dB cutoff: the data run from -1 to 0, the levels are shown in dB.
      {"normalised dB", 1, "10", "dB", {"-30", "-20", "-10"}},
      {"normalised linear", 0, "0.2", "fraction of maximum", {"0.2", "0.4", "0.6", "0.8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c_.chkDBTransformation = c.db;
    c_.txtContour = c.interval;
    Run(21, [](double x, double) { return std::pair{std::pow(10.0, -3 * (1 - x)), 0.0}; });  // 0.001 .. 1
    const MapDescription& description = *map().map();
    EXPECT_EQ(description.unit, c.unit);
    std::vector<QString> texts;
    for (const BarTick& tick : colourBarTicks(description, 100)) texts.push_back(tick.text);
    EXPECT_EQ(texts, c.texts);
  }
  // Too little room: every second, fifth ... level, 0 among them.
  c_.chkDBTransformation = 0;
  c_.txtContour = "0.1";
  Run(21, Ramp);
  std::vector<QString> texts;
  for (const BarTick& tick : colourBarTicks(*map().map(), 4)) texts.push_back(tick.text);
  EXPECT_EQ(texts, (std::vector<QString>{"0", "0.5"}));
}

TEST(AxisTicksTest, TicksFallOnTheGridPointsOfTheirValues) {
  struct Case {
    const char* name;
    MapAxis axis;
    double end;
    std::vector<double> grid, values;
  } cases[] = {
      {"grid points", MapAxis{}, 100, {0, 20, 40, 60, 80, 100}, {0, 20, 40, 60, 80, 100}},
      {"scale and real value",
       MapAxis{true, 0.5, -25, "x"},
       100,
       {10, 30, 50, 70, 90},
       {-20, -10, 0, 10, 20}},
      {"falling scale", MapAxis{true, -2, 10, ""}, 10, {0, 2.5, 5, 7.5, 10}, {10, 5, 0, -5, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> grid, values;
    for (const AxisTick& tick : axisTicks(c.axis, c.end, 6)) {
      grid.push_back(tick.grid);
      values.push_back(tick.value);
    }
    ASSERT_EQ(grid.size(), c.grid.size());
    for (std::size_t k = 0; k < grid.size(); ++k) {
      EXPECT_NEAR(grid[k], c.grid[k], 1e-9);
      EXPECT_NEAR(values[k], c.values[k], 1e-9);
    }
  }
}

TEST_F(MapDecorationsTest, AxisTicksArePaintedAtTheirGridPoints) {
  c_.txtReducedRateX = "0.5";
  c_.txtRealValueX = "-10";  // x from -10 at point 0 to 10 at point 40
  Run(41, Ramp);
  const MapDescription& description = *map().map();
  EXPECT_TRUE(description.x_axis.physical);
  const QSize size(800, 800);
  const QImage image = renderPicture(map(), size, 1.0, {}, ViewOptions{false, false, false, false, true});
  const QImage plain = renderPicture(map(), size);
  const std::optional<PictureMapping> mapping = viewMapping(map(), QRectF(QPointF(0, 0), QSizeF(size)), {});
  ASSERT_TRUE(mapping);
  // The top view: grid x to the right, the x axis along the frame's lower side, ticks below it.
  const auto surface = [&](double gx, double gy) {
    const auto& t = description.to_picture;
    return mapping->map(t[0] * gx + t[1] * gy + t[2], t[3] * gx + t[4] * gy + t[5]);
  };
  for (double value : {-10.0, -5.0, 0.0, 5.0, 10.0}) {
    SCOPED_TRACE(value);
    const QPointF p = surface((value + 10) / 0.5, 0) + QPointF(0, 2);  // halfway along the tick
    const QPoint pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    bool dark = false;
    for (int dx = -1; dx <= 0; ++dx) dark = dark || qGray(image.pixel(pixel + QPoint(dx, 0))) < 160;
    EXPECT_TRUE(dark);
    EXPECT_EQ(plain.pixel(pixel), qRgb(255, 255, 255));
  }
  // No tick between two values.
  const QPointF between = surface(25, 0) + QPointF(0, 2);
  EXPECT_EQ(image.pixel(between.toPoint()), qRgb(255, 255, 255));
}

TEST_F(MapDecorationsTest, ContourLinesJoinEachRingIntoOneClosedLine) {
  // A cone: rings of the levels 0.5 to 0.9 inside the grid, the lower levels cut by its border.
  Run(41, [](double x, double y) { return std::pair{1 - 1.2 * std::hypot(x - 0.5, y - 0.5), 0.0}; });
  const MapDescription& description = *map().map();
  for (const QTransform& to_surface : {QTransform(), QTransform(3, 0.5, -0.5, 2, 40, 7)}) {
    const ContourLines lines = contourLines(map(), description, to_surface, true);
    std::map<int32_t, int> runs_per_level, segments_per_level;
    std::size_t points = 0;
    for (const ContourLines::Run& run : lines.runs) {
      ++runs_per_level[run.level];
      segments_per_level[run.level] += static_cast<int>(run.size) - 1;
      points += run.size;
      EXPECT_NEAR(lines.along[run.first], 0, 1e-12);
      if (run.level >= 5) {  // closed: it ends where it starts
        const QPointF gap = lines.points[run.first + run.size - 1] - lines.points[run.first];
        EXPECT_LT(std::hypot(gap.x(), gap.y()), 1e-3) << run.level;
      }
    }
    // Every segment on exactly one line.
    EXPECT_EQ(points, description.pieces.size() + lines.runs.size());
    for (int32_t level = 5; level <= 9; ++level) {
      SCOPED_TRACE(level);
      EXPECT_EQ(runs_per_level[level], 1);
      EXPECT_GT(segments_per_level[level], 20);
    }
    // Level 0 lies outside the cone's values; without it asked for, no line of level 0 either way.
    EXPECT_EQ(runs_per_level.count(0), 0u);

    // Thinned out, the same lines keep fewer points, and every end they join stays within the
    // tolerance of them.
    const double tolerance = 0.1;
    const ContourLines thinned = contourLines(map(), description, to_surface, true, tolerance);
    ASSERT_EQ(thinned.runs.size(), lines.runs.size());
    EXPECT_LT(thinned.points.size(), lines.points.size());
    for (std::size_t r = 0; r < lines.runs.size(); ++r) {
      const ContourLines::Run &full = lines.runs[r], &thin = thinned.runs[r];
      ASSERT_EQ(thin.level, full.level);
      EXPECT_EQ(thinned.points[thin.first], lines.points[full.first]);
      EXPECT_EQ(thinned.points[thin.first + thin.size - 1], lines.points[full.first + full.size - 1]);
      double farthest = 0;
      for (uint32_t p = full.first; p < full.first + full.size; ++p) {
        double nearest = INFINITY;
        for (uint32_t q = thin.first; q + 1 < thin.first + thin.size; ++q) {
          const QPointF a = thinned.points[q], d = thinned.points[q + 1] - a, v = lines.points[p] - a;
          const double length2 = QPointF::dotProduct(d, d);
          const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(v, d) / length2, 0.0, 1.0) : 0;
          const QPointF off = v - t * d;
          nearest = std::min(nearest, std::hypot(off.x(), off.y()));
        }
        farthest = std::max(farthest, nearest);
      }
      EXPECT_LE(farthest, tolerance + 1e-9) << "line " << r;
    }
  }
}

// The map's lines, painted from the joined lines when an option decorates them: in the colour of
// their level with colours by level, else in the map's own colours, and not again beneath.
TEST_F(MapDecorationsTest, DecoratedLinesKeepTheirPlacesInTheirColours) {
  Run(21, Ramp);  // vertical lines at x = level
  const MapDescription& description = *map().map();
  const QSize size(600, 600);
  const std::optional<PictureMapping> mapping = viewMapping(map(), QRectF(QPointF(0, 0), QSizeF(size)), {});
  ASSERT_TRUE(mapping);
  const auto& t = description.to_picture;
  const MapColours colours(description);
  struct Case {
    const char* name;
    ViewOptions options;
    bool by_level;
  } cases[] = {{"colours by level", ViewOptions{true}, true},
               {"labels in the map's colours", ViewOptions{false, false, true}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = renderPicture(map(), size, 1.0, {}, c.options);
    for (int m = 1; m <= 9; ++m) {
      SCOPED_TRACE(m);
      // Level m / 10 crosses the ramp at grid x = 2 m; a quarter up the map, clear of labels.
      const QPointF p = mapping->map(t[0] * 2 * m + t[1] * 5 + t[2], t[3] * 2 * m + t[4] * 5 + t[5]);
      const Rgb want = c.by_level ? onWhite(colours.colour(m / 10.0)) : kLevelAboveColour;
      // The darkest pixel across the line is its colour, at most blended with white.
      QRgb line = qRgb(255, 255, 255);
      for (int dx = -2; dx <= 2; ++dx) {
        const QRgb pixel = image.pixel(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()));
        if (qGray(pixel) < qGray(line)) line = pixel;
      }
      const double ink = 1 - qGray(line) / 255.0, full = 1 - qGray(qRgb(want.r, want.g, want.b)) / 255.0;
      EXPECT_GT(ink, 0.4 * full);
      for (const auto& [got, wanted] :
           {std::pair{qRed(line), want.r}, std::pair{qGreen(line), want.g}, std::pair{qBlue(line), want.b}}) {
        // got = wanted a + 255 (1 - a) for the line's coverage a.
        const double a = ink / full;
        EXPECT_NEAR(got, wanted * a + 255 * (1 - a), 40);
      }
    }
  }
}

// Two new maps painted at once: the second painter finds the side thread busy with the first's
// labels and places its own; a painter that never paints waits for its labels all the same.
TEST_F(MapDecorationsTest, PaintersOfTwoNewMapsAtOnceEachGetTheirLabels) {
  Run(31, Bumps);
  const Picture first = map();
  Run(31, [](double x, double y) { return Bumps(y, x); });
  const Picture second = map();
  const ViewOptions labels{false, false, true};
  const QRectF target(0, 0, 267, 251);
  const std::optional<PictureMapping> m1 = viewMapping(first, target, {}),
                                      m2 = viewMapping(second, target, {});
  ASSERT_TRUE(m1 && m2);
  const auto over = [&](const MapPainter& painter) {
    QImage image(target.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter on(&image);
    painter.paintOver(on);
    return image;
  };
  QImage together_first, together_second;
  {
    const MapPainter a(first, labels, QTransform(m1->kx, 0, 0, m1->ky, m1->ox, m1->oy), target);
    const MapPainter b(second, labels, QTransform(m2->kx, 0, 0, m2->ky, m2->ox, m2->oy), target);
    const MapPainter unpainted(first, labels, QTransform(2, 0, 0, 2, 0, 0), target);
    together_second = over(b);
    together_first = over(a);
  }
  // Alone, from scratch (copies are new drawings to the painter).
  const Picture first_again = first, second_again = second;
  const MapPainter alone_first(first_again, labels, QTransform(m1->kx, 0, 0, m1->ky, m1->ox, m1->oy), target);
  EXPECT_EQ(over(alone_first), together_first);
  const MapPainter alone_second(second_again, labels, QTransform(m2->kx, 0, 0, m2->ky, m2->ox, m2->oy),
                                target);
  EXPECT_EQ(over(alone_second), together_second);
  EXPECT_NE(together_first, together_second);
}

TEST_F(MapDecorationsTest, LevelLabelsSitOnTheirLinesWithoutOverlapping) {
  c_.txtContour = "0.05";
  c_.chkNormalization = 0;
  Run(61, Bumps);
  const MapDescription& description = *map().map();
  const QRectF bounds(0, 0, 500, 500);
  const std::optional<PictureMapping> m = viewMapping(map(), bounds, {});
  ASSERT_TRUE(m);
  const QTransform to_surface(m->kx, 0, 0, m->ky, m->ox, m->oy);
  const std::vector<LevelLabel> labels =
      levelLabels(map(), description, to_surface, bounds, decorationFont(), true);
  ASSERT_GT(labels.size(), 5u);
  bool invertible = false;
  const QTransform to_grid =
      (QTransform(description.to_picture[0], description.to_picture[3], description.to_picture[1],
                  description.to_picture[4], description.to_picture[2], description.to_picture[5]) *
       to_surface)
          .inverted(&invertible);
  ASSERT_TRUE(invertible);
  for (std::size_t a = 0; a < labels.size(); ++a) {
    SCOPED_TRACE(labels[a].text.toStdString());
    EXPECT_TRUE(bounds.contains(labels[a].box.boundingRect()));
    EXPECT_GT(labels[a].angle, -90);  // never upside down
    EXPECT_LE(labels[a].angle, 90);
    // The label stands on a line of its own level.
    const QPointF g = to_grid.map(labels[a].centre);
    EXPECT_NEAR(fieldValue(*description.field, g.x(), g.y()), labels[a].text.toDouble(), 0.03);
    for (std::size_t b = a + 1; b < labels.size(); ++b) EXPECT_FALSE(labels[a].box.intersects(labels[b].box));
  }
}

TEST(ViewOptionsTest, ListsOfWordsAndSettings) {
  EXPECT_EQ(parseViewOptions(""), ViewOptions{});
  // A list thins dense wireframes unless it says "dense-wireframes".
  EXPECT_EQ(parseViewOptions("colour-bar, axes"), (ViewOptions{false, true, false, false, true, true}));
  EXPECT_EQ(parseViewOptions("axes,dense-wireframes"),
            (ViewOptions{false, false, false, false, true, false}));
  EXPECT_EQ(parseViewOptions("all"), (ViewOptions{true, true, true, true, true, true}));
  EXPECT_EQ(viewOptionsText(kAll), "colour-by-level,colour-bar,labels,filled,axes");
  try {
    parseViewOptions("labels,colour");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("\"colour\" is not a view option"), std::string::npos) << e.what();
  }

  testing::ScratchFolder folder;
  QSettings settings((folder.path() / "view.ini").c_str(), QSettings::IniFormat);
  EXPECT_EQ(loadViewOptions(settings), ViewOptions{.thin_wireframes = true});  // the windows thin
  saveViewOptions(settings, ViewOptions{false, false, true, true, false, false});
  EXPECT_EQ(loadViewOptions(settings), (ViewOptions{false, false, true, true, false, false}));
}

TEST(ViewOptionsTest, TheContextMenuTurnsAnOptionOnForEveryPicture) {
  ViewSettings view;  // the settings of this test run's scratch folder (ui/test_main.cpp)
  view.setOptions({});
  int changes = 0;
  QObject::connect(&view, &ViewSettings::changed, [&] { ++changes; });
  QMenu menu;
  view.addActions(menu);
  QAction* labels = menu.findChild<QAction*>(QStringLiteral("labelsAct"));
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->text(), QStringLiteral("Level Labels"));
  labels->trigger();
  EXPECT_TRUE(view.options().labels);
  EXPECT_EQ(changes, 1);
  ViewSettings reread;  // kept in the viewer's settings
  EXPECT_TRUE(reread.options().labels);
  view.setOptions({});
}

}  // namespace
}  // namespace qbem::ui
