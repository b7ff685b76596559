// Inputs that once broke a reader, replayed on every test run: the saved inputs of
// tests/data/regressions/<target>/ and the seeds of fuzz/corpus/<target>/ go through the fuzz
// target of that name, which must find nothing wrong. Also faults found outside the fuzzers.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "fielddata/field_file.h"
#include "fuzz/targets.h"
#include "pipeline/error.h"
#include "reliability/reliability_support.h"

namespace qbem {
namespace {

using Target = std::string (*)(std::string_view);

const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets = {
      {"field_file", &fuzz::FieldFileTarget},
      {"text_to_number", &fuzz::TextToNumberTarget},
      {"pipeline", &fuzz::PipelineTarget},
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
      EXPECT_EQ(target->second(testing::ReadBytes(input.path())), "");
    }
  }
}

TEST(RegressionTest, SavedFuzzInputsPassTheirTargets) { Replay(QBEM_TEST_DATA_DIR "/regressions"); }

TEST(RegressionTest, FuzzSeedsPassTheirTargets) { Replay(QBEM_FUZZ_DIR "/corpus"); }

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
    EXPECT_TRUE(testing::HasFragment(e.what(), "\"" + pipe + "\" is not a regular file"));
  }
}

}  // namespace
}  // namespace qbem
