#include "export/xy_data_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/progress.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::ReadAll;
using testing::ScratchFolder;

TEST(XYDataFileTest, PointLineUsesPrintZones) {
  EXPECT_EQ(PointLineText(1, -2), " 1            -2");
  EXPECT_EQ(PointLineText(-1.25, 0.5), "-1.25          0.5");
  // x fills 13 columns: y still at column 15.
  EXPECT_EQ(PointLineText(-1.2345678901, 3), "-1.2345678901  3");
  // x fills a whole zone: y moves to the next zone, never touching x.
  const std::string line = PointLineText(-1.23456789012, -5);
  EXPECT_EQ(line, "-1.23456789012              -5");
  EXPECT_EQ(line.find("-5"), 28u);
}

// The point lines take a faster path for ordinary magnitudes; it must give exactly the general
// form, above all at the edges where the general form switches to the exponent notation.
TEST(XYDataFileTest, PointLineNumbersAreTheGeneralForm) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-4,
                                -1e-4,
                                std::nextafter(1e-4, 0.0),
                                1e15,
                                -1e15,
                                std::nextafter(1e15, 0.0),
                                1e14,
                                0.1,
                                0.3,
                                2.5,
                                -17.5,
                                123456789012345.67,
                                5e-324,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> exponent(-7, 17), mantissa(-1, 1);
  for (int k = 0; k < 200000; ++k) values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  for (int k = 0; k < 50000; ++k) {
    const uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  // The fast path's own digits: every bit pattern of the fixed range alike, and coordinates of
  // the size pictures have.
  std::uniform_int_distribution<uint64_t> in_range(0x3F1A36E2EB1C432DULL /* 1e-4 */,
                                                   0x430C6BF526340000ULL /* 1e15 */);
  std::uniform_real_distribution<double> coordinate(-400, 400);
  for (int k = 0; k < 300000; ++k) {
    const uint64_t bits = in_range(random) | (k % 2 == 0 ? 0 : 0x8000000000000000ULL);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    values.push_back(coordinate(random));
  }
  for (double v : values) {
    const std::string expected = NumberToSignedText(v);
    const std::string line = PointLineText(v, 1);
    ASSERT_EQ(line.substr(0, expected.size()), expected) << "value " << v;
    ASSERT_EQ(PointLineText(1, v).substr(14), expected) << "value " << v;
  }
}

