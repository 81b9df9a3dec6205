/*
 * Checks TdmTervin's view filtering by loading logger lines from a private TempFolder, picking a
 * view through FilterMode and its companion fields, and calling LogFiltering. The record counts
 * and statistics it leaves (distance, moving seconds, average and maximum speed, altitudes, time
 * texts) are compared with values worked out by hand or by an independent pass over the same
 * points. Loaded bundles the folder with a data module, and line builds one logger line for
 * 2008/05/21. Further tests cover the TimeSpend helpers, a failed load, repeated filterings and
 * the threaded first filtering.
 */
#include "CheckedConvert.h"
#include "DataModuleTervin.h"
#include "StoreTestUtil.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::TempFolder;

namespace {

// A data module loaded from log lines, with settings of its own.
struct Loaded {
    // Each line gets a CRLF ending, and the unit is set before LoadTlg so the load already sees
    // it.
    explicit Loaded(const std::vector<std::string>& lines, int32_t unit = 0)
    {
        std::string bytes;
        for (const auto& l : lines)
            bytes += l + "\r\n";
        dm.MesureUnit = unit;
        dm.LoadTlg(dir.write("gps_log.tlg", bytes));
    }
    void filter(int32_t mode)
    {
        dm.FilterMode = mode;
        dm.LogFiltering();
    }
    // Members are built in declaration order and destroyed in reverse, so the settings folder
    // exists before the data module is built and outlives it.
    TempFolder dir;
    TdmTervin dm;
};

// The three trailing empty fields leave path, file name and the last field empty. Mode and journey
// default to 1.
std::string line(const char* time, const char* lon, const char* ew, const char* lat, const char* ns,
                 const char* alt, const char* speed, int mode = 1, int journey = 1)
{
    return std::string("2008/05/21 ") + time + "," + lon + "," + ew + "," + lat + "," + ns + "," +
           alt + "," + speed + "," + std::to_string(mode) + "," + std::to_string(journey) + ",,,";
}

} // namespace

// LogFiltering on a module that never loaded a log changes nothing, not even the texts it would
// otherwise reset.
TEST(ViewFilter, ClosedTableIsANoOp)
{
    TdmTervin dm;
    dm.TotalTimeText = "kept";
    dm.LogFiltering();
    EXPECT_EQ(dm.TotalTimeText, "kept");
}

TEST(ViewFilter, OneRecordView)
{
    Loaded l({line("10:00:00", "121.5", "E", "24.5", "N", "10", "5")});
    l.filter(0);
    // With a single record no time has passed. The zero time text reads "0:0:0", unlike the padded
    // "00:00:01" that a real span gives.
    EXPECT_EQ(l.dm.TotalTimeText, "0:0:0");
    EXPECT_EQ(l.dm.MovingTimeText, "0:0:0");
    EXPECT_EQ(l.dm.TotalDistance, 0);
    EXPECT_EQ(l.dm.AverageSpeed, 0);
    EXPECT_EQ(l.dm.StartDateTime, encodeDateTime(2008, 5, 21, 10));
    EXPECT_EQ(l.dm.EndDateTime, l.dm.StartDateTime);
    EXPECT_EQ(l.dm.MaxSpeed, 5);
}

TEST(ViewFilter, SpeedsAreRoundedHalvesToEven)
{
    // After the first record, each record adds one moving second when its rounded speed is above 0.
    struct Case {
        const char* speed;
        int32_t movingSeconds, maxSpeed;
    } cases[] = {
        {"12", 1, 12}, {"12.5", 1, 12}, {"13.5", 1, 14}, {"52.19", 1, 52}, {"0.4", 0, 0},
        {"0", 0, 0},   {"abc", 0, 0},   {"", 0, 0},      {"1e12", 0, 0},   {"-3", 0, 0},
    };
    for (const auto& c : cases) {
        Loaded l({line("10:00:00", "121.5", "E", "24.5", "N", "10", "0"),
                  line("10:00:01", "121.5", "E", "24.5", "N", "10", c.speed)});
        l.filter(0);
        EXPECT_EQ(l.dm.MovingSeconds, c.movingSeconds) << c.speed;
        EXPECT_EQ(l.dm.MaxSpeed, c.maxSpeed) << c.speed;
        EXPECT_EQ(l.dm.MovingTimeText, c.movingSeconds ? "00:00:01" : "0:0:0") << c.speed;
        EXPECT_EQ(l.dm.TotalTimeText, "00:00:01") << c.speed;
        EXPECT_EQ(l.dm.TotalDistance, 0) << "same position: no distance";
    }
}

