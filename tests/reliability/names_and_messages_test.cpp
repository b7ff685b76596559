// Names and texts as other programs and older files give them: a byte order mark, legends and
// file names in code page 932, folder names that are not UTF-8, control characters in paths, and
// what qbem-batch tells a script on stdout.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "reliability/inventory_support.h"
#include "support/batch_run.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::ScratchFolder;

std::string PlcLine(const std::string& field_file, const std::string& legend_y, const std::string& legend_x) {
  return "0,0,1,0,0,0,\"" + field_file + "\",\"out\",\"run.plc\",\"\",9,9,1,1,1,0,0,10,225,45,0.1,\"0\",\"" +
         legend_y + "\",\"" + legend_x + "\",1,1,0,0,1,0,1,1\r\n";
}

TEST(NamesAndMessagesTest, ParameterFilesWithAByteOrderMarkOrInCodePage932) {
  const struct Case {
    const char* name;
    std::string bytes;
    std::string input, legend_x_line, legend_y_line;
  } cases[] = {
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + PlcLine("f.ex", "y", "x"), "f.ex", "x", "y"},
      // "ｘ（ｍｍ）" and "ア　１" in code page 932 narrow as the same legends typed in would.
      {"code page 932 legends",
       PlcLine("f.ex", "\x83\x41\x81\x40\x82\x50", "\x82\x98\x81\x69\x82\x8D\x82\x8D\x81\x6A"), "f.ex",
       "x(mm)", "\xEF\xBD\xB1 1"},
      {"UTF-8 legends narrow the same", PlcLine("f.ex", "ア　１", "ｘ（ｍｍ）"), "f.ex", "x(mm)",
       "\xEF\xBD\xB1 1"},
      {"a field file named in code page 932", PlcLine("\x83\x66\x81\x5B\x83\x5E.ex", "", ""), "データ.ex", "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string plc = folder.Write("run.plc", c.bytes);
    Session session;
    MainWindowModel model(session);
    model.Load();
    RestoreParameterFile(model, plc);
    EXPECT_EQ(model.text(TextBox::txtInputFileName), c.input);
    EXPECT_EQ(session.LegendXLine, c.legend_x_line);
    EXPECT_EQ(session.LegendYLine, c.legend_y_line);
  }
}

#ifdef QBEM_BATCH_EXE

// What qbem-batch prints on stdout: the path of every file it wrote, one a line, nothing else.
TEST(NamesAndMessagesTest, BatchListsTheFilesItWroteOnStdout) {
  ScratchFolder dir;
  dir.Write("f.ex", testing::BumpFieldText(9));
  dir.Write("g\xff.ex", testing::BumpFieldText(9));
  const struct Case {
    const char* name;
    const char* args;
    std::string out;
  } cases[] = {
      {"one figure", "f.ex --figures 1 --output out", "out.xyb\nout.gpb\n"},
      {"two figures with gnuplot scripts", "f.ex --figures 2 --output two --gnuplot",
       "two.xyc\ntwo.gpc\ntwo.xyc.gp\ntwo.xya\ntwo.gpa\ntwo.xya.gp\n"},
      {"Write not checked", "f.ex --figures 1 --no-write", ""},
      {"six figures write nothing", "f.ex --figures 6", ""},
      {"pictures in a folder whose name is not UTF-8",
       "f.ex --figures 1 --no-write --png \"$(printf 'pics\\377')\"", "pics\xff/fex-single.png\n"},
      {"pictures of a stem that is not UTF-8",
       "\"$(printf 'g\\377.ex')\" --figures 1 --no-write --png pics --svg pics",
       "pics/g\xff"
       "ex-single.png\npics/g\xff"
       "ex-single.svg\n"},
  };
#ifdef QBEM_BATCH_WITH_RENDER
  constexpr bool kPictures = true;
#else
  constexpr bool kPictures = false;  // this qbem-batch paints no pictures
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!kPictures && std::string_view(c.args).find("--png") != std::string_view::npos) continue;
    const testing::BatchRun run = testing::RunBatchIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  if (kPictures) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "pics\xff" / "fex-single.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "pics" /
                                                 "g\xff"
                                                 "ex-single.png"));
    // No picture is left under the name it was written with before it took its own.
    const auto pictures = std::filesystem::directory_iterator(dir.path() / "pics");
    EXPECT_EQ(std::distance(begin(pictures), end(pictures)), 2);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pics\xEF\xBF\xBD"));
}

TEST(NamesAndMessagesTest, ControlCharactersOfAPathAreShownEscaped) {
  ScratchFolder dir;
  dir.Write("run.plc", PlcLine("gone\x1B[31m\x07.ex", "", ""));
  const testing::BatchRun run = testing::RunBatchIn(dir.path(), "run.plc");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("gone\\x1B[31m\\x07.ex"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);  // one line
  EXPECT_EQ(run.out, "");
}

#endif  // QBEM_BATCH_EXE

}  // namespace
}  // namespace qbem
