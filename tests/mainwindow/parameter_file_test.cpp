/*
 * Covers saving, opening and clearing of the parameter file, one line of 32 comma-separated
 * fields. Saving formats the controls into that line, writes it and then updates the Session.
 * Opening works in two stages: the fields are parsed and converted first, and then the controls
 * are restored in field order, so a failure in the first stage changes nothing and one in the
 * second keeps what was already restored. Open reports failures on the status line, Save in a
 * message box. The table of fields is also checked against the window's controls and the user
 * guide.
 */
#include "mainwindow/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "core/error.h"
#include "fake_platform.h"
#include "mainwindow/text_forms.h"
#include "support/messages.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::FakePlatform;
using testing::ReadAll;
using testing::ScratchFolder;

// The line for the te11.ex names with 61 points, lower cutoff 40 and contour interval 2,
// everything else as at start-up. Texts are quoted and numbers are bare; the hidden line state in
// field 22 is a quoted "0". The line ends with CR LF.
constexpr char kExampleLine[] =
    "1,0,1,0,0,0,\"c:\\fields\\te11.ex\",\"c:\\fields\\te11ex\",\"c:\\fields\\te11ex.plc\",\"\",61,61,1,1,1,"
    "0,"
    "40,10,225,45,2,\"0\",\"\",\"\",1,1,0,0,1,0,0,0\r\n";

// A valid line with field `field` (1-based) replaced by `value`.
std::string LineWith(int field, const std::string& value) {
  // Many values differ from the start-up state, such as step 2 against 1 and azimuth 200 against
  // 225, so a restored control can be told from an untouched one.
  std::string fields[kParameterFieldCount] = {
      "0",      "1",      "0", "1", "0", "0",  "\"in.ex\"", "\"out\"", "\"run.plc\"", "\"_s\"", "41",
      "41",     "2",      "2", "0", "1", "30", "5",         "200",     "30",          "3",      "\"1\"",
      "\"ly\"", "\"lx\"", "2", "3", "4", "5",  "0",         "1",       "0",           "1"};
  // Field 0 asks for the line unchanged. The value goes in as it stands, so a quoted text has to
  // bring its own quotes, and a value given without them tests an unquoted field.
  if (field > 0) fields[field - 1] = value;
  std::string line;
  for (int k = 0; k < kParameterFieldCount; ++k) line += (k ? "," : "") + fields[k];
  return line + "\r\n";
}

class ParameterFileTest : public ::testing::Test {
 protected:
  explicit ParameterFileTest(PathCase path_case = PathCase::kKeep) : model(session, path_case) {}
  void SetUp() override { model.Load(); }

  // Runs Open with the dialog answering `path`.
  bool Open(const std::string& path) {
    platform.answers.push_back(path);
    return OpenParameterFile(model, platform);
  }
  // As Find File Name leaves the window for c:\fields\te11.ex with 61 points.
  void FindTe11(const std::string& input) {
    model.SetText(TextBox::txtInputFileName, input);
    model.SetText(TextBox::txtOutputFileName, "c:\\fields\\te11ex");
    model.SetText(TextBox::txtParameterFileName, "c:\\fields\\te11ex.plc");
    // The leading blank is the sign position of a positive number. It stays in the box; the saved
    // line holds a bare 61.
    model.SetText(TextBox::txtDataXY, " 61");
  }

  // Constructed before the model, which is built on it and writes to it.
  Session session;
  MainWindowModel model;
  FakePlatform platform;
  ScratchFolder dir;
};

class ParameterFileFoldTest : public ParameterFileTest {
 protected:
  // With kFold the paths are lowered when the line is formatted; with kKeep they are written as
  // typed.
  ParameterFileFoldTest() : ParameterFileTest(PathCase::kFold) {}
};

// A control added to the window but not to the file's table would be lost by every Save.
TEST(ParameterFieldsTest, EveryControlIsSavedAndRestoredThroughAField) {
  // A field marked kNumberCopy does not count as the control's storage, so a control that appears
  // in the table with no other kind of field fails here.
  auto stored = [](ParameterControl control) {
    for (const ParameterField& f : kParameterFields) {
      if (f.control == control && f.holds != FieldHolds::kNumberCopy) return true;
    }
    return false;
  };
  for (TextBox box : kAllTextBoxes) EXPECT_TRUE(stored(box)) << box;
  for (CheckBox box : kAllCheckBoxes) EXPECT_TRUE(stored(box)) << box;
  for (OptionButton button : kAllOptionButtons) EXPECT_TRUE(stored(button)) << button;
}

