// The figure windows as a user explores them: the whole drawing of a big grid, zoom and pan that
// change nothing but the view, turning the view by drag and keys, the readout on the status bar,
// a failed run that leaves the windows alone, and the main window's shortcuts in a figure window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "core/number.h"
#include "core/session.h"
#include "overview/figures.h"
#include "overview/overview.h"
#include "render/figure_export.h"
#include "render/figure_render.h"
#include "render/picture_mapping.h"
#include "render/wireframe_colours.h"
#include "support/model_state.h"
#include "ui/em_fixture.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/hill_field.h"
#include "ui/phase_control.h"
#include "ui/picture_view.h"
#include "ui/qt_print.h"
#include "ui/status_line.h"
#include "ui/view_settings.h"

namespace qbem::ui {
namespace {

class FigureInteractionTest : public EMFixture {
 protected:
  void setText(TextBox box, const QString& text) { em_->model().SetText(box, text.toStdString()); }
  std::string text(TextBox box) { return em_->model().text(box); }
  // A field of n x n points with the output stem "out" beside it, "Write" checked.
  void useField(int n, const QString& name = QStringLiteral("hill.ex")) {
    setText(TextBox::txtInputFileName, writeFieldFile(dir_, name, n));
    setText(TextBox::txtDataXY, QString::number(n));
    setText(TextBox::txtOutputFileName, dir_.filePath(QStringLiteral("out")));
    em_->model().SetCheck(CheckBox::Check10, 1);
  }
  void exportingRun() { click("cmdOverview"); }
  FigureWindowView* doubles() { return em_->figureWindow(FigureMode::kTwo); }
  QByteArray file(const char* suffix) {
    QFile f(dir_.filePath(QStringLiteral("out") + QLatin1String(suffix)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The pointer moving over a picture with no button down.
  static void hover(QWidget* widget, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
  }
  // Waits until the turned view has been drawn (frames are drawn when the event loop is free).
  void settle() { QTest::qWait(20); }
};

TEST_F(FigureInteractionTest, ABigGridShowsWholeAndZoomAndPanChangeNoSettingNorFile) {
  useField(201);
  exportingRun();
  ASSERT_TRUE(doubles()->isVisible());
  const QByteArray contour = file(".xyc"), wireframe = file(".xya");
  ASSERT_FALSE(contour.isEmpty());
  ASSERT_FALSE(wireframe.isEmpty());
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    PictureView* view = doubles()->pictureView(n);
    const Picture& picture = view->picture();
    EXPECT_EQ(picture.scale(), (UserScale{-50, -50, 50, 50}));  // the system's own scale is kept
    const QRectF shown(QPointF(0, 0), QSizeF(view->size()));
    const PictureMapping m = *viewMapping(picture, shown, view->zoom());
    for (const Segment& s : picture.ExpandSegments()) {
      ASSERT_TRUE(shown.contains(m.map(s.x1, s.y1)) && shown.contains(m.map(s.x2, s.y2)))
          << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    }
  }

  const std::string before = testing::ControlsAndSettings(em_->model());
  PictureView* map = doubles()->pictureView(2);
  const QPoint centre = map->rect().center();
  QWheelEvent wheel(centre, map->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(map, &wheel);
  EXPECT_GT(map->zoom().factor, 1.5);
  const QPointF under = map->userAt(centre);
  QTest::mousePress(map, Qt::MiddleButton, Qt::NoModifier, centre);
  QTest::mouseMove(map, centre + QPoint(30, 10));
  QTest::mouseRelease(map, Qt::MiddleButton, Qt::NoModifier, centre + QPoint(30, 10));
  const QPointF moved = map->widgetAt(under) - QPointF(centre);
  EXPECT_NEAR(moved.x(), 30, 1e-9);  // the drawing follows the pointer
  EXPECT_NEAR(moved.y(), 10, 1e-9);
  EXPECT_EQ(testing::ControlsAndSettings(em_->model()), before);

  exportingRun();
  EXPECT_EQ(file(".xyc"), contour);
  EXPECT_EQ(file(".xya"), wireframe);
  EXPECT_FALSE(map->zoom().whole());  // a run keeps the view
  QTest::mouseDClick(map, Qt::LeftButton, Qt::NoModifier, centre);
  EXPECT_TRUE(map->zoom().whole());
}

TEST_F(FigureInteractionTest, ADragTurnsTheViewThroughTheBoxesAndWritesNothing) {
  useField(31);
  exportingRun();
  setText(TextBox::txtHeightFactor, QStringLiteral("20"));  // a reading setting: the frame reads again
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
  const std::vector<Segment> wire = figures_.DoubleFigs.PeekPicture(1).ExpandSegments();
  const std::vector<Segment> map = figures_.DoubleFigs.PeekPicture(2).ExpandSegments();
  PictureView* picture = doubles()->pictureView(1);
  const QPoint from(100, 100);
  QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(picture, from + QPoint(10, 0));
  QTest::mouseMove(picture, from + QPoint(20, -10));  // both moves arrive before the frame
  QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, from + QPoint(20, -10));
  settle();
  // 0.5 degree per pixel: 225 + 10 and 45 - 5, through the boxes' change handling.
  EXPECT_EQ(text(TextBox::txtAzimuthal), "235");
  EXPECT_EQ(text(TextBox::txtElevation), "40");
  EXPECT_EQ(static_cast<double>(session_.Azimuthal), 235);
  EXPECT_NE(figures_.DoubleFigs.PeekPicture(1).ExpandSegments(), wire);
  EXPECT_NE(figures_.DoubleFigs.PeekPicture(2).ExpandSegments(), map);  // the map turns with the azimuth
  // The turned frame keeps what its wireframe needs to be coloured by height.
  const Picture& turned = figures_.DoubleFigs.PeekPicture(1);
  ASSERT_NE(turned.wireframe(), nullptr);
  EXPECT_TRUE(WireframeColours(turned, ViewOptions{true}).active());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), files);
  EXPECT_EQ(file(".xya").size() > 0, true);