TEST(XYDataFileTest, WritesCrLfRecordsAndReplacesOnClose) {
  const ScratchFolder folder;
  const auto& dir = folder.path();
  const auto path = dir / "a.xy";
  { std::ofstream(path) << "old"; }
  {
    XYDataFile xy(path.string());
    xy.WriteTextLine("xmin=-1,xmax=1,ymin=-1,ymax=1");
    xy.WriteEmptyLine();
    xy.WriteTextLine("");
    xy.WriteSegmentRecord(0, 0, 1, -1);
    EXPECT_EQ(ReadAll(path), "old");  // nothing replaces the old file before Close
    xy.Close();
  }
  EXPECT_EQ(ReadAll(path),
            "xmin=-1,xmax=1,ymin=-1,ymax=1\r\n\r\n\r\n 0             0\r\n 1            -1\r\n\r\n");
  {
    XYDataFile xy(path.string());
    xy.WriteTextLine("partial");
  }  // never closed: the good file stays
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Writes a big file of all kinds of lines mixed (many blocks) and returns the bytes that
// formatting line by line gives. Most records start where the one before ended, as the drawing's
// chains do, some of them at a short number (whose point line is shorter) or at a point that is
// only nearly the same.
std::string WriteMixedBigFile(XYDataFile& xy, int records, uint64_t seed) {
  std::string expected;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> value(-60, 60);
  double end_x = 0, end_y = 0;
  for (int k = 0; k < records; ++k) {
    double x1 = value(random), y1 = value(random), x2 = value(random), y2 = value(random);
    if (k % 7 == 3) x2 = std::round(x2), y2 = -0.0;
    if (k % 4 != 0) x1 = end_x, y1 = k % 11 == 5 ? std::nextafter(end_y, 100.0) : end_y;
    end_x = x2, end_y = y2;
    switch (k % 97) {
      case 0:
        xy.WriteTextLine("line " + std::to_string(k));
        expected += "line " + std::to_string(k) + "\r\n";
        break;
      case 1:
        xy.WritePointLine(x1, y1);
        xy.WriteEmptyLine();
        expected += PointLineText(x1, y1) + "\r\n\r\n";
        break;
      default:
        xy.WriteSegmentRecord(x1, y1, x2, y2);
        expected += PointLineText(x1, y1) + "\r\n" + PointLineText(x2, y2) + "\r\n\r\n";
        if (k % 5 == 2) {
          // Twice in a row, as the two-figure contour files hold their records; now and then with
          // the last value one step off, which a copy of the last record's text must not hide.
          const double again_y2 = k % 10 == 7 ? std::nextafter(y2, 100.0) : y2;
          xy.WriteSegmentRecord(x1, y1, x2, again_y2);
          expected += PointLineText(x1, y1) + "\r\n" + PointLineText(x2, again_y2) + "\r\n\r\n";
          end_y = again_y2;
        }
    }
  }
  return expected;
}

// A big file is formatted in blocks on worker threads: the bytes must be those of formatting
// line by line, in order, across every block boundary and with all kinds of lines mixed
// (records repeated among them).
TEST(XYDataFileTest, BigFilesAreTheSameAsLineByLine) {
  const ScratchFolder folder;
  const auto path = folder.path() / "big.xyb";
  XYDataFile xy(path.string());
  const std::string expected = WriteMixedBigFile(xy, 120000, 7);
  xy.Close();
  EXPECT_TRUE(ReadAll(path) == expected);
}

// A grid of points for runs of whole segments, as a wireframe's drawing hands them over.
class GridSource final : public XYPointSource {
 public:
  GridSource(uint32_t points, uint64_t seed) : values_(2 * std::size_t{points}) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-400, 400);
    for (std::size_t k = 0; k < values_.size(); ++k) {
      values_[k] = k % 13 == 4 ? std::round(value(random)) : k % 17 == 6 ? -0.0 : value(random);
    }
  }
  std::string Text(uint32_t k) const { return PointLineText(values_[2 * k], values_[2 * k + 1]) + "\r\n"; }
  const double* point(uint32_t k) const { return &values_[2 * std::size_t{k}]; }

  void WrittenPoints(uint32_t first, uint32_t stride, uint32_t count, double* out) const override {
    for (uint32_t k = 0; k < count; ++k) {
      out[2 * k] = values_[2 * (first + k * stride)];
      out[2 * k + 1] = values_[2 * (first + k * stride) + 1];
    }
  }

 private:
  std::vector<double> values_;
};

