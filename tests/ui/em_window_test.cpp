/*
 * Checks the main window as a user meets it: its start values, the widget behind each listed
 * control, the layout, the menus and toolbar, typing, pointer moves, the help and the About box.
 * Each test gets a freshly built, shown and active window wired to its own session and figures.
 * Input goes in as simulated key, click and pointer events, and the result is read back from the
 * widgets, the window's model and the session, which have to agree. Widgets are looked up by
 * object name, so renaming one breaks the tests that use it.
 */
#include "ui/em_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "core/session.h"
#include "overview/figures.h"
#include "ui/about_box.h"
#include "ui/caption_frame.h"
#include "ui/help_viewer.h"
#include "ui/qt_print.h"

namespace qbem::ui {
namespace {

class EMTest : public ::testing::Test {
 protected:
  // The window must be active before a test sends keys, because focus and shortcuts depend on it.
  // If the wait fails, the fatal assertion makes GoogleTest skip the test body, though TearDown
  // still runs.
  void SetUp() override {
    em_ = std::make_unique<EM>(session_, figures_);
    em_->show();
    em_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(em_.get()));
  }
  void TearDown() override { em_.reset(); }

  // Finds a widget or action by object name and type. ASSERT_NE needs a void function, so a miss
  // is recorded with EXPECT_NE and null is returned. A caller that has to stop there adds its own
  // ASSERT_NE.
  template <typename T>
  T* child(const char* name) {
    T* widget = em_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* box(const char* name) { return child<QLineEdit>(name); }
  // Replaces the text of a box by typing, as a user does.
  void type(const char* name, const QString& text) {
    QLineEdit* edit = box(name);
    edit->setFocus();
    edit->selectAll();
    // One Delete removes the whole selection, so an empty `text` leaves the box empty. Real key
    // events also make the line edit report an edit by the user, which setText would not do.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Moves the pointer to a point of a widget as the window system reports it, so the event goes
  // to whatever widget is under the pointer there.
  void pointTo(QWidget* widget, QPoint pos) {
    // The event goes to the top-level window, so the position is first mapped from the widget's
    // coordinates to the window's. Qt then picks the receiver itself, which lets a test tell a
    // frame's bare surface from a button lying on it.
    QTest::mouseMove(em_->windowHandle(), widget->mapTo(em_.get(), pos));
    QCoreApplication::processEvents();
  }

  // A point of the frame's own surface, left of the buttons inside it.
  static QPoint bareSpot(QWidget* frame) {
    // Six pixels in from the left edge, at mid height. The check below fails if a layout change
    // ever puts a child there, since the pointer would then reach that child and not the frame.
    const QPoint spot(6, frame->height() / 2);
    EXPECT_EQ(frame->childAt(spot), nullptr);
    return spot;
  }

  Session session_;
  Figures figures_;
  // Declared last, so it is destroyed before the session and figures it was built on, even without
  // the reset in TearDown.
  std::unique_ptr<EM> em_;
};

TEST_F(EMTest, OpensWithItsCaptionAndTheStartValues) {
  EXPECT_EQ(em_->windowTitle(), "  Quenby EM       EM-FIELD VIEW FOR CIRCULAR WAVEGUIDE MODES");
  // At 15 twips to the pixel, 9480 / 15 = 632.
  EXPECT_EQ(em_->centralWidget()->width(), 632);  // 9480 twips
  EXPECT_EQ(box("txtStepXY")->text(), "1");
  EXPECT_EQ(box("txtAzimuthal")->text(), "225");
  EXPECT_EQ(box("txtContour")->text(), "0.1");
  EXPECT_EQ(box("txtInputFileName")->text(), "");
  EXPECT_TRUE(child<QCheckBox>("chkNormalization")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("Check10")->isChecked());
  // One button from each of three groups starts selected. The loop after this one checks that the
  // other six are clear.
  for (const char* selected : {"Option3", "Option7", "Option1"}) {
    EXPECT_TRUE(child<QRadioButton>(selected)->isChecked()) << selected;
  }
  for (const char* cleared : {"Option4", "Option5", "Option6", "Option8", "Option9", "Option2"}) {
    EXPECT_FALSE(child<QRadioButton>(cleared)->isChecked()) << cleared;
  }
  // The session must hold the start value too, not just the box, with nothing typed yet.
  EXPECT_EQ(session_.HeightFactor, 10.0);
  EXPECT_EQ(child<CaptionFrame>("Frame2")->caption(), "EM Data  and Parameter Files");
  EXPECT_EQ(child<CaptionFrame>("Frame2")->captionColour(), QColor(255, 0, 0));
  // The mask drops the vertical alignment bits, so only the horizontal part is compared.
  EXPECT_EQ(child<QLabel>("lblInputFileName")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// Every control of the model's list has its widget, named after it, with its caption, showing the
// model's value: a control added to the list but not to the window is caught here.
TEST_F(EMTest, EveryListedControlHasItsWidgetCaptionAndValue) {
  // A string_view need not end in a null character, so its length is passed along with the
  // pointer.
  auto qs = [](std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  };
  const MainWindowModel& model = em_->model();
  for (TextBox b : kAllTextBoxes) {
    SCOPED_TRACE(ControlName(b));
    auto* edit = em_->findChild<QLineEdit*>(qs(ControlName(b)));
    auto* label = em_->findChild<QLabel*>(qs(LabelName(b)));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), qs(ControlCaption(b)));
    // The buddy link is what sends the label's mnemonic key to its own box.
    EXPECT_EQ(label->buddy(), edit);
    EXPECT_EQ(edit->text(), qs(model.text(b)));
  }
  for (CheckBox b : kAllCheckBoxes) {
    SCOPED_TRACE(ControlName(b));
    auto* check = em_->findChild<QCheckBox*>(qs(ControlName(b)));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), qs(ControlCaption(b)));
    EXPECT_EQ(check->isChecked(), model.check(b) == 1);
  }
  for (OptionButton b : kAllOptionButtons) {
    SCOPED_TRACE(ControlName(b));
    auto* option = em_->findChild<QRadioButton*>(qs(ControlName(b)));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), qs(ControlCaption(b)));
    EXPECT_EQ(option->isChecked(), model.option(b));
    // Radio buttons exclude each other among siblings, so an option placed in the wrong frame
    // would join the wrong group.
    EXPECT_EQ(option->parentWidget()->objectName(), qs(ControlName(FrameOf(b))));
  }
}

