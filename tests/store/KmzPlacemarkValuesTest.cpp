// Placemark values at the edges: a record without a date-time, a speed beyond 32 bits.
#include "DataModuleTervin.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::run;
using corvanta::test::TempFolder;

TEST(KmzPlacemarkValues, TimeStampAndSpeedAtTheEdges)
{
    struct Case {
        const char* dateTime;
        const char* speed;
        int32_t timeZone;
        const char* timeStamp;
        const char* name;
    } cases[] = {
        // No date-time counts as 1899/12/30 00:00; eight hours earlier is the day before.
        {"", "12.5", 8, "1899-12-29T16:00:00Z", "1899/12/30 00:00:00 Altitude: 1 Speed: 12"},
        {"", "12.5", -8, "1899-12-30T08:00:00Z", "Speed: 12"},
        {"2010/03/12 14:05:33", "5000000000", 0, "2010-03-12T14:05:33Z", "Speed: -99999"},
        {"2010/03/12 14:05:33", "-3000000000", 0, "2010-03-12T14:05:33Z", "Speed: -99999"},
        {"2010/03/12 14:05:33", "2147483647", 0, "2010-03-12T14:05:33Z", "Speed: 2147483647"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        TdmTervin dm;
        // Three records: the middle one is an intermediate placemark, named with its speed.
        const std::string line =
            std::string(c.dateTime) + ",121.5,E,25.03,N,1," + c.speed + ",1,3,,\"\",\r\n";
        dm.LoadTlg(dir.write("gps_log.tlg", line + line + line));
        dm.FilterMode = 0;
        dm.LogFiltering();
        dm.RegistryKey = "\\Software\\Corvanta";
        dm.RecordInterval = 1;
        dm.TimeZoneDifferent = c.timeZone;
        dm.KmzFolder = dir.path() + "/";
        dm.KmzFileName = "trip.kmz";
        dm.ExportToKMZ("Corvanta");
        const std::string doc = run("unzip -p '" + dir.file("trip.kmz") + "' Corvanta.kml");
        EXPECT_NE(doc.find(c.timeStamp), std::string::npos) << c.dateTime << "\n" << doc;
        EXPECT_NE(doc.find(c.name), std::string::npos) << c.speed << "\n" << doc;
    }
}
