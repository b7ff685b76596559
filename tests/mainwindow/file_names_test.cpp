/*
 * Runs the commands that find an input file and derive the output and parameter file names, with a
 * scripted platform standing in for the dialogs. Results are read from the model's text boxes,
 * from the Session and from the lists the platform recorded. Session.BaseFileName ties the
 * commands together: finding a file sets it, and MakeFileNames appends the sub name to it. Small
 * input files go to a scratch folder, because the grid size is read from the start of the found
 * file after its names are set.
 */
#include "mainwindow/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "fake_platform.h"
#include "mainwindow/parameter_file.h"
#include "mainwindow/text_forms.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::FakePlatform;
using testing::ScratchFolder;

class FileNamesTest : public ::testing::Test {
 protected:
  explicit FileNamesTest(PathCase path_case = PathCase::kKeep) : model(session, path_case) {}
  void SetUp() override { model.Load(); }

  // Queues the answer before the call, because the fake platform replies with a cancel when its
  // queue is empty. The result is true when both the names and the grid size were taken from the
  // file.
  bool Find(const std::optional<std::string>& answer, FindForm form = FindForm::kFull) {
    platform.answers.push_back(answer);
    return FindInputFile(model, platform, form);
  }
  const std::string& text(TextBox box) const { return model.text(box); }

  // Declared before the model, since members are constructed in declaration order and the model is
  // built on this session.
  Session session;
  MainWindowModel model;
  FakePlatform platform;
  ScratchFolder dir;
};

#ifdef QBEM_TEST_WITH_HDF5
// A container of two fields asks which one; the chosen dataset joins the input's name and the
// stem, and a cancel leaves the name whole, so the reading lists the two.
TEST_F(FileNamesTest, AFileOfSeveralFieldsAsksWhichOne) {
  const std::string h5 = QBEM_TEST_DATA_DIR "/two_fields.h5";
  platform.choices.push_back("/fields/ey");
  ASSERT_TRUE(Find(h5));
  EXPECT_EQ(platform.offered, (std::vector<std::vector<std::string>>{{"/fields/ex", "/fields/ey"}}));
  EXPECT_EQ(text(TextBox::txtInputFileName), h5 + ":/fields/ey");
  // The stem loses the dot of the extension and gains the last part of the dataset path after an
  // underscore: two_fields.h5 with /fields/ey gives two_fieldsh5_ey.
  EXPECT_EQ(text(TextBox::txtOutputFileName), QBEM_TEST_DATA_DIR "/two_fieldsh5_ey");
  EXPECT_EQ(text(TextBox::txtDataXY), " 3");

  // The one queued choice was used up by the first call, so the fake answers nullopt here.
  EXPECT_FALSE(Find(h5));  // the chooser cancelled
  ASSERT_FALSE(platform.status.empty());
  EXPECT_NE(platform.status.back().find("holds 2 2-D datasets; name one as"), std::string::npos)
      << platform.status.back();
  EXPECT_EQ(text(TextBox::txtInputFileName), h5);
}
#endif

class FileNamesFoldTest : public FileNamesTest {
 protected:
  // With kFold, MakeFileNames lowers the whole stem; with kKeep it lowers the sub name alone.
  FileNamesFoldTest() : FileNamesTest(PathCase::kFold) {}
};

// A dot counts when it stands after the last slash or backslash and has something behind it. In
// c:\fields\te11.ex the folder takes indexes 0 to 9 and te11 takes 10 to 13, so the dot is at 14.
// The leading dot of dir/.ex counts too, at 4.
TEST(FindExtensionDotTest, OnlyTheLastComponentHasTheExtension) {
  struct Case {
    const char* path;
    std::size_t dot;
  } cases[] = {
      {"c:\\fields\\te11.ex", 14},
      {"te11.ex", 4},
      {"/data/run.2/te11.hz", 16},
      {"c:\\data.old\\field", std::string::npos},
      {"/data.old/field", std::string::npos},
      {"field.", std::string::npos},
      {"a.b.ex", 3},
      {"", std::string::npos},
      {".", std::string::npos},
      {"dir/.ex", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindExtensionDot(c.path), c.dot);
  }
}