TEST_F(EMTest, ControlsFitTheirFramesWithoutOverlapOrClipping) {
  QWidget* client = em_->centralWidget();
  // Direct children only: geometry() is relative to the parent, so rectangles can be compared only
  // between siblings. The controls inside the frames get their own pass below, in their frame's
  // coordinates.
  const QList<QWidget*> top = client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* a : top) {
    SCOPED_TRACE(a->objectName().toStdString());
    EXPECT_TRUE(client->rect().contains(a->geometry())) << qPrintable(a->objectName());
    for (QWidget* b : top) {
      if (a == b) continue;
      // Neighbouring frames share a border line (15 twips) at most.
      const QRect shared = a->geometry().intersected(b->geometry());
      // The smaller side of the overlap counts. A strip 1 pixel wide and 100 high gives 1 and
      // passes as a shared border, while a 5 by 5 corner overlap gives 5 and fails. Frames that
      // don't touch give an empty rectangle, which passes.
      EXPECT_LE(std::min(shared.width(), shared.height()), 1) << qPrintable(b->objectName());
    }
  }
  for (CaptionFrame* frame : client->findChildren<CaptionFrame*>()) {
    SCOPED_TRACE(frame->objectName().toStdString());
    const QFontMetrics metrics(frame->font());
    // Inside the etched border, clear of the caption.
    const QRect inside = frame->rect().adjusted(2, metrics.height() / 2 + 2, -3, -3);
    // The caption is taken to start at x = 7 with 4 pixels to spare after its text. It reaches
    // lower than the top of `inside`, so controls are tested against both rectangles.
    const QRect caption(7, 0, metrics.horizontalAdvance(frame->caption()) + 4, metrics.height());
    EXPECT_LE(caption.right(), inside.right());
    const QList<QWidget*> controls = frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* a : controls) {
      SCOPED_TRACE(a->objectName().toStdString());
      EXPECT_TRUE(inside.contains(a->geometry())) << a->geometry();
      EXPECT_FALSE(a->geometry().intersects(caption));
      // Labels, buttons, check boxes and option buttons show their whole caption.
      if (qobject_cast<QLabel*>(a) != nullptr || qobject_cast<QAbstractButton*>(a) != nullptr) {
        // A control narrower than its size hint would cut off its caption, for instance after a
        // change of font or wording.
        EXPECT_GE(a->width(), a->sizeHint().width());
      }
      for (QWidget* b : controls) {
        if (a == b) continue;
        EXPECT_FALSE(a->geometry().intersects(b->geometry())) << qPrintable(b->objectName());
      }
    }
  }
}

