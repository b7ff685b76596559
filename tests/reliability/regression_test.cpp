// Inputs that once broke a reader, replayed on every test run: the saved inputs of
// tests/data/regressions/<target>/ and the seeds of fuzz/corpus/<target>/ go through the fuzz
// target of that name, which must find nothing wrong. Also faults found outside the fuzzers.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "contour/contour.h"
#include "core/error.h"
#include "fielddata/field_file.h"
#include "fielddata/read_field_data.h"
#include "fuzz/targets.h"
#include "overview/figures.h"
#include "reliability/reliability_support.h"
#include "support/contour_support.h"
#include "support/field_file_writer.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using Target = std::string (*)(std::string_view);

const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets = {
      {"field_file", &fuzz::FieldFileTarget},
      {"text_to_number", &fuzz::TextToNumberTarget},
      {"pipeline", &fuzz::PipelineTarget},
      {"parameter_file", &fuzz::ParameterFileTarget},
  };
  return targets;
}

void Replay(const std::filesystem::path& root) {
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  for (const auto& folder : std::filesystem::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    const std::string name = folder.path().filename().string();
    const auto target = Targets().find(name);
    ASSERT_NE(target, Targets().end()) << "no fuzz target for " << folder.path();
    for (const auto& input : std::filesystem::directory_iterator(folder.path())) {
      SCOPED_TRACE(input.path().string());
      EXPECT_EQ(target->second(testing::ReadAll(input.path())), "");
    }
  }
}

TEST(RegressionTest, SavedFuzzInputsPassTheirTargets) {
  Replay(QBEM_TEST_DATA_DIR "/regressions");
}

TEST(RegressionTest, FuzzSeedsPassTheirTargets) {
  Replay(QBEM_FUZZ_DIR "/corpus");
}

// Opening a named pipe for reading waited for a writer, so the run hung before it could say
// that the field data file is not a regular file.
TEST(RegressionTest, NamedPipeAsFieldDataFileIsRefusedAtOnce) {
  testing::ScratchFolder folder;
  const std::string pipe = folder.PathOf("te11.ex");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  try {
    ReadFieldFileText(pipe);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(testing::Contains(e.what(), "\"" + pipe + "\" is not a regular file"));
  }
}

// The level count allowed 100000 levels, but each of them crossed every cell of a rough field: a
// 61 x 61 checkerboard of -1 and 1 with the step 2E-05 would have drawn 360 million lines and run
// out of memory. The map is now refused before anything is drawn.
TEST(RegressionTest, FineStepOnARoughFieldIsRefusedBeforeDrawing) {
  testing::ScratchFolder folder;
  constexpr int kPoints = 61;
  const std::string text = testing::FieldFileText(
      kPoints, [](int i, int j) { return std::pair((i + j) % 2 ? 1.0 : -1.0, 0.0); }, {.first_item = "61"});
  Controls controls;
  controls.txtInputFileName = folder.Write("checker.ex", text);
  using namespace std::string_literals;  // moved in, not copied from a literal
  controls.txtDataXY = "61"s;
  controls.txtStepXY = "1"s;
  controls.txtContour = "2e-5"s;
  controls.Option3 = false;
  controls.Option4 = true;  // Real part
  Session session;
  ReadFieldData(session, controls);
  session.ContourStep = session.ContourInterval;
  session.FigureNumber = 1;
  Figures figures;
  try {
    contour_support::DrawMap(session, controls, figures, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(testing::Contains(e.what(),
                                  "The contour step 2E-05 (from the box \"Contour Interval (Lin/db)\") "
                                  "would draw about 359996400 contour lines"));
  }
  EXPECT_FALSE(figures.DoubleFigs.loaded());
  // A step that draws every cell's crossing, well within the bound, still draws.
  session.ContourStep = 0.01;
  EXPECT_NO_THROW(contour_support::DrawMap(session, controls, figures, nullptr));
  EXPECT_GT(figures.DoubleFigs.PeekPicture(2).lines().size(), 1'000'000u);
}

}  // namespace
}  // namespace qbem
