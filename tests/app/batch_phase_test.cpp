// qbem-batch at a phase of the cycle, its cuts and its animation, from the shell.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/batch_run.h"
#include "support/field_file_writer.h"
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
  return testing::FieldFileText(
      n, [](int i, int j) { return std::pair((i * 3 + j * j) % 11 + 0.25, (i + 2 * j) % 7 + 0.5); },
      {.separator = ", "});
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

// --phase-angle draws and writes arg(E) in degrees, whatever --quantity says, with nothing through
// the masked points (here the zeros of one row); a run without it writes the quantity's files.
TEST(BatchPhaseTest, ThePhaseAngleWritesNoLineThroughItsMaskedPoints) {
  ScratchFolder dir;
  dir.Write("f.ex", testing::FieldFileText(9, [](int i, int j) {
              return j == 5 ? std::pair(0.0, 0.0) : std::pair(i - 5.0, 1.0 * j);
            }));
  const auto run = [&](const std::string& options) {
    const BatchRun batch = RunBatchIn(dir.path(), "f.ex --quantity real --interval 30 --output f " + options);
    EXPECT_EQ(batch.exit_code, 0) << batch.err;
    return ReadAll(dir / "f.xyc") + '\f' + ReadAll(dir / "f.xya");
  };
  const std::string real = run("");
  const std::string angle = run("--phase-angle --normalize --db 20");
  EXPECT_FALSE(angle == real);
  EXPECT_EQ(angle.find("NaN"), std::string::npos);  // as the file writes a not-a-number
  EXPECT_TRUE(run("") == real);
}

// Each --cut is a CSV beside the outputs, or in --data; the x cut of an odd grid is its centre row.
TEST(BatchPhaseTest, CutsAreWrittenAsCsvNamedAfterTheStem) {
  ScratchFolder dir;
  dir.Write("f.ex", testing::FieldFileText(5, [](int i, int j) { return std::pair(10.0 * i + j, 0.0); },
                                           {.separator = ", "}));
  std::filesystem::create_directories(dir / "out");
  const BatchRun run = RunBatchIn(
      dir.path(), "f.ex --quantity real --no-normalize --output out/f --cut x --cut circle:1 --no-write");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "out/f_cut_x.csv\nout/f_cut_circle1.csv\n");
  EXPECT_EQ(ReadAll(dir / "out/f_cut_x.csv"),
            "distance,x,y,value\r\n-2,0,2,13\r\n-1,1,2,23\r\n0,2,2,33\r\n"
            "1,3,2,43\r\n2,4,2,53\r\n");
  EXPECT_NE(ReadAll(dir / "out/f_cut_circle1.csv").find("\r\n90,2,3,34\r\n"), std::string::npos);

  const BatchRun in_data = RunBatchIn(dir.path(), "f.ex --output f --cut angle:45 --data csv --no-write");
  ASSERT_EQ(in_data.exit_code, 0) << in_data.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "csv/f_cut_angle45.csv")) << in_data.out;

  const BatchRun too_big = RunBatchIn(dir.path(), "f.ex --output f --cut circle:3 --no-write");
  EXPECT_EQ(too_big.exit_code, 1);
  EXPECT_NE(too_big.err.find("at most 2 grid units"), std::string::npos) << too_big.err;
  const BatchRun unknown = RunBatchIn(dir.path(), "f.ex --cut diagonal");
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("--cut: The cut \"diagonal\" is not one of the cuts"), std::string::npos)
      << unknown.err;
}

#ifdef QBEM_BATCH_WITH_RENDER
// The chunks of a PNG file, (type, data), as they stand.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + k]));
    };
    const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

// --animate N writes N pictures named after their phase and one animated PNG whose frames carry
// exactly those pictures' header and compressed pixels, so each frame decodes to its picture.
TEST(BatchPhaseTest, AnAnimationWritesItsFramesAndAnAnimatedPngOfThem) {
  ScratchFolder dir;
  dir.Write("f.ex", PhasedField(9));
  const BatchRun run =
      RunBatchIn(dir.path(), "f.ex --quantity real --output f --animate 4 --fps 8 --png pics --no-write");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const char* frames[] = {"f-double-phase000.png", "f-double-phase090.png", "f-double-phase180.png",
                          "f-double-phase270.png"};
  for (const char* frame : frames)
    EXPECT_NE(run.out.find(std::string("pics/") + frame + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pics/f-double.apng\n"), std::string::npos);
  EXPECT_FALSE(ReadAll(dir.path() / "pics" / frames[0]) == ReadAll(dir.path() / "pics" / frames[1]));

  const auto apng = Chunks(ReadAll(dir / "pics/f-double.apng"));
  ASSERT_GE(apng.size(), 3u);
  EXPECT_EQ(apng[0].first, "IHDR");
  EXPECT_EQ(apng[1].first, "acTL");
  EXPECT_EQ(apng[1].second, std::string("\0\0\0\4\0\0\0\0", 8));  // 4 frames, played forever
  EXPECT_EQ(apng.back().first, "IEND");
  // Frame k: an fcTL with the running sequence number and 125/1000 s, then its data.
  std::uint32_t sequence = 0;
  std::size_t at = 2;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(frames[k]);
    const auto picture = Chunks(ReadAll(dir.path() / "pics" / frames[k]));
    EXPECT_EQ(picture[0].second, apng[0].second);
    while (at < apng.size() && apng[at].first != "fcTL") ++at;
    ASSERT_LT(at, apng.size());
    const std::string& control = apng[at].second;
    EXPECT_EQ(static_cast<unsigned char>(control[3]), sequence++);
    EXPECT_EQ(control.substr(20, 4), std::string("\0\x7d\x03\xe8", 4));
    std::string frame_data, picture_data;
    for (++at; at < apng.size() && apng[at].first != "fcTL" && apng[at].first != "IEND"; ++at) {
      const std::string& data = apng[at].second;
      if (k == 0) {
        EXPECT_EQ(apng[at].first, "IDAT");
        frame_data += data;
      } else {
        EXPECT_EQ(apng[at].first, "fdAT");
        EXPECT_EQ(static_cast<unsigned char>(data[3]), sequence++);
        frame_data += data.substr(4);
      }
    }
    for (const auto& [type, data] : picture) {
      if (type == "IDAT") picture_data += data;
    }
    EXPECT_TRUE(frame_data == picture_data);
  }
  const BatchRun without_png = RunBatchIn(dir.path(), "f.ex --animate 4");
  EXPECT_EQ(without_png.exit_code, 2);
  EXPECT_NE(without_png.err.find("--animate needs --png DIR"), std::string::npos) << without_png.err;
}
#endif  // QBEM_BATCH_WITH_RENDER

}  // namespace
}  // namespace qbem

#endif  // QBEM_BATCH_EXE
