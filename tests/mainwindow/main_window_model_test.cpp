/*
 * Checks how changes to the window's controls reach the Session variables and the listener. A
 * setter compares the new value with the one held; when they differ, the listener is told and the
 * control's handling, if it has one, writes its variables. Selecting an option also clears the
 * others in its frame, while the rules that link angles and figures to the dimension wait for a
 * pointer event. The last tests cover the text functions used for legend lines and file names,
 * which need no model.
 */
#include "mainwindow/main_window_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "mainwindow/text_forms.h"

namespace qbem {
namespace {

// Records what a view would hear.
class RecordingListener : public MainWindowListener {
 public:
  // An entry joins the control's name and the kind of change, so comparing one vector checks which
  // controls fired, how, and in what order.
  void TextBoxChanged(TextBox box) override { changes.push_back(std::string(ControlName(box)) + ":text"); }
  void CheckBoxChanged(CheckBox box) override { changes.push_back(std::string(ControlName(box)) + ":check"); }
  void OptionButtonChanged(OptionButton button) override {
    changes.push_back(std::string(ControlName(button)) + ":option");
  }
  std::vector<std::string> changes;
};

class MainWindowModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.Load();
    // Attached after Load, so the start-up changes are not recorded and a test can expect an empty
    // list until it changes something itself.
    model.set_listener(&listener);
  }
  Session session;
  // The model writes into this session, which therefore has to be declared, and so constructed,
  // first.
  MainWindowModel model{session};
  RecordingListener listener;
};

TEST_F(MainWindowModelTest, LoadFillsTheStartUpValuesThroughTheHandlers) {
  const Controls& c = model.controls();
  EXPECT_EQ(c.txtStepXY, "1");
  EXPECT_EQ(c.txtAzimuthal, "225");
  EXPECT_EQ(c.txtElevation, "45");
  EXPECT_EQ(c.txtContour, "0.1");
  EXPECT_EQ(c.txtHeightFactor, "10");
  EXPECT_EQ(c.txtReducedRateY, "1");
  EXPECT_EQ(c.txtReducedRateX, "1");
  EXPECT_EQ(c.txtRealValueY, "0");
  EXPECT_EQ(c.txtRealValueX, "0");
  EXPECT_EQ(c.chkNormalization, 1);
  EXPECT_EQ(c.chkDBTransformation, 0);
  EXPECT_EQ(c.chkHiddenLine, 0);
  EXPECT_EQ(c.Check10, 0);
  EXPECT_EQ(c.txtDataXY, "");
  EXPECT_EQ(c.txtInputFileName, "");
  // One option is set in each frame: Option3 among Option3 to Option6, Option7 against Option8,
  // and Option1 among Option1, Option2 and Option9.
  EXPECT_TRUE(c.Option3 && c.Option7 && c.Option1);
  EXPECT_FALSE(c.Option4 || c.Option5 || c.Option6 || c.Option8 || c.Option9 || c.Option2);

  EXPECT_EQ(session.StepX, 1);
  EXPECT_EQ(session.StepY, 1.0);
  EXPECT_EQ(session.Azimuthal, 225.0);
  EXPECT_EQ(session.Elevation, 45.0);
  EXPECT_EQ(session.ContourInterval, 0.1);
  EXPECT_EQ(session.HeightFactor, 10.0);
  EXPECT_EQ(session.Normalization, 1.0);
  // Untouched boxes leave their variables without a value; they read 0.
  EXPECT_TRUE(session.DataX.empty() && session.DataY.empty());
  EXPECT_TRUE(session.LowerCutoff.empty() && session.DBTransformation.empty());
  // The scale and real value boxes have no handling.
  EXPECT_TRUE(session.ReducedRateX.empty() && session.ReducedRateY.empty());
  EXPECT_EQ(session.LegendXLine, "");
  EXPECT_EQ(model.CommonDialog1().DialogTitle, "Parameter File Open");
}

