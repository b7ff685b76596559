// The main window's data commands from the window: the File menu's entries, and a file given on
// the command line.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>

#include "em_fixture.h"

namespace qbem::ui {
namespace {

class EMDataIoTest : public EMFixture {};

TEST_F(EMDataIoTest, TheFileMenuOffersSaveAsAndExportDataAfterSave) {
  auto* file_menu = em_->findChild<QMenu*>(QStringLiteral("menFile"));
  ASSERT_NE(file_menu, nullptr);
  QStringList entries;
  for (QAction* action : file_menu->actions())
    entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(entries.join(QStringLiteral(" | ")).toStdString(),
            "New... (&N) | Open... (&O) | Save (&S) | Save As... | Export Data... | - | Exit (&X)");
}

TEST_F(EMDataIoTest, AGivenFieldFileIsTakenAsFindFileNameTakesIt) {
  em_->openGivenFile(QStringLiteral(QBEM_SAMPLES_DIR "/te11.ex"));
  EXPECT_EQ(box("txtInputFileName")->text(), QStringLiteral(QBEM_SAMPLES_DIR "/te11.ex"));
  EXPECT_EQ(box("txtOutputFileName")->text(), QStringLiteral(QBEM_SAMPLES_DIR "/te11ex"));
  EXPECT_EQ(box("txtDataXY")->text(), QStringLiteral(" 61"));
}

// Exporting runs write the system's own files; the Export Data dialog's check box adds a gnuplot
// script beside each XY data file, for this and every later session.
TEST_F(EMDataIoTest, GnuplotScriptsAreWrittenOnlyOnceTheExportDialogAsksForThem) {
  const QString field = dir_.filePath(QStringLiteral("te11.ex"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QBEM_SAMPLES_DIR "/te11.ex"), field));
  const auto exporting_run = [&] {
    em_->openGivenFile(field);
    em_->model().SelectOption(OptionButton::Option9);  // one figure
    em_->model().SetCheck(CheckBox::Check10, 1);       // Write
    em_->commands().Run(Command::kExportingOverview);
  };
  const QString script = dir_.filePath(QStringLiteral("te11ex.xyb.gp"));
  exporting_run();
  EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("te11ex.gpb"))));
  EXPECT_FALSE(QFile::exists(script));

  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("data")));
  bool answered = false;
  QTimer poll;
  WhenModalOpens<QFileDialog>(poll, [&](QFileDialog* dialog) {
    answered = true;
    auto* scripts = dialog->findChild<QCheckBox*>(QStringLiteral("gnuplotScriptsBox"));
    if (scripts != nullptr) scripts->setChecked(true);
    dialog->setDirectory(dir_.filePath(QStringLiteral("data")));
    dialog->selectFile(dir_.filePath(QStringLiteral("data")));
    static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as its Choose button
  });
  em_->commands().Run(Command::kExportData);
  poll.stop();
  ASSERT_TRUE(answered);
  exporting_run();
  EXPECT_TRUE(QFile::exists(script));

  ASSERT_TRUE(QFile::remove(script));
  em_ = std::make_unique<EM>(session_, figures_);  // the next session keeps the choice
  exporting_run();
  EXPECT_TRUE(QFile::exists(script));
}

}  // namespace
}  // namespace qbem::ui
