#include "fielddata/field_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "fielddata/field_test_util.h"
#include "fielddata/memory_check.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::ScratchFolder;

// Parses a 2 x 2 file text into its Real part (or another quantity).
Grid2D<double> Parse(const std::string& text, FieldQuantity quantity = FieldQuantity::kRealPart, int n = 2) {
  Grid2D<double> full;
  ParseFieldData(text, "f.ex", n, n, quantity, full);
  return full;
}

std::string ParseError(const std::string& text, FieldQuantity quantity = FieldQuantity::kRealPart,
                       int n = 2) {
  try {
    Parse(text, quantity, n);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(FieldFileTest, SeparatorsLineEndsAndSignsAllReadTheSameGrid) {
  // Points (1,1), (1,2), (2,1), (2,2) hold real parts 1, -2, 0.5, 300 in every spelling.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF, one pair a line", "2,2\r\n1,0\r\n-2,0\r\n0.5,0\r\n3E2,0\r\n"},
      {"LF only", "2,2\n1,0\n-2,0\n0.5,0\n3e2,0\n"},
      {"CR only", "2,2\r1,0\r-2,0\r.5,0\r300,0\r"},
      {"one line, commas", "2,2,1,0,-2,0,0.5,0,300,0"},
      {"blanks separate", " 2  2\t 1 0 -2 0 .5 0 300 0 "},
      {"blank and comma together", "2 , 2 ,\r\n 1 , 0 ,-2, 0\r\n\r\n\r\n0.5 ,0,\n300,0"},
      {"leading plus", "+2,+2,+1,+0,-2,0,+.5,0,+3.0E+02,-0"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "2,2\r\n1,0\r\n-2,0\r\n0.5,0\r\n300,0\r\n"},
      {"junk after the last pair is not read", "2,2,1,0,-2,0,0.5,0,300,0,abc,,\"x\"\x1A"},
      {"underflow reads 0", "2,2,1,1e-999,-2,0,0.5,-1e-400,300,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Grid2D<double> full = Parse(c.text);
    ASSERT_EQ(full.upper_i(), 2u);
    ASSERT_EQ(full.upper_j(), 2u);
    EXPECT_EQ(full(1, 1), 1);
    EXPECT_EQ(full(1, 2), -2);
    EXPECT_EQ(full(2, 1), 0.5);
    EXPECT_EQ(full(2, 2), 300);
  }
}

TEST(FieldFileTest, QuantitiesTakeTheImaginaryPartInSinglePrecision) {
  const std::string text = "1,1\r\n3,4\r\n";
  EXPECT_EQ(Parse(text, FieldQuantity::kAmplitude, 1)(1, 1), 5);
  EXPECT_EQ(Parse(text, FieldQuantity::kIntensity, 1)(1, 1), 25);
  EXPECT_EQ(Parse(text, FieldQuantity::kRealPart, 1)(1, 1), 3);
  EXPECT_EQ(Parse(text, FieldQuantity::kImaginaryPart, 1)(1, 1), 4);

  // 0.1 is not a float: the sum uses its float32 neighbour, the Imaginary part the double itself.
  const std::string tenth = "1,1\r\n0.2,0.1\r\n";
  const double im_single = static_cast<float>(0.1);
  ASSERT_NE(im_single, 0.1);
  EXPECT_EQ(Parse(tenth, FieldQuantity::kIntensity, 1)(1, 1), 0.2 * 0.2 + im_single * im_single);
  EXPECT_EQ(Parse(tenth, FieldQuantity::kAmplitude, 1)(1, 1), std::sqrt(0.2 * 0.2 + im_single * im_single));
  EXPECT_EQ(Parse(tenth, FieldQuantity::kImaginaryPart, 1)(1, 1), 0.1);
}

TEST(FieldFileTest, PairsFollowIOuterJInner) {
  // Pair number (i-1)*n + j holds (i, j) as 10*i + j.
  const Grid2D<double> full = Parse(testing::FieldText(3,
                                                       [](int i, int j) {
                                                         return std::pair{10.0 * i + j, 0.0};
                                                       }),
                                    FieldQuantity::kRealPart, 3);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(full(i, j), 10 * i + j) << i << "," << j;
  }
}

TEST(FieldFileTest, EveryDecimalReadsAsFromCharsReadsIt) {
  // Short decimals are read without from_chars: they must come out bit for bit the same, at the
  // edges of that shortcut (2^53, 10^22, 19 digits) and for random spellings.
  std::vector<std::string> items = {"9007199254740992",
                                    "9007199254740993",
                                    "-9007199254740993e-5",
                                    "1e22",
                                    "1e23",
                                    "1E-22",
                                    "1e-23",
                                    "4.9e-324",
                                    "2.2250738585072014e-308",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.1",
                                    "-0",
                                    "0e99",
                                    "0.000000000000000000001",
                                    "123456.7e-3",
                                    "5.",
                                    ".5e1",
                                    "1e0005",
                                    "179769313486231570000000000000000000000e270",
                                    "0.30000000000000004"};
  std::mt19937_64 random(20240611);
  for (int k = 0; items.size() < 20000; ++k) {
    std::string item = random() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 19), point = static_cast<int>(random() % (digits + 2));
    for (int d = 0; d < digits; ++d) {
      if (d == point) item += '.';
      item += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) {
      item += random() % 2 ? "e" : "E";
      const int exponent = static_cast<int>(random() % 61) - 30;
      item += (exponent >= 0 && random() % 2 ? "+" : "") + std::to_string(exponent);
    }
    items.push_back(item);
  }
  const int n = 100;  // 10000 pairs
  std::string text = "100,100";
  for (const auto& item : items) text += "\r\n" + item;
  const Grid2D<double> re = Parse(text, FieldQuantity::kRealPart, n);
  const Grid2D<double> im = Parse(text, FieldQuantity::kImaginaryPart, n);
  for (std::size_t k = 0; k < items.size(); ++k) {
    double expected = 0;
    const auto result = std::from_chars(items[k].data(), items[k].data() + items[k].size(), expected);
    ASSERT_EQ(result.ec, std::errc()) << items[k];
    const std::size_t pair = k / 2, i = pair / n + 1, j = pair % n + 1;
    const double got = k % 2 ? im(i, j) : re(i, j);
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << items[k];
  }
}

