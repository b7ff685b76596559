/*
 * Checks that one file name, in whichever form a user gives it, leads to all the component files
 * of the same mode. FindModeFiles reduces the name to a stem and looks on disk for the components
 * beside it, so the tests first write small files into a scratch folder. ComponentOfFile reads the
 * component from the extension alone and needs no file.
 */
#include "analysis/mode_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace qbem {
namespace {

using modes::FieldComponent;
using testing::ScratchFolder;

// Each form of a name leads to the same files, and only to files that are there.
TEST(ModeFilesTest, EveryNamingFormFindsTheSiblings) {
  ScratchFolder dir;
  // The dot in the folder's name must not be taken for the start of an extension.
  std::filesystem::create_directories(dir / "run.v2");
  // te11 lacks only ez, giving a count of 5; TM01 has three files in mixed case, giving 3.
  for (const char* name : {"run.v2/te11.ex", "run.v2/te11.ey", "run.v2/te11.hx", "run.v2/te11.hy",
                           "run.v2/te11.hz", "run.v2/TM01.EX", "run.v2/TM01.EZ", "run.v2/TM01.hy"}) {
    dir.Write(name, "1,1\r\n0,0\r\n");
  }
  const std::string te = dir / "run.v2/te11", tm = dir / "run.v2/TM01";
  // The expected stem keeps the folder and the letter case, without the dot or the component's
  // letters.
  struct Case {
    const char* name;
    std::string given;
    std::string stem;
    int count;
  } cases[] = {
      {"a component file", te + ".hy", te, 5},
      {"the stem (the toolbar's form)", te, te, 5},
      {"the stem with the dot taken out", te + "ex", te, 5},
      {"another component's letters after the stem", te + "hz", te, 5},
      {"the parameter file of a stem", te + "ex.plc", te, 5},
      {"upper-case files", tm + ".EZ", tm, 3},
      {"an upper-case stem with the dot taken out", tm + "EX", tm, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModeFiles files = FindModeFiles(c.given);
    EXPECT_EQ(files.stem, c.stem);
    EXPECT_EQ(files.Count(), c.count);
  }
  const ModeFiles te11 = FindModeFiles(te + ".ex");
  EXPECT_FALSE(te11.Has(FieldComponent::kEz));
  EXPECT_EQ(te11.Path(FieldComponent::kHz), te + ".hz");
  const ModeFiles tm01 = FindModeFiles(tm + ".EX");
  // The path carries the extension's case as the file was written.
  EXPECT_EQ(tm01.Path(FieldComponent::kEz), tm + ".EZ");
  EXPECT_EQ(tm01.Path(FieldComponent::kHy), tm + ".hy");  // the other case when the first is missing
  EXPECT_FALSE(tm01.Has(FieldComponent::kHx));
}

TEST(ModeFilesTest, NamesThatLeadToNoComponentFileGiveNone) {
  ScratchFolder dir;
  dir.Write("alone.txt", "1,1\r\n0,0\r\n");
  // A file that exists but has another extension counts for nothing, and "ex" has no stem left
  // before its letters.
  for (const std::string& name :
       {dir / "missing.ex", dir / "alone.txt", dir / "alone", dir / "ex", std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FindModeFiles(name).Empty());
  }
  // Here the only dot belongs to the folder, so there is no extension to read.
  EXPECT_EQ(ComponentOfFile("a.b/field"), std::nullopt);
  EXPECT_EQ(ComponentOfFile("field.Hz"), FieldComponent::kHz);
}

}  // namespace
}  // namespace qbem
