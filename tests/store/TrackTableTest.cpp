/*
 * Checks TrackTable on rows made by TJvCsvDataSet::ParseLine. It orders rows by GPS time and walks
 * them with a cursor. It filters with a callback for each accepted record and keeps bookmarks. It
 * places inserted records within the filtered view, and it sends tableReset to its observer only
 * when the outermost disableControls is matched by enableControls.
 */
#include "ClientDataSet.h"
#include "JvCsvData.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

TrackRecord rec(const char* line) { return TJvCsvDataSet::ParseLine(line); }

// Counts tableReset notices so the test can see exactly when the table asks its observer to
// reload.
struct CountingObserver : TableObserver {
    int resets = 0;
    void tableReset() override { ++resets; }
};

} // namespace

TEST(TrackTable, OrdersByTimeStableWithEmptyTimesFirst)
{
    TrackTable t;
    std::vector<TrackRecord> rows;
    rows.push_back(rec("2008/05/21 10:00:02,,,,,,,1,1"));
    rows.push_back(rec("2008/05/21 10:00:01,,,,,,,1,2"));
    rows.push_back(rec(",,,,,,,1,3"));
    rows.push_back(rec("2008/05/21 10:00:01,,,,,,,1,4"));
    t.open(std::move(rows));
    std::vector<int> order;
    for (t.first(); !t.eof(); t.next())
        order.push_back(t.current().journeyIndex());
    // Journey indexes trace the order. The row without a time (3) comes first, and the two rows at
    // 10:00:01 keep their input order, 2 before 4.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 4, 1}));
}

TEST(TrackTable, FilterBookmarksInsertAndControls)
{
    TrackTable t;
    CountingObserver observer;
    t.setObserver(&observer);
    std::vector<TrackRecord> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(rec(("2008/05/21 10:00:0" + std::to_string(i) + ",,,,,,," +
                            std::to_string(i % 2 + 1) + ",1").c_str()));
    t.open(std::move(rows));
    // Opening the rows sends exactly one reset.
    EXPECT_EQ(observer.resets, 1);

    t.disableControls();
    t.disableControls();
    int seen = 0;
    t.applyFilter([](const TrackRecord& r) { return r.mode() == 2; },
                  [&](const TrackRecord&) { ++seen; });
    t.enableControls();
    EXPECT_EQ(observer.resets, 1) << "no reset while controls are still off";
    t.enableControls();
    EXPECT_EQ(observer.resets, 2);
    // The callback ran once for each accepted record. Modes alternate 1, 2, 1, …, so only the rows
    // at seconds 1, 3 and 5 have mode 2.
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(t.recordCount(), 3);

    t.moveTo(1);
    const auto mark = t.bookmark();
    t.last();
    ASSERT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t.recNo(), 1);

    // A copy at the same time goes after the original, and into the view when the filter takes it.
    TrackRecord copy = t.current();
    copy.setFileName("a.jpg");
    EXPECT_EQ(t.insert(copy), 2);
    EXPECT_EQ(t.at(2).fileName(), "a.jpg");
    ASSERT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t.recNo(), 1);
    TrackRecord other = rec("2008/05/21 10:00:09,,,,,,,1,1");
    // This row has mode 1, which the filter rejects, so insert gives -1. Both inserted records
    // still count: the total goes from 6 to 8.
    EXPECT_EQ(t.insert(other), -1);
    EXPECT_EQ(t.totalCount(), 8);

    t.clearFilter();
    EXPECT_EQ(t.recordCount(), 8);
    t.close();
    EXPECT_FALSE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
}
