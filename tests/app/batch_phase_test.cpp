// qbem-batch at a phase of the cycle, its cuts and its animation, from the shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/batch_run.h"
#include "support/test_files.h"

#ifdef QBEM_BATCH_EXE

namespace qbem {
namespace {

using testing::BatchRun;
using testing::ReadAll;
using testing::RunBatchIn;
using testing::ScratchFolder;

// A field whose real and imaginary parts differ everywhere, so a phase that mixed them would show.
std::string PhasedField(int n) {
  std::string text = "1, " + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      text += std::to_string((i * 3 + j * j) % 11) + ".25, " + std::to_string((i + 2 * j) % 7) + ".5\r\n";
    }
  }
  return text;
}

// The real part's export files come out the same, byte for byte, at phase 0 and at a whole turn.
TEST(BatchPhaseTest, RealPartAtPhaseZeroWritesTheRealPartsFiles) {
  ScratchFolder dir;
  dir.Write("f.ex", PhasedField(9));
  const char* files[] = {"f.xyc", "f.gpc", "f.xya", "f.gpa"};
  const auto run = [&](const std::string& phase) {
    const BatchRun batch = RunBatchIn(dir.path(), "f.ex --quantity real --output f " + phase);
    EXPECT_EQ(batch.exit_code, 0) << batch.err;
    std::string all;
    for (const char* file : files) all += ReadAll(dir / file) + '\f';
    return all;
  };
  const std::string plain = run("");
  ASSERT_GT(plain.size(), 100u);
  EXPECT_TRUE(run("--phase 0") == plain);
  EXPECT_TRUE(run("--phase=360") == plain);
  EXPECT_FALSE(run("--phase 45") == plain);
  const BatchRun bad = RunBatchIn(dir.path(), "f.ex --phase east");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--phase needs an angle in degrees"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace qbem

#endif  // QBEM_BATCH_EXE