// Runs of whole segments give the bytes of their records written one by one: along and across
// the grid, longer than a block, and next to records that start where a run ended (whose first
// point line is then copied).
TEST(XYDataFileTest, RunsOfWholeSegmentsAreTheSameAsTheirRecords) {
  constexpr uint32_t kSide = 3001;  // a run along a whole line is longer than a block
  const ScratchFolder folder;
  const auto path = folder.path() / "runs.xyb";
  XYDataFile xy(path.string());
  std::string expected;
  const auto grid = std::make_shared<const GridSource>(kSide * 40, 11);
  const auto expect_run = [&](uint32_t first, uint32_t stride, uint32_t segments) {
    for (uint32_t k = 0; k < segments; ++k) {
      expected += grid->Text(first + k * stride) + grid->Text(first + (k + 1) * stride) + "\r\n";
    }
  };
  const auto length = [](uint32_t line) { return line % 5 == 2 ? 7 : kSide - 1; };
  for (uint32_t line = 0; line < 40; ++line) {
    expect_run(line * kSide, 1, length(line));
    const double* end = grid->point(line * kSide + length(line));
    expected += PointLineText(end[0], end[1]) + "\r\n" + PointLineText(1.5, -2.25) + "\r\n\r\n";
    if (line < 39) expect_run(line, kSide, 1);
  }
  expect_run(5, 7, 1000);  // a long run with a step, fetched in several pieces
  xy.WriteLater(
      [grid, length](XYDataFile::LaterLines& out) {
        for (uint32_t line = 0; line < 40; ++line) {
          out.WriteSegmentRun(*grid, line * kSide, 1, length(line));  // along a column
          const double* end = grid->point(line * kSide + length(line));
          out.WriteSegmentRecord(end[0], end[1], 1.5, -2.25);         // a piece from where the run ended
          if (line < 39) out.WriteSegmentRun(*grid, line, kSide, 1);  // across the columns
          out.WriteSegmentRun(*grid, line * kSide + 100, 1, 0);       // empty: nothing
        }
        out.WriteSegmentRun(*grid, 5, 7, 1000);
      },
      0);  // no progress is asked of the file
  xy.Close();
  EXPECT_TRUE(ReadAll(path) == expected);
}

// A later writing's records come after everything written before it and before anything written
// after it, and the file keeps what the writing holds (here its point source) until it is done.
TEST(XYDataFileTest, ALaterWritingKeepsItsPlaceInTheFile) {
  const ScratchFolder folder;
  const auto path = folder.path() / "later.xyb";
  XYDataFile xy(path.string());
  xy.WriteTextLine("before");
  std::string expected = "before\r\n";
  auto grid = std::make_shared<const GridSource>(2001 * 30, 5);
  for (uint32_t line = 0; line < 30; ++line) {
    for (uint32_t k = 0; k < 2000; ++k) {
      expected += grid->Text(line * 2001 + k) + grid->Text(line * 2001 + k + 1) + "\r\n";
    }
    expected += PointLineText(line, 0.5) + "\r\n" + PointLineText(-0.25, line) + "\r\n\r\n";
  }
  xy.WriteLater(
      [grid](XYDataFile::LaterLines& out) {
        for (uint32_t line = 0; line < 30; ++line) {
          out.WriteSegmentRun(*grid, line * 2001, 1, 2000);
          out.WriteSegmentRecord(line, 0.5, -0.25, line);
        }
      },
      0);
  grid.reset();  // only the later writing holds it now
  xy.WriteTextLine("after");
  expected += "after\r\n";
  xy.Close();
  EXPECT_TRUE(ReadAll(path) == expected);
}

// What fails in a later writing is the file's error at Close.
TEST(XYDataFileTest, AFailedLaterWritingIsThrownAtClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    XYDataFile xy("/dev/full");
    auto grid = std::make_shared<const GridSource>(1001 * 200, 3);
    xy.WriteLater(
        [grid](XYDataFile::LaterLines& out) {
          for (uint32_t line = 0; line < 200; ++line) out.WriteSegmentRun(*grid, line * 1001, 1, 1000);
        },
        0);
    xy.Close();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
}

// The progress of a file's writing as Finish reports it, and a later writing that waits on it: the
// writing goes one block further at each report, so every block written while Finish waits is
// reported, however the threads run. The `cancel_at`-th report throws RunCancelled instead.
class BlockByBlock final : public StageProgress {
 public:
  explicit BlockByBlock(std::size_t cancel_at = 0) : cancel_at_(cancel_at) {}
  void Advance(double fraction) override {
    std::unique_lock lock(mutex_);
    if (++calls_ == cancel_at_) throw RunCancelled("cancelled");
    fractions_.push_back(fraction);
    lock.unlock();
    moved_.notify_all();
  }
  // For the later writing: until `reports` reports have come, or the test lets it go on.
  void WaitFor(std::size_t reports) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(moved_.wait_for(lock, std::chrono::seconds(60),
                                [&] { return fractions_.size() >= reports || released_; }));
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    moved_.notify_all();
  }
  std::vector<double> fractions() {
    std::lock_guard lock(mutex_);
    return fractions_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable moved_;
  std::vector<double> fractions_;
  std::size_t calls_ = 0, cancel_at_;
  bool released_ = false;
};

