// The phase control and the Cut window as a user works them: a cut through the map follows a
// change of the phase, its readout and its marker on the map follow the pointer, a Ctrl+left drag
// on the map draws a cut, and none of it writes a file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "core/session.h"
#include "ui/animation_dialog.h"
#include "ui/cut_window.h"
#include "ui/em_fixture.h"
#include "ui/figure_window_view.h"
#include "ui/hill_field.h"
#include "ui/phase_control.h"
#include "ui/picture_view.h"

namespace qbem::ui {
namespace {

class CutPhaseTest : public EMFixture {
 protected:
  void SetUp() override {
    EMFixture::SetUp();
    phase()->setPhase(0);
  }
  void TearDown() override {
    phase()->setPlaying(false);  // the settings it kept go with the next test's fresh start
    EMFixture::TearDown();
  }
  PhaseControl* phase() { return em_->phaseControl(); }
  // The real part of a 31-point hill, not normalised, drawn in two figures with "Write" checked.
  void runRealPart() {
    MainWindowModel& m = em_->model();
    m.SetText(TextBox::txtInputFileName, writeFieldFile(dir_, QStringLiteral("hill.ex"), 31).toStdString());
    m.SetText(TextBox::txtDataXY, "31");
    m.SetText(TextBox::txtOutputFileName, dir_.filePath(QStringLiteral("out")).toStdString());
    m.SetCheck(CheckBox::Check10, 1);
    m.SetCheck(CheckBox::chkNormalization, 0);
    m.SelectOption(OptionButton::Option4);
    click("cmdOverview");
  }
  void trigger(const char* action) {
    QAction* act = em_->findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(act, nullptr) << action;
    act->trigger();
  }
  static void settle() { QTest::qWait(20); }
  // Answers the animation dialog with `answer` once it is open.
  void answerAnimationDialog(std::function<void(AnimationDialog*)> answer) {
    answered_ = false;
    WhenModalOpens<AnimationDialog>(answer_, [this, answer](AnimationDialog* dialog) {
      answered_ = true;
      answer(dialog);
    });
  }
  QTimer answer_;
  bool answered_ = false;
  std::vector<double> centreRow() const {
    std::vector<double> row;
    for (std::size_t i = 1; i <= 31; ++i) row.push_back(session_.ZData(i, 16));
    return row;
  }
};

TEST_F(CutPhaseTest, ACutFollowsThePhaseAndItsPointerMarksTheMap) {
  runRealPart();
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
  trigger("miCutAlongX");
  CutWindow* cuts = em_->cutWindow();
  ASSERT_EQ(cuts->profiles().size(), 1u);
  const auto values = [&] {
    std::vector<double> v;
    for (const CutPoint& p : cuts->profiles()[0].points) v.push_back(p.value);
    return v;
  };
  const std::vector<double> real = centreRow();
  EXPECT_EQ(values(), real);

  // At 90 degrees the map shows minus the imaginary part, 0.25 re x of the hill: the cut follows.
  phase()->setPhase(90);
  settle();
  ASSERT_NE(centreRow(), real);
  EXPECT_EQ(values(), centreRow());
  EXPECT_NEAR(values()[0], -0.25 * real[0] * (1 - 16.0) / 31, 1e-7);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), files);  // a phase frame writes nothing

  // The pointer over the plot: the readout names a point, the map marks it.
  cuts->show();
  cuts->pointAt(QPointF(cuts->width() / 2.0, 100));
  EXPECT_TRUE(cuts->readoutText().startsWith("x   distance ")) << cuts->readoutText().toStdString();
  PictureView* map = em_->figureWindow(FigureMode::kTwo)->pictureView(2);
  EXPECT_TRUE(map->overlay().marker.has_value());
  EXPECT_EQ(map->overlay().lines.size(), 1u);
  EXPECT_FALSE(em_->figureWindow(FigureMode::kTwo)->pictureView(1)->overlay().marker.has_value());
  cuts->pointAt(QPointF(qQNaN(), qQNaN()));
  EXPECT_FALSE(map->overlay().marker.has_value());

  trigger("miClearCuts");
  EXPECT_TRUE(cuts->profiles().empty());
  EXPECT_TRUE(map->overlay().lines.empty());
}

TEST_F(CutPhaseTest, ACtrlDragOnTheMapDrawsACut) {
  runRealPart();
  PictureView* map = em_->figureWindow(FigureMode::kTwo)->pictureView(2);
  PictureView* wire = em_->figureWindow(FigureMode::kTwo)->pictureView(1);
  const QPoint centre = map->rect().center();
  QTest::mousePress(map, Qt::LeftButton, Qt::ControlModifier, centre - QPoint(30, 0));
  QTest::mouseMove(map, centre);
  QTest::mouseRelease(map, Qt::LeftButton, Qt::ControlModifier, centre + QPoint(30, 0));
  CutWindow* cuts = em_->cutWindow();
  ASSERT_EQ(cuts->profiles().size(), 1u);
  EXPECT_EQ(cuts->profiles()[0].name, "drawn1");
  EXPECT_GT(cuts->profiles()[0].points.size(), 3u);
  // A drag on the wireframe is a turn, never a cut.
  QTest::mousePress(wire, Qt::LeftButton, Qt::ControlModifier, wire->rect().center());
  QTest::mouseRelease(wire, Qt::LeftButton, Qt::ControlModifier, wire->rect().center() + QPoint(20, 0));
  EXPECT_EQ(cuts->profiles().size(), 1u);
  trigger("miClearCuts");
}

