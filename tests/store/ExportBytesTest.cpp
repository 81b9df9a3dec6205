// Every export type of a 10,000-record view, byte for byte: the writers are tuned for speed, and
// a faster writer must write exactly what the plain one wrote. The hashes were taken from the
// writers before they were tuned.
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "StoreTestUtil.h"

#include <QCryptographicHash>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::run;
using corvanta::test::TempFolder;

namespace {

// Four journeys over a day and a bit, one in each pair of hemispheres, with stops, whole and
// one-place numbers, missing altitudes, landmarks, photographs (a comma and a Windows-1252 byte
// in their names among them), all from integer arithmetic so every machine makes the same log.
std::string tenThousandRecords()
{
    std::string bytes;
    uint32_t random = 12345;
    auto next = [&random](uint32_t range) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % range;
    };
    long long lon = 121565400, lat = 25033000; // micro-degrees
    for (int i = 0; i < 10000; ++i) {
        const int journey = i / 2500 + 1;
        const int seconds = 8 * 3600 + i * 9 + (journey - 1) * 1800;
        const int day = 12 + seconds / 86400, hms = seconds % 86400;
        lon += static_cast<long long>(next(400)) - 150;
        lat += static_cast<long long>(next(400)) - 250;
        char lonText[32], latText[32], altitude[16] = "", speed[16];
        std::snprintf(lonText, sizeof lonText, "%lld.%06lld", lon / 1000000, lon % 1000000);
        std::snprintf(latText, sizeof latText, "%lld.%06lld", lat / 1000000, lat % 1000000);
        if (i % 100 == 3)
            std::snprintf(lonText, sizeof lonText, "%lld", lon / 1000000);
        if (i % 501 != 7)
            std::snprintf(altitude, sizeof altitude, "%d", static_cast<int>(next(900)) - 50);
        const unsigned hundredths = i % 7 == 0 ? 0 : next(12000);
        if (i % 13 == 5)
            std::snprintf(speed, sizeof speed, "%u.%u", hundredths / 100, hundredths % 10);
        else
            std::snprintf(speed, sizeof speed, "%u.%02u", hundredths / 100, hundredths % 100);
        const int mode = i % 1999 == 1000 ? -1 : (journey - 1) % 4 + 1;
        std::string path, name;
        if (i % 811 == 400) {
            path = "C:\\Photos\\2009-05-12";
            char photo[32];
            std::snprintf(photo, sizeof photo, "IMG_%04d.JPG", i);
            name = photo;
        }
        if (i == 4000)
            name = "\"a,b.jpg\"";
        if (i == 7000)
            name = "Caf\xE9.jpg";
        char line[400];
        std::snprintf(line, sizeof line,
                      "2009/05/%02d %02d:%02d:%02d,%s,%s,%s,%s,%s,%s,%d,%d,%s,%s,\r\n", day,
                      hms / 3600, hms / 60 % 60, hms % 60, lonText, journey % 2 == 0 ? "W" : "E",
                      latText, journey >= 3 ? "S" : "N", altitude, speed, mode, journey,
                      path.c_str(), name.c_str());
        bytes += line;
    }
    return bytes;
}

std::string sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(
               QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace

TEST(ExportBytes, EveryTypeWritesWhatTheFirstWritersWrote)
{
    TempFolder dir;
    TdmTervin dm;
    dm.LoadTlg(dir.write("gps_log.tlg", tenThousandRecords()));
    dm.FilterMode = 0;
    dm.LogFiltering();
    ASSERT_EQ(dm.CDSTervin.recordCount(), 9995) << "the journey view leaves the five landmarks out";
    dm.RecordInterval = 2;
    // A relative base name, as the KML document carries it: the same text on every run.
    const std::string folder = CurrentFolder::get();
    CurrentFolder::set(dir.path());
    for (int type = 1; type <= 5; ++type)
        dm.ExportToFile(type, "out");
    CurrentFolder::set(folder);
    dm.RegistryKey = "\\Software\\Corvanta";
    dm.RecordInterval = 1;
    dm.TimeZoneDifferent = 8;
    dm.KmzFolder = dir.path() + "/";
    dm.KmzFileName = "out.kmz";
    dm.ExportToKMZ("Corvanta");

    struct Case {
        const char* what;
        std::string bytes;
        const char* sha256;
    } cases[] = {
        {"log copy", readFile(dir.file("out.tlg")),
         "c18caf8a953c08d9c7ecb8ee3c166518063cd2c2cb9373ab9fe56e655b3ef224"},
        {"CSV", readFile(dir.file("out.csv")),
         "9459a991a2a4f2cda94f8433df64944710e0d03ad69c11f368add045cf7cca1b"},
        {"GPX", readFile(dir.file("out.gpx")),
         "33ba2d135b51ca189b66c0079b0d5762f24c5addc6f99345a2613c7bbc6ebfce"},
        {"NMEA", readFile(dir.file("out.nmea")),
         "3ee78b02178b88a75562c1068b50f0b32e50a4aa9707fe580c9951bd259f226d"},
        {"KML", readFile(dir.file("out.kml")),
         "480e698193721290c92cb561147a328c2dfcd2f1bbba7ab12b9e8fa65431d0d6"},
        {"KMZ document", run("unzip -p '" + dir.file("out.kmz") + "' Corvanta.kml"),
         "13d4b36f5fed72baf911d6d0bf857838ebd952f1e01efb04700ed83da1f01fc5"},
    };
    for (const auto& c : cases) {
        EXPECT_GT(c.bytes.size(), 100000u) << c.what;
        EXPECT_EQ(sha256(c.bytes), c.sha256) << c.what;
    }
}
