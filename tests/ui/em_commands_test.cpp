// The main window's commands through its real widgets: the Overview entry points and the figure
// windows, the toolbar keys, the shared file dialog, and a smoke run in every figure mode.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <memory>

#include "core/session.h"
#include "overview/figures.h"
#include "ui/common_dialog.h"
#include "ui/em_fixture.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/help_viewer.h"
#include "ui/hill_field.h"
#include "ui/picture_view.h"
#include "ui/qt_print.h"
#include "ui/status_line.h"

namespace qbem::ui {
namespace {

class EMCommandsTest : public EMFixture {
 protected:
  void TearDown() override {
    answer_.stop();
    EMFixture::TearDown();
  }

  void clickToolbar(const char* key) {
    auto* toolbar = em_->findChild<QToolBar*>(QStringLiteral("Toolbar2"));
    for (QAction* action : toolbar->actions()) {
      if (action->data().toString() == QLatin1String(key)) {
        QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no toolbar button " << key;
  }
  // Accepts the next file dialog with `path` once it is open; records its title, filter and folder.
  // With `list_open`, the name box's completion list is open when the dialog is accepted, as after
  // a name typed and Enter pressed at once.
  void answerDialogWith(const QString& path, bool list_open = false) {
    answered_ = false;
    WhenModalOpens<QFileDialog>(answer_, [this, path, list_open](QFileDialog* dialog) {
      answered_ = true;
      dialog_title_ = dialog->windowTitle();
      dialog_filter_ = dialog->selectedNameFilter();
      dialog_folder_ = dialog->directory().absolutePath();
      // Typed into the name box, as a user does; the list's selection would come first.
      if (auto* list = dialog->findChild<QAbstractItemView*>("listView")) list->clearSelection();
      if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
        name->setText(path);
        if (list_open && name->completer() != nullptr) name->completer()->popup()->show();
      }
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
  }
  void useField(const QString& path, int points) {
    type("txtInputFileName", path);
    type("txtDataXY", QString::number(points));
  }
  FigureWindowView* window(FigureMode kind) { return em_->figureWindow(kind); }
  static bool drawn(PictureView* view) {
    const QImage& image = view->image();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != 0xFFFFFFFFu) return true;
      }
    }
    return false;
  }

  QTimer answer_;
  bool answered_ = false;
  QString dialog_title_, dialog_filter_, dialog_folder_;
};

TEST_F(EMCommandsTest, OverviewButtonDrawsIntoTheTwoFigureWindowAndFillsItsLabels) {
  const QString field = writeFieldFile(dir_, "hill.ex", 21);
  useField(field, 21);
  click("cmdOverview");
  FigureWindowView* doubles = window(FigureMode::kTwo);
  ASSERT_TRUE(doubles->isVisible());
  EXPECT_FALSE(em_->running());
  EXPECT_FALSE(figures_.DoubleFigs.PeekPicture(1).empty());
  EXPECT_FALSE(figures_.DoubleFigs.PeekPicture(2).empty());
  EXPECT_TRUE(drawn(doubles->pictureView(1)));
  EXPECT_TRUE(drawn(doubles->pictureView(2)));
  EXPECT_EQ(doubles->labelText("Label1"), field);
  EXPECT_EQ(doubles->labelText("Label2"), "11");                       // max i
  EXPECT_EQ(doubles->labelText("Label3"), "11");                       // max j
  EXPECT_EQ(doubles->labelText("Label6"), "1");                        // normalised maximum
  EXPECT_EQ(window(FigureMode::kOne)->labelText("Label7"), "Label7");  // not drawn: not labelled
  EXPECT_FALSE(window(FigureMode::kOne)->isVisible());
  EXPECT_EQ(em_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(EMCommandsTest, ClosingAFigureWindowAndRunningAgainGivesTheLoadScale) {
  const QString field = writeFieldFile(dir_, "big.ex", 101);
  useField(field, 101);
  QTest::keyClick(box("txtDataXY"), Qt::Key_M, Qt::ControlModifier);  // Overview, display mode
  const UserScale wide{-100, -100, 100, 100}, load{-50, -50, 50, 50};
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).scale(), wide);
  type("txtDataXY", "51");
  pressKey(Qt::Key_M);
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).scale(), wide);  // stays while the window is loaded
  ASSERT_TRUE(window(FigureMode::kTwo)->close());
  EXPECT_FALSE(figures_.DoubleFigs.loaded());
  pressKey(Qt::Key_M);
  EXPECT_EQ(figures_.DoubleFigs.PeekPicture(1).scale(), load);
  EXPECT_TRUE(window(FigureMode::kTwo)->isVisible());
}