// The user guide's table of the fields says what the table here says, row by row.
TEST(ParameterFieldsTest, TheUserGuideListsTheFieldsOfTheTable) {
  const std::string guide = ReadAll(QBEM_HELP_FILE);
  // Group 1 is the first field number, group 2 the last one when the row covers a range joined by
  // an en dash, and group 3 the text to compare.
  const std::regex row(R"(<tr><td>(\d+)(?:&ndash;(\d+))?</td><td>([^<]*)</td></tr>)");
  int next = 1;  // the first field the next row must start with
  // The search starts at the guide's plc anchor, which skips the tables before it, and it stops
  // once the last field is covered, so rows of later tables are not read.
  for (auto it = std::sregex_iterator(guide.begin() + guide.find("name=\"plc\""), guide.end(), row);
       it != std::sregex_iterator() && next <= kParameterFieldCount; ++it) {
    const int first = std::stoi((*it)[1]), last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
    SCOPED_TRACE("fields " + std::to_string(first) + " to " + std::to_string(last));
    // Rows have to follow one another without gap or overlap: after a row for fields 1 to 6, the
    // next one must start with 7.
    ASSERT_EQ(first, next);
    std::string expected;
    // Field numbers count from 1 and the table from 0, hence f - 1. The texts of a range are
    // joined by a comma and a blank.
    for (int f = first; f <= last; ++f)
      expected += (f > first ? ", " : "") + std::string(kParameterFields[f - 1].guide);
    EXPECT_EQ((*it)[3].str(), expected);
    next = last + 1;
  }
  // Expects 33, one past the last field. A guide whose rows stop early leaves a smaller number
  // here.
  EXPECT_EQ(next, kParameterFieldCount + 1);
}

TEST_F(ParameterFileFoldTest, SaveWritesTheExampleLineWithFoldedPaths) {
  FindTe11("C:\\Fields\\TE11.EX");
  model.SetText(TextBox::txtLowerCutoff, "40");
  model.SetText(TextBox::txtContour, "2");
  EXPECT_EQ(FormatParameterLine(model), kExampleLine);
  EXPECT_EQ(model.text(TextBox::txtInputFileName), "C:\\Fields\\TE11.EX");  // the box keeps its case
  // The user guide shows this very line as its example of a parameter file.
  const std::string example(kExampleLine, sizeof kExampleLine - 3);  // without CR LF
  EXPECT_TRUE(Contains(ReadAll(QBEM_HELP_FILE), ">" + example + "</pre>"));
}

TEST_F(ParameterFileTest, SaveKeepsThePathCaseWhereTheFileSystemHeedsIt) {
  FindTe11("C:\\Fields\\TE11.EX");
  model.SetText(TextBox::txtSubName, "_A");
  model.SetText(TextBox::txtLegendX, "Ex \uFF32");
  // Three kinds of text go into the line by different rules: the paths keep their case here, the
  // sub name is lowered even so, and the legend keeps its full-width R. Narrowing is done for the
  // Session's legend lines, not for the file.
  const std::string line = FormatParameterLine(model);
  EXPECT_NE(line.find(",\"C:\\Fields\\TE11.EX\","), std::string::npos) << line;
  EXPECT_NE(line.find(",\"_a\","), std::string::npos) << line;             // a name, not a path
  EXPECT_NE(line.find(",\"Ex \uFF32\",1,1,"), std::string::npos) << line;  // a legend as typed
}

TEST_F(ParameterFileTest, SaveWithEmptyGridAndStepWritesZeros) {
  model.SetText(TextBox::txtStepXY, "");
  const std::string line = FormatParameterLine(model);
  // The text searched for runs from field 10 to field 16: the sub name, two grid sizes, two steps,
  // then normalization 1 and dB transformation 0. An emptied box is thus written as 0 and does not
  // leave a gap between commas.
  EXPECT_NE(line.find(",\"\",0,0,0,0,1,0,"), std::string::npos) << line;
}

