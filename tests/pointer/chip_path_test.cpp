/*
 * Checks that the chips listed for a straight line between two pixels leave out the chip it starts
 * in and finish with the one it ends in. Short lines run both ways against a table; one very long
 * line is followed step by step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pointer/chip_path.h"

namespace {

using pointer::ChipAt;

TEST(ChipPath, TheChipsALineCrossesInOrder)
{
    struct Case {
        const char* what;
        int from_x, from_y, to_x, to_y;
        std::vector<ChipAt> chips;
    };
    // Beside the corner, the line has only reached y 31.5 at x 32, so it enters (1, 0) before (1,
    // 1).
    const Case cases[] = {
        {"within one chip", 1, 1, 31, 30, {}},
        {"to the next chip", 31, 5, 32, 5, {{1, 0}}},
        {"a row, left to right", 16, 16, 16 + 4 * 32, 16, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"a column, upwards", 5, 100, 5, 2, {{0, 2}, {0, 1}, {0, 0}}},
        {"shallow: one step down on the way", 0, 0, 95, 40, {{1, 0}, {2, 0}, {2, 1}}},
        {"through a corner exactly: diagonal", 15, 15, 48, 48, {{1, 1}}},
        {"just beside the corner: through the chip beside it", 15, 15, 49, 48, {{1, 0}, {1, 1}}},
        {"negative places: floor, not truncation", 5, 5, -40, 5, {{-1, 0}, {-2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pointer::chips_crossed(c.from_x, c.from_y, c.to_x, c.to_y, 32), c.chips);
        // Backwards, the same chips the other way round, the start's own chip
        // last instead of the end's.
        std::vector<ChipAt> back(c.chips.rbegin(), c.chips.rend());
        if (!back.empty()) {
            // For the column from y 100 to 2, the reversed list loses (0, 0), where the way back
            // starts, and gains (0, 3).
            back.erase(back.begin());
            back.push_back(pointer::chip_of(c.from_x, c.from_y, 32));
        }
        EXPECT_EQ(pointer::chips_crossed(c.to_x, c.to_y, c.from_x, c.from_y, 32), back);
    }
}

TEST(ChipPath, EveryStepIsToANeighbourAcrossTheWholeRangeOfPlaces)
{
    // Corner to corner of the range the window reports.
    const std::vector<ChipAt> chips = pointer::chips_crossed(-32768, -32768, 32767, 20000, 32);
    // Calling back() on an empty vector is undefined, so stop here.
    ASSERT_FALSE(chips.empty());
    EXPECT_EQ(chips.back(), pointer::chip_of(32767, 20000, 32));
    ChipAt at = pointer::chip_of(-32768, -32768, 32);
    for (const ChipAt& next : chips) {
        ASSERT_LE(std::abs(next.col - at.col), 1);
        ASSERT_LE(std::abs(next.row - at.row), 1);
        // A repeated chip would pass both distance checks above.
        ASSERT_FALSE(next == at);
        at = next;
    }
}

}  // namespace
