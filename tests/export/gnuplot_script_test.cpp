// The gnuplot script with the real gnuplot: whatever a name holds, running the script plots the
// file under that name and does nothing else.

#include "export/gnuplot_script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/inventory_support.h"
#include "support/batch_run.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::ReadAll;
using testing::ScratchFolder;

bool HaveGnuplot() {
  return std::system("command -v gnuplot > /dev/null 2>&1") == 0;
}

struct GnuplotRun {
  int exit_code = -1;
  std::string err;
};

// `gnuplot SCRIPT` in `cwd`, with no shell between, as a user runs it.
GnuplotRun RunGnuplot(const std::string& script, const std::string& cwd, const std::string& err_file) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    ::execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(err_file)};
}

std::set<std::string> Names(const ScratchFolder& folder) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : folder.Contents()) names.insert(name);
  return names;
}

// A frame of four records and one record of the wireframe, after the three header lines.
constexpr const char* kXYText =
    "xmin=-2,xmax=2,ymin=-2,ymax=2\r\n\r\n\r\n"
    "-1 -1\r\n1 -1\r\n\r\n1 -1\r\n1 1\r\n\r\n1 1\r\n-1 1\r\n\r\n-1 1\r\n-1 -1\r\n\r\n"
    "-1 0\r\n1 0.5\r\n\r\n";