TEST(ViewFilter, DistanceUnitsAndSkippedPoints)
{
    // Two points on the equator about 111.3 km apart in longitude.
    struct Case {
        int32_t unit;
        long double divisor;
    } cases[] = {{0, 1}, {1, 1.609344L}, {2, 1.609344L / 0.8684L}, {5, 1}};
    const long double km = TdmTervin::EllipsoidDistance(0, 0, 0, 0, 1);
    EXPECT_NEAR(static_cast<double>(km), 111.32, 0.01);
    for (const auto& c : cases) {
        // The middle record has no longitude, so it is skipped. The distance runs from (0, 0) to
        // (0, 1), one degree along the equator, about 111.32 km in unit 0. Its speed still counts,
        // so there are two moving seconds.
        Loaded l({line("10:00:00", "0", "E", "0", "N", "1", "10"),
                  line("10:00:01", "", "W", "0", "N", "1", "10"),
                  line("10:00:02", "1", "E", "0", "N", "1", "10")},
                 c.unit);
        l.filter(0);
        // The expected distance is the kilometres divided by the unit's divisor, rounded to
        // hundredths. For unit 0 that is 111.32.
        const long double expected = std::nearbyint(km / c.divisor / 0.01L) * 0.01L;
        EXPECT_NEAR(static_cast<double>(l.dm.TotalDistance), static_cast<double>(expected), 1e-9)
            << c.unit;
        EXPECT_EQ(l.dm.MovingSeconds, 2);
        // Average speed is the unrounded distance over two seconds taken as hours, truncated. For
        // unit 0 that is about 111.32 × 1800, near 200,000.
        EXPECT_EQ(l.dm.AverageSpeed, static_cast<int32_t>(km / c.divisor / (2 / 3600.0)));
    }
    // Hemisphere letters sign the position: W and S negate, lower case does not.
    Loaded signs({line("10:00:00", "1", "W", "1", "S", "1", "0"),
                  line("10:00:01", "1", "w", "1", "s", "1", "0")});
    signs.filter(0);
    // The first point becomes (-1, -1) and the lower-case second point stays (1, 1), so the
    // distance is measured between those two corners.
    EXPECT_NEAR(static_cast<double>(signs.dm.TotalDistance),
                static_cast<double>(
                    std::nearbyint(TdmTervin::EllipsoidDistance(0, -1, -1, 1, 1) * 100) / 100),
                1e-9);
}

TEST(ViewFilter, AltitudesAndTimes)
{
    Loaded l({line("10:00:00", "1", "E", "1", "N", "-5", "0"),
              line("10:00:10", "1", "E", "1", "N", "-20", "0"),
              line("11:00:10", "1", "E", "1", "N", "x", "0")});
    l.filter(0);
    // Maximum altitude stays 0 when every altitude is below it. The unreadable "x" does not lower
    // the minimum from -20.
    EXPECT_EQ(l.dm.MaxAltitude, 0);
    EXPECT_EQ(l.dm.MinAltitude, -20);
    // 10:00:00 to 11:00:10 spans one hour and ten seconds.
    EXPECT_EQ(l.dm.TotalTimeText, "01:00:10");

    Loaded none({line("10:00:00", "1", "E", "1", "N", "", "0")});
    none.filter(0);
    // A record without an altitude leaves the minimum at its starting value 99999.
    EXPECT_EQ(none.dm.MinAltitude, 99999);
}