TEST_F(EMTest, TypingIntoBoxesUpdatesTheSession) {
  // An emptied box reads as 0; the start value was 10.
  type("txtHeightFactor", "");
  EXPECT_EQ(session_.HeightFactor, 0.0);
  type("txtDataXY", "61");
  EXPECT_EQ(session_.DataX, 61.0);
  EXPECT_EQ(session_.DataY, 61.0);
  type("txtStepXY", "2.5");
  // One box feeds both steps, but StepX holds the whole number 2 while StepY keeps 2.5.
  EXPECT_EQ(session_.StepX, 2);
  EXPECT_EQ(session_.StepY, 2.5);
  type("txtAzimuthal", "30");
  EXPECT_EQ(session_.Azimuthal, 30.0);
  EXPECT_EQ(em_->model().text(TextBox::txtAzimuthal), "30");
  QTest::mouseClick(child<QCheckBox>("chkDBTransformation"), Qt::LeftButton);
  EXPECT_EQ(session_.DBTransformation, 1.0);
  EXPECT_EQ(em_->model().check(CheckBox::chkDBTransformation), 1);
  QTest::mouseClick(child<QRadioButton>("Option6"), Qt::LeftButton);
  EXPECT_TRUE(em_->model().controls().Option6);
  EXPECT_FALSE(child<QRadioButton>("Option3")->isChecked());
  // Clicking the selected button again keeps it selected.
  QTest::mouseClick(child<QRadioButton>("Option6"), Qt::LeftButton);
  EXPECT_TRUE(child<QRadioButton>("Option6")->isChecked());
}

TEST_F(EMTest, CtrlXInATextBoxExitsWithoutCutting) {
  // The spy has to exist before the key is sent, or the signal would go uncounted.
  QSignalSpy exited(em_.get(), &EM::exited);
  type("txtSubName", "_a");
  QLineEdit* edit = box("txtSubName");
  // With the text selected, the line edit's own Ctrl+X would cut it. Without a selection nothing
  // could be cut, and the unchanged text below would prove nothing.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(exited.count(), 1);
  EXPECT_EQ(edit->text(), "_a");
  EXPECT_EQ(em_->model().text(TextBox::txtSubName), "_a");
  EXPECT_FALSE(em_->isVisible());
}

TEST_F(EMTest, F1InATextBoxOpensTheHelpAndEscClosesIt) {
  QLineEdit* edit = box("txtLegendX");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F1);
  HelpViewer* help = em_->helpViewer();
  ASSERT_TRUE(help->isVisible());
  // The help file is expected beside the running test program, so the build has to put it there.
  EXPECT_EQ(help->helpFile(), QCoreApplication::applicationDirPath() + "/qbem.hlp");
  EXPECT_TRUE(help->browser()->toPlainText().startsWith("Quenby EM Help"));
  EXPECT_EQ(box("txtLegendX")->text(), "");  // the key went to the window, not into the box

  // A help file that is nowhere: the window says so and where it looked; nothing else reports it.
  help->showContents("nowhere.hlp");
  EXPECT_TRUE(help->helpFile().isEmpty());
  const QString shown = help->browser()->toPlainText();
  EXPECT_TRUE(shown.contains("nowhere.hlp"));
  EXPECT_TRUE(shown.contains(QCoreApplication::applicationDirPath())) << shown.toStdString();
  EXPECT_FALSE(em_->messageBox()->isVisible());

  // Esc, wherever the focus is in the help, closes it.
  QApplication::setActiveWindow(help);
  // The browser takes the focus so that Esc starts in the child widget and not in the help window
  // itself.
  help->browser()->setFocus();
  QTest::keyClick(help->browser(), Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
}

TEST_F(EMTest, MenusCarryTheirCaptionsAndShortcuts) {
  struct Case {
    const char* item;
    const char* caption;
    QKeySequence shortcut;
  } cases[] = {
      {"miNewFile", "New... (&N)", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"miOpenFile", "Open... (&O)", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"miSave", "Save (&S)", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"miQuit", "Exit (&X)", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"miFindFileName", "Find File Name (&F)", QKeySequence(Qt::CTRL | Qt::Key_U)},
      {"miOverview", "Overview (&O)", QKeySequence(Qt::CTRL | Qt::Key_M)},
      {"miContents", "Contents (&T)", QKeySequence(Qt::Key_F1)},
      {"miAbout", "About (&B)", QKeySequence(Qt::CTRL | Qt::Key_B)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    QAction* action = child<QAction>(c.item);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), c.caption);
    EXPECT_EQ(action->shortcut(), c.shortcut);
  }
  QStringList menus;
  for (QAction* menu : em_->menuBar()->actions()) menus << menu->text();
  // The ampersands are part of an action's text, so the mnemonic letters are checked along with
  // the captions.
  EXPECT_EQ(menus, QStringList({"File (&F)", "Find/Overview(&O)", "Cut/Phase(&C)", "Help(&H)"}));
}

