/*
 * Tests ParseCsvFieldDefs and CsvRecordSize: how each "name:letter[length]" item maps to a field
 * type, size and record size, how a definition string is split, how header-line sources keep names
 * as written, and which inputs raise which exceptions. Each case passes a source name such as
 * "f.csv", which shows up as the prefix of most error messages.
 */
#include "CsvFieldDefs.h"
#include "JvCsvParse.h"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(CsvFieldDefs, ItemsTypeLettersAndLengths)
{
    using T = CsvFieldType;
    // One row per single-item string. Only string types carry a size; the other letters get a
    // fixed record size, e.g. '%' takes 5 bytes and '@' takes 20, while '#', '-' and '@' all map
    // to DateTime with different widths. Anything unreadable falls back to a String of 80.
    struct Case {
        const char* defs;
        const char* name;
        char letter;
        CsvFieldType type;
        int size, recordSize;
    } cases[] = {
        {"A:$5", "A", '$', T::String, 5, 5},
        {"A:~10", "A", '~', T::WideString, 10, 10},
        {"A:%", "A", '%', T::Integer, 0, 5},
        {"A:&", "A", '&', T::Float, 0, 5},
        {"A:!", "A", '!', T::Boolean, 0, 1},
        {"A:@", "A", '@', T::DateTime, 0, 20},
        {"A:/", "A", '/', T::Date, 0, 10},
        {"A:*", "A", '*', T::Time, 0, 10},
        {"A:#", "A", '#', T::DateTime, 0, 10},
        {"A:-", "A", '-', T::DateTime, 0, 10},
        {"  NAME\t", "NAME", '$', T::String, 80, 80}, // no colon: text of 80
        {"A;$7", "A", '$', T::String, 7, 7},          // ";" plays the colon's role
        {"A:Z12", "A", '$', T::String, 80, 80},       // "Z" is no type letter
        {"A:}", "A", '$', T::String, 80, 80},         // up to "}" is no type letter
        {"A:$abc", "A", '$', T::String, 80, 80},      // a length that is no integer
        {"A:$0", "A", '$', T::String, 80, 80},        // nor one that holds nothing
        {"A:", "A", '$', T::String, 80, 80},
        {"A:B:$3", "A", '$', T::String, 80, 80}, // the first colon counts
    };
    for (const auto& c : cases) {
        const auto defs = ParseCsvFieldDefs(c.defs, ',', "f.csv");
        // ASSERT stops this case before defs[0] is read, so an empty result cannot index past the
        // end.
        ASSERT_EQ(defs.size(), 1u) << c.defs;
        EXPECT_EQ(defs[0].name, c.name) << c.defs;
        EXPECT_EQ(defs[0].letter, c.letter) << c.defs;
        EXPECT_EQ(defs[0].type, c.type) << c.defs;
        EXPECT_EQ(defs[0].size, c.size) << c.defs;
        EXPECT_EQ(defs[0].recordSize, c.recordSize) << c.defs;
    }
}

TEST(CsvFieldDefs, SplittingAndTheTrackLog)
{
    // Split at the separator when the string holds it, else at ",".
    EXPECT_EQ(ParseCsvFieldDefs("A:%;B:$2", ';', "").size(), 2u);
    EXPECT_EQ(ParseCsvFieldDefs("A:%,B:$2", ';', "").size(), 2u);
    // The string holds '|', so it splits there only: "A:%;B:$2" stays one piece and "C" is the
    // other.
    EXPECT_EQ(ParseCsvFieldDefs("A:%;B:$2|C", '|', "").size(), 2u);
    // A header line is split at the separator only, and written back as it was read, line
    // breaks in its quotes and all.
    const auto header = ParseCsvFieldDefs("\"A,\r\n\";B", ';', "", CsvDefsSource::HeaderLine);
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0].name, "\"A,\r\n\"");
    EXPECT_EQ(ParseCsvFieldDefs("\"\r\n\":$3", ',', "", CsvDefsSource::ExtendedHeaderLine)[0].name,
              "\"\r\n\"");

    // Record size traced: 20 (@) + 5+5+5 (three &) + 1+1 (two $1) + 5+5+5 (three %) + 3*256 = 820.
    const auto track = ParseCsvFieldDefs("GPS_DATETIME:@,LONGITUDE:&,EW:$1,LATITUDE:&,NS:$1,"
                                         "ALTITUDE:%,SPEED:&,MODE:%,JOURNEY_INDEX:%,"
                                         "PATH:$256,FILENAME:$256,RESERVED:$256",
                                         ',', "");
    EXPECT_EQ(track.size(), 12u);
    EXPECT_EQ(CsvRecordSize(track), 820);
}

TEST(CsvFieldDefs, Errors)
{
    // Builds 121 one-byte Boolean fields, only 121 bytes against the 2048 accepted below, so the
    // field count alone must be what is rejected.
    std::string many;
    for (int i = 0; i < 121; ++i)
        many += "F" + std::to_string(i) + ":!,";
    // Drops the trailing comma, since "A," is itself an error case.
    many.pop_back();
    struct Case {
        std::string defs;
        std::string message; // empty: the range error
    } cases[] = {
        {"A:?", "f.csv: Invalid field type character: ?"},
        {"A:%,B:5", "f.csv: Invalid field type character: 5"},
        {":$5", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A,,B", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A,", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A:%,B\r\nC:$10", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A,B\n", "f.csv: Unexpected error parsing CSV Field Definitions"},
        // Names the header line would not give back.
        {"ID:%,Say\"s:$20,NOTE:$20", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"K:%,D:$10,D:$10", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"K:%,D:$10,d:$10", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A:%,B :$5", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A:%,B\t;$5", "f.csv: Unexpected error parsing CSV Field Definitions"},
        {"A:$2000,B:$49",
         "Too many fields, or too many long string fields in this record. You must "
         "increase the internal record size of the CsvDataSet"},
        {many, ""},
    };
    // A case passes only if parsing throws: a range error must match a row with an empty message,
    // and any other exception's text must equal the row's message exactly.
    for (const auto& c : cases) {
        try {
            ParseCsvFieldDefs(c.defs, ',', "f.csv");
            ADD_FAILURE() << c.defs << " was accepted";
        } catch (const ERangeError& e) {
            EXPECT_EQ(c.message, "") << e.what();
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message) << c.defs;
        }
    }
    // 2000 + 48 = 2048 is accepted while 2000 + 49 = 2049 above is rejected, fixing the
    // record-size limit at 2048.
    EXPECT_EQ(CsvRecordSize(ParseCsvFieldDefs("A:$2000,B:$48", ',', "")), 2048);
}
