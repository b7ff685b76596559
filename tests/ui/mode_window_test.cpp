// The Mode window and Compare With... in the viewer: reached from the main window's menu, showing a
// mode's files together and the difference of two fields, and refusing what they cannot show.

#include "ui/mode_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <complex>

#include "modes/circular_mode.h"
#include "support/field_file_writer.h"
#include "ui/compare_window.h"
#include "ui/em_fixture.h"
#include "ui/phase_control.h"
#include "ui/status_line.h"

namespace qbem::ui {
namespace {

using modes::FieldComponent;

// A field data file of one component of `mode` on a side x side grid (the wall at the inscribed
// circle), as qbem-genfield writes it.
void WriteComponent(const QString& path, const char* mode, FieldComponent component, int side,
                    double rotation = 0) {
  testing::WriteFieldFile(path.toStdString(), side,
                          [&](int i, int j) {
                            const double x = -1 + 2.0 * (i - 1) / (side - 1),
                                         y = -1 + 2.0 * (j - 1) / (side - 1);
                            return std::polar(1.0, 0.5) *
                                   modes::ModeFieldAt(*modes::ParseModeName(mode), component, x, y, rotation);
                          },
                          {.form = testing::NumberForm::kToChars, .first_item = std::to_string(side)});
}

void WriteMode(const QString& stem, const char* mode, int side) {
  for (const FieldComponent c : modes::kFieldComponents) {
    if (!modes::HasComponent(*modes::ParseModeName(mode), c)) continue;
    WriteComponent(stem + "." + QString::fromLatin1(modes::ComponentExtension(c).data(), 2), mode, c, side);
  }
}

class ModeWindowTest : public EMFixture {
 protected:
  QAction* action(const char* name) { return em_->findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(ModeWindowTest, TheMenuShowsTheModeOfTheInputFile) {
  WriteMode(dir_.filePath("te21"), "TE21", 41);
  type("txtInputFileName", dir_.filePath("te21.hz"));
  ASSERT_NE(action("miMode"), nullptr);
  action("miMode")->trigger();
  ModeWindow* window = em_->modeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Mode - te21"));
  const ModeSheet& sheet = window->sheet();
  for (const FieldComponent c : modes::kFieldComponents) {
    SCOPED_TRACE(modes::ComponentExtension(c));
    EXPECT_EQ(sheet.maps[static_cast<std::size_t>(c)].present, c != FieldComponent::kEz);
  }
  EXPECT_FALSE(sheet.picture.e_lines.empty());
  EXPECT_FALSE(sheet.picture.h_lines.empty());
  ASSERT_FALSE(window->closestModes().empty());
  EXPECT_EQ(MatchLine(window->closestModes()[0]), "TE21 1.000");
  EXPECT_EQ(em_->statusLine()->message(), QStringLiteral("Closest mode: TE21 1.000"));

  // The controls make the sheet again: the phase is in the caption, "E" leaves H out.
  window->setPhase(60);
  EXPECT_NE(window->sheet().picture.caption.find("phase 60"), std::string::npos);
  window->findChild<QComboBox*>(QStringLiteral("modeFields"))->setCurrentIndex(1);
  EXPECT_TRUE(window->sheet().picture.h_lines.empty());
  EXPECT_FALSE(window->sheet().picture.e_lines.empty());
  // Save Picture writes the sheet in the format of the name's suffix.
  const std::pair<const char*, const char*> formats[] = {
      {"sheet.png", "\x89PNG"}, {"sheet.svg", "<?xml"}, {"sheet.pdf", "%PDF-"}};
  for (const auto& [name, magic] : formats) {
    SCOPED_TRACE(name);
    const QString path = dir_.filePath(QLatin1String(name));
    window->savePicture(path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(8).startsWith(magic));
  }
  EXPECT_NE(window->findChild<QObject*>(QStringLiteral("modeSavePicture")), nullptr);
  // The main window's phase turns it too.
  em_->phaseControl()->setPhase(135);
  EXPECT_EQ(window->phase(), 135);
  // Animating steps the phase on its timer.
  window->setAnimating(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->phase() != 60; }, 2000));
  window->setAnimating(false);
}

// After a run that completed, the status bar names the closest mode of the field and its siblings.
TEST_F(ModeWindowTest, ARunNamesTheClosestModeOnTheStatusBar) {
  WriteMode(dir_.filePath("tm11"), "TM11", 31);
  em_->openGivenFile(dir_.filePath("tm11.ez"));
  ASSERT_NE(action("miOverview"), nullptr);
  action("miOverview")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !em_->statusLine()->message().isEmpty(); }, 5000));
  EXPECT_EQ(em_->statusLine()->message(), QStringLiteral("Closest mode: TM11 1.000"));
}

TEST_F(ModeWindowTest, ModeAndCompareRefuseWhatTheyCannotShow) {
  em_->showModeWindow(dir_.filePath("nothing.ex"));
  ASSERT_TRUE(em_->messageBox()->isVisible());
  EXPECT_TRUE(
      em_->messageBox()->text().startsWith(QStringLiteral("Mode: No component file of a mode was found for")))
      << em_->messageBox()->text().toStdString();
  em_->messageBox()->hide();

  WriteComponent(dir_.filePath("a.ex"), "TE11", FieldComponent::kEx, 21);
  WriteComponent(dir_.filePath("b.ex"), "TE11", FieldComponent::kEx, 17);
  type("txtInputFileName", dir_.filePath("a.ex"));
  em_->compareWithFile(dir_.filePath("b.ex"));
  ASSERT_TRUE(em_->messageBox()->isVisible());
  const QString text = em_->messageBox()->text();
  EXPECT_TRUE(text.contains(QStringLiteral("(21 x 21 points)")) &&
              text.contains(QStringLiteral("(17 x 17 points)")))
      << text.toStdString();
}

TEST_F(ModeWindowTest, CompareWithShowsTheDifferenceAndItsFigures) {
  WriteComponent(dir_.filePath("a.ex"), "TE11", FieldComponent::kEx, 31);
  WriteComponent(dir_.filePath("b.ex"), "TE11", FieldComponent::kEx, 31, 0.2);
  type("txtInputFileName", dir_.filePath("a.ex"));
  ASSERT_NE(action("miCompareWith"), nullptr);
  em_->compareWithFile(dir_.filePath("b.ex"));
  CompareWindow* window = em_->compareWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  const QString figures = window->findChild<QLabel*>(QStringLiteral("lblFigures"))->text();
  EXPECT_TRUE(figures.startsWith(QStringLiteral("relative L2 error "))) << figures.toStdString();
  EXPECT_EQ(figures, window->figuresText());
  EXPECT_LT(window->comparison().overlap, 1);
  EXPECT_GT(window->comparison().overlap, 0.5);
  window->setKind(DifferenceKind::kMagnitudeOfDifference);
  EXPECT_EQ(window->kind(), DifferenceKind::kMagnitudeOfDifference);
  const QImage picture = window->grabPicture(QSize(400, 240));
  EXPECT_FALSE(picture.isNull());
}

}  // namespace
}  // namespace qbem::ui