  // The arrow keys turn by 5 degrees; the elevation stops at 90.
  doubles()->activateWindow();
  for (int k = 0; k < 12; ++k) QTest::keyClick(doubles(), Qt::Key_Down);
  QTest::keyClick(doubles(), Qt::Key_Left);
  settle();
  EXPECT_EQ(text(TextBox::txtElevation), "90");
  EXPECT_EQ(text(TextBox::txtAzimuthal), "230");
}

// A drag over a grid whose frames do not fit their budget shows coarse frames, drawn from a copy
// of the field beside the Session, which stays as the last full frame left it; once the pointer
// stops, the full frame takes the coarse one's place, as a display run at the final angles draws
// it. Nothing of the run's files is touched.
TEST_F(FigureInteractionTest, ADragOfABigGridShowsCoarseFramesUntilThePointerStops) {
  useField(121);
  exportingRun();
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
  const QByteArray wireframe = file(".xya"), contour = file(".xyc");
  em_->setDragFrameBudget(1e-9);  // no frame fits: every frame after the first is coarse
  PictureView* picture = doubles()->pictureView(1);
  const QPoint from(100, 100);
  QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(picture, from + QPoint(10, 0));
  QCoreApplication::processEvents();  // the first frame is full: it measures the field
  const SampledField field = session_;
  const ViewState view = session_;
  QTest::mouseMove(picture, from + QPoint(20, -10));
  QCoreApplication::processEvents();
  const std::size_t coarse = figures_.DoubleFigs.PeekPicture(1).segment_count();
  EXPECT_EQ(text(TextBox::txtAzimuthal), "235");
  // The coarse frame left the Session's field and view as the full frame left them.
  EXPECT_TRUE(static_cast<const SampledField&>(session_) == field);
  EXPECT_TRUE(static_cast<const ViewState&>(session_) == view);

  Session full = session_;
  Controls controls = em_->model().controls();
  controls.Option9 = controls.Option2 = false;
  controls.Option1 = true;
  Figures reference;
  OverviewHooks hooks;
  Overview(full, controls, reference, OverviewMode::kDisplay, &hooks);
  const std::vector<Segment> wanted = reference.DoubleFigs.PeekPicture(1).ExpandSegments();
  EXPECT_LT(coarse, wanted.size() / 2);

  QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, from + QPoint(20, -10));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return figures_.DoubleFigs.PeekPicture(1).segment_count() != coarse; }, 5000));
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).ExpandSegments(), wanted);
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(2).ExpandSegments(),
            reference.DoubleFigs.PeekPicture(2).ExpandSegments());
  EXPECT_EQ(static_cast<double>(session_.Azimuthal), 235);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), files);
  EXPECT_EQ(file(".xya"), wireframe);
  EXPECT_EQ(file(".xyc"), contour);
}