TEST_F(ParameterFileFoldTest, SaveThenOpenRestoresTheWindow) {
  const std::string plc = dir / "Run1.plc";
  model.SetText(TextBox::txtInputFileName, dir / "TE11.EX");
  model.SetText(TextBox::txtOutputFileName, "Out\\Stem");
  model.SetText(TextBox::txtParameterFileName, plc);
  model.SetText(TextBox::txtSubName, "_B");
  model.SetText(TextBox::txtDataXY, "61");
  model.SetText(TextBox::txtStepXY, "2.5");
  model.SetText(TextBox::txtLegendY, "Field Y");
  model.SetText(TextBox::txtLegendX, "\uFF32adius");
  model.SetText(TextBox::txtRealValueX, "-1.25");
  model.ClickCheck(CheckBox::chkHiddenLine);
  model.ClickCheck(CheckBox::Check10);
  model.SelectOption(OptionButton::Option9);
  model.SelectOption(OptionButton::Option5);
  model.SelectOption(OptionButton::Option8);
  // The message after the assertion is evaluated just when it fails, so front() is not called on
  // an empty list after a successful save.
  ASSERT_TRUE(SaveParameterFile(model, platform)) << platform.boxes.front();
  const std::string written = ReadAll(plc);
  // The step takes two fields, 2.5 as typed and then 2, rounded to even for X. The four values at
  // the end are Option7, Option8, Option9 and Check10, here 0,1,1,1.
  EXPECT_NE(written.find(
                ",61,61,2.5,2,1,0,0,10,225,45,0.1,\"1\",\"Field Y\",\"\uFF32adius\",1,1,0,-1.25,0,1,1,1\r\n"),
            std::string::npos)
      << written;
  // A successful save also brings the Session up to date, with the sub name lowered from _B to _b.
  EXPECT_EQ(session.StepX, 2);
  EXPECT_EQ(session.HiddenLine, "1");
  EXPECT_EQ(session.SubName, "_b");

  // A second model on its own Session, so that a value found below must have come through the file
  // and not from the window that saved it.
  Session other_session;
  MainWindowModel other(other_session, PathCase::kFold);
  other.Load();
  platform.answers.push_back(plc);
  ASSERT_TRUE(OpenParameterFile(other, platform)) << platform.status.front();
  const Controls& c = other.controls();
  // The path was lowered on saving, so its capitals do not come back on opening.
  EXPECT_EQ(c.txtInputFileName, LowerCase(dir / "TE11.EX"));
  EXPECT_EQ(c.txtOutputFileName, "out\\stem");
  EXPECT_EQ(c.txtParameterFileName, LowerCase(plc));
  EXPECT_EQ(c.txtSubName, "_b");
  EXPECT_EQ(c.txtDataXY, " 61");
  EXPECT_EQ(c.txtStepXY, " 2.5");
  EXPECT_EQ(c.txtHeightFactor, " 10");
  EXPECT_EQ(c.txtAzimuthal, " 225");
  EXPECT_EQ(c.txtContour, " 0.1");
  // A positive number returns with a blank in the sign position, as in " 2.5"; a negative one has
  // its minus sign there.
  EXPECT_EQ(c.txtRealValueX, "-1.25");
  EXPECT_EQ(c.txtLegendX, "\uFF32adius");
  EXPECT_EQ(other_session.LegendXLine, "Radius");
  EXPECT_EQ(c.chkHiddenLine, 1);
  EXPECT_EQ(c.Check10, 1);
  EXPECT_EQ(c.chkNormalization, 1);
  EXPECT_TRUE(c.Option9 && !c.Option1 && !c.Option2);
  EXPECT_TRUE(c.Option5 && !c.Option3);
  EXPECT_TRUE(c.Option8 && !c.Option7);
  EXPECT_EQ(other_session.StepX, 2);
  EXPECT_EQ(other_session.StepY, 2.5);
  EXPECT_EQ(other_session.HiddenLine, "1");
  EXPECT_EQ(other_session.RealValueX, -1.25);
  EXPECT_TRUE(platform.status.empty());
  // Save again from the restored window: the same line.
  EXPECT_EQ(FormatParameterLine(other), written.substr(0));
}