TEST_F(EMCommandsTest, ALongRunShowsItsProgressUnderTheHourglass) {
  em_->setProgressDelay(0);  // every run counts as long
  useField(writeFieldFile(dir_, "hill.ex", 31), 31);
  auto* progress = em_->findChild<QProgressBar*>("overviewProgress");
  ASSERT_NE(progress, nullptr);
  std::vector<Qt::CursorShape> pointers;
  QObject::connect(progress, &QProgressBar::valueChanged, [&] { pointers.push_back(em_->cursor().shape()); });
  click("Option2");  // six figures: many stages
  click("cmdOverview");
  ASSERT_FALSE(pointers.empty());
  for (Qt::CursorShape pointer : pointers) EXPECT_EQ(pointer, Qt::WaitCursor);
  EXPECT_EQ(progress->value(), progress->maximum());
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(em_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(em_->statusBar()->currentMessage().isEmpty());
}

// Cancel beside a long run's progress stops it at its next step: the windows keep the last good
// run's pictures and labels, the status line says so (no message box), and the boxes and commands
// took no input while the run went on.
TEST_F(EMCommandsTest, CancelDuringALongRunKeepsTheLastGoodRun) {
  useField(writeFieldFile(dir_, "hill.ex", 201), 201);
  click("chkHiddenLine");
  click("cmdOverview");
  FigureWindowView* doubles = window(FigureMode::kTwo);
  ASSERT_TRUE(doubles->isVisible());
  const auto wire = figures_.DoubleFigs.PeekPicture(1).ExpandSegments();
  const QString label = doubles->labelText("Label1");

  em_->setProgressDelay(0);
  useField(writeFieldFile(dir_, "other.ex", 161), 161);
  int updates = 0;
  bool cancelled = false;
  QObject::connect(doubles->progressBar(), &QProgressBar::valueChanged, [&] {
    ++updates;
    if (cancelled) return;
    cancelled = true;
    // What the user does while the run goes on, when the run lets the event loop turn.
    QTimer::singleShot(0, [&] {
      QTest::keyClicks(box("txtAzimuthal"), "9");
      QTest::mouseClick(doubles->cancelButton(), Qt::LeftButton);
    });
  });
  click("cmdOverview");
  EXPECT_TRUE(cancelled);
  EXPECT_GE(updates, 1);
  EXPECT_FALSE(em_->running());
  EXPECT_TRUE(figures_.DoubleFigs.PeekPicture(1).ExpandSegments() == wire);
  EXPECT_EQ(doubles->labelText("Label1"), label);
  EXPECT_TRUE(em_->statusLine()->message().startsWith("Overview cancelled"))
      << em_->statusLine()->message().toStdString();
  EXPECT_FALSE(em_->messageBox()->isVisible());
  EXPECT_EQ(box("txtAzimuthal")->text(), "225");  // held back during the run
  EXPECT_FALSE(doubles->progressBar()->isVisible());
  EXPECT_FALSE(doubles->cancelButton()->isVisible());
  EXPECT_EQ(em_->cursor().shape(), Qt::ArrowCursor);

  // The next run goes through, and the boxes take input again.
  click("cmdOverview");
  EXPECT_EQ(doubles->labelText("Label1"), dir_.filePath("other.ex"));
  type("txtAzimuthal", "30");
  EXPECT_EQ(box("txtAzimuthal")->text(), "30");
}

TEST_F(EMCommandsTest, AFailedOverviewShowsAMessageBoxAndRestoresThePointer) {
  useField(dir_.filePath("missing.ex"), 21);
  click("cmdOverview");
  ASSERT_TRUE(em_->messageBox()->isVisible());
  EXPECT_TRUE(em_->messageBox()->text().contains("missing.ex")) << em_->messageBox()->text().toStdString();
  EXPECT_EQ(em_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(em_->running());
  em_->messageBox()->close();
}

TEST_F(EMCommandsTest, ToolbarButtonsRunTheirCommandsByKey) {
  type("txtSubName", "_A");
  clickToolbar("Make");  // tooltip "MakeFileName", key "Make"
  EXPECT_EQ(box("txtOutputFileName")->text(), "_a");
  EXPECT_EQ(box("txtParameterFileName")->text(), "_a.plc");

  const QString plc = dir_.filePath("run.plc");
  type("txtParameterFileName", plc);
  clickToolbar("Save");
  EXPECT_TRUE(QFile::exists(plc));

  clickToolbar("New");
  EXPECT_EQ(box("txtParameterFileName")->text(), "");
  EXPECT_EQ(box("txtHeightFactor")->text(), "");
  EXPECT_EQ(box("txtAzimuthal")->text(), "225");

  answerDialogWith(plc);
  clickToolbar("Open");
  EXPECT_TRUE(answered_);
  EXPECT_EQ(dialog_title_, "Parameter File Open");
  EXPECT_EQ(dialog_filter_, "Parameter Files (*.plc)");
  EXPECT_EQ(box("txtParameterFileName")->text(), plc);
  EXPECT_EQ(box("txtHeightFactor")->text(), " 10");

  const QString field = writeFieldFile(dir_, "mode.ex", 21);
  answerDialogWith(field);
  clickToolbar("FindFileName");  // keeps the title, drops the extension
  EXPECT_TRUE(answered_);
  EXPECT_EQ(dialog_title_, "Parameter File Open");
  EXPECT_EQ(box("txtOutputFileName")->text(), dir_.filePath("mode"));
  EXPECT_EQ(box("txtDataXY")->text(), " 21");

  clickToolbar("Overview");
  EXPECT_TRUE(window(FigureMode::kTwo)->isVisible());

  clickToolbar("Help");
  EXPECT_TRUE(em_->helpViewer()->isVisible());
  em_->helpViewer()->close();
}

TEST_F(EMCommandsTest, FindFileNameOpensTheDialogWithItsTitleAndKeepsItsState) {
  const QString field = writeFieldFile(dir_, "te11.ex", 21);
  answerDialogWith(field);
  click("cmdFindFileName");
  EXPECT_TRUE(answered_);
  EXPECT_EQ(dialog_title_, "Input File Open");
  EXPECT_EQ(dialog_filter_, "Files (*.ex,*.ey,*.ez,*.hx,*.hy,*.hz)");
  if (!samplesFolder().isEmpty()) {
    EXPECT_EQ(dialog_folder_, samplesFolder());  // a first use opens among the samples
  }
  EXPECT_EQ(box("txtInputFileName")->text(), field);
  EXPECT_EQ(box("txtOutputFileName")->text(), dir_.filePath("te11ex"));
  EXPECT_EQ(box("txtParameterFileName")->text(), dir_.filePath("te11ex.plc"));
  EXPECT_EQ(box("txtDataXY")->text(), " 21");
  EXPECT_EQ(session_.DataX, 21.0);

  // The next use starts where the last one ended; Open then shows the title Find set.
  answerDialogWith(field);
  pressKey(Qt::Key_O);
  EXPECT_TRUE(answered_);
  EXPECT_EQ(dialog_title_, "Input File Open");
  EXPECT_EQ(dialog_folder_, dir_.path());
}

TEST_F(EMCommandsTest, TheNameListOfTheDialogClosesWithIt) {
  // Left open, it would stay over the main window and swallow the next click.
  const QString field = writeFieldFile(dir_, "te11.ex", 21);
  answerDialogWith(field, true);
  click("cmdFindFileName");
  ASSERT_TRUE(answered_);
  EXPECT_EQ(box("txtInputFileName")->text(), field);
  auto* name = em_->commonDialog().dialog()->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(name->completer(), nullptr);
  EXPECT_FALSE(name->completer()->popup()->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(EMCommandsTest, SmokeRunsASampleInEveryFigureModeAndExits) {
  QString field = QStringLiteral(QBEM_SAMPLES_DIR "/te11.ex");
  int points = 61;
  if (!QFile::exists(field)) field = writeFieldFile(dir_, "te11.ex", points = 31);
  useField(field, points);
  QTest::mouseClick(em_->findChild<QAbstractButton*>("chkHiddenLine"), Qt::LeftButton);
  struct Mode {
    const char* option;
    FigureMode kind;
    int pictures;
  } modes[] = {
      {"Option9", FigureMode::kOne, 1}, {"Option1", FigureMode::kTwo, 2}, {"Option2", FigureMode::kSix, 6}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.option);
    click(mode.option);
    click("cmdOverview");
    ASSERT_FALSE(em_->messageBox()->isVisible()) << em_->messageBox()->text().toStdString();
    FigureWindowView* view = window(mode.kind);
    EXPECT_TRUE(view->isVisible());
    for (int n = 1; n <= mode.pictures; ++n) EXPECT_TRUE(drawn(view->pictureView(n))) << n;
  }
  QSignalSpy exited(em_.get(), &EM::exited);
  pressKey(Qt::Key_X);
  EXPECT_EQ(exited.count(), 1);
  for (FigureMode kind : {FigureMode::kOne, FigureMode::kTwo, FigureMode::kSix}) {
    EXPECT_FALSE(window(kind)->isVisible()) << kind;
  }
  EXPECT_FALSE(em_->isVisible());
}

}  // namespace
}  // namespace qbem::ui