// The phase slider dragged over a big grid: coarse frames while it moves, each at its own phase
// (a frame back at the phase of the last full frame is not the coarse frame before it), and the
// full frame at the phase reached once the slider stops.
TEST_F(FigureInteractionTest, APhaseDragOfABigGridShowsCoarseFramesUntilTheSliderStops) {
  useField(121);
  em_->model().SelectOption(OptionButton::Option4);
  PhaseControl* phase = em_->phaseControl();
  phase->setPhase(0);
  exportingRun();
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
  const QByteArray wireframe = file(".xya"), contour = file(".xyc");
  em_->setDragFrameBudget(1e-9);  // no frame fits: every frame after the first is coarse
  auto* slider = phase->findChild<QSlider*>(QStringLiteral("phaseSlider"));
  ASSERT_NE(slider, nullptr);
  slider->setSliderDown(true);
  slider->setValue(10);
  QCoreApplication::processEvents();  // the first frame is full: it measures the field
  const SampledField field = session_;
  const auto wire = [&] { return figures_.DoubleFigs.PeekPicture(1).ExpandSegments(); };
  slider->setValue(20);
  QCoreApplication::processEvents();
  const std::vector<Segment> coarse_20 = wire();
  EXPECT_TRUE(static_cast<const SampledField&>(session_) == field);  // the coarse frame has its own field
  slider->setValue(10);
  QCoreApplication::processEvents();
  const std::vector<Segment> coarse_10 = wire();
  EXPECT_NE(coarse_10, coarse_20);
  slider->setValue(20);
  QCoreApplication::processEvents();
  EXPECT_EQ(wire(), coarse_20);

  // The full frame at 20 degrees, as a fresh read at that phase draws it.
  struct AtPhase final : OverviewHooks {
    FieldView FieldViewOfRun() const override { return FieldView{20}; }
  } hooks;
  Session full = session_;
  Controls controls = em_->model().controls();
  controls.Option9 = controls.Option2 = false;
  controls.Option1 = true;
  Figures reference;
  Overview(full, controls, reference, OverviewMode::kDisplay, &hooks);
  const std::vector<Segment> wanted = reference.DoubleFigs.PeekPicture(1).ExpandSegments();
  EXPECT_LT(coarse_20.size(), wanted.size() / 2);

  slider->setSliderDown(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return wire().size() != coarse_20.size(); }, 5000));
  EXPECT_EQ(wire(), wanted);
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(2).ExpandSegments(),
            reference.DoubleFigs.PeekPicture(2).ExpandSegments());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), files);
  EXPECT_EQ(file(".xya"), wireframe);
  EXPECT_EQ(file(".xyc"), contour);
  phase->setPhase(0);
}

TEST_F(FigureInteractionTest, TheReadoutNamesTheGridPointUnderThePointer) {
  useField(21);
  setText(TextBox::txtReducedRateX, QStringLiteral("0.2"));
  setText(TextBox::txtReducedRateY, QStringLiteral("0.2"));
  setText(TextBox::txtLegendX, QStringLiteral("x (mm)"));
  setText(TextBox::txtLegendY, QStringLiteral("y (mm)"));
  exportingRun();
  const Session& s = session_;
  // Grid point (5, 7) of the contour map, placed as the map places it.
  const int i = 5, j = 7;
  const double dx = s.GridX(i) - s.CenterX, dy = s.GridY(j) - s.CenterY;
  const double sx = s.ViewM11 * dx + s.ViewM12 * dy, sy = s.ViewM21 * dx + s.ViewM22 * dy;
  PictureView* map = doubles()->pictureView(2);
  hover(map, map->widgetAt(QPointF(sx, -sy)));
  // In the window's own status line, with the value to seven digits as the labels show it.
  const QString shown = doubles()->statusLine()->message();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("i 5, j 7   x 4, y 6   value "))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromStdString(NumberToLabelText(s.ZData(i, j)))))
      << shown.toStdString();
  EXPECT_TRUE(doubles()->statusLine()->fits());

  // With the view option "Axes", the place in the units of the scale boxes beside (i, j).
  em_->viewSettings()->setOptions(ViewOptions{.axes = true});
  hover(map, map->widgetAt(QPointF(sx, -sy)));
  EXPECT_TRUE(
      doubles()->statusLine()->message().startsWith(QStringLiteral("i 5, j 7   x (mm) 0.8, y (mm) 1.2")))
      << doubles()->statusLine()->message().toStdString();
  em_->viewSettings()->setOptions(ViewOptions{});

  // Over the wireframe, the nearest point: the top of the hill at (11, 11) has the value 1.
  const double top = s.BaseZ + (s.ZData(11, 11) - s.BaseZ) * s.HeightFactor;
  const double tx = s.ViewM11 * (s.GridX(11) - s.CenterX) + s.ViewM12 * (s.GridY(11) - s.CenterY);
  const double ty = s.ViewM21 * (s.GridX(11) - s.CenterX) + s.ViewM22 * (s.GridY(11) - s.CenterY) +
                    s.ViewM23 * (top - s.BaseZ);
  PictureView* wire = doubles()->pictureView(1);
  hover(wire, wire->widgetAt(QPointF(tx, -ty)));
  EXPECT_TRUE(
      doubles()->statusLine()->message().startsWith(QStringLiteral("i 11, j 11   x 10, y 10   value 1")))
      << doubles()->statusLine()->message().toStdString();
  EXPECT_TRUE(em_->statusBar()->currentMessage().isEmpty());  // the main window keeps its messages
}

