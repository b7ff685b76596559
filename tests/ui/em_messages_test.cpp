// What the main window tells the user: the status line and the message box after each command,
// the figure labels' digits, and the shared file dialog taking a typed path and naming its files.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>

#include "core/number.h"
#include "core/session.h"
#include "overview/figures.h"
#include "ui/common_dialog.h"
#include "ui/em_fixture.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/hill_field.h"
#include "ui/status_line.h"

namespace qbem::ui {
namespace {

class EMMessagesTest : public EMFixture {
 protected:
  void TearDown() override {
    driver_.stop();
    em_->messageBox()->close();
    EMFixture::TearDown();
  }
  // A field data file at `path` (relative to the scratch folder) of n x n points.
  QString hill(const QString& path, int n) { return writeFieldFile(dir_, path, n); }

  // Runs `use` on the next file dialog once it is open and its folder is listed; `use` closes it.
  void whenDialogOpens(std::function<void(QFileDialog*)> use) {
    WhenModalOpens<QFileDialog>(driver_, [use](QFileDialog* dialog) {
      auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) > 0; }, 2000));
      use(dialog);
    });
  }
  // Types `text` into the dialog's name box as a user does and presses Enter.
  void typeIntoDialog(const QString& text) {
    whenDialogOpens([text](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));  // so the name box has the focus as it types
      name->setFocus();
      name->selectAll();
      QTest::keyClick(name, Qt::Key_Delete);
      QTest::keyClicks(name, text);
      // While the completion list is open the window system gives the keys to it.
      QWidget* popup = QApplication::activePopupWidget();
      QTest::keyClick(popup != nullptr ? popup : name, Qt::Key_Return);
      if (dialog->isVisible()) QTimer::singleShot(0, dialog, &QDialog::reject);  // chose nothing
    });
  }
  void find(const QString& typed) {
    typeIntoDialog(typed);
    click("cmdFindFileName");
  }
  QString status() const { return em_->statusLine()->message(); }
  QString boxText() const { return em_->messageBox()->isVisible() ? em_->messageBox()->text() : QString(); }

  QTimer driver_;
};

TEST_F(EMMessagesTest, AFullPathTypedInTheDialogChoosesTheFileInTheParentFolder) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("samples")));
  const QString first = hill(QStringLiteral("samples/te11.ex"), 9);
  const QString parent = hill(QStringLiteral("tm01.ez"), 11);
  find(first);
  ASSERT_EQ(box("txtInputFileName")->text(), first);
  // The dialog now opens in samples/ with te11.ex selected in its list; the typed path wins.
  find(parent);
  EXPECT_EQ(box("txtInputFileName")->text(), parent);
  EXPECT_EQ(box("txtDataXY")->text(), " 11");
  // A name relative to the folder shown works too.
  find(QStringLiteral("samples/te11.ex"));
  EXPECT_EQ(box("txtInputFileName")->text(), first);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // no completion list left open
}