// "Phase angle" as the user picks it beside the phase: it takes the place of the frame "View"'s
// quantity in the shown window at once, greys normalisation and dB, changes no control the
// parameter file keeps, and a quantity of the frame "View" takes its place again.
TEST_F(CutPhaseTest, ThePhaseAngleTakesThePlaceOfTheQuantityAndLeavesTheParameterFileAlone) {
  runRealPart();
  const Controls before = em_->model().controls();
  auto* angle = phase()->findChild<QCheckBox*>(QStringLiteral("phaseAngle"));
  auto* real = em_->findChild<QRadioButton*>(QStringLiteral("Option4"));
  auto* normalise = em_->findChild<QCheckBox*>(QStringLiteral("chkNormalization"));
  auto* db = em_->findChild<QCheckBox*>(QStringLiteral("chkDBTransformation"));
  ASSERT_TRUE(angle && real && normalise && db);
  trigger("miCutAlongX");
  QTest::mouseClick(angle, Qt::LeftButton, Qt::NoModifier, QPoint(4, angle->height() / 2));
  ASSERT_TRUE(phase()->phaseAngle());
  EXPECT_FALSE(real->isChecked());
  EXPECT_FALSE(normalise->isEnabled());
  EXPECT_FALSE(db->isEnabled());
  EXPECT_EQ(em_->model().controls(), before);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session_.PhaseAngle; }, 5000));
  // The hill's phase is arg(1 + 0.25 j x): small angles rising along x, in degrees.
  const double x = (1 - 16.0) / 31;
  EXPECT_NEAR(session_.ZData(1, 16), std::atan(0.25 * x) * 180 / M_PI, 1e-6);
  const Picture& map = em_->figureWindow(FigureMode::kTwo)->model().PeekPicture(2);
  ASSERT_NE(map.map(), nullptr);
  EXPECT_TRUE(map.map()->cyclic);
  EXPECT_EQ(em_->cutWindow()->profiles()[0].points[0].value, session_.ZData(1, 16));
  EXPECT_TRUE(PhaseControl().phaseAngle());  // kept in the viewer's settings

  QTest::mouseClick(em_->findChild<QRadioButton*>(QStringLiteral("Option3")), Qt::LeftButton);
  EXPECT_FALSE(phase()->phaseAngle());
  EXPECT_TRUE(normalise->isEnabled());
  EXPECT_TRUE(db->isEnabled());
  EXPECT_TRUE(em_->model().controls().Option3);
  trigger("miClearCuts");
}

TEST_F(CutPhaseTest, TheAnimationSettingsSetTheStepsOfPlayAndAreKept) {
  runRealPart();
  answerAnimationDialog([](AnimationDialog* dialog) {
    EXPECT_EQ(dialog->findChild<QSpinBox*>("framesPerCycle")->value(), kDefaultAnimationFrames);
    dialog->findChild<QSpinBox*>("framesPerCycle")->setValue(8);
    dialog->findChild<QDoubleSpinBox*>("framesPerSecond")->setValue(25);
    dialog->accept();
  });
  trigger("miAnimation");
  ASSERT_TRUE(answered_);
  EXPECT_EQ(phase()->framesPerCycle(), 8);
  EXPECT_EQ(phase()->framesPerSecond(), 25);

  // Play turns the phase by 360 / 8 degrees a frame, at 25 frames a second.
  phase()->setPlaying(true);
  auto* timer = em_->findChild<QTimer*>(QStringLiteral("phaseAnimation"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 40);
  ASSERT_TRUE(QTest::qWaitFor([&] { return phase()->phase() != 0; }, 5000));
  phase()->setPlaying(false);
  EXPECT_EQ(std::fmod(phase()->phase(), 45), 0) << phase()->phase();

  // Kept in the viewer's settings: the next window starts with them.
  const PhaseControl next;
  EXPECT_EQ(next.framesPerCycle(), 8);
  EXPECT_EQ(next.framesPerSecond(), 25);

  // A cancelled dialog changes nothing.
  answerAnimationDialog([](AnimationDialog* dialog) {
    dialog->findChild<QSpinBox*>("framesPerCycle")->setValue(60);
    dialog->reject();
  });
  trigger("miAnimation");
  ASSERT_TRUE(answered_);
  EXPECT_EQ(phase()->framesPerCycle(), 8);
}

}  // namespace
}  // namespace qbem::ui