TEST_F(FigureInteractionTest, AFailedRunLeavesEveryPictureAndLabelAsTheLastGoodRun) {
  useField(21);
  exportingRun();
  const std::vector<Segment> wire = figures_.DoubleFigs.PeekPicture(1).ExpandSegments();
  const std::vector<Segment> map = figures_.DoubleFigs.PeekPicture(2).ExpandSegments();
  const QString label = doubles()->labelText(QStringLiteral("Label1"));
  // What the readout names over the map and over the wireframe of these pictures.
  const QPointF on_map = doubles()->pictureView(2)->widgetAt(QPointF(5, -3));
  const QPointF on_wire = doubles()->pictureView(1)->widgetAt(QPointF(0, -10));
  const auto readouts = [&] {
    QStringList shown;
    for (const auto& [n, at] : {std::pair{2, on_map}, std::pair{1, on_wire}}) {
      hover(doubles()->pictureView(n), at);
      shown << doubles()->statusLine()->message();
    }
    return shown;
  };
  const QStringList first = readouts();
  ASSERT_TRUE(first[0].startsWith(QStringLiteral("i "))) << first[0].toStdString();
  ASSERT_TRUE(first[1].startsWith(QStringLiteral("i "))) << first[1].toStdString();
  // The next run draws a new file, but its ".xya" cannot be written: the contour map is done by then.
  ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("out.xya"))));
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out.xya")));
  setText(TextBox::txtInputFileName, writeFieldFile(dir_, QStringLiteral("other.ex"), 31));
  setText(TextBox::txtDataXY, QStringLiteral("31"));
  exportingRun();
  ASSERT_TRUE(em_->messageBox()->isVisible());
  em_->messageBox()->close();
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).ExpandSegments(), wire);
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(2).ExpandSegments(), map);
  EXPECT_EQ(doubles()->labelText(QStringLiteral("Label1")), label);
  // Regression: the readout read the session, which holds the failed run's field by now.
  EXPECT_EQ(readouts(), first);
  // Nor does a box edited since the pictures were drawn change what they show.
  click("chkDBTransformation");
  EXPECT_EQ(readouts(), first);
}

// Regression: a turned frame that failed put its message on the status bar, over the main window's
// own status line (and its messages) until the program ended.
TEST_F(FigureInteractionTest, AFailedTurnedFrameSaysSoOnTheMainWindowsStatusLine) {
  useField(21);
  exportingRun();
  const std::vector<Segment> wire = figures_.DoubleFigs.PeekPicture(1).ExpandSegments();
  ASSERT_TRUE(QFile::remove(dir_.filePath(QStringLiteral("hill.ex"))));
  QTest::keyClick(doubles(), Qt::Key_Left);
  settle();
  EXPECT_TRUE(em_->statusLine()->message().contains(QStringLiteral("hill.ex")))
      << em_->statusLine()->message().toStdString();
  EXPECT_TRUE(em_->statusBar()->currentMessage().isEmpty());
  EXPECT_FALSE(em_->statusLine()->isHidden());
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).ExpandSegments(), wire);
}