// The reader cares about the first 32 fields and little about their layout. Further fields and
// lines are ignored, even when they hold an unclosed quote. Blanks and tabs before a field are
// skipped, a line end separates fields just as a comma does, and a text may stand without quotes.
TEST_F(ParameterFileTest, OpenTakesFieldsAsTheyStand) {
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"33 fields", LineWith(0, "").substr(0, LineWith(0, "").size() - 2) + ",\"extra\"\r\n"},
      {"further lines", LineWith(0, "") + "garbage \"unclosed\r\n\x01\x02"},
      {"blanks before fields",
       [] {
         std::string line = LineWith(0, "");
         std::string spaced;
         // Puts two blanks and a tab behind every comma. No text in this line holds a comma of its
         // own, so the fields keep their values.
         for (char ch : line) spaced += ch == ',' ? std::string(",  \t") : std::string(1, ch);
         return spaced;
       }()},
      {"one field per line",
       [] {
         std::string line = LineWith(0, "");
         // Turns each separating comma into a line feed, which spreads the 32 fields over as many
         // lines.
         for (char& ch : line) ch = ch == ',' ? '\n' : ch;
         return line;
       }()},
      {"no line end", LineWith(0, "").substr(0, LineWith(0, "").size() - 2)},
      {"unquoted texts", LineWith(7, "in.ex").replace(LineWith(7, "in.ex").find("\"lx\""), 4, "lx")},
      {"hidden line with blanks", LineWith(22, "\" 1 \"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Session and model for each case, so that a value restored by one case cannot satisfy
    // the checks of the next.
    Session s;
    MainWindowModel m(s, PathCase::kKeep);
    m.Load();
    RestoreParameterFile(m, dir.Write("run.plc", c.contents));
    // The checks reach from field 2 to field 32, so a field that was dropped or counted twice
    // would shift the later ones and show up.
    EXPECT_EQ(m.text(TextBox::txtInputFileName), "in.ex");
    EXPECT_EQ(m.text(TextBox::txtLegendX), "lx");
    EXPECT_EQ(m.check(CheckBox::Check10), 1);
    EXPECT_EQ(m.check(CheckBox::chkHiddenLine), 1);
    EXPECT_EQ(s.StepX, 2);
    EXPECT_TRUE(m.controls().Option2 && m.controls().Option4 && m.controls().Option8);
  }
}

TEST_F(ParameterFileTest, TheBundledSampleAsksForOneFigureWritten) {
  RestoreParameterFile(model, QBEM_SAMPLES_DIR "/te11.plc");
  EXPECT_EQ(model.text(TextBox::txtInputFileName), "te11.ex");
  EXPECT_EQ(model.text(TextBox::txtOutputFileName), "te11ex");
  EXPECT_EQ(model.text(TextBox::txtDataXY), " 61");
  EXPECT_TRUE(model.controls().Option9 && model.controls().Option3 && model.controls().Option7);
  EXPECT_EQ(model.check(CheckBox::Check10), 1);
  // The whole text is compared, line end included, so the sample has to change along with any
  // change in how a line is formatted.
  EXPECT_EQ(FormatParameterLine(model), ReadAll(QBEM_SAMPLES_DIR "/te11.plc"));  // as Save writes it
}