TEST_F(EMMessagesTest, TheDialogsColumnsShowWholeAndNameFieldDataFiles) {
  const QString field = QStringLiteral(QBEM_SAMPLES_DIR "/te11.ex");
  ASSERT_TRUE(QFile::exists(field));
  QString type_text;
  std::vector<std::pair<int, int>> widths;  // per column: the width it has, the width its texts need
  whenDialogOpens([&](QFileDialog* dialog) {
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    dialog->setViewMode(QFileDialog::Detail);
    QTest::qWait(50);
    auto* model = dialog->findChild<QFileSystemModel*>();
    type_text = model->index(field, 2).data().toString();
    for (int column = 1; column < details->header()->count(); ++column) {
      widths.emplace_back(details->header()->sectionSize(column),
                          static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column));
    }
    dialog->reject();
  });
  click("cmdFindFileName");  // opens among the samples
  EXPECT_EQ(type_text, "Field data (Ex)");
  ASSERT_EQ(widths.size(), 3u);  // Size, Type, Date Modified
  for (const auto& [has, needs] : widths) EXPECT_GE(has, needs);

  struct Case {
    const char* name;
    const char* type;
  } cases[] = {{"te11.ey", "Field data (Ey)"},
               {"TM01.EZ", "Field data (Ez)"},
               {"mode.hz", "Field data (Hz)"},
               {"te11ex.plc", "Parameter file"},
               {"te11ex.xyb", "XY data"},
               {"te11ex.gpa", "GraphP parameters"},
               {"notes.txt", ""},
               {"ex", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(dir_.filePath(QLatin1String(c.name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(fileTypeName(QFileInfo(file.fileName())), QLatin1String(c.type));
  }
  EXPECT_EQ(fileTypeName(QFileInfo(dir_.path())), "");  // a folder is the desktop's to name
}

TEST_F(EMMessagesTest, ACommandThatSucceedsClearsAnEarlierError) {
  const QString field = hill(QStringLiteral("hill.ex"), 9);
  const QString plc = dir_.filePath(QStringLiteral("hill.plc"));
  const QString no_extension = hill(QStringLiteral("hill"), 9);
  struct Case {
    const char* name;
    std::function<void()> command;
  } cases[] = {
      {"Find File Name", [&] { find(field); }},
      {"New", [&] { pressKey(Qt::Key_N); }},
      {"Open",
       [&] {
         typeIntoDialog(plc);
         pressKey(Qt::Key_O);
       }},
      {"Make File Name", [&] { click("cmdMakeFile"); }},
      {"Save",
       [&] {
         type("txtParameterFileName", plc);
         pressKey(Qt::Key_S);
       }},
      {"Overview",
       [&] {
         type("txtInputFileName", field);
         type("txtDataXY", "9");
         type("txtStepXY", "1");
         type("txtContour", "0.1");
         click("cmdOverview");
       }},
  };
  type("txtParameterFileName", plc);
  pressKey(Qt::Key_S);
  ASSERT_TRUE(QFile::exists(plc));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    find(no_extension);
    ASSERT_TRUE(status().contains("has no extension")) << status().toStdString();
    c.command();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(boxText(), "");
  }
}

TEST_F(EMMessagesTest, AMessageTooLongForTheLineIsShownWhole) {
  StatusLine* line = em_->statusLine();
  const auto within = [line] {
    for (const QString& text : line->shownLines()) {
      if (line->fontMetrics().horizontalAdvance(text.trimmed()) > line->width()) return false;
    }
    return true;
  };
  // A message wider than the window wraps onto the second line, a path inside a word.
  const QString name = hill(QStringLiteral("a"), 3);
  find(name);
  ASSERT_TRUE(status().contains("has no extension")) << status().toStdString();
  ASSERT_GT(line->fontMetrics().horizontalAdvance(status()), line->width());
  EXPECT_TRUE(line->fits());
  EXPECT_EQ(line->shownLines().size(), 2);
  EXPECT_EQ(line->shownLines().join(QString()), status());
  EXPECT_TRUE(within());
  EXPECT_TRUE(line->toolTip().isEmpty());
  EXPECT_FALSE(em_->messageBox()->isVisible());

  // One too long for both lines shows its start, and whole in the tooltip and a message box.
  const QString deep = QString(90, QLatin1Char('f')) + QStringLiteral("/") + QString(90, QLatin1Char('g'));
  ASSERT_TRUE(QDir(dir_.path()).mkpath(deep));
  const QString long_name = hill(deep + QStringLiteral("/field"), 3);
  find(long_name);
  const QString message = status();
  ASSERT_TRUE(message.contains(long_name)) << message.toStdString();
  EXPECT_FALSE(line->fits());
  ASSERT_EQ(line->shownLines().size(), 2);
  EXPECT_TRUE(line->shownLines().back().endsWith(QChar(0x2026)));
  EXPECT_TRUE(within());
  EXPECT_EQ(line->toolTip(), message);
  EXPECT_EQ(boxText(), message);
}

TEST_F(EMMessagesTest, EachCaseGetsAMessageThatSaysWhatToDo) {
  const QString field = hill(QStringLiteral("hill.ex"), 9);
  const QString ey = QStringLiteral(QBEM_SAMPLES_DIR "/te11.ey");
  enum class Where { kBox, kStatus };
  struct Case {
    const char* name;
    std::function<void()> setup;
    Where where;
    QString fragment;
  } cases[] = {
      {"Overview before any file is chosen", [] {}, Where::kBox,
       "No field data file is chosen: choose one with Find File Name (Ctrl+U)"},
      {"a missing file",
       [&] {
         type("txtInputFileName", dir_.filePath("gone.ex"));
         type("txtDataXY", "9");
       },
       Where::kBox, "(looked for in the folder \"" + dir_.path() + "\")"},
      {"normalising by a tiny maximum",
       [&] {
         type("txtInputFileName", ey);
         type("txtDataXY", "61");
         click("Option4");
         click("chkNormalization");
       },
       Where::kBox, "The maximum of the field is tiny"},
      {"a step that is not a number",
       [&] {
         type("txtInputFileName", field);
         type("txtDataXY", "9");
         type("txtStepXY", "abc");
       },
       Where::kBox, "The step (Step X,Y) \"abc\" reads as 0"},
      {"a step beyond 16 bits",
       [&] {
         type("txtInputFileName", field);
         type("txtDataXY", "9");
         type("txtStepXY", "40000");
         EXPECT_EQ(status(), "");
       },  // no word on the keystrokes
       Where::kBox, "The step (Step X,Y) is \"40000\": it must be at least 1 and at most 32767"},
      {"no Drawing option",
       [&] {
         type("txtInputFileName", field);
         type("txtDataXY", "9");
         em_->model().SetOption(OptionButton::Option1, false);
       },
       Where::kStatus, "Nothing was drawn: no option of the frame \"Drawing\" is selected"},
      {"a negative contour interval",
       [&] {
         type("txtInputFileName", field);
         type("txtDataXY", "9");
         type("txtContour", "-0.1");
       },
       Where::kStatus, "The contour interval -0.1 is negative: the contour map shows its frame only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pressKey(Qt::Key_N);  // New, then the start-up values
    type("txtStepXY", "1");
    type("txtContour", "0.1");
    type("txtHeightFactor", "10");
    click("Option3");
    click("Option1");
    c.setup();
    click("cmdOverview");
    const QString shown = c.where == Where::kBox ? boxText() : status();
    EXPECT_TRUE(shown.contains(c.fragment)) << shown.toStdString();
    if (c.where == Where::kStatus) {
      EXPECT_EQ(boxText(), "");
    }
    em_->messageBox()->close();
  }
}

TEST_F(EMMessagesTest, LabelsShowSevenSignificantDigits) {
  type("txtInputFileName", QStringLiteral(QBEM_SAMPLES_DIR "/te11.ex"));
  type("txtDataXY", "61");
  click("chkNormalization");  // off: the maximum as read
  click("cmdOverview");
  ASSERT_EQ(boxText(), "");
  const std::string full = NumberToText(session_.ZMax);
  ASSERT_GT(full.size(), 9u) << full;  // a maximum with many digits
  EXPECT_EQ(em_->figureWindow(FigureMode::kTwo)->labelText("Label6").toStdString(),
            NumberToLabelText(session_.ZMax));
  click("Option9");  // "1 Figure"
  click("cmdOverview");
  EXPECT_EQ(em_->figureWindow(FigureMode::kOne)->labelText("Label7").toStdString(),
            NumberToLabelText(session_.ZMax));
  EXPECT_LE(NumberToLabelText(session_.ZMax).size(), 8u);  // 7 digits and the point
}

}  // namespace
}  // namespace qbem::ui
