// Mapped input files: the bytes survive moves, a file with nothing to map is left to a plain read,
// and the guard against a file that shrinks while mapped frees its slot with each mapping, so it
// still holds after many files have come and gone (more at once than it has slots, too).

#include "io/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace qbem {
namespace {

using testing::ScratchFolder;

std::optional<MappedFile> Map(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  std::optional<MappedFile> mapped = MapWholeFile(fd, static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  ::close(fd);  // the mapping outlives the descriptor
  return mapped;
}

TEST(MappedFileTest, BytesSurviveMovesAndAnEmptyFileIsNotMapped) {
  ScratchFolder dir;
  std::optional<MappedFile> mapped = Map(dir.Write("a.ex", "1,2\r\n3,4\r\n"));
  ASSERT_TRUE(mapped.has_value());
  EXPECT_TRUE(mapped->mapped());
  MappedFile moved = std::move(*mapped);
  EXPECT_EQ(moved.view(), "1,2\r\n3,4\r\n");
  MappedFile assigned(std::string("read whole"));
  assigned = std::move(moved);  // lets go of the bytes it held, takes the mapping
  EXPECT_EQ(assigned.view(), "1,2\r\n3,4\r\n");
  EXPECT_TRUE(assigned.mapped());

  EXPECT_FALSE(Map(dir.Write("empty.ex", "")).has_value());
  EXPECT_EQ(MappedFile(std::string("5,6")).view(), "5,6");
}

// 40 files mapped at once, more than the guard's 16 slots: all read, the first 16 are guarded.
// Once they are gone, the next 16 are guarded again (no slot was kept by a mapping that went, nor
// by a moved-from one), and a guarded file cut short under its mapping reads as NUL bytes past its
// new end instead of raising SIGBUS.
TEST(MappedFileTest, TheShrinkGuardFreesItsSlotsAsMappingsGo) {
  ScratchFolder dir;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::string text(static_cast<std::size_t>(4 * page), '7');
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<MappedFile> held;
    for (int k = 0; k < 40; ++k) {
      std::optional<MappedFile> mapped = Map(dir.Write("f" + std::to_string(k) + ".ex", text));
      ASSERT_TRUE(mapped.has_value());
      held.push_back(std::move(*mapped));
      EXPECT_EQ(held.back().guarded(), k < 16) << k;
    }
    for (const MappedFile& file : held) ASSERT_EQ(file.view(), text);
  }
  const std::string path = dir.Write("shrinks.ex", text);
  std::optional<MappedFile> mapped = Map(path);
  ASSERT_TRUE(mapped.has_value() && mapped->guarded());
  ASSERT_EQ(::truncate(path.c_str(), page), 0);
  const std::string_view bytes = mapped->view();
  EXPECT_EQ(bytes.substr(0, static_cast<std::size_t>(page)), text.substr(0, static_cast<std::size_t>(page)));
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(2 * page)),
            std::string(static_cast<std::size_t>(2 * page), '\0'));
}

}  // namespace
}  // namespace qbem