TEST_F(ParameterFileTest, OpenRestoresSplitGridValuesAndTheLaterOfTwoViews) {
  // Field 11 sets DataY and the text of the box, field 12 sets DataX. With 61 and 41 the Session
  // holds two sizes although the window shows one.
  ASSERT_TRUE(Open(dir.Write("split.plc", LineWith(11, "61"))));
  EXPECT_EQ(model.text(TextBox::txtDataXY), " 61");
  EXPECT_EQ(session.DataY, 61.0);
  EXPECT_EQ(session.DataX, 41.0);
  // The box holds " 61" with a blank, so "61" is a different text and counts as a change. The
  // handler then writes both sizes.
  model.SetText(TextBox::txtDataXY, "61");  // an edit brings them together again
  EXPECT_EQ(session.DataX, 61.0);

  std::string two_views = LineWith(3, "1");  // fields 3 and 4 both 1
  ASSERT_TRUE(Open(dir.Write("two.plc", two_views)));
  // Fields are restored in order: field 3 selects Option3, then field 4 selects Option4, which
  // clears Option3 again.
  EXPECT_TRUE(model.controls().Option4 && !model.controls().Option3);

  std::string no_drawing = LineWith(2, "0");  // fields 1, 2 and 31 all 0
  ASSERT_TRUE(Open(dir.Write("none.plc", no_drawing)));
  // A 0 clears its option without selecting another, so the frame can end with none selected.
  EXPECT_FALSE(model.controls().Option1 || model.controls().Option2 || model.controls().Option9);
}

TEST_F(ParameterFileTest, OpenThatFailsBeforeRestoringChangesNothing) {
  // 10 << 20 characters make a text of 10 MB, well past the first 1 MB in which the 32 fields must
  // end.
  const std::string big_line = "1,0,1,\"" + std::string(10 << 20, 'x') + "\",0\r\n";
  std::string garbage(4096, '\0');
  // A fixed formula gives varied bytes that are the same in each run: k = 0 gives 13, and k = 1
  // gives 7932 % 256 = 252.
  for (std::size_t k = 0; k < garbage.size(); ++k) garbage[k] = static_cast<char>((k * 7919 + 13) % 256);
  struct Case {
    const char* name;
    std::string contents;
    const char* reason;
  } cases[] = {
      {"31 fields", LineWith(0, "").substr(0, LineWith(0, "").rfind(',')) + "\r\n",
       "line 1 has 31 fields, 32 are needed"},
      {"31 fields over lines", "0\r\n1\r\n" + LineWith(0, "").substr(4, LineWith(0, "").rfind(',') - 4),
       "the file ends after 31 fields (on line 3), 32 are needed"},
      {"empty file", "", "the file holds no fields"},
      {"unterminated quote", "0,1,0,1,0,0,\"in.ex,out,run.plc\r\n",
       "line 1, field 7: the text opened by a double quote is never closed"},
      {"text for an integer", LineWith(14, "abc"), "field 14: \"abc\" is not a number"},
      {"quoted number", LineWith(11, "\"61\""), "field 11: the text \"61\" stands where a number"},
      {"integer overflow", LineWith(32, "40000"), "field 32: \"40000\" does not fit a 16-bit integer"},
      {"number out of range", LineWith(18, "1e999"), "field 18: \"1e999\" is out of range"},
      {"not a plain number", LineWith(19, "&H10"), "field 19: \"&H10\" is not a number"},
      {"text after the quote", LineWith(8, "\"out\"x"), "follows the closing double quote"},
      {"zero byte", LineWith(10, std::string("\"a\0b\"", 5)), "field 10 holds a zero byte"},
      {"10 MB line", big_line, "do not end within the first 1 MB"},
      {"binary garbage", garbage, ""},
  };
  const Controls before = model.controls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.status.clear();
    const std::string path = dir.Write("bad.plc", c.contents);
    EXPECT_FALSE(Open(path));
    // All fields are converted before the first control is touched, so even an overflow in field
    // 32 leaves the control of field 1 as it was.
    EXPECT_EQ(model.controls(), before);
    EXPECT_EQ(session.InputFileName, "");
    ASSERT_EQ(platform.status.size(), 1u);
    const std::string& message = platform.status[0];
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the message begins with the path.
    EXPECT_EQ(message.rfind("Could not open " + path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // Messages may quote the bad input, so this and the length limit matter most for the 10 MB
    // text and the binary bytes: the report stays one short line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_LT(message.size(), 300u) << message;
  }
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ParameterFileTest, OpenOfAMissingFileOrAFolderSaysWhy) {
  EXPECT_FALSE(Open(dir / "missing.plc"));
  EXPECT_FALSE(Open(dir.path().string()));
  // The list is not cleared between the two calls, so the messages stand in the order of the
  // calls.
  ASSERT_EQ(platform.status.size(), 2u);
  EXPECT_NE(platform.status[0].find("No such file"), std::string::npos) << platform.status[0];
  EXPECT_NE(platform.status[1].find("folder"), std::string::npos) << platform.status[1];
}

TEST_F(ParameterFileTest, OpenThatFailsWhileRestoringKeepsWhatCameBefore) {
  // 3 fits a 16-bit integer and passes the first stage. It is refused when the check box is set,
  // after the fields before it have been restored; 40000 in the same field would already fail the
  // conversion.
  EXPECT_FALSE(Open(dir.Write("state.plc", LineWith(32, "3"))));
  ASSERT_EQ(platform.status.size(), 1u);
  EXPECT_NE(platform.status[0].find("line 1, field 32: \"3\" is not a check box state"), std::string::npos)
      << platform.status[0];
  EXPECT_EQ(model.text(TextBox::txtInputFileName), "in.ex");
  EXPECT_TRUE(model.controls().Option2 && model.controls().Option8);  // the options came before
  EXPECT_EQ(model.check(CheckBox::Check10), 0);

  Session s;
  MainWindowModel m(s, PathCase::kKeep);
  m.Load();
  // Field 22 is a text, so "yes" is read without complaint and fails when the hidden line box is
  // to be set. RestoreParameterFile throws the Error itself; OpenParameterFile would turn it into
  // a status message.
  EXPECT_THROW(RestoreParameterFile(m, dir.Write("hidden.plc", LineWith(22, "\"yes\""))), Error);
  EXPECT_EQ(m.text(TextBox::txtContour), " 3");  // field 21 came before
  EXPECT_EQ(m.text(TextBox::txtLegendY), "");    // field 23 after
  EXPECT_EQ(m.check(CheckBox::chkHiddenLine), 0);
}

TEST_F(ParameterFileTest, CancelledOpenChangesNothingAndShowsTheParameterFilter) {
  const Controls before = model.controls();
  platform.answers.push_back(std::nullopt);
  EXPECT_FALSE(OpenParameterFile(model, platform));
  EXPECT_EQ(model.controls(), before);
  EXPECT_TRUE(platform.status.empty());
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].Filter, "All Files (*.*)|*.*|Parameter Files (*.plc)|*.plc|");
  // The filter holds pairs of label and pattern, counted from 1, so 2 preselects the parameter
  // files.
  EXPECT_EQ(platform.dialogs[0].FilterIndex, 2);
  EXPECT_EQ(platform.dialogs[0].DialogTitle, "Parameter File Open");
}