constexpr int kReportedBlocks = 8;
constexpr uint32_t kRecordsPerBlock = XYBlock::kLines / 3;  // a block's worth of records

// Block k of the later writing starts once k + 1 reports have come: the one at Finish's start, then
// one for each block written (the first record of block k hands block k - 1 to the writer).
void WriteBlockByBlock(XYDataFile::LaterLines& out, BlockByBlock& progress, int& blocks_begun) {
  for (int k = 0; k < kReportedBlocks; ++k) {
    ++blocks_begun;
    for (uint32_t r = 0; r < kRecordsPerBlock; ++r) {
      out.WriteSegmentRecord(k, r, -k, -double(r));
      if (r == 0) progress.WaitFor(static_cast<std::size_t>(k) + 1);
    }
  }
}

// Regression: Finish waited for the later writing without a word, so an exporting run's progress
// stood at its end while a big file was written out.
TEST(XYDataFileTest, FinishReportsTheLaterWritingBlockByBlock) {
  const ScratchFolder folder;
  const auto path = folder.path() / "reported.xya";
  BlockByBlock progress;
  int blocks_begun = 0;
  {
    XYDataFile xy(path.string());
    xy.WriteLater([&](XYDataFile::LaterLines& out) { WriteBlockByBlock(out, progress, blocks_begun); },
                  3.0 * kReportedBlocks * kRecordsPerBlock);
    xy.Close(&progress);
  }
  // At once, then after each block but the last, which Finish itself hands on.
  std::vector<double> expected;
  for (int k = 0; k < kReportedBlocks; ++k) expected.push_back(double(k) / kReportedBlocks);
  EXPECT_EQ(progress.fractions(), expected);
  std::string text;
  for (int k = 0; k < kReportedBlocks; ++k) {
    for (uint32_t r = 0; r < kRecordsPerBlock; ++r)
      text += PointLineText(k, r) + "\r\n" + PointLineText(-k, -double(r)) + "\r\n\r\n";
  }
  EXPECT_TRUE(ReadAll(path) == text);
}