// Regression: an exporting run's progress bar stood at its end while the wireframe's XY data file
// was written out after the drawing. The bar moves on during that writing, and the window's Cancel
// stops it there: the files and pictures stay those of the last good run.
TEST_F(FigureInteractionTest, CancelWhileTheXYDataFileIsWrittenOutKeepsTheLastGoodRun) {
  useField(101);
  exportingRun();
  const std::vector<Segment> wire = figures_.DoubleFigs.PeekPicture(1).ExpandSegments();
  const QByteArray contour = file(".xyc"), wireframe = file(".xya");
  useField(401, QStringLiteral("big.ex"));
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
  em_->setProgressDelay(0);
  // What the bar shows once the wireframe has counted its records: the writing out of its file.
  const double lines = 3.0 * 2 * 401 * 400;
  std::vector<int> writing;
  QProgressBar* bar = doubles()->progressBar();
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    if (static_cast<double>(session_.LineCount) != lines) return;
    writing.push_back(value);
    if (writing.size() == 1) QTest::mouseClick(doubles()->cancelButton(), Qt::LeftButton);
  });
  exportingRun();
  ASSERT_EQ(writing.size(), 1u);
  EXPECT_GT(writing.front(), bar->minimum());
  EXPECT_LT(writing.front(), bar->maximum());
  EXPECT_TRUE(em_->statusLine()->message().startsWith(QStringLiteral("Overview cancelled")))
      << em_->statusLine()->message().toStdString();
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).ExpandSegments(), wire);
  EXPECT_EQ(file(".xya"), wireframe);
  EXPECT_EQ(file(".xyc"), contour);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), files);  // no temporary left
}

TEST_F(FigureInteractionTest, AShownWindowLeavesTheFocusAndTakesTheMainWindowsShortcuts) {
  useField(21);
  exportingRun();
  ASSERT_TRUE(doubles()->isVisible());
  EXPECT_EQ(QGuiApplication::focusWindow(), em_->windowHandle());
  // Save Picture As proposes the output stem's name, the window and the picture.
  EXPECT_EQ(doubles()->pictureView(2)->suggestedName(), "out-double-2");
  doubles()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(doubles()));
  const uint64_t revision = figures_.DoubleFigs.PeekPicture(1).revision();
  QTest::keyClick(doubles(), Qt::Key_M, Qt::ControlModifier);  // Overview, display mode
  EXPECT_GT(figures_.DoubleFigs.PeekPicture(1).revision(), revision);
}

// Regression: the names followed the output stem's box as it stood, so after a Find on another
// file a picture of the earlier run was offered under the new file's stem.
TEST_F(FigureInteractionTest, SavePictureAsProposesTheStemOfTheRunThatDrewThePictures) {
  useField(21);
  exportingRun();
  FigureWindowView* six = em_->figureWindow(FigureMode::kSix);
  EXPECT_EQ(six->pictureView(5)->suggestedName(), "six-5");  // nothing drawn there yet
  setText(TextBox::txtOutputFileName, dir_.filePath(QStringLiteral("other")));
  em_->model().SelectOption(OptionButton::Option2);                   // six figures
  em_->findChild<QAction*>(QStringLiteral("miOverview"))->trigger();  // display mode
  EXPECT_EQ(doubles()->pictureView(2)->suggestedName(), "out-double-2");
  EXPECT_EQ(six->pictureView(5)->suggestedName(), "other-six-5");
}

TEST_F(FigureInteractionTest, PicturesOfAGivenSizeShowTheWholeDrawing) {
  useField(201);
  em_->model().SelectOption(OptionButton::Option9);  // one figure
  exportingRun();
  const std::vector<std::string> written =
      writeShownFigures(figures_, PictureFolders{dir_.filePath("png").toStdString(), {}, {}, 800, 800});
  ASSERT_EQ(written.size(), 1u);
  const QImage image(QString::fromStdString(written[0]));
  ASSERT_EQ(image.size(), QSize(800, 800));
  // The blue wireframe and the map's lines lie inside the stretched picture and span most of its height.
  const QRect place = figurePlace(figures_.SingleFig, figures_.SingleFig.picture_place(1), QSize(800, 800));
  int top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 100 && c.green() < 100) {
        ASSERT_TRUE(place.contains(x, y)) << x << "," << y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_GT(bottom - top, place.height() * 4 / 10);  // the wireframe fills the lower half
}

}  // namespace
}  // namespace qbem::ui