TEST_F(ParameterFileTest, FailedSaveKeepsThePreviousFileAndSession) {
  // Existing contents show whether a failed save has emptied or replaced the file before noticing
  // the problem.
  const std::string plc = dir.Write("keep.plc", "previous contents\r\n");
  model.SetText(TextBox::txtParameterFileName, plc);
  // Gives the box a name the Session does not have, so the check in the loop can tell that a
  // failed save copied nothing.
  model.SetText(TextBox::txtInputFileName, "a.ex");
  struct Case {
    const char* name;
    TextBox box;
    const char* text;
    const char* reason;
  } cases[] = {
      {"step beyond 16 bits", TextBox::txtStepXY, "40000",
       "Step X,Y \"40000\" does not fit a 16-bit integer"},
      {"double quote in a legend", TextBox::txtLegendY, "say \"hi\"",
       "Legend Y \"say \"hi\"\" holds a double quote"},
      {"double quote in a path", TextBox::txtOutputFileName, "a\"b", "holds a double quote"},
      {"infinite number", TextBox::txtHeightFactor, "1e999", "Height Factor \"1e999\" is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.boxes.clear();
    // The old text is put back after the save, so that one row's bad value does not become the
    // reason the next row fails.
    const std::string old_text = model.text(c.box);
    // The box accepts each of these texts without complaint; the refusal comes when the line is
    // formatted for saving.
    model.SetText(c.box, c.text);
    EXPECT_FALSE(SaveParameterFile(model, platform));
    model.SetText(c.box, old_text);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_NE(platform.boxes[0].find("Could not save " + plc + ": "), std::string::npos) << platform.boxes[0];
    EXPECT_NE(platform.boxes[0].find(c.reason), std::string::npos) << platform.boxes[0];
    EXPECT_EQ(ReadAll(plc), "previous contents\r\n");
    EXPECT_EQ(session.InputFileName, "");
  }
  // Counts the entries of the scratch folder: keep.plc should be the single one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
  EXPECT_TRUE(platform.status.empty());
}

TEST_F(ParameterFileTest, SaveReportsNamesThatCannotBeWritten) {
  const std::string read_only = dir.Write("ro.plc", "protected\r\n");
  ::chmod(read_only.c_str(), 0444);
  // The read-only file has to come last, because the list is cleared in each round and the check
  // after the loop reads the message of the final one.
  for (const std::string& name : {std::string(), dir / "no/such/folder/run.plc", read_only}) {
    SCOPED_TRACE(name);
    platform.boxes.clear();
    model.SetText(TextBox::txtParameterFileName, name);
    EXPECT_FALSE(SaveParameterFile(model, platform));
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].find('\n'), std::string::npos);
  }
  EXPECT_NE(platform.boxes[0].find("read-only"), std::string::npos) << platform.boxes[0];
  EXPECT_EQ(ReadAll(read_only), "protected\r\n");
  ::chmod(read_only.c_str(), 0644);
}