// A report that throws (the user's Cancel) ends Finish at once: the later writing stops at its next
// block, and the file in place keeps its old bytes, with no temporary left beside it.
TEST(XYDataFileTest, ACancelWhileFinishWaitsDropsTheRestOfTheWriting) {
  const ScratchFolder folder;
  const auto path = folder.path() / "kept.xya";
  {
    std::ofstream old(path, std::ios::binary);
    old << "old\r\n";
  }
  BlockByBlock progress(3);  // after the first two blocks are written
  int blocks_begun = 0;
  {
    XYDataFile xy(path.string());
    xy.WriteLater([&](XYDataFile::LaterLines& out) { WriteBlockByBlock(out, progress, blocks_begun); },
                  3.0 * kReportedBlocks * kRecordsPerBlock);
    EXPECT_THROW(xy.Close(&progress), RunCancelled);
    progress.Release();  // the writing, waiting for a report that never comes, goes on
  }
  // It began block 3, whose first record handed block 2 on: the first block after the cancel.
  EXPECT_EQ(blocks_begun, 4);
  EXPECT_EQ(progress.fractions(), (std::vector<double>{0, 1.0 / kReportedBlocks}));
  EXPECT_EQ(ReadAll(path), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

int ThreadsOfThisProcess() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

// The threads of this process, given a moment to settle to `most` or fewer (a thread that ended
// with a job would go within milliseconds; kept threads never do, so waiting hides none of them).
int ThreadsOnceReplacedFilesAreClosed(int most) {
  int now = ThreadsOfThisProcess();
  for (int tick = 0; tick < 500 && now > most; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = ThreadsOfThisProcess();
  }
  return now;
}

// The formatting and writing threads are kept from file to file: after the first big file the
// files that follow start no thread of their own, and neither a file dropped half-written nor one
// whose write failed leaves anything behind that changes the next file's bytes. The release of a
// replaced file's blocks runs on a kept thread on its own; on a busy machine it may still hold
// that thread when the next file starts, which then takes one more kept thread. Those are kept
// too, so over four files the count may rise by fewer than one thread a file, never by a file's
// worth of threads.
TEST(XYDataFileTest, BigFilesShareKeptThreads) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "no /proc";
  const ScratchFolder folder;
  const auto path = folder.path() / "big.xyb";
  {
    XYDataFile xy(path.string());
    const std::string expected = WriteMixedBigFile(xy, 200000, 1);
    xy.Close();
    ASSERT_TRUE(ReadAll(path) == expected);
  }
  const int threads = ThreadsOfThisProcess();
  {
    XYDataFile dropped((folder.path() / "dropped.xyb").string());
    WriteMixedBigFile(dropped, 100000, 2);
    EXPECT_EQ(ThreadsOfThisProcess(), threads);  // the ones the first file left waiting do the work
  }
  if (std::filesystem::exists("/dev/full")) {
    XYDataFile full("/dev/full");
    EXPECT_THROW(
        {
          WriteMixedBigFile(full, 200000, 3);
          full.Close();
        },
        Error);
  }
  for (uint64_t seed : {4, 5, 6, 7}) {
    XYDataFile xy(path.string());
    const std::string expected = WriteMixedBigFile(xy, 150000, seed);
    xy.Close();
    EXPECT_TRUE(ReadAll(path) == expected) << "seed " << seed;
  }
  EXPECT_LE(ThreadsOnceReplacedFilesAreClosed(threads + 3), threads + 3);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "dropped.xyb"));
}

// A child process made by fork() has none of the kept threads: its big files still come out
// whole, and it exits without waiting for threads it does not have.
TEST(XYDataFileTest, AForkedChildWritesBigFilesOfItsOwn) {
  const ScratchFolder folder;
  const auto path = folder.path() / "child.xyb";
  {
    XYDataFile warm((folder.path() / "warm.xyb").string());
    WriteMixedBigFile(warm, 50000, 8);
    warm.Close();
  }
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    bool same = false;
    try {
      XYDataFile xy(path.string());
      const std::string expected = WriteMixedBigFile(xy, 100000, 9);
      xy.Close();
      same = ReadAll(path) == expected;
    } catch (...) {
    }
    std::exit(same ? 0 : 1);  // exit, not _exit: the process's own ending must not hang
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(XYDataFileTest, AReplacedFileKeepsItsPermissions) {
  const ScratchFolder folder;
  const auto& dir = folder.path();
  const auto path = dir / "shared.xyb";
  std::ofstream(path) << "old";
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read);
  const auto before = fs::status(path).permissions();
  XYDataFile xy(path.string());
  xy.WriteTextLine("new");
  xy.Close();
  EXPECT_EQ(fs::status(path).permissions(), before);
  EXPECT_EQ(ReadAll(path), "new\r\n");
}

// A write that fails on the writer thread, with blocks still being formatted and gathered,
// reaches the drawing thread as the file's error (at a later block or at Close), and a file
// dropped after its error ends its threads.
TEST(XYDataFileTest, AFailedWriteOfABigFileIsThrownToTheDrawing) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    XYDataFile xy("/dev/full");
    for (int k = 0; k < 400000; ++k) xy.WriteSegmentRecord(k, -k, k + 0.5, 3.25);
    xy.Close();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
}

TEST(XYDataFileTest, UnwritableTargetsFailWithTheFileName) {
  try {
    XYDataFile xy("/nonexistent-folder/x.xyb");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/x.xyb"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qbem