TEST(GnuplotScriptTest, HostileNamesArePlottedNeverRun) {
  if (!HaveGnuplot()) GTEST_SKIP() << "gnuplot is not installed (tools/setup-deps.sh installs gnuplot-nox)";
  const struct Case {
    const char* name;
    std::string stem;
  } cases[] = {
      {"backquotes", "a`touch PWNED`b"},
      {"command substitution", "a$(touch PWNED)b"},
      {"single quotes", "a';system('touch PWNED');'b"},
      {"double quotes", "a\";system(\"touch PWNED\");\"b"},
      {"semicolons", "a;system('touch PWNED');b"},
      {"line feed", "a\nsystem('touch PWNED')\nb"},
      {"carriage return and tab", "a\rsystem('touch PWNED')\tb"},
      {"a trailing backslash", "a\\"},
      {"a macro", "a@ARG0;b"},
      {"a piped input", "<touch PWNED;"},
      {"a piped output", "|touch PWNED;"},
      {"not UTF-8", "a\xff\xfe"},
  };
  const GnuplotView view{UserScale{-2, -2, 2, 2}, 1500, 1500, {}, {}};
  const XYFileParts parts{4, 0, 1, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder, elsewhere, logs;
    const std::string xy = c.stem + ".xyb";
    folder.Write(xy, kXYText);
    const std::string script = folder.Write(xy + ".gp", GnuplotScript(xy, view, parts));
    const GnuplotRun run = RunGnuplot(script, elsewhere.path(), logs / "err");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The plot, under the name as it stands, and nothing else: no file the name's text would make.
    EXPECT_EQ(Names(folder), (std::set<std::string>{xy, xy + ".gp", xy + ".png"}));
    EXPECT_EQ(ReadAll(folder / (xy + ".png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(Names(elsewhere), std::set<std::string>{});
  }
}

// The comments name the file and the command that draws it; no name breaks out of them.
TEST(GnuplotScriptTest, CommentsKeepEveryNameOnItsLine) {
  const std::string script = GnuplotScript(
      "a\nb'c.xyb", GnuplotView{UserScale{-2, -2, 2, 2}, 1500, 1500, {}, {}}, XYFileParts{0, 2, 0, {}});
  const std::vector<std::string> lines = testing::CrLfLines(script);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "# Draws a?b'c.xyb as its figure window shows it, into a?b'c.xyb.png:");
  EXPECT_EQ(lines[1], "#   gnuplot 'a?b'\\''c.xyb.gp'");
}

// Each level record takes the colour of its run, as gnuplot itself looks it up, over runs long
// and short and more than one line of them; a level not seen (white on white) gets -1.
TEST(GnuplotScriptTest, EachLevelRecordTakesTheColourOfItsRun) {
  if (!HaveGnuplot()) GTEST_SKIP() << "gnuplot is not installed (tools/setup-deps.sh installs gnuplot-nox)";
  const Rgb cycle[] = {kLevelAboveColour, kLevelZeroColour, kLevelBelowColour};
  XYFileParts parts{4, 0, 1, {}};
  std::vector<long> expected;
  for (std::size_t k = 0; k < 30; ++k) {
    const ColourRun run{k % 4 + 1, cycle[k % 3]};
    parts.map_colours.push_back(run);
    parts.map += run.count;
    const long colour =
        run.colour == kLevelZeroColour ? -1 : (run.colour.r << 16) | (run.colour.g << 8) | run.colour.b;
    expected.insert(expected.end(), run.count, colour);
  }
  ScratchFolder folder, logs;
  std::string xy = "xmin=-2,xmax=2,ymin=-2,ymax=2\r\n\r\n\r\n";
  for (std::size_t k = 0; k < parts.frame + parts.map + parts.wireframe; ++k) xy += "0 0\r\n1 1\r\n\r\n";
  folder.Write("f.xyb", xy);
  folder.Write("f.xyb.gp",
               GnuplotScript("f.xyb", GnuplotView{UserScale{-2, -2, 2, 2}, 1500, 1500, {}, {}}, parts));
  folder.Write("w.gp", "load 'f.xyb.gp'\ndo for [b = 4:" + std::to_string(3 + parts.map) +
                           "] { print level_colour_of(b) }\n");
  const GnuplotRun run = RunGnuplot(folder / "w.gp", folder.path(), logs / "err");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::istringstream in(run.err);
  std::vector<long> colours;
  for (long c; in >> c;) colours.push_back(c);
  EXPECT_EQ(colours, expected);
  EXPECT_NE(ReadAll(folder / "f.xyb.gp").find("every :::4::" + std::to_string(3 + parts.map) + " using"),
            std::string::npos);
}

// Levels of one colour are plotted in it; runs that do not add up to the level records fall
// back to the colour of the levels above 0; a map of level 0 alone is not plotted.
TEST(GnuplotScriptTest, AMapOfOneColourIsPlottedInIt) {
  const struct Case {
    const char* name;
    std::vector<ColourRun> runs;
    const char* map_clause;  // nullptr: no clause for the levels
  } cases[] = {
      {"below 0",
       {{3, kLevelBelowColour}, {2, kLevelBelowColour}},
       "every :::4::8 with lines linecolor rgb \"#00ff00\""},
      {"no colours", {}, "every :::4::8 with lines linecolor rgb \"#ff00ff\""},
      {"runs short of the records",
       {{3, kLevelBelowColour}, {1, kLevelZeroColour}},
       "every :::4::8 with lines linecolor rgb \"#ff00ff\""},
      {"level 0 only", {{5, kLevelZeroColour}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = GnuplotScript(
        "f.xyb", GnuplotView{UserScale{-2, -2, 2, 2}, 1500, 1500, {}, {}}, XYFileParts{4, 5, 1, c.runs});
    EXPECT_EQ(script.find("level_colour"), std::string::npos);
    if (c.map_clause) {
      EXPECT_NE(script.find(c.map_clause), std::string::npos) << script;
    }
    EXPECT_EQ(script.find("every :::4::8"), c.map_clause ? script.find(c.map_clause) : std::string::npos)
        << script;
    // The wireframe keeps its place after the levels.
    EXPECT_NE(script.find("every :::9::9 with lines linecolor rgb \"#0000ff\""), std::string::npos) << script;
  }
}

#ifdef QBEM_BATCH_EXE

// The script shows what the figure window shows: at any grid size every record lies within its
// ranges (the window fits a drawing that leaves the picture's scale), and a unit is as long
// across as up.
TEST(GnuplotScriptTest, TheScriptShowsTheWholeDrawingInTrueAspect) {
  if (!HaveGnuplot()) GTEST_SKIP() << "gnuplot is not installed (tools/setup-deps.sh installs gnuplot-nox)";
  for (const int n : {61, 101, 129, 201}) {
    for (const char* figures : {"1", "2", "2 --contour-only"}) {
      for (const char* quantity : {"amplitude", "real"}) {
        SCOPED_TRACE(::testing::Message() << n << " points, " << figures << " figures, " << quantity);
        ScratchFolder folder, logs;
        folder.Write("f.ex", testing::BumpFieldText(n));
        const testing::BatchRun batch =
            testing::RunBatchIn(folder.path(), std::string("f.ex --gnuplot --output o --figures ") + figures +
                                                   " --quantity " + quantity);
        ASSERT_EQ(batch.exit_code, 0) << batch.err;
        int scripts = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
          const std::string name = entry.path().filename().string();
          if (!name.ends_with(".gp") || name == "w.gp") continue;
          SCOPED_TRACE(name);
          ++scripts;
          folder.Write("w.gp",
                       "load '" + name +
                           "'\nprint GPVAL_X_MIN, GPVAL_X_MAX, GPVAL_Y_MIN, GPVAL_Y_MAX, GPVAL_DATA_X_MIN, "
                           "GPVAL_DATA_X_MAX, GPVAL_DATA_Y_MIN, GPVAL_DATA_Y_MAX, GPVAL_TERM_XMIN, "
                           "GPVAL_TERM_XMAX, GPVAL_TERM_YMIN, GPVAL_TERM_YMAX\n");
          const GnuplotRun run = RunGnuplot(folder / "w.gp", folder.path(), logs / "err");
          ASSERT_EQ(run.exit_code, 0) << run.err;
          std::istringstream in(run.err);
          double x0, x1, y0, y1, dx0, dx1, dy0, dy1, tx0, tx1, ty0, ty1;
          ASSERT_TRUE(in >> x0 >> x1 >> y0 >> y1 >> dx0 >> dx1 >> dy0 >> dy1 >> tx0 >> tx1 >> ty0 >> ty1)
              << run.err;
          const double slack = 1e-6 * (x1 - x0);
          EXPECT_GE(dx0, x0 - slack);
          EXPECT_LE(dx1, x1 + slack);
          EXPECT_GE(dy0, y0 - slack);
          EXPECT_LE(dy1, y1 + slack);
          // Pixels per unit across and up.
          EXPECT_NEAR((tx1 - tx0) / (x1 - x0), (ty1 - ty0) / (y1 - y0), 0.01 * (tx1 - tx0) / (x1 - x0));
        }
        const bool contour_only = std::string_view(figures).ends_with("only");
        EXPECT_EQ(scripts, figures[0] == '1' || contour_only ? 1 : 2);
        if (contour_only) {
          // The "2D Contour" file leaves the frame out; the window shows it, and so does the script.
          const std::string script = ReadAll(folder / "o.xy.gp");
          std::size_t sides = 0;
          for (std::size_t at = script.find("set arrow"); at != std::string::npos;
               at = script.find("set arrow", at + 1)) {
            ++sides;
          }
          EXPECT_EQ(sides, 4u);
        }
      }
    }
  }
}

#endif

}  // namespace
}  // namespace qbem
