/*
 * Writes GraphP parameter files into a scratch folder and compares what lands on disk, byte for
 * byte or line by line. A test builds a Session with Grid, passes it to Write, which runs
 * WriteGraphPParameters and reads the result back, and then splits that text into lines or
 * compares it whole. The failure tests first write a good file, then make a second write to the
 * same folder fail. They expect an Error with a telling message, the earlier bytes unchanged and
 * no extra file in the folder.
 */
#include "export/graphp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "support/file_size_limit.h"
#include "support/test_files.h"

namespace qbem {
namespace {

namespace fs = std::filesystem;

using testing::CrLfLines;
using testing::ReadAll;

// Compares with tests/data/golden/<name>; QBEM_UPDATE_GOLDEN=1 rewrites the golden instead.
void ExpectGolden(const std::string& name, const std::string& actual) {
  const fs::path golden = fs::path(QBEM_TEST_DATA_DIR) / "golden" / name;
  // An update run returns before any comparison, so it cannot fail on a difference. Binary mode
  // keeps the CR LF ends as they are.
  if (const char* update = std::getenv("QBEM_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << actual;
    return;
  }
  // ASSERT leaves only this helper; the calling test goes on with its own checks.
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; run with QBEM_UPDATE_GOLDEN=1";
  EXPECT_TRUE(ReadAll(golden) == actual) << name << " differs from its golden file";
}

class GraphPTest : public ::testing::Test {
 protected:
  // The session as a 101-point grid leaves it: PlotMin -53, PlotMax 53.
  Session Grid(int plot_max, const std::string& xy, double line_count) {
    Session s;
    s.AxisMinText = NumberToText(-plot_max);
    s.AxisMaxText = NumberToText(plot_max);
    // For plot_max 53 this is -53 / 0.714 = -74.2296918767507, the number expected in the golden
    // test.
    s.ScaledMinText = NumberToText(-plot_max / 0.714);
    s.ScaledMaxText = NumberToText(plot_max / 0.714);
    s.XYFilePath = xy;
    s.LineCount = line_count;
    // The name is fixed, so a test's second Grid session targets the file its first one wrote.
    s.PlotParamFilePath = (dir_ / "out.gpb").string();
    return s;
  }
  std::string Write(const Session& s) {
    WriteGraphPParameters(s);
    return ReadAll(s.PlotParamFilePath);
  }

  testing::ScratchFolder folder_;
  // Refers into folder_, which must stay declared first because members are initialized in
  // declaration order.
  const fs::path& dir_ = folder_.path();
};

TEST_F(GraphPTest, MatchesTheGoldenTemplate) {
  const std::string text = Write(Grid(53, "C:\\out\\run1.xyb", 12));
  ExpectGolden("graphp_101.gpb", text);

  const auto lines = CrLfLines(text);
  ASSERT_EQ(lines.size(), 475u);
  EXPECT_EQ(lines[19], " 12");
  EXPECT_EQ(lines[79], "C:\\out\\run1.xyb");
  EXPECT_EQ(lines[99], "MS \x96\xbe\x92\xa9");
  EXPECT_EQ(lines[100], "MS \x83\x53\x83\x56\x83\x62\x83\x4e");
  EXPECT_EQ(lines[133], "-74.2296918767507 -53 -74.2296918767507 -53  0 0");
  EXPECT_EQ(lines[135], "74.2296918767507 53 74.2296918767507 53  10 10");
  // The spelling here and in "FileOprator" below is part of the expected bytes; correcting it
  // would fail the test.
  EXPECT_EQ(lines[160], "[Aixs LogScales]");
  EXPECT_EQ(lines[258], "FileOprator");
  EXPECT_EQ(lines[472], "@1C:\\out\\run1.xyb xmin=-53,xmax=53,ymin=-53,ymax=53");
  EXPECT_EQ(lines[474], "[End of file]");
}

TEST_F(GraphPTest, OnlyTheDrawingsLinesVary) {
  const auto base = CrLfLines(Write(Grid(53, "a.xyb", 0)));
  struct Case {
    const char* name;
    Session session;
    std::vector<int> differing;  // 1-based line numbers
  };
  const std::vector<Case> cases = {
      {"same grid, other file and count", Grid(53, "b/\xc3\xa9t\xc3\xa9.xyc", 30), {20, 80, 473}},
      {"other grid", Grid(29, "a.xyb", 0), {134, 136, 473}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = CrLfLines(Write(c.session));
    ASSERT_EQ(lines.size(), base.size());
    std::vector<int> differing;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] != base[k]) differing.push_back(static_cast<int>(k + 1));
    }
    // The lists must match exactly, so a line that wrongly stays the same fails as surely as one
    // that wrongly changes.
    EXPECT_EQ(differing, c.differing);
  }
  EXPECT_EQ(base[19], " 0");
}

TEST_F(GraphPTest, FailuresNameTheFileAndKeepTheEarlierOne) {
  // A good file from an earlier run stands where the new one goes.
  const Session good = Grid(53, "a.xyb", 3);
  const std::string earlier = Write(good);

  struct Case {
    const char* name;
    Session session;
    const char* fragment;
  };
  Session under_file = good;
  under_file.PlotParamFilePath = (dir_ / "out.gpb" / "x.gpb").string();  // out.gpb is a file
  Session line_break = good;
  line_break.XYFilePath = "a\r\nb.xyb";
  Session no_name = good;
  no_name.PlotParamFilePath.clear();
  const std::vector<Case> cases = {
      {"folder is a regular file", under_file, "Not a directory"},
      {"line break in the XY file name", line_break, "line break"},
      {"no name", no_name, "No output file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteGraphPParameters(c.session);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
      // An empty name would be found in any message, so the check would prove nothing.
      if (!c.session.PlotParamFilePath.empty()) {
        EXPECT_NE(message.find(c.session.PlotParamFilePath), std::string::npos) << message;
      }
    }
    EXPECT_EQ(ReadAll(good.PlotParamFilePath), earlier);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "a temporary file was left";
}

TEST_F(GraphPTest, WriteFailureOnAFullDiskKeepsTheEarlierFile) {
  const Session good = Grid(53, "a.xyb", 3);
  const std::string earlier = Write(good);
  // Stays empty if nothing is thrown, and the search below then fails.
  std::string message;
  {
    // The 474 breaks between 475 lines already take 948 bytes, so the whole text cannot fit in
    // 1000. The inner block ends the limit's lifetime before the checks.
    const testing::FileSizeLimit small(1000);
    ASSERT_TRUE(small.set());
    try {
      // Differs from the earlier session in file name and count, so a replaced file would show in
      // the comparison.
      WriteGraphPParameters(Grid(53, "b.xyb", 6));
    } catch (const Error& e) {
      message = e.what();
    }
  }
  EXPECT_NE(message.find("Could not write " + good.PlotParamFilePath), std::string::npos) << message;
  EXPECT_EQ(ReadAll(good.PlotParamFilePath), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "a temporary file was left";
}

}  // namespace
}  // namespace qbem
