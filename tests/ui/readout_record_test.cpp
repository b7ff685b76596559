// The readout's record of a run: a new record is written into the memory of the one it replaces
// only when nothing else holds that one and its grid is of the same size, and it then holds
// exactly what a fresh record would.

#include "ui/readout_record.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/session_fixture.h"

namespace qbem::ui {
namespace {

void Fill(Session& s, int points, double offset) {
  qbem::testing::FillSession(s, {.data = points},
                             [offset](double x, double y) { return x + 10 * y + offset; });
  s.VisibilityTable.Allocate(s.ZData.upper_i(), s.ZData.upper_j());
  s.VisibilityTable(2, 3) = 1;
}

TEST(ReadoutRecordTest, ANewRecordTakesTheMemoryOfTheLastOnlyWhenThatIsItsOwnAndOfTheSameGrid) {
  struct Case {
    const char* name;
    int last_points, new_points;
    bool held_elsewhere;
    bool reused;
  };
  const Case cases[] = {
      {"the same grid, held by the window alone", 41, 41, false, true},
      {"the same grid, held elsewhere too", 41, 41, true, false},
      {"a smaller grid (a drag's coarse frame)", 41, 11, false, false},
      {"a bigger grid (the full frame after it)", 11, 41, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session first;
    Fill(first, c.last_points, 0);
    std::shared_ptr<const ReadoutRecord> last = takeReadoutRecord(first, 1);
    const ReadoutRecord* const last_address = last.get();
    const std::shared_ptr<const ReadoutRecord> elsewhere = c.held_elsewhere ? last : nullptr;

    Session second;
    Fill(second, c.new_points, 0.5);
    second.PhasorRe.Allocate(3, 3);  // a grid the readout never reads: set aside, not copied
    const std::shared_ptr<const ReadoutRecord> record = takeReadoutRecord(second, 0, std::move(last));

    EXPECT_EQ(record.get() == last_address, c.reused);
    EXPECT_EQ(record->hidden_line, 0);
    EXPECT_TRUE(record->drawn_from.ZData == second.ZData);
    EXPECT_TRUE(record->drawn_from.VisibilityTable == second.VisibilityTable);
    EXPECT_FALSE(record->drawn_from.PhasorRe.allocated());
    EXPECT_TRUE(second.PhasorRe.allocated());  // and put back
    if (elsewhere != nullptr) {                // the other holder still reads the first run
      EXPECT_TRUE(elsewhere->drawn_from.ZData == first.ZData);
      EXPECT_EQ(elsewhere->hidden_line, 1);
    }
  }
}

}  // namespace
}  // namespace qbem::ui