TEST(ViewFilter, TimeSpend)
{
    struct Case {
        double span;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {-1, "00:00:00"},
        {1.5, "36:00:00"},
        {90 / 86400.0, "00:01:30"},
        {100 / 24.0, "100:00:00"},
        {0.99999999999, "24:00:00"},
        {(100 * 3600 - 1) / 86400.0, "99:59:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TdmTervin::TimeSpend(c.span), c.text) << c.span;
    // TimeSpendInHour turns seconds into whole hours: 7200 s gives 2.
    EXPECT_EQ(TdmTervin::TimeSpendInHour(7200), 2);
    EXPECT_EQ(TdmTervin::TimeSpendInHour(0), 0);
}

TEST(ViewFilter, ViewKinds)
{
    Loaded l({line("10:00:00", "1", "E", "1", "N", "1", "9.5", 1, 1),
              line("10:00:01", "1", "E", "1", "N", "1", "20.5", 2, 1),
              line("10:00:02", "1", "E", "1", "N", "1", "20.6", 2, 2),
              line("10:00:03", "1", "E", "1", "N", "1", "15", -1, 0),
              line("10:00:04", "1", "E", "1", "N", "1", "15", 9, 3)});
    struct Case {
        int32_t mode, value, journey;
        int count;
    } cases[] = {{-1, 0, 0, 1}, {0, 0, 0, 4}, {1, 2, 0, 2}, {2, 2, 2, 1}, {7, 0, 0, 5}};
    for (const auto& c : cases) {
        l.dm.FilterModeValue = c.value;
        l.dm.FilterJourneyIndex = c.journey;
        l.filter(c.mode);
        EXPECT_EQ(l.dm.CDSTervin.recordCount(), c.count) << c.mode;
    }
    // The date and speed range: 9.5 rounds to 10 and 20.5 to 20; 20.6 is out.
    l.dm.StartDateTime = encodeDateTime(2008, 5, 21, 10);
    l.dm.EndDateTime = encodeDateTime(2008, 5, 21, 10, 0, 3);
    l.dm.SpeedLow = 10;
    l.dm.SpeedHigh = 20;
    l.filter(3);
    // Seconds 0 to 3 are in the date range. Speed 9.5 (10), 20.5 (20) and 15 pass, while 20.6
    // rounds to 21 and is out, whatever its mode.
    EXPECT_EQ(l.dm.CDSTervin.recordCount(), 3);
    EXPECT_EQ(l.dm.EndDateTime, encodeDateTime(2008, 5, 21, 10, 0, 3));
    EXPECT_EQ(l.dm.StartDateTime, encodeDateTime(2008, 5, 21, 10));
    EXPECT_EQ(l.dm.MaxSpeed, 20);

    // A range that holds no record keeps the requested bounds and the reset statistics.
    const TDateTime start = encodeDateTime(2009, 1, 1);
    l.dm.StartDateTime = start;
    l.dm.EndDateTime = start + 1;
    l.filter(3);
    EXPECT_EQ(l.dm.CDSTervin.recordCount(), 0);
    EXPECT_EQ(l.dm.StartDateTime, start);
    EXPECT_EQ(l.dm.EndDateTime, start + 1);
    EXPECT_EQ(l.dm.MinAltitude, 99999);

    // View 0 sets the maximum speed to 21 from 20.6. ListLandMark then changes the view without
    // recomputing it.
    l.filter(0);
    l.dm.ListLandMark();
    EXPECT_EQ(l.dm.CDSTervin.recordCount(), 1);
    EXPECT_EQ(l.dm.MaxSpeed, 21) << "the landmark view leaves the statistics alone";
}

TEST(ViewFilter, DistanceIsRoundedToTwoDecimals)
{
    // Points 1.234 and 1.236 km apart along the equator.
    for (double km : {1.234, 1.236}) {
        // Dividing by the length of one degree on the equator gives a longitude whose distance
        // from 0 is the wanted kilometres, which then rounds to 1.23 or 1.24.
        const double lon = km / static_cast<double>(TdmTervin::EllipsoidDistance(0, 0, 0, 0, 1));
        Loaded l({line("10:00:00", "0", "E", "0", "N", "1", "0"),
                  line("10:00:01", std::to_string(lon).c_str(), "E", "0", "N", "1", "0")});
        l.filter(0);
        EXPECT_NEAR(static_cast<double>(l.dm.TotalDistance), km < 1.235 ? 1.23 : 1.24, 1e-12);
    }
}

TEST(ViewFilter, FailedLoadLeavesBothDataSetsClosed)
{
    TempFolder dir;
    TdmTervin dm;
    dm.LoadTlg(dir.write("good.tlg", line("10:00:00", "1", "E", "1", "N", "1", "1") + "\r\n"));
    EXPECT_TRUE(dm.CDSTervin.active());
    // 120 commas make a line that LoadTlg rejects with ERangeError. Both the table and the CSV
    // data set must be closed afterwards, not left half open.
    EXPECT_THROW(dm.LoadTlg(dir.write("bad.tlg", std::string(120, ',') + "\r\n")), ERangeError);
    EXPECT_FALSE(dm.CDSTervin.active());
    EXPECT_FALSE(dm.CSVDSTervin.Active());

    // A file that does not exist opens an empty, active table instead of throwing.
    dm.LoadTlg(dir.file("absent.tlg"));
    EXPECT_TRUE(dm.CDSTervin.active());
    EXPECT_EQ(dm.CDSTervin.recordCount(), 0);
}

TEST(ViewFilter, RepeatedFilteringsAgreeWithAFreshOne)
{
    const std::vector<std::string> lines = {
        line("10:00:00", "121.50", "E", "25.00", "N", "1", "10", 1, 1),
        line("10:00:01", "121.51", "E", "25.01", "N", "1", "10", 2, 2),
        line("10:00:02", "121.53", "E", "25.02", "N", "1", "10", 1, 1),
        line("10:00:03", "121.56", "E", "25.04", "N", "1", "10", 2, 2)};
    for (int32_t unit : {0, 1, 2}) {
        for (int32_t mode : {0, 1}) {
            Loaded fresh(lines, unit);
            fresh.dm.FilterModeValue = 1;
            fresh.filter(mode);

            // The reused module first filters with another unit and the other view, then switches
            // both back. Its results must match a module filtered once, so nothing from earlier
            // filterings may leak into the sums.
            Loaded reused(lines, (unit + 1) % 3);
            reused.dm.FilterModeValue = 1;
            reused.filter(1 - mode);
            reused.filter(mode);
            reused.dm.MesureUnit = unit;
            reused.filter(mode);
            EXPECT_EQ(reused.dm.TotalDistance, fresh.dm.TotalDistance) << unit << " " << mode;
            EXPECT_EQ(reused.dm.AverageSpeed, fresh.dm.AverageSpeed) << unit << " " << mode;
        }
    }
}

TEST(ViewFilter, AverageSpeedBeyond32BitsIsTheSentinel)
{
    // Distance counts at every move, moving time only at a speed above 0: forty stationary
    // half-way-round-the-world hops, then one second of moving, average far beyond 32 bits.
    std::vector<std::string> lines;
    char time[16];
    // Odd k sit at longitude 180 and even k at 0, so each of the 40 hops is half the equator,
    // about 20,037 km. Only the last record moves, so one moving second turns over 800,000 km into
    // an average near 2.9 billion. That is above the 32-bit maximum of 2,147,483,647.
    for (int k = 0; k <= 40; ++k) {
        std::snprintf(time, sizeof time, "10:00:%02d", k);
        lines.push_back(line(time, k % 2 ? "180" : "0", "E", "0", "N", "1", k == 40 ? "10" : "0"));
    }
    Loaded l(lines);
    l.filter(0);
    EXPECT_EQ(l.dm.MovingSeconds, 1);
    EXPECT_GT(l.dm.TotalDistance, 40 * 20000);
    EXPECT_EQ(l.dm.AverageSpeed, kOutOfRangeNumber);
}

// The first filtering after a load measures its distances on several threads, each over a
// range of records: the sums must be those of one pass in view order, whatever the ranges cut
// (runs of equal positions, points without a position, records outside the view, hemispheres).
TEST(ViewFilter, FirstFilteringMeasuresAsOnePassDoes)
{
    std::vector<std::string> lines;
    struct Point {
        long double lat, lon;
        bool valid;
        int mode;
    };
    std::vector<Point> points;
    char time[32], lon[32], lat[32];
    for (int i = 0; i < 70000; ++i) {
        // Records 16000 to 19999 share the position of step 16000. Elsewhere every three records
        // share a place. Every 97th record has no longitude, and records with i % 89 == 7 get mode
        // 0, which views 0 and 1 drop.
        const bool longRun = i >= 16000 && i < 20000; // one place across a range's border
        const int step = longRun ? 16000 : i / 3;     // else three records at each place
        const bool valid = i % 97 != 5;
        const int mode = i % 89 == 7 ? 0 : 1 + i / 20000;
        const double dLat = 24.0 + step * 0.0001, dLon = 121.0 + step * 0.00013;
        // Steps divisible by 5 or 7 flip into the southern or western hemisphere, so the path
        // keeps crossing sign changes.
        const char* ns = step % 5 == 0 ? "S" : "N";
        const char* ew = step % 7 == 0 ? "W" : "E";
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        std::snprintf(lon, sizeof lon, "%.6f", dLon);
        std::snprintf(lat, sizeof lat, "%.6f", dLat);
        std::string l = line(time, valid ? lon : "", ew, lat, ns, "1", "10", mode, 1);
        l.replace(0, 10, "2008/05/" + std::to_string(21 + i / 86400));
        lines.push_back(l);
        const TrackRecord r = TJvCsvDataSet::ParseLine(l);
        // The expected sums use the parsed values, signed the way the module signs them, so both
        // sides measure the same numbers.
        const long double la = r.ns() == "S" ? -r.latitude() : r.latitude();
        const long double lo = r.ew() == "W" ? -r.longitude() : r.longitude();
        points.push_back({la, lo, valid, mode});
    }
    for (int32_t unit : {0, 2}) {
        for (int32_t view : {0, 1, 9}) {
            long double expected = 0;
            const Point* previous = nullptr;
            for (const Point& p : points) {
                // View 0 keeps modes above 0, view 1 only mode 1, and view 9 every record.
                const bool inView = view == 0 ? p.mode > 0 : view == 1 ? p.mode == 1 : true;
                if (!inView || !p.valid)
                    continue;
                if (!previous) {
                    previous = &p;
                } else if (p.lat != previous->lat || p.lon != previous->lon) {
                    const double d = static_cast<double>(TdmTervin::EllipsoidDistance(
                        unit, previous->lat, previous->lon, p.lat, p.lon));
                    if (d != 0) {
                        expected += d;
                        previous = &p;
                    }
                }
            }
            Loaded l(lines, unit);
            l.dm.FilterModeValue = 1;
            l.filter(view);
            if (view == 9) {
                EXPECT_EQ(l.dm.TotalDistance, 0) << "a view without statistics";
                continue;
            }
            // The comparison is exact, so the threaded sums must round to the same hundredths as
            // this pass in long double.
            EXPECT_EQ(l.dm.TotalDistance, std::nearbyint(expected / 0.01L) * 0.01L)
                << unit << " " << view;
            const long double first = l.dm.TotalDistance;
            l.filter(view); // again, from the cache
            EXPECT_EQ(l.dm.TotalDistance, first) << unit << " " << view;
        }
    }
}