TEST_F(FileNamesTest, FullAndToolbarFormsDeriveTheirStems) {
  const std::string ex = dir.Write("te11.ex", "1, 61\r\n0.5, 0.25\r\n");
  ASSERT_TRUE(Find(ex));
  EXPECT_EQ(text(TextBox::txtInputFileName), ex);
  EXPECT_EQ(text(TextBox::txtOutputFileName), dir / "te11ex");
  EXPECT_EQ(text(TextBox::txtParameterFileName), dir / "te11ex.plc");
  // The second header item, 61, goes into the box with a blank in the sign position. Setting the
  // box then writes both DataX and DataY.
  EXPECT_EQ(text(TextBox::txtDataXY), " 61");
  EXPECT_EQ(session.DataX, 61.0);
  EXPECT_EQ(session.DataY, 61.0);
  EXPECT_EQ(session.BaseFileName, dir / "te11ex");
  ASSERT_EQ(platform.dialogs.size(), 1u);
  EXPECT_EQ(platform.dialogs[0].Filter,
            "All Files (*.*)|*.*|Files (*.ex,*.ey,*.ez,*.hx,*.hy,*.hz)|*.ex;*.ey;*.ez;*.hx;*.hy;*.hz|"
            "Arrays (*.npy,*.h5,*.hdf5,*.mat)|*.npy;*.h5;*.hdf5;*.he5;*.mat|");
  EXPECT_EQ(platform.dialogs[0].FilterIndex, 2);
  EXPECT_EQ(platform.dialogs[0].DialogTitle, "Input File Open");
  EXPECT_EQ(model.CommonDialog1().FileName, ex);

  // A different grid size, so that the 61 below must come from a second reading of the file.
  model.SetText(TextBox::txtDataXY, "5");
  ASSERT_TRUE(Find(ex, FindForm::kToolbar));
  // The full form drops just the dot, te11.ex to te11ex; the toolbar form drops the whole
  // extension, te11.ex to te11.
  EXPECT_EQ(text(TextBox::txtOutputFileName), dir / "te11");
  EXPECT_EQ(text(TextBox::txtParameterFileName), dir / "te11.plc");
  EXPECT_EQ(text(TextBox::txtDataXY), " 61");
  EXPECT_EQ(session.BaseFileName, dir / "te11");
  EXPECT_TRUE(platform.status.empty());
}

TEST_F(FileNamesTest, WindowsNamesDeriveAsOnTheirOwnSystem) {
  // No such file here, so the grid size cannot be read; the names are set before that.
  EXPECT_THROW(DeriveFileNames(model, "c:\\fields\\te11.ex", FindForm::kFull), Error);
  EXPECT_EQ(text(TextBox::txtOutputFileName), "c:\\fields\\te11ex");
  EXPECT_EQ(text(TextBox::txtParameterFileName), "c:\\fields\\te11ex.plc");
  // Called directly, DeriveFileNames lets the Error out. FindInputFile turns such a failure into a
  // status message and returns false.
  EXPECT_THROW(DeriveFileNames(model, "c:\\fields\\te11.ex", FindForm::kToolbar), Error);
  EXPECT_EQ(text(TextBox::txtOutputFileName), "c:\\fields\\te11");
  EXPECT_EQ(text(TextBox::txtParameterFileName), "c:\\fields\\te11.plc");
}

TEST_F(FileNamesTest, TheToolbarFormLeavesTheDialogTitle) {
  const std::string ex = dir.Write("te11.ex", "1,61\n");
  ASSERT_TRUE(Find(ex, FindForm::kToolbar));
  // The dialog state belongs to the model and outlasts a command, so the start-up title is still
  // there.
  EXPECT_EQ(platform.dialogs.back().DialogTitle, "Parameter File Open");
  ASSERT_TRUE(Find(ex));
  platform.answers.push_back(std::nullopt);
  OpenParameterFile(model, platform);  // Open keeps the title Find File Name left
  EXPECT_EQ(platform.dialogs.back().DialogTitle, "Input File Open");
  EXPECT_EQ(platform.dialogs.back().FileName, ex);
}