TEST_F(EMTest, PointerOverTheDimensionFrameSetsTheAnglesOfThe3DView) {
  // Both angles are moved off 225 and 45 first; otherwise the reset by the frame could not be
  // seen.
  type("txtAzimuthal", "30");
  type("txtElevation", "60");
  auto* frame8 = child<CaptionFrame>("Frame8");
  auto* option8 = child<QRadioButton>("Option8");
  // This has to come before the bare spot: once the frame has reset the angles, a wrong reaction
  // to the button would no longer show.
  pointTo(option8, option8->rect().center());  // over an option button: nothing
  EXPECT_EQ(box("txtAzimuthal")->text(), "30");
  pointTo(frame8, bareSpot(frame8));
  EXPECT_EQ(box("txtAzimuthal")->text(), "225");
  EXPECT_EQ(box("txtElevation")->text(), "45");
  EXPECT_EQ(session_.Azimuthal, 225.0);
  EXPECT_EQ(session_.Elevation, 45.0);
}

TEST_F(EMTest, PointerOverTheDrawingFrameWith2DContourSelectsTwoFigures) {
  QTest::mouseClick(child<QRadioButton>("Option8"), Qt::LeftButton);  // "2D Contour": nothing yet
  EXPECT_EQ(box("txtAzimuthal")->text(), "225");
  auto* frame1 = child<CaptionFrame>("Frame1");
  auto* option2 = child<QRadioButton>("Option2");
  // Option1 is selected at start, so another drawing option is chosen first to make the switch
  // back visible.
  QTest::mouseClick(option2, Qt::LeftButton);  // "6 Figures"
  pointTo(option2, option2->rect().center());
  EXPECT_TRUE(option2->isChecked());
  pointTo(frame1, bareSpot(frame1));
  EXPECT_TRUE(child<QRadioButton>("Option1")->isChecked());
  EXPECT_FALSE(option2->isChecked());
  EXPECT_TRUE(em_->model().controls().Option1);
}

TEST_F(EMTest, TheToolbarHasNineItemsWithKeysTooltipsAndPictures) {
  auto* toolbar = child<QToolBar>("Toolbar2");
  EXPECT_EQ(toolbar->height(), 26);  // 390 twips
  const QList<QAction*> actions = toolbar->actions();
  ASSERT_EQ(actions.size(), 9);
  const char* keys[] = {"New", "Open", "Make", "Save", "", "FindFileName", "Overview", "", "Help"};
  const char* tips[] = {"New", "Open", "MakeFileName", "Save", "", "FindFileName", "Overview", "", "Help"};
  for (int n = 0; n < 9; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(actions[n]->data().toString(), keys[n]);
    // The fifth and eighth items have an empty key and no button to check.
    if (*keys[n] == '\0') continue;  // a gap
    EXPECT_EQ(actions[n]->toolTip(), tips[n]);
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(actions[n]));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);  // the picture, no caption
    EXPECT_FALSE(actions[n]->icon().isNull());
  }
  // A command on both the menu and the toolbar is one action: the same shortcut, the same state.
  for (const auto& [index, item] :
       {std::pair{0, "miNewFile"}, {1, "miOpenFile"}, {3, "miSave"}, {6, "miOverview"}, {8, "miContents"}}) {
    // Compares pointers, so a second action with the same caption and shortcut would fail.
    EXPECT_EQ(actions[index], child<QAction>(item)) << item;
  }
}

TEST_F(EMTest, AboutShownTwiceIsTheSameBoxWhereItWasLeft) {
  QTest::keyClick(em_.get(), Qt::Key_B, Qt::ControlModifier);
  AboutLC* about = em_->aboutBox();
  ASSERT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), "Quenby EM About");
  EXPECT_EQ(about->size(), QSize(370, 201));
  for (QLabel* label : about->findChildren<QLabel*>()) {  // every caption whole
    SCOPED_TRACE(label->objectName().toStdString());
    if (label->wordWrap()) {
      // A wrapped label's height depends on its width, so it is asked how much height its text
      // needs at the width it has.
      EXPECT_LE(label->heightForWidth(label->width()), label->height());
    } else {
      EXPECT_GE(label->width(), label->sizeHint().width());
      EXPECT_GE(label->height(), label->sizeHint().height());
    }
  }
  about->move(300, 200);
  // The position is read back after the move, so the later comparison uses where the box really
  // is, not the point asked for.
  const QPoint left_at = about->pos();
  QTest::mouseClick(about->findChild<QPushButton*>("Command1"), Qt::LeftButton);
  EXPECT_FALSE(about->isVisible());
  QTest::keyClick(em_.get(), Qt::Key_B, Qt::ControlModifier);
  // The same pointer shows that the box was hidden and shown again, not rebuilt, and so could keep
  // its position.
  EXPECT_EQ(em_->aboutBox(), about);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->pos(), left_at);
  about->hide();
}

}  // namespace
}  // namespace qbem::ui