TEST(FieldFileTest, HostileTextsNameTheLineAndItem) {
  struct Case {
    const char* name;
    std::string text;
    FieldQuantity quantity;
    std::string fragment;
  } cases[] = {
      {"word", "2,2\r\n1,0\r\n1,abc\r\n", FieldQuantity::kRealPart,
       "line 3, item 2: \"abc\" is not a number"},
      {"hex prefix", "2,2\r\n&H10,0\r\n", FieldQuantity::kRealPart,
       "line 2, item 1: \"&H10\" is not a number"},
      {"quoted text", "2,2\n\"1\",0\n", FieldQuantity::kRealPart,
       "line 2, item 1: \"\"1\"\" is not a number"},
      {"trailing letters", "2,2 1.5abc 0", FieldQuantity::kRealPart,
       "line 1, item 3: \"1.5abc\" is not a number"},
      {"Fortran exponent", "2,2\n1.0D+00,0\n", FieldQuantity::kRealPart, "line 2, item 1: \"1.0D+00\""},
      {"plus minus", "2,2,+-1,0", FieldQuantity::kRealPart, "\"+-1\" is not a number"},
      {"nan", "2,2\r\n1,0\r\n0,nan\r\n", FieldQuantity::kRealPart,
       "line 3, item 2: \"nan\" is not a finite number"},
      {"inf", "2,2\r1,0\r-inf,0\r", FieldQuantity::kRealPart,
       "line 3, item 1: \"-inf\" is not a finite number"},
      {"overflow", "2,2\n1,0\n1e999,0\n", FieldQuantity::kRealPart, "line 3, item 1: \"1e999\" is too large"},
      {"control byte", "2,2\n1,\x01\n", FieldQuantity::kRealPart,
       "line 2, item 2: \"\\x01\" is not a number"},
      {"empty item", "2,2\n1,,0\n", FieldQuantity::kRealPart, "line 2: an empty item between two commas"},
      {"comma first", ",2,2\n", FieldQuantity::kRealPart, "line 1: an empty item before the first number"},
      {"empty file", "", FieldQuantity::kRealPart, "holds no number: it must start with two header items"},
      {"header only", "2,2\r\n", FieldQuantity::kRealPart,
       "holds no value pairs after its two header items, "
       "but a grid of 2 x 2 points (\"Data X,Y\") needs 4"},
      {"lone real part", "2,2,1,0,1,0,1,0,1,", FieldQuantity::kRealPart,
       "holds only 3 value pairs and a lone real part after its two header items"},
      {"float32 overflow", "2,2\n1,1e39\n0,0\n0,0\n0,0\n", FieldQuantity::kAmplitude,
       "line 2, item 2: \"1e39\" is too large for the single precision in which Amplitude takes the "
       "imaginary part"},
      {"intensity overflow", "2,2\n0,0\n1e200,0\n0,0\n0,0\n", FieldQuantity::kIntensity,
       "line 3, item 1: \"1e200\" and its imaginary part give an Intensity beyond the range of numbers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = ParseError(c.text, c.quantity);
    EXPECT_TRUE(Contains(message, "Field data file \"f.ex\""));
    EXPECT_TRUE(Contains(message, c.fragment));
  }
  // A non-number beyond the last pair that is read is never looked at.
  EXPECT_EQ(ParseError("1,1,1,0,abc", FieldQuantity::kRealPart, 1), "(no error)");
}

// A run that reads both parts of the field (the phase angle, the real part at a phase) holds a
// second full grid while it reads, and a viewer's run that keeps the phasor holds two sampled
// grids through its drawing: the check before the run counts them where they make the peak.
TEST(FieldFileTest, TheMemoryCheckedBeforeARunCountsThePartsItReads) {
  const Controls controls;
  const int n = 801;
  const std::uint64_t grid = std::uint64_t(n + 1) * (n + 1) * sizeof(double);
  const std::uint64_t sampled = std::uint64_t(n) * n * sizeof(double);
  const std::uint64_t long_text = std::uint64_t(n) * n * 60, short_text = std::uint64_t(n) * n * 8;
  const auto need = [&](std::uint64_t file, FieldParts parts) {
    return RunMemoryNeed(file, n, 1, 1, controls, {}, parts);
  };
  // Long numbers: the reading is the peak, one grid more with both parts.
  EXPECT_EQ(need(long_text, {true, false}) - need(long_text, {}), grid);
  // Short numbers: the drawing is the peak, two sampled grids more with the phasor kept.
  EXPECT_EQ(need(short_text, {true, false}), need(short_text, {}));
  EXPECT_EQ(need(short_text, {true, true}) - need(short_text, {}), 2 * sampled);
}

TEST(FieldFileTest, HugeGridIsRefusedFromTheFileSizeBeforeAllocating) {
  // 32767 x 32767 pairs would take 8 GB per array; a small file cannot hold them, and the message
  // still counts what is there.
  const auto start = std::chrono::steady_clock::now();
  const std::string message = ParseError("3,3\r\n1,0\r\n2,0\r\n", FieldQuantity::kAmplitude, 32767);
  EXPECT_TRUE(Contains(message,
                       "holds only 2 value pairs after its two header items, but a grid of 32767 x 32767 "
                       "points (\"Data X,Y\") needs 1073676289"));
  // Even when refused early, a bad item is reported as such.
  EXPECT_TRUE(Contains(ParseError("3,3,x", FieldQuantity::kAmplitude, 32767), "\"x\" is not a number"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A big file whose first items are not numbers is refused from its first 64 KB, not after a scan
// of all of it: one endless item, and a word where the first header item stands.
TEST(FieldFileTest, AFileWrongFromItsFirstItemIsRefusedFromItsStart) {
  ScratchFolder folder;
  const struct Case {
    const char* name;
    std::string text;
    const char* fragment;
  } cases[] = {
      {"one item of 1 MB", std::string(1 << 20, '7'),
       "does not start with a number: its first item runs on past its first 65536 bytes"},
      {"a word first", "header, 61\r\n" + std::string(1 << 20, ' '), "\"header\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write("big.ex", c.text);
    try {
      CheckFieldFileStart(path, 61, FieldQuantity::kAmplitude);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_TRUE(Contains(e.what(), c.fragment)) << e.what();
    }
  }
}

TEST(FieldFileTest, UnreadableFilesAreNamed) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::string path;
    std::string fragment;
  } cases[] = {
      {"missing", folder.PathOf("none.ex"),
       "Cannot open the field data file \"" + folder.PathOf("none.ex") +
           "\": No such file or directory (looked for in the folder \"" + folder.path().string() + "\")"},
      {"missing folder", folder.PathOf("gone/none.ex"),
       "No such file or directory (the folder \"" + folder.PathOf("gone") + "\" does not exist)"},
      {"missing, relative to the working folder", "no-such-field.ex",
       "(looked for in the folder \"" + std::filesystem::current_path().string() + "\")"},
      {"folder", folder.PathOf(""), "is a folder, not a file"},
      {"device", "/dev/null", "\"/dev/null\" is not a regular file"},
      {"empty name", "", "the box \"Input File Name (*.ex etc.)\" is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadFieldFileText(c.path);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_TRUE(Contains(e.what(), c.fragment));
    }
  }
}

TEST(FieldFileTest, FileWithoutReadPermissionIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: every file is readable";
  ScratchFolder folder;
  const std::string locked = folder.Write("locked.ex", "1,1,0,0");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  try {
    ReadFieldFileText(locked);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(Contains(e.what(), "Permission denied"));
  }
}

TEST(FieldFileTest, HeaderGivesTheGridSizeOfTheSamples) {
  for (const char* name : {"te11.ex", "te11.ey", "tm01.ez", "te21.hz"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(QBEM_SAMPLES_DIR) + "/" + name;
    EXPECT_EQ(ReadFieldFileHeader(path).grid_size, 61);
    Grid2D<double> full;
    EXPECT_NO_THROW(ParseFieldData(ReadFieldFileText(path), path, 61, 61, FieldQuantity::kAmplitude, full));
  }
  ScratchFolder folder;
  EXPECT_THROW(ReadFieldFileHeader(folder.Write("one.ex", "61\r\n")), Error);
}

TEST(FieldFileTest, QuantityPrintsItsCaption) {
  std::ostringstream out;
  out << FieldQuantity::kImaginaryPart;
  EXPECT_EQ(out.str(), "Imaginary part");
}

// A big text is read in pieces on several threads: every layout of lines (a pair per line, an
// item per line so that pairs straddle the cuts, many pairs per line with commas and CR ends)
// and every quantity give the grid of the walk from the start, bit for bit.
std::string BigFieldText(int n, const char* between, const char* line_end, int items_per_line) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> value(-300, 300);
  std::string text = "1";
  text += between;
  text += std::to_string(n);
  text += line_end;
  char buf[32];
  for (long k = 0; k < 2L * n * n; ++k) {
    text.append(buf, std::to_chars(buf, buf + sizeof buf, value(random)).ptr);
    text += (k + 1) % items_per_line == 0 ? line_end : between;
  }
  return text;
}

TEST(FieldFileTest, BigTextsReadInPiecesGiveTheValuesOfOneWalk) {
  struct Case {
    const char* name;
    const char* between;
    const char* line_end;
    int items_per_line;
  };
  const Case cases[] = {{"a pair per line", " ", "\r\n", 2},
                        {"an item per line", " ", "\n", 1},
                        {"seven items per line, commas, CR", ", ", "\r", 7}};
  constexpr int kN = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = BigFieldText(kN, c.between, c.line_end, c.items_per_line);
    for (FieldQuantity quantity : {FieldQuantity::kAmplitude, FieldQuantity::kRealPart,
                                   FieldQuantity::kImaginaryPart, FieldQuantity::kIntensity}) {
      SCOPED_TRACE(quantity);
      Grid2D<double> one, pieces;
      ParseFieldData(text, "big.ex", kN, kN, quantity, one, 1);
      ParseFieldData(text, "big.ex", kN, kN, quantity, pieces, 7);
      ASSERT_EQ(std::memcmp(one.data(), pieces.data(), (kN + 1) * (kN + 1) * sizeof(double)), 0);
    }
  }
}

// Faults in a big text are reported as the walk from the start reports them, also where a run
// of separators with two commas lies across a cut between two pieces (about the middle of the
// text for two threads), and where the pairs end early.
TEST(FieldFileTest, FaultsInBigTextsAreReportedAsByOneWalk) {
  constexpr int kN = 600;
  const std::string good = BigFieldText(kN, ",", ",\n", 2);
  const auto line_end_after = [&](std::size_t at) { return good.find('\n', at) + 1; };
  std::vector<std::pair<std::string, std::string>> faulty;
  faulty.emplace_back("junk item", good.substr(0, line_end_after(good.size() / 3)) + "1.5x" +
                                       good.substr(line_end_after(good.size() / 3)));
  std::size_t at = good.size() / 2 - 200;
  for (int k = 0; k < 8; ++k) {
    at = line_end_after(at);
    faulty.emplace_back("two commas across line end " + std::to_string(k),
                        good.substr(0, at) + "," + good.substr(at));
  }
  faulty.emplace_back("too few pairs", good.substr(0, good.size() / 2));
  for (const auto& [name, text] : faulty) {
    SCOPED_TRACE(name);
    std::string one = "(no error)", pieces = "(no error)";
    Grid2D<double> full;
    try {
      ParseFieldData(text, "big.ex", kN, kN, FieldQuantity::kAmplitude, full, 1);
    } catch (const Error& e) {
      one = e.what();
    }
    try {
      ParseFieldData(text, "big.ex", kN, kN, FieldQuantity::kAmplitude, full, 2);
    } catch (const Error& e) {
      pieces = e.what();
    }
    EXPECT_NE(one, "(no error)");
    EXPECT_EQ(pieces, one);
  }
}

// A file cut short by another program after it was mapped is refused where its bytes end (the
// pages past the new end read as NUL bytes), never a crash.
TEST(FieldFileTest, AFileCutShortAfterItWasOpenedIsRefusedWhereItEnds) {
  ScratchFolder folder;
  constexpr int kN = 61;
  const std::string path = folder.Write("shrinks.ex", BigFieldText(kN, ",", "\n", 2));
  const FieldFileText text = ReadFieldFileText(path);
  // At a page's end, so that the next page is gone and not just zero-filled to the page's end.
  ASSERT_EQ(::truncate(path.c_str(), 2 * ::sysconf(_SC_PAGESIZE)), 0);
  Grid2D<double> full;
  try {
    ParseFieldData(text, path, kN, kN, FieldQuantity::kRealPart, full);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(Contains(e.what(), "\\x00\\x00")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "is not a number")) << e.what();
  }
}

// A small grid followed by a gigabyte of trailing bytes (a sparse file, so the disk holds none of
// them) is read in a child process, whose peak resident set grows by what the grid's pairs
// occupy, not by the file: the trailing bytes are never read into memory.
TEST(FieldFileTest, TrailingBytesAfterTheGridAreNotReadIntoMemory) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's shadow of the mapped file counts toward the resident set";
#endif
  ScratchFolder folder;
  constexpr int kN = 61;
  const std::string text = BigFieldText(kN, ",", "\n", 2);
  const std::string path = folder.Write("trailing.ex", text);
  constexpr off_t kTrailing = off_t{1} << 30;
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(text.size()) + kTrailing), 0);
  Grid2D<double> expected;
  ParseFieldData(text, path, kN, kN, FieldQuantity::kAmplitude, expected, 1);

  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    long long grown_kb = -1;
    try {
      Grid2D<double> full;
      ParseFieldData(ReadFieldFileText(path), path, kN, kN, FieldQuantity::kAmplitude, full);
      ::getrusage(RUSAGE_SELF, &after);
      if (std::memcmp(full.data(), expected.data(), (kN + 1) * (kN + 1) * sizeof(double)) == 0) {
        grown_kb = after.ru_maxrss - before.ru_maxrss;
      }
    } catch (...) {
    }
    [[maybe_unused]] const auto written = ::write(report[1], &grown_kb, sizeof grown_kb);
    ::_exit(0);
  }
  ::close(report[1]);
  long long grown_kb = -2;
  ASSERT_EQ(::read(report[0], &grown_kb, sizeof grown_kb), static_cast<ssize_t>(sizeof grown_kb));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GE(grown_kb, 0) << "the child could not read the grid, or read other values";
  EXPECT_LT(grown_kb, 64 * 1024) << "peak resident set grew by " << grown_kb << " kB";
  std::printf("peak resident set grew by %lld kB reading a %d x %d grid before 1 GB of trailing bytes\n",
              grown_kb, kN, kN);
}

}  // namespace
}  // namespace qbem
