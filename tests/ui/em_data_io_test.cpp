// The main window's data commands from the window: the File menu's entries, and a file given on
// the command line.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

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

}  // namespace
}  // namespace qbem::ui