TEST_F(FileNamesTest, FailuresKeepTheStepsBeforeThemAndSayWhy) {
  // Marker values: a failed reading must leave 33 in place, and a name without an extension must
  // leave old.
  model.SetText(TextBox::txtDataXY, "33");
  model.SetText(TextBox::txtOutputFileName, "old");
  // The folder's name has an extension, so the names are derived before reading it fails.
  std::filesystem::create_directory(dir / "sub.ex");
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
    bool names_set;
  } cases[] = {
      {"folder with a dot, file without", "c:\\data.old\\field", "has no extension", false},
      {"missing file", dir / "gone.ex", "No such file", true},
      {"one value only", dir.Write("one.ex", "1\r\n"), "does not start with two header items", true},
      {"second value not a number", dir.Write("text.ex", "1,abc\r\n"), "item 2: \"abc\" is not a number",
       true},
      {"empty file", dir.Write("empty.ex", ""), "does not start with two header items", true},
      {"a folder", dir.path().string() + "/sub.ex", "is a folder", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.status.clear();
    // Set again in each round, because a case that gets as far as the names leaves its own stem
    // here.
    session.BaseFileName = "base";
    EXPECT_FALSE(Find(c.file));
    EXPECT_EQ(text(TextBox::txtInputFileName), c.file);
    EXPECT_EQ(text(TextBox::txtDataXY), "33");
    ASSERT_EQ(platform.status.size(), 1u);
    EXPECT_NE(platform.status[0].find(c.reason), std::string::npos) << platform.status[0];
    EXPECT_NE(platform.status[0].find(c.file), std::string::npos) << platform.status[0];
    if (c.names_set) {
      // The cases that reach this branch end in .ex, so three characters are cut and ex is put
      // back: one.ex becomes oneex.
      const std::string stem = c.file.substr(0, c.file.size() - 3) + "ex";
      EXPECT_EQ(text(TextBox::txtOutputFileName), stem);
      EXPECT_EQ(text(TextBox::txtParameterFileName), stem + ".plc");
      EXPECT_EQ(session.BaseFileName, stem);
    } else {
      EXPECT_EQ(text(TextBox::txtOutputFileName), "old");
      EXPECT_EQ(session.BaseFileName, "base");
    }
  }
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(FileNamesTest, CancelChangesNothingAndAnEmptyNameEmptiesTheInputBox) {
  model.SetText(TextBox::txtInputFileName, "kept.ex");
  // A copy, because controls() refers to the live state and would change along with the model.
  const Controls before = model.controls();
  EXPECT_FALSE(Find(std::nullopt));
  EXPECT_EQ(model.controls(), before);
  EXPECT_TRUE(platform.status.empty());

  // A nullopt is a cancel, but an empty string is an answer: it reaches the input box and then
  // offers no extension dot to derive a stem from.
  EXPECT_FALSE(Find(std::string()));
  EXPECT_EQ(text(TextBox::txtInputFileName), "");
  EXPECT_EQ(text(TextBox::txtOutputFileName), before.txtOutputFileName);
}

TEST_F(FileNamesTest, MakeAppendsTheSubNameToTheLastBaseName) {
  // Right after start-up there is no base name: the sub name alone.
  model.SetText(TextBox::txtSubName, "_S");
  MakeFileNames(model);
  EXPECT_EQ(text(TextBox::txtOutputFileName), "_s");
  EXPECT_EQ(text(TextBox::txtParameterFileName), "_s.plc");

  session.BaseFileName = "C:\\Fields\\TE11ex";  // as Find File Name leaves it for C:\Fields\TE11.EX
  struct Case {
    const char* sub;
    const char* stem;
  } cases[] = {{"_A", "C:\\Fields\\TE11ex_a"},
               {"", "C:\\Fields\\TE11ex"},
               {"_a", "C:\\Fields\\TE11ex_a"},
               {"_b", "C:\\Fields\\TE11ex_b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    model.SetText(TextBox::txtSubName, c.sub);
    // The stem is built afresh from BaseFileName each time, so sub names do not pile up: _a
    // followed by _b gives TE11ex_b.
    MakeFileNames(model);
    EXPECT_EQ(text(TextBox::txtOutputFileName), c.stem);
    EXPECT_EQ(text(TextBox::txtParameterFileName), std::string(c.stem) + ".plc");
    EXPECT_EQ(text(TextBox::txtSubName), c.sub);
  }
}

TEST_F(FileNamesFoldTest, MakeLowersTheWholeStemWhereCaseIsIgnored) {
  // The header items are separated by a blank instead of a comma, and the grid size is still
  // found.
  const std::string ex = dir.Write("TE11.EX", "1 61\n");
  ASSERT_TRUE(Find(ex));
  EXPECT_EQ(text(TextBox::txtInputFileName), ex);  // Find File Name keeps the case
  EXPECT_EQ(text(TextBox::txtOutputFileName), dir / "TE11EX");
  model.SetText(TextBox::txtSubName, "_A");
  MakeFileNames(model);
  // The expected name is lowered as a whole, because the scratch folder's path may hold capitals
  // as well.
  EXPECT_EQ(text(TextBox::txtOutputFileName), LowerCase(dir / "TE11EX_A"));
  EXPECT_EQ(text(TextBox::txtParameterFileName), LowerCase(dir / "TE11EX_A.plc"));
}

TEST_F(FileNamesTest, NewAndOpenKeepTheBaseName) {
  const std::string ex = dir.Write("te11.ex", "1,61\n");
  ASSERT_TRUE(Find(ex));
  // Emptying the boxes does not touch session.BaseFileName, so the sub name is still appended to
  // te11ex.
  NewParameterFile(model);
  model.SetText(TextBox::txtSubName, "_x");
  MakeFileNames(model);
  EXPECT_EQ(text(TextBox::txtOutputFileName), dir / "te11ex_x");
}

}  // namespace
}  // namespace qbem