TEST_F(ParameterFileTest, NewClearsTheWindowButNotDimensionWriteOrTheBaseName) {
  session.BaseFileName = "c:\\fields\\te11ex";
  // The lines up to the call to New move the controls away from the values expected afterwards, so
  // that a control New does not touch can be noticed.
  model.SetText(TextBox::txtDataXY, "61");
  model.SetText(TextBox::txtLegendX, "\uFF32");
  model.SelectOption(OptionButton::Option8);
  model.SelectOption(OptionButton::Option9);
  model.SelectOption(OptionButton::Option6);
  model.ClickCheck(CheckBox::Check10);
  model.ClickCheck(CheckBox::chkHiddenLine);
  model.ClickCheck(CheckBox::chkDBTransformation);
  model.SetText(TextBox::txtAzimuthal, "30");

  NewParameterFile(model);
  const Controls& c = model.controls();
  // These 15 boxes end up empty. The two angle boxes are not among them, because New sets them
  // back to 225 and 45.
  for (const std::string* text :
       {&c.txtInputFileName, &c.txtOutputFileName, &c.txtParameterFileName, &c.txtSubName, &c.txtDataXY,
        &c.txtStepXY, &c.txtLowerCutoff, &c.txtHeightFactor, &c.txtContour, &c.txtLegendY, &c.txtLegendX,
        &c.txtReducedRateY, &c.txtReducedRateX, &c.txtRealValueY, &c.txtRealValueX}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(c.txtAzimuthal, "225");
  EXPECT_EQ(c.txtElevation, "45");
  // A check state lies between 0 and 2, so a sum of 0 means that each of the three boxes is
  // unchecked.
  EXPECT_EQ(c.chkNormalization + c.chkDBTransformation + c.chkHiddenLine, 0);
  EXPECT_TRUE(c.Option1 && c.Option3 && !c.Option9 && !c.Option6);
  EXPECT_TRUE(c.Option8 && c.Check10 == 1);  // left as they were
  // The base name outlives New, so MakeFileNames can still build names from the file found last.
  EXPECT_EQ(session.BaseFileName, "c:\\fields\\te11ex");
  // Unlike start-up, the handlers leave zeros.
  for (double v : {double(session.DataX), double(session.StepY), double(session.HeightFactor),
                   double(session.ContourInterval), double(session.Normalization),
                   double(session.DBTransformation), double(session.LowerCutoff)}) {
    EXPECT_EQ(v, 0.0);
  }
  // An empty step reads as 0, which fits 16 bits, so StepX follows it. The last valid step is kept
  // just for values out of range.
  EXPECT_EQ(session.StepX, 0);
  EXPECT_EQ(session.Azimuthal, 225.0);
  // Emptying the legend box runs its handler, which also removes the narrowed R from the Session.
  EXPECT_EQ(session.LegendXLine, "");
}

}  // namespace
}  // namespace qbem