TEST_F(MainWindowModelTest, TextChangesWriteTheirVariables) {
  struct Case {
    const char* name;
    TextBox box;
    const char* text;
    // A pointer to member lets a row name the Session variable that its box should write.
    Number Session::*variable;
    double value;
  } cases[] = {
      {"grid size", TextBox::txtDataXY, "61", &Session::DataX, 61},
      {"grid size after a leading blank", TextBox::txtDataXY, " 61", &Session::DataY, 61},
      {"emptied grid size", TextBox::txtDataXY, "", &Session::DataX, 0},
      {"emptied height factor", TextBox::txtHeightFactor, "", &Session::HeightFactor, 0},
      {"azimuth", TextBox::txtAzimuthal, "30", &Session::Azimuthal, 30},
      {"elevation", TextBox::txtElevation, "60", &Session::Elevation, 60},
      {"contour interval", TextBox::txtContour, "2", &Session::ContourInterval, 2},
      {"lower cutoff", TextBox::txtLowerCutoff, "-40", &Session::LowerCutoff, -40},
      {"text with a number first", TextBox::txtHeightFactor, "12abc", &Session::HeightFactor, 12},
      {"text without a number", TextBox::txtHeightFactor, "abc", &Session::HeightFactor, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forces a real change. If the box already held the row's text, the next call would run no
    // handler and the row would prove nothing.
    model.SetText(c.box, "scratch");
    model.SetText(c.box, c.text);
    EXPECT_EQ(model.text(c.box), c.text);
    // A box without a number stores 0, which is a value; it differs from the empty state of a
    // variable that no handler has written yet.
    EXPECT_FALSE((session.*(c.variable)).empty());
    EXPECT_EQ(session.*(c.variable), c.value);
  }
  // One box feeds both variables. The last grid size row emptied it, so both are 0 here.
  EXPECT_EQ(session.DataX, session.DataY);
}

TEST_F(MainWindowModelTest, StepRoundsHalfToEvenAlongXOnly) {
  // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2 and 3.5 gives 4. StepY keeps the
  // fraction as typed.
  struct Case {
    const char* text;
    int16_t step_x;
    double step_y;
  } cases[] = {{"1.5", 2, 1.5}, {"2.5", 2, 2.5}, {"3.5", 4, 3.5}, {" 2", 2, 2}, {"", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    model.SetText(TextBox::txtStepXY, c.text);
    EXPECT_EQ(session.StepX, c.step_x);
    EXPECT_EQ(session.StepY, c.step_y);
  }
}

TEST_F(MainWindowModelTest, StepOutsideSixteenBitsKeepsTheLastValidStepQuietly) {
  // Typing is not checked keystroke by keystroke: the commands that use the step refuse it.
  model.SetText(TextBox::txtStepXY, "3");
  // 32767.5 rounds to 32768, one above the 16-bit range, -40000 lies below its lower end of
  // -32768, and 1E999 is too large even for a double.
  for (const char* text : {"32767.5", "-40000", "1E999"}) {
    SCOPED_TRACE(text);
    model.SetText(TextBox::txtStepXY, text);
    EXPECT_EQ(model.text(TextBox::txtStepXY), text);  // the box keeps what was typed
    EXPECT_EQ(session.StepX, 3);
  }
  // Rounds down to 32767, the largest 16-bit value, so the range applies to the rounded number and
  // not to the typed one.
  model.SetText(TextBox::txtStepXY, "32767.4");
  EXPECT_EQ(session.StepX, 32767);
}

TEST_F(MainWindowModelTest, HandlingRunsOnlyWhenTheValueReallyChanges) {
  session.HeightFactor = 99;                      // as the Overview command may leave it between its passes
  model.SetText(TextBox::txtHeightFactor, "10");  // the text it already holds
  EXPECT_EQ(session.HeightFactor, 99.0);
  EXPECT_TRUE(listener.changes.empty());

  // The handler would write the check state, 1, so a 7 that survives shows that it did not run.
  session.Normalization = 7;
  model.SetCheck(CheckBox::chkNormalization, 1);  // already checked: no click
  EXPECT_EQ(session.Normalization, 7.0);
  model.SetCheck(CheckBox::chkNormalization, 0);
  EXPECT_EQ(session.Normalization, 0.0);
  model.ClickCheck(CheckBox::chkDBTransformation);
  EXPECT_EQ(session.DBTransformation, 1.0);
  model.SetCheck(CheckBox::chkDBTransformation, 2);
  EXPECT_EQ(session.DBTransformation, 2.0);
  model.ClickCheck(CheckBox::chkDBTransformation);  // a click on a grayed box unchecks it
  EXPECT_EQ(session.DBTransformation, 0.0);
  // Four real changes give four entries: 1 to 0 for the first box, then 0 to 1, 1 to 2 and 2 to 0
  // for the second. The two calls that repeated a held value left none.
  EXPECT_EQ(listener.changes,
            (std::vector<std::string>{"chkNormalization:check", "chkDBTransformation:check",
                                      "chkDBTransformation:check", "chkDBTransformation:check"}));
}

TEST_F(MainWindowModelTest, ControlsWithoutHandlingChangeNoSessionVariable) {
  const Session before = session;
  model.SetText(TextBox::txtReducedRateY, "5");
  model.SetText(TextBox::txtRealValueX, "7");
  model.SetText(TextBox::txtInputFileName, "c:\\fields\\te11.ex");
  model.SetText(TextBox::txtSubName, "_a");
  model.ClickCheck(CheckBox::chkHiddenLine);
  model.ClickCheck(CheckBox::Check10);
  EXPECT_TRUE(session.ReducedRateY.empty());
  EXPECT_EQ(session.RealValueX, before.RealValueX);
  // Names and the hidden line state stay in their controls while they are edited. A successful
  // save of a parameter file is what carries such values to the Session.
  EXPECT_EQ(session.InputFileName, "");
  EXPECT_EQ(session.SubName, "");
  EXPECT_EQ(session.HiddenLine, "");
  EXPECT_EQ(model.check(CheckBox::chkHiddenLine), 1);
  EXPECT_EQ(model.check(CheckBox::Check10), 1);
}

TEST_F(MainWindowModelTest, CheckStateOutsideZeroToTwoIsRefused) {
  EXPECT_THROW(model.SetCheck(CheckBox::Check10, 3), Error);
  EXPECT_THROW(model.SetCheck(CheckBox::chkNormalization, -1), Error);
  // The state is refused before anything is written: both boxes stand as Load left them and the
  // listener heard nothing.
  EXPECT_EQ(model.check(CheckBox::Check10), 0);
  EXPECT_EQ(model.check(CheckBox::chkNormalization), 1);
  EXPECT_TRUE(listener.changes.empty());
}

TEST_F(MainWindowModelTest, SelectingAnOptionClearsTheOthersOfItsFrameOnly) {
  model.SelectOption(OptionButton::Option6);
  model.SelectOption(OptionButton::Option2);
  // A reference to the live controls, so the checks after SetOption further down see the new
  // state.
  const Controls& c = model.controls();
  EXPECT_TRUE(c.Option6 && !c.Option3 && !c.Option4 && !c.Option5);
  EXPECT_TRUE(c.Option2 && !c.Option1 && !c.Option9);
  EXPECT_TRUE(c.Option7);  // another frame
  // The selected button reports before the one it clears. Buttons that were already off, such as
  // Option4 and Option5, report nothing.
  EXPECT_EQ(listener.changes, (std::vector<std::string>{"Option6:option", "Option3:option", "Option2:option",
                                                        "Option1:option"}));
  model.SetOption(OptionButton::Option2, false);  // clearing selects nothing else
  EXPECT_FALSE(c.Option1 || c.Option2 || c.Option9);
}

TEST_F(MainWindowModelTest, FrameRulesFollowTheDimension) {
  // "3D View": angles typed over are put back by the pointer over "Dimension".
  model.SetText(TextBox::txtAzimuthal, "30");
  model.SetText(TextBox::txtElevation, "60");
  model.SelectOption(OptionButton::Option2);
  model.Frame1Pointer();  // no effect with "3D View"
  EXPECT_TRUE(model.controls().Option2);
  // Applies the rule of the chosen dimension: angles 225 and 45 for the 3D view, 180 and 90 for
  // the contour. The Session follows the boxes.
  model.Frame8Pointer();
  EXPECT_EQ(model.text(TextBox::txtAzimuthal), "225");
  EXPECT_EQ(session.Azimuthal, 225.0);
  EXPECT_EQ(session.Elevation, 45.0);
  EXPECT_TRUE(model.controls().Option2);

  // "2D Contour": selecting it from code applies no rule; the next pointer event does.
  model.SelectOption(OptionButton::Option8);
  EXPECT_EQ(model.text(TextBox::txtAzimuthal), "225");
  EXPECT_TRUE(model.controls().Option2);
  model.Frame8Pointer();
  EXPECT_EQ(model.text(TextBox::txtAzimuthal), "180");
  EXPECT_EQ(session.Elevation, 90.0);
  // The contour rule also replaces Option2 by Option1, which the selection of Option8 alone had
  // left in place.
  EXPECT_TRUE(model.controls().Option1 && !model.controls().Option2);

  model.SelectOption(OptionButton::Option2);  // "6 Figures" just clicked
  // Option8 is still selected, so this time the pointer event over this frame does take effect and
  // moves Option2 back to Option1.
  model.Frame1Pointer();
  EXPECT_TRUE(model.controls().Option1 && !model.controls().Option2 && !model.controls().Option9);
}

TEST_F(MainWindowModelTest, LegendBoxesKeepTheTextAndNarrowTheirLines) {
  model.SetText(TextBox::txtLegendX, "\uFF32");  // full-width R
  EXPECT_EQ(model.text(TextBox::txtLegendX), "\uFF32");
  EXPECT_EQ(session.LegendXLine, "R");
  // Kanji have no half-width form and stay as they are, while the wide space and the full-width X
  // get their ASCII counterparts.
  model.SetText(TextBox::txtLegendY, "\u96FB\u754C\u3000\uFF38");  // 電界, ideographic space, Ｘ
  EXPECT_EQ(session.LegendYLine, "\u96FB\u754C X");
}

TEST(TextFormsTest, NarrowingMapsFullWidthFormsAndKatakanaOnly) {
  // Full-width forms of ASCII lie 0xFEE0 above it, so U+FF32 becomes 0x52, the letter R.
  // Half-width katakana has no single character for a voiced sound, so U+30AC turns into two, the
  // plain U+FF76 and the voicing mark U+FF9E. Characters without a counterpart and broken UTF-8
  // are copied unchanged.
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"full-width letter", "\uFF32", "R"},
      {"full-width digits", "\uFF10\uFF11\uFF19", "019"},
      {"full-width punctuation ends", "\uFF01\uFF5E", "!~"},
      {"ideographic space", "a\u3000b", "a b"},
      {"katakana", "\u30AB\u30CA", "\uFF76\uFF85"},            // カナ -> ｶﾅ
      {"voiced katakana", "\u30AC", "\uFF76\uFF9E"},           // ガ -> ｶﾞ
      {"semi-voiced katakana", "\u30D1", "\uFF8A\uFF9F"},      // パ -> ﾊﾟ
      {"vu", "\u30F4", "\uFF73\uFF9E"},                        // ヴ -> ｳﾞ
      {"long vowel and dot", "\u30FC\u30FB", "\uFF70\uFF65"},  // ー・
      {"punctuation", "\u3002\u300C\u300D\u3001", "\uFF61\uFF62\uFF63\uFF64"},
      {"no half-width form", "\u30F5\u30F6\u30EE", "\u30F5\u30F6\u30EE"},  // ヵヶヮ
      {"kanji and hiragana stay", "\u96FB\u754C\u304C", "\u96FB\u754C\u304C"},
      {"half-width and ASCII stay", "Ex \uFF76", "Ex \uFF76"},
      {"invalid UTF-8 passes through", "a\xFF\xC3", "a\xFF\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NarrowToHalfWidth(c.in), c.out);
  }
}

TEST(TextFormsTest, LowerCaseFoldsLatinLettersOnly) {
  EXPECT_EQ(LowerCase("C:\\Fields\\TE11.EX"), "c:\\fields\\te11.ex");
  EXPECT_EQ(LowerCase("\uFF32\u30AB\u96FB"), "\uFF52\u30AB\u96FB");  // Ｒ -> ｒ; katakana, kanji stay
  // 0xC3 announces a two-byte character, but 0x28 cannot continue one, so both bytes are passed
  // through as they stand.
  EXPECT_EQ(LowerCase("\xC3\x28"), "\xC3\x28");
}

}  // namespace
}  // namespace qbem
