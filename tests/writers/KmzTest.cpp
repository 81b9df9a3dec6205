/*
 * Checks TKMZ, which writes a KML document named after the constructor argument plus ".kmz", with
 * a fixed style head and a "Tracks" folder that AddPlacemark fills. feed sets Stop to false and
 * sets IsLandMark once, then copies each record into the writer's properties and calls
 * AddPlacemark. The expected bodies and final PathGenerated values come from the case table in
 * KmzCases.inc. Other tests check the starting state, cutting the name before the suffix, and
 * percent-encoding of photo names.
 */
#include "class_KMZ.h"

#include "WriterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvanta;

namespace {

// The properties the export worker sets for one kept record.
struct Record {
    const char* seqNo;
    const char* startName;
    const char* name;
    const char* picName;
    bool withPic;
    const char* lon;
    const char* lat;
    const char* alt;
    const char* timeStamp;
    bool stop;
};

struct KmzCase {
    const char* what;
    bool isLandMark;
    std::vector<Record> records;
    std::string body; // what follows the head, inside the "Tracks" folder
    // The value PathGenerated must hold after every record of the case has been fed.
    bool pathGenerated;
};

// Stop is cleared before the first record, so a case's first Stop value is the only one that was
// set by the record itself.
void feed(TKMZ& kmz, bool isLandMark, const std::vector<Record>& records) {
    kmz.Stop = false;
    kmz.IsLandMark = isLandMark;
    for (const auto& r : records) {
        kmz.SeqNo = r.seqNo;
        kmz.StartName = r.startName;
        kmz.Name = r.name;
        kmz.PicName = r.picName;
        kmz.withPic = r.withPic;
        kmz.Longitude = r.lon;
        kmz.Latitude = r.lat;
        kmz.Altitude = r.alt;
        kmz.TimeStamp = r.timeStamp;
        // Speed is the same for every record, so no expected body depends on it varying.
        kmz.Speed = 5;
        kmz.Stop = r.stop;
        kmz.AddPlacemark();
    }
}

// The head that the constructor builds, for the name "Corvanta", up to the "Tracks" folder's
// own children.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml>\r\n"
    "  <Document xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
    "    <name>Corvanta.kmz</name>\r\n"
    "    <visibility>1</visibility>\r\n"
    "    <StyleMap id=\"track\">\r"
    "<icon xlink:href=\"root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\">\r"
    "  root://icons/bitmap-4.png?x=128&amp;y=0&amp;w=32&amp;h=32\r"
    "</icon>\r"
    "\r\n"
    "      <Pair>\r\n"
    "        <key>normal</key>\r\n"
    "        <styleUrl>#SpeedStamp0</styleUrl>\r\n"
    "      </Pair>\r\n"
    "      <Pair>\r\n"
    "        <key>highlight</key>\r\n"
    "        <styleUrl>#SpeedStamp1</styleUrl>\r\n"
    "      </Pair>\r\n"
    "    </StyleMap>\r\n"
    "    <Style id=\"SpeedStamp0\">\r\n"
    "      <IconStyle>\r\n"
    "        <Icon>\r\n"
    "          <href>http://maps.google.com/mapfiles/kml/pal4/icon15.png</href>\r\n"
    "        </Icon>\r\n"
    "      </IconStyle>\r\n"
    "      <LabelStyle>\r\n"
    "        <scale>0</scale>\r\n"
    "      </LabelStyle>\r\n"
    "    </Style>\r\n"
    "    <Style id=\"SpeedStamp1\">\r\n"
    "      <IconStyle>\r\n"
    "        <Icon>\r\n"
    "          <href>http://maps.google.com/mapfiles/kml/pal4/icon15.png</href>\r\n"
    "        </Icon>\r\n"
    "      </IconStyle>\r\n"
    "      <LabelStyle/>\r\n"
    "    </Style>\r\n"
    "    <Style id=\"lineStyle\">\r\n"
    "      <LineStyle>\r\n"
    "        <colorMode>random</colorMode>\r\n"
    "        <width>4</width>\r\n"
    "      </LineStyle>\r\n"
    "    </Style>\r\n"
    "    <Folder>\r\n"
    "      <name>Tracks</name>\r\n"
    "      <visibility>1</visibility>\r\n";

const char* const kTail = "    </Folder>\r\n"
                          "  </Document>\r\n"
                          "</kml>\r\n";

} // namespace

TEST(KmzWriter, Documents) {
    const KmzCase cases[] = {
#include "KmzCases.inc"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected document is kHead, then the case body, then kTail.
        writers_test::expectDocument<TKMZ>([] { return std::make_unique<TKMZ>("Corvanta"); },
                                           [&](TKMZ& kmz) { feed(kmz, c.isLandMark, c.records); },
                                           std::string(kHead) + c.body + kTail);
        // expectDocument builds and keeps its own writer through the factory, so a second writer
        // fed the same records is used to read PathGenerated.
        TKMZ kmz("Corvanta");
        feed(kmz, c.isLandMark, c.records);
        EXPECT_EQ(kmz.PathGenerated, c.pathGenerated);
    }
}

TEST(KmzWriter, StartsReset) {
    TKMZ kmz("x");
    // Every text property is compared through its ShortString address in one loop.
    for (const ShortString* s :
         {&kmz.SeqNo, &kmz.Name, &kmz.Description, &kmz.Heading, &kmz.Range, &kmz.Tilt,
          &kmz.Latitude, &kmz.Longitude, &kmz.Altitude, &kmz.TimeStamp, &kmz.StartName})
        EXPECT_EQ(*s, "");
    EXPECT_EQ(kmz.PicName, "");
    EXPECT_FALSE(kmz.withPic);
    EXPECT_EQ(kmz.Speed, 0);
    EXPECT_FALSE(kmz.Stop);
    EXPECT_FALSE(kmz.OmitKMZPoint);
    EXPECT_FALSE(kmz.PathGenerated);
    EXPECT_FALSE(kmz.IsLandMark);
    EXPECT_EQ(kmz.pathText(), "");
}

TEST(KmzWriter, DocumentNameIsTheArgumentWithKmz) {
    TKMZ kmz(std::string(300, 'a'));
    const std::string text = kmz.saveToString();
    // 300 letters are cut to 255 before ".kmz" is added, so the suffix is never lost to the cut.
    EXPECT_NE(text.find("<name>" + std::string(255, 'a') + ".kmz</name>"), std::string::npos);
}

// The description's image address percent-encodes the name's UTF-8 bytes.
TEST(KmzWriter, PercentEncodesThePhotoName) {
    struct Case {
        const char* name;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"IMG_0001.JPG", "IMG_0001.JPG"},
        {"a-b~c.jpg", "a-b~c.jpg"},
        {"my photo.jpg", "my%20photo.jpg"},
        {"it's \"x\".jpg", "it%27s%20%22x%22.jpg"},
        {"<b>]]>&.jpg", "%3Cb%3E%5D%5D%3E%26.jpg"},
        {"caf\xC3\xA9.jpg", "caf%C3%A9.jpg"},
        {"a/b\\c%.jpg", "a%2Fb%5Cc%25.jpg"},
    };
    // The cases keep letters, digits, '-', '~', '_' and '.', and write every other byte as %XX in
    // uppercase hex: a blank as %20, '/' and '\' as %2F and %5C, '%' as %25, and each byte of a
    // multi-byte UTF-8 character on its own, such as C3 A9 becoming %C3%A9.
    for (const auto& c : cases)
        EXPECT_EQ(TKMZ::percentEncodeName(c.name), c.encoded) << c.name;
}
