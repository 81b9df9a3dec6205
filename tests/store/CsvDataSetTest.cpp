/*
 * Exercises the CSV data set end to end, through temporary files and through string lists given as
 * rows. Covered areas are opening with or without header rows and field definitions, typed field
 * texts, cursor moves and edit states, key checks and searches, backups, write-backs and line
 * limits. Most tests run a table of cases in a loop, and each case builds a fresh data set through
 * openOn or fromLines, applies its steps, then checks rows, messages or file bytes. Failures are
 * compared as exception texts captured by messageOf. Data sets whose later closing must not touch
 * their file turn SavesChanges off first.
 */
#include "JvCsvData.h"
#include "OutputFile.h"
#include "StoreTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::TempFolder;

namespace {

using Configure = std::function<void(TJvCsvDataSet&)>;

// A data set opened on a file holding bytes.
std::unique_ptr<TJvCsvDataSet> openOn(const TempFolder& dir, const std::string& bytes,
                                      const std::string& defs, const Configure& setup = {})
{
    // Definitions are set before the setup hook runs, so a hook can change any property the open
    // reads, such as HasHeaderRow or CsvKeyDef.
    auto ds = std::make_unique<TJvCsvDataSet>();
    ds->SetCsvFieldDef(defs);
    if (setup)
        setup(*ds);
    // Every call writes the same name, data.csv, so a later openOn in the same folder replaces the
    // bytes that an earlier data set was opened on.
    ds->OpenCsvFile(dir.write("data.csv", bytes));
    return ds;
}

// Only exceptions derived from std::exception are turned into their text; anything else still
// propagates out of the test.
std::string messageOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    // A call that returns normally yields this fixed text, which the tables use as the expected
    // message of a successful step.
    return "(no error)";
}

// A null field reads as "(null)"; a field holding a non-text value makes std::get throw, so this
// is only for text fields.
std::string textOf(TJvCsvDataSet& ds, const char* field)
{
    const auto v = ds.ReadFieldValue(field);
    return v ? std::get<std::string>(*v) : "(null)";
}

} // namespace

TEST(CsvDataSet, HeaderRowMapsColumnsByName)
{
    TempFolder dir;
    // Each position is the column index in the file of the definition at that index. For "C,A,B"
    // with definitions A, B, C, A sits at 1, B at 2 and C at 0. The second case shows that header
    // names are matched after trimming blanks and tabs, ignoring case and any ":type" suffix, and
    // that a defined field absent from the header is given the next column and added to the header
    // row.
    struct Case {
        const char* name;
        std::string file, defs;
        std::vector<int> positions; // of the definitions, in definition order
        std::string headerRow;
    } cases[] = {
        {"reordered", "C,A,B\r\n", "A:%,B:$5,C:&", {1, 2, 0}, "C,A,B"},
        {"trimmed, typed, any case, one added",
         " b:$5 ,\tA\r\n",
         "A:%,B:$5,C:&",
         {1, 0, 2},
         " b:$5 ,\tA,C"},
        {"definitions from the header", "N:%,T:$3\r\n", "", {0, 1}, "N:%,T:$3"},
    };
    for (const auto& c : cases) {
        auto ds = openOn(dir, c.file, c.defs);
        // ASSERT rather than EXPECT, because the loop below indexes Columns() by the expected
        // count.
        ASSERT_EQ(ds->Columns().size(), c.positions.size()) << c.name;
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(ds->Columns()[i].position, c.positions[i]) << c.name << " column " << i;
        EXPECT_EQ(ds->HeaderRow(), c.headerRow) << c.name;
    }

    // Without validation column i is field i, whatever the header says.
    auto loose = openOn(dir, "X,Y\r\n1,2\r\n", "A:%,B:%",
                        [](TJvCsvDataSet& d) { d.ValidateHeaderRow = false; });
    // Row "1,2" is read by definition order, so B is column 1 and yields 2 even though the header
    // names X and Y.
    loose->First();
    EXPECT_EQ(std::get<int32_t>(*loose->ReadFieldValue("B")), 2);

    // Definitions taken from the header are typed and forgotten at close.
    auto fromHeader = openOn(dir, "N:%,T:$3\r\n7,abc\r\n", "");
    fromHeader->First();
    EXPECT_EQ(std::get<int32_t>(*fromHeader->ReadFieldValue("N")), 7);
    // Closing drops definitions that came from the header, so both the definition string and the
    // column list are empty again.
    fromHeader->Close();
    EXPECT_EQ(fromHeader->CsvFieldDef(), "");
    EXPECT_TRUE(fromHeader->Columns().empty());
}

TEST(CsvDataSet, DefinitionHeaderAndKeyErrors)
{
    TempFolder dir;
    // Each case is one way an open fails. An empty name in the header, a header name with no
    // definition, an empty file with no definitions, a key naming a field twice, a key list ending
    // in a comma, a key naming an undefined field, and an unknown type letter.
    struct Case {
        std::string file, defs, key;
        bool hasHeader;
        std::string message; // after the file name and ": "
    } cases[] = {
        {"A,,B\r\n", "A,B", "", true, "Error processing first line of CSV file"},
        {"A,X\r\n", "A,B", "", true,
         "ProcessCsvHeaderRow: Field X found in file, but not in field definitions"},
        {"", "", "", true,
         "Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match"},
        {"", "A,B", "A,B,A", false, "Invalid CsvKeyDef property. InternalInitFieldDefs failed"},
        {"", "A,B", "A,", false, "Internal Error parsing CsvKeyDef. InternalInitFieldDefs failed"},
        {"", "A,B", "Z", false,
         "CsvKeyDef contains field 'Z' which is not defined. InternalInitFieldDefs failed"},
        {"", "A:?", "", false, "Invalid field type character: ?"},
    };
    for (const auto& c : cases) {
        // A fresh data set per case, so a failed open cannot leave state for the next one.
        TJvCsvDataSet ds;
        ds.SetCsvFieldDef(c.defs);
        ds.CsvKeyDef = c.key;
        ds.HasHeaderRow = c.hasHeader;
        const std::string file = dir.write("data.csv", c.file);
        // Every message starts with the file name and ": ", followed by the case's text.
        EXPECT_EQ(messageOf([&] { ds.OpenCsvFile(file); }), file + ": " + c.message);
        // A failed open must leave the data set closed with no header row remembered.
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.HeaderRow(), "");
    }
}

TEST(CsvDataSet, WritesFieldTextsByTypeLetter)
{
    TempFolder dir;
    // One fixed date and time serves every date, time and timestamp case below.
    const TDateTime when = encodeDateTime(2009, 2, 13, 23, 31, 30);
    struct Case {
        const char* defs;
        std::optional<CsvValue> value;
        std::string text;                 // as written into the line
        std::optional<CsvValue> readBack; // nothing: the value itself
        // Each case names F's definition, the value written, the text expected in the line, the
        // value expected back when it differs from the value written, and optional extra settings.
        // Notable cases: "$3" cuts "abcdef" to "abc"; a null text is written empty and reads back
        // as an empty text, while a null integer reads back null; booleans are written as -1 and
        // 0; "/" keeps only the date and "*" only the time of day; the last case writes nothing
        // for a value beyond 32 bits of seconds.
        Configure setup;
    } cases[] = {
        {"F:$10", CsvValue(std::string("abc")), "abc", {}, {}},
        {"F:$10", CsvValue(std::string("a,b")), "\"a,b\"", {}, {}},
        {"F:$10", CsvValue(std::string("a\"b")), "\"a\"\"b\"", {}, {}},
        {"F:$10",
         CsvValue(std::string("x")),
         "\"x\"",
         {},
         [](TJvCsvDataSet& d) { d.AlwaysEnquoteStrings = true; }},
        {"F:$10",
         CsvValue(std::string("a\\b")),
         "\"a\\\\b\"",
         {},
         [](TJvCsvDataSet& d) { d.EnquoteBackslash = true; }},
        {"F:$10",
         CsvValue(std::string("a\"b")),
         "\"a\\\"b\"",
         {},
         [](TJvCsvDataSet& d) { d.EnquoteBackslash = true; }},
        {"F:$10", CsvValue(std::string("l1\r\nl2")), "\"l1\r\nl2\"", {}, {}},
        {"F:$3", CsvValue(std::string("abcdef")), "abc", CsvValue(std::string("abc")), {}},
        {"F:$10", std::nullopt, "", CsvValue(std::string()), {}},
        {"F:~10", CsvValue(std::string("\xC3\xA9t\xC3\xA9")), "\"\xC3\xA9t\xC3\xA9\"", {}, {}},
        {"F:%", CsvValue(int32_t{-42}), "-42", {}, {}},
        {"F:%", std::nullopt, "", std::nullopt, {}},
        {"F:!", CsvValue(true), "-1", {}, {}},
        {"F:!", CsvValue(false), "0", {}, {}},
        {"F:&", CsvValue(1.5), "1.5", {}, {}},
        {"F:&",
         CsvValue(1.5),
         "\"1.5\"",
         {},
         [](TJvCsvDataSet& d) { d.AlwaysEnquoteFloats = true; }},
        {"F:@", CsvValue(when), "2009-02-13 23:31:30", {}, {}},
        {"F:/", CsvValue(when), "2009-02-13", CsvValue(encodeDateTime(2009, 2, 13)), {}},
        {"F:*", CsvValue(when), "23:31:30", CsvValue(when - encodeDateTime(2009, 2, 13)), {}},
        {"F:#", CsvValue(when), "499602D2", {}, {}},
        {"F:-",
         CsvValue(when),
         "4995F4C2",
         {},
         [](TJvCsvDataSet& d) { d.TimeZoneCorrection = 3600; }},
        {"F:#", CsvValue(1e9), "", {}, {}}, // beyond 32 bits of seconds
    };
    for (const auto& c : cases) {
        // No header row, so the empty file needs no first line; the ID column puts F at column 1
        // of the row.
        auto ds = openOn(dir, "", std::string("ID:%,") + c.defs, [&](TJvCsvDataSet& d) {
            d.HasHeaderRow = false;
            if (c.setup)
                c.setup(d);
        });
        ds->Append();
        ds->SetFieldData("ID", CsvValue(int32_t{1}));
        ds->SetFieldData("F", c.value);
        ds->Post();
        // Column 1 of row 0 is F's text as stored in the line, before any reading converts it.
        EXPECT_EQ(ds->RowItemText(0, 1), c.text) << c.defs << " " << c.text;
        // What was written reads back.
        const bool textField = c.defs[2] == '$' || c.defs[2] == '~';
        // An empty text in a non-text field reads back as null. For example, "F:#" with 1e9 writes
        // "" and expects null, while "F:$10" with null writes "" and expects the empty text given
        // as its read-back value. Otherwise the read-back value, or failing that the value itself,
        // is expected.
        const auto expected = c.text.empty() && !textField ? std::nullopt
                              : c.readBack                 ? c.readBack
                                                           : c.value;
        const auto got = ds->ReadFieldValue("F");
        ASSERT_EQ(got.has_value(), expected.has_value())
            << c.defs << " " << c.text << " " << ds->RowText(0);
        // Values held as double are compared within 1e-9, since their text can round the last
        // digits.
        if (got && std::holds_alternative<double>(*got)) {
            EXPECT_NEAR(std::get<double>(*got), std::get<double>(*expected), 1e-9)
                << c.defs << " " << c.text;
        } else if (got) {
            EXPECT_EQ(*got, *expected) << c.defs << " " << c.text;
        }
        // Turned off so the appended row is not written back into data.csv when this data set goes
        // away.
        ds->SavesChanges = false;
    }
}

TEST(CsvDataSet, InsertPostAndDeleteUnderAUniqueKey)
{
    TempFolder dir;
    // Each case starts from the same three rows with ID as a unique key; changes are never written
    // back.
    const auto make = [&] {
        return openOn(dir, "ID,NAME\r\n1,a\r\n2,b\r\n3,c\r\n", "ID:%,NAME:$10",
                      [](TJvCsvDataSet& d) {
                          d.CsvKeyDef = "ID";
                          d.CsvUniqueKeys = true;
                          d.SavesChanges = false;
                      });
    };
    // Concatenates NAME over all rows from the first, so "abc" means rows a, b, c in that order.
    const auto names = [](TJvCsvDataSet& d) {
        std::string all;
        for (bool ok = d.First(); ok; ok = d.Next())
            all += textOf(d, "NAME");
        return all;
    };
    // An error starting with " - " follows the file name directly; one starting with ": " already
    // carries its own separator.
    struct Case {
        const char* name;
        std::function<void(TJvCsvDataSet&)> steps;
        std::string error; // after the data set's name when it starts with " - "
        std::string rows;
    } cases[] = {
        {"insert at the cursor",
         [](TJvCsvDataSet& d) {
             // Insert at row 1 places the new record before "b", giving "axbc", and the cursor
             // stays on row 1.
             d.SetRowNumber(1);
             d.Insert();
             d.SetFieldData("ID", CsvValue(int32_t{9}));
             d.SetFieldData("NAME", CsvValue(std::string("x")));
             d.Post();
             EXPECT_EQ(d.RowNumber(), 1);
         },
         "", "axbc"},
        {"insert a duplicate",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(1);
             d.Insert();
             d.SetFieldData("ID", CsvValue(int32_t{3}));
             d.Post();
         },
         " - Key is not unique ", "abc"},
        {"append a duplicate",
         [](TJvCsvDataSet& d) {
             d.Append();
             d.SetFieldData("ID", CsvValue(int32_t{1}));
             d.Post();
         },
         " - Key is not unique ", "abc"},
        {"edit into another row's key",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(0);
             d.Edit();
             d.SetFieldData("ID", CsvValue(int32_t{2}));
             d.Post();
         },
         " - Key is not unique ", "abc"},
        {"edit keeping its own key",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(0);
             d.Edit();
             d.SetFieldData("NAME", CsvValue(std::string("z")));
             d.Post();
         },
         "", "zbc"},
        {"numbers within 0.02 are one key",
         [](TJvCsvDataSet& d) {
             d.Append();
             // A text that reads as the number 2 collides with the existing key 2 of an integer
             // ID.
             d.SetFieldData("ID", CsvValue(std::string("2")));
             d.Post();
         },
         " - Key is not unique ", "abc"},
        {"add an empty record at the cursor",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(1);
             // An empty record added at row 1 has two empty fields, shown as ",". Its NAME is an
             // empty text, so names() still gives "abc" while the list holds four rows.
             d.InternalAddRecord(nullptr, false);
             EXPECT_EQ(d.RowText(1), ",");
         },
         "", "abc"},
        {"delete the last row",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(2);
             // Deleting the last row moves the cursor back to the row before it.
             d.DeleteRow();
             EXPECT_EQ(d.RowNumber(), 1);
         },
         "", "ab"},
        {"post while browsing", [](TJvCsvDataSet& d) { d.Post(); },
         ": Cannot post. Not in dsEdit or dsInsert mode", "abc"},
    };
    for (const auto& c : cases) {
        auto ds = make();
        const std::string message = messageOf([&] { c.steps(*ds); });
        // The key error text follows the file name directly, while the others already begin with
        // ": ".
        EXPECT_EQ(message, c.error.empty() ? "(no error)" : ds->FileName() + c.error) << c.name;
        // A failed post leaves the record in edit or insert state; cancelling drops it so names()
        // sees only posted rows.
        ds->Cancel();
        EXPECT_EQ(names(*ds), c.rows) << c.name;
    }
}

TEST(CsvDataSet, KeysCompareNumbersLooselyAndTextsByCase)
{
    TempFolder dir;
    struct Case {
        const char* defs;
        const char* a;
        const char* b;
        bool caseInsensitive;
        int expected;
    } cases[] = {
        {"K:&", "1.00", "1.01", false, 0}, {"K:&", "1.00", "1.05", false, -1},
        {"K:%", "abc", "", false, 0},      {"K:$5", "abc", "ABC", false, 1},
        {"K:$5", "abc", "ABC", true, 0},   {"K:$5", "ab", "abc", false, -1},
    };
    // Two rows, a then b, keyed on K. CaseInsensitive decides whether texts differing only in case
    // are one key. Floats within a small margin are one key, as with 1.00 and 1.01, while 1.05
    // sorts after 1.00. "abc" and "" in an integer field compare equal, and a text prefix sorts
    // before the longer text.
    for (const auto& c : cases) {
        auto ds =
            openOn(dir, std::string(c.a) + "\r\n" + c.b + "\r\n", c.defs, [&](TJvCsvDataSet& d) {
                d.HasHeaderRow = false;
                d.CsvKeyDef = "K";
                d.CaseInsensitive = c.caseInsensitive;
            });
        std::vector<std::string> lines;
        ds->RowsToStrings(lines);
        // Rows built by hand carry only their text; InternalCompare reads their keys from that
        // text.
        CsvRow a, b;
        a.text = c.a;
        b.text = c.b;
        EXPECT_EQ(ds->InternalCompare(&a, &b), c.expected) << c.defs << " " << c.a << " " << c.b;
        // Row 0 holds a's key, so a search for b's key finds row 0 when the keys compare equal and
        // b's own row 1 otherwise.
        EXPECT_EQ(ds->FindRowByKey(b), c.expected == 0 ? 0 : 1)
            << c.defs << " " << c.a << " " << c.b;
    }
    auto ds = openOn(dir, "1\r\n", "K:%", [](TJvCsvDataSet& d) { d.HasHeaderRow = false; });
    // Passing null rows is refused with a message naming the file rather than dereferenced.
    EXPECT_EQ(messageOf([&] { ds->InternalCompare(nullptr, nullptr); }),
              ds->FileName() + ": InternalCompare. Nil value detected");
}

TEST(CsvDataSet, LocateRow)
{
    TempFolder dir;
    auto ds = openOn(dir, "ID,NAME,PRICE\r\n1,Alice,1.5\r\n2,bob,2\r\n3,\"Bobby, Jr\",3.25\r\n",
                     "ID:%,NAME:$20,PRICE:&");
    using V = std::vector<CsvValue>;
    // A named value so the same text can be reused as a search value below.
    const std::string bob = "bob";
    struct Case {
        const char* names;
        V values;
        // The tables show the first option as matching without regard to case and the second as
        // matching a leading part of the text. "Bobby" finds "Bobby, Jr" only with the second
        // option.
        std::optional<CsvLocateOptions> options;
        int row; // -1: not found
    } cases[] = {
        {"NAME", V{bob}, {}, 1},
        {"NAME", V{std::string("BOB")}, {}, -1},
        {"NAME", V{std::string("BOB")}, CsvLocateOptions{true, false}, 1},
        {"NAME", V{std::string("Bobby")}, {}, -1},
        {"NAME", V{std::string("Bobby")}, CsvLocateOptions{false, true}, 2},
        {"NAME", V{std::string("bo")}, CsvLocateOptions{true, true}, 1},
        {"NAME", V{std::string("Bobby, Jr")}, {}, 2},
        {"ID", V{int32_t{3}}, {}, 2},
        {"ID", V{std::string("2")}, {}, 1},
        {"PRICE", V{3.25}, {}, 2},
        {"ID,NAME", V{int32_t{2}, bob}, {}, 1},
        {"ID;NAME", V{int32_t{1}, bob}, {}, -1},
        {"ID,NAME", V{int32_t{2}}, {}, -1},
        {",NAME", V{int32_t{2}, bob}, {}, -1},
    };
    for (const auto& c : cases) {
        // Every search starts from row 0; a search that fails is not checked for where it leaves
        // the cursor.
        ds->SetRowNumber(0);
        // Several names are separated by commas and must each be given a value. A list with fewer
        // values, or with an empty name, finds nothing.
        EXPECT_EQ(ds->LocateRow(c.names, c.values, c.options), c.row >= 0) << c.names;
        if (c.row >= 0) {
            EXPECT_EQ(ds->RowNumber(), c.row) << c.names;
        }
    }
    // A name that is not a field throws from LocateRow and ReadFieldValue alike, each with its own
    // message after the file name.
    EXPECT_EQ(messageOf([&] { ds->LocateRow("NOPE", V{bob}); }),
              ds->FileName() + ": Field 'NOPE' not found");
    EXPECT_EQ(messageOf([&] { ds->ReadFieldValue("NOPE"); }),
              ds->FileName() + ": Unable to locate CSV file information for field NOPE");
    ds->Close();
    // A closed data set finds nothing rather than throwing.
    EXPECT_FALSE(ds->LocateRow("NAME", V{bob}));
}

TEST(CsvDataSet, SeparatorRefusals)
{
    TJvCsvDataSet ds;
    // Control characters are shown in the message as '#' and their code. Most printable ones
    // refused are type letters used elsewhere in these tests, or characters used for quoting and
    // escaping.
    const std::pair<char, const char*> refused[] = {
        {'\0', "#00"}, {'\b', "#08"}, {'\n', "#10"}, {'\f', "#12"}, {'\r', "#13"}, {'!', "!"},
        {'"', "\""},   {'#', "#"},    {'$', "$"},    {'%', "%"},    {'&', "&"},    {'\'', "'"},
        {'*', "*"},    {'-', "-"},    {'/', "/"},    {'@', "@"},    {'\\', "\\"},  {'^', "^"},
    };
    for (const auto& [c, shown] : refused) {
        // The binding is copied into the lambda explicitly, because structured bindings cannot be
        // captured directly before C++20.
        EXPECT_EQ(messageOf([&, c = c] { ds.SetSeparator(c); }),
                  std::string("Invalid separator character (") + shown + ")");
        // A refused separator leaves the previous one, the default comma, in place.
        EXPECT_EQ(ds.Separator(), ',');
    }
    // The accepted list ends with a comma, restoring the default.
    for (char c : {';', '\t', '|', ' ', ','}) {
        ds.SetSeparator(c);
        EXPECT_EQ(ds.Separator(), c);
    }
}

TEST(CsvDataSet, BackupsRotateOverTenFiles)
{
    TempFolder dir;
    // Backups go into a Backup folder beside data.csv.
    auto ds = openOn(dir, "N\r\n0\r\n", "N:%", [](TJvCsvDataSet& d) { d.AutoBackupCount = 3; });
    const std::string backups = dir.file("Backup");
    // One character per slot: its digit when data.csv.n.bak exists, a dot when it does not.
    const auto existing = [&] {
        std::string set;
        for (int n = 0; n < 10; ++n)
            set += std::filesystem::exists(backups + "/data.csv." + std::to_string(n) + ".bak")
                       ? char('0' + n)
                       : '.';
        return set;
    };
    // Ten slots are used in turn whatever AutoBackupCount says. Each flush writes slot k mod 10
    // and removes the slot after it. The ninth flush fills slot 8, the tenth writes 9 and removes
    // 0, the eleventh writes 0 and removes 1, and the twelfth writes 1 and removes 2.
    const char* const expected[] = {"0.........", "01........", "012.......", "0123......",
                                    "01234.....", "012345....", "0123456...", "01234567..",
                                    "012345678.", ".123456789", "0.23456789", "01.3456789"};
    for (int k = 0; k < 12; ++k) {
        ds->First();
        ds->Edit();
        // A new value each time, so every flush has a change to write and a backup to make.
        ds->SetFieldData("N", CsvValue(int32_t{k + 1}));
        ds->Post();
        ds->FlushCsvFile();
        EXPECT_EQ(existing(), expected[k]) << "flush " << k + 1;
    }
    // Each backup holds the file as it was before that write.
    EXPECT_EQ(readFile(backups + "/data.csv.1.bak"), "N\r\n11\r\n");
    EXPECT_EQ(readFile(dir.file("data.csv")), "N\r\n12\r\n");
}

TEST(CsvDataSet, BackupsNeverGoThroughALink)
{
    // The rotation replaces one backup and removes the next: through a link standing for the
    // folder it would do that in another folder. The write-back is refused instead.
    TempFolder dir;
    TempFolder elsewhere;
    std::string before;
    for (int n = 0; n < 10; ++n) {
        const std::string name = "data.csv." + std::to_string(n) + ".bak";
        // Ten backups that must stay as they are, whatever the write-back attempts.
        std::ofstream(elsewhere.file(name)) << "kept " << n;
        before += name + ":kept " + std::to_string(n) + "\n";
    }
    auto ds = openOn(dir, "N\r\n0\r\n", "N:%", [](TJvCsvDataSet& d) { d.AutoBackupCount = 3; });
    // The link replaces the Backup folder after the open and before any flush, so only the
    // write-back meets it.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), dir.file("Backup").c_str()), 0);
    ds->First();
    ds->Edit();
    ds->SetFieldData("N", CsvValue(int32_t{1}));
    ds->Post();
    // The refusal names the first backup it would have written inside the linked path.
    EXPECT_EQ(messageOf([&] { ds->FlushCsvFile(); }),
              "Cannot create file \"" + dir.file("Backup") +
                  "/data.csv.0.bak\". Its folder is a link, not a folder of its own");
    std::string after;
    for (int n = 0; n < 10; ++n) {
        const std::string name = "data.csv." + std::to_string(n) + ".bak";
        after += name + ":" + readFile(elsewhere.file(name)) + "\n";
    }
    // No backup in the other folder was replaced or removed.
    EXPECT_EQ(after, before);
    // The data file keeps its old bytes when its backup cannot be made.
    EXPECT_EQ(readFile(dir.file("data.csv")), "N\r\n0\r\n") << "nothing written without its backup";
}

TEST(CsvDataSet, RoundTrips)
{
    TempFolder dir;
    struct Case {
        const char* name;
        std::string file, defs;
        Configure setup;
        std::string writtenHeader;
    } cases[] = {
        {"header out of definition order, a column added",
         "B,A\r\n2,x\r\n",
         "A:$20,B:%,C:!",
         {},
         "B,A,C"},
        {"extended header", "N:%,A:$20,B:%\r\n2,x\r\n", "",
         [](TJvCsvDataSet& d) { d.ExtendedHeaderInfo = true; }, "N:%,A:$20,B:%"},
        {"backslash escapes", "A,B\r\n\"q\\\"\",1\r\n", "A:$20,B:%",
         [](TJvCsvDataSet& d) { d.EnquoteBackslash = true; }, "A,B"},
        {"no header row", "x,2\r\n", "A:$20,B:%", [](TJvCsvDataSet& d) { d.HasHeaderRow = false; },
         ""},
    };
    // Each text tests quoting in a different way: embedded double quotes, backslashes, line
    // breaks, separators of both kinds, and leading or trailing blanks and tabs.
    const std::string texts[] = {"y",        "a\"b\\c",  "l1\r\nl2", "semi;colon, comma",
                                 "q\"\r\nx", "\\\r\n\\", " lead",    "trail\t"};
    for (const auto& c : cases) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(c.name) + " / " + text);
            // The same file is reopened for every text, since the previous round wrote data.csv
            // back on close.
            auto ds = openOn(dir, c.file, c.defs, c.setup);
            ASSERT_TRUE(ds->First());
            // B is read before any change, so the reopened file must give the same value,
            // including null for a column the file lacked.
            const auto b = ds->ReadFieldValue("B");
            ds->Edit();
            ds->SetFieldData("A", CsvValue(text));
            ds->Post();
            ds->Append();
            ds->SetFieldData("A", CsvValue(std::string("new")));
            ds->SetFieldData("B", CsvValue(int32_t{7}));
            ds->Post();
            ds->Close(); // writes the rows back
            const std::string saved = readFile(dir.file("data.csv"));
            // Only the header's first characters are compared. With no header row the expected
            // prefix is empty, so any file passes this check.
            EXPECT_EQ(saved.substr(0, c.writtenHeader.size()), c.writtenHeader);

            // A second data set with the same definitions and settings must read back exactly the
            // two rows written.
            TJvCsvDataSet again;
            again.SetCsvFieldDef(c.defs);
            if (c.setup)
                c.setup(again);
            again.OpenCsvFile(dir.file("data.csv"));
            ASSERT_EQ(again.CsvRecordCount(), 2);
            again.First();
            EXPECT_EQ(textOf(again, "A"), text);
            EXPECT_EQ(again.ReadFieldValue("B"), b) << saved;
            again.Next();
            EXPECT_EQ(textOf(again, "A"), "new");
            EXPECT_EQ(again.ReadFieldValue("B"), std::optional<CsvValue>(int32_t{7}));
        }
    }
}

TEST(CsvDataSet, SavingToAnotherFileAndFailures)
{
    TempFolder dir;
    auto ds = openOn(dir, "A,B\r\n1,2\r\n", "A:%,B:%");
    // Saving to a path whose folders do not exist creates those folders.
    ds->SaveCsvToFile(dir.file("new/sub/copy.csv"));
    EXPECT_EQ(readFile(dir.file("new/sub/copy.csv")), "A,B\r\n1,2\r\n");

    // A write-back that fails keeps the data set open with its rows, and names the file.
    ds->First();
    ds->Edit();
    ds->SetFieldData("A", CsvValue(int32_t{5}));
    ds->Post();
    // Removing the folder makes the write-back at close fail.
    std::filesystem::remove_all(dir.path());
    try {
        ds->Close();
        FAIL() << "the folder is gone";
    } catch (const FileCreateError& e) {
        // The error carries the name of the file that could not be written.
        EXPECT_EQ(e.fileName(), ds->GetFileName());
    }
    // After the failed close the data set stays open and keeps the edited row.
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RowText(0), "5,2");

    TJvCsvDataSet unnamed;
    unnamed.SetCsvFieldDef("A");
    unnamed.LoadsFromFile = false;
    // No file name and no loading, so the rows exist only in memory.
    unnamed.Open();
    unnamed.Append();
    unnamed.SetFieldData("A", CsvValue(std::string("x")));
    unnamed.Post();
    // Flushing without a file name is refused with this message alone, not prefixed by a file
    // name.
    EXPECT_EQ(messageOf([&] { unnamed.FlushCsvFile(); }), "TableName not specified");
    // Turned off so nothing tries to write the unnamed rows again when this data set goes away.
    unnamed.SavesChanges = false;
}

TEST(CsvDataSet, StringListsAndRowTexts)
{
    TJvCsvDataSet ds;
    ds.SetCsvFieldDef("A:%,B:$5");
    ds.LoadsFromFile = false;
    // The first string is the header. The empty string gives no row, so two records remain.
    ds.StringsToRows({"B,A", "x,1", "", "y,2"});
    ds.Open();
    // Loading rows from strings does not count as a change.
    EXPECT_FALSE(ds.Changed());
    ASSERT_EQ(ds.CsvRecordCount(), 2);
    EXPECT_EQ(ds.HeaderRow(), "B,A");
    ds.First();
    // The header "B,A" maps A to column 1, so row "x,1" reads as 1.
    EXPECT_EQ(ds.ReadFieldValue("A"), std::optional<CsvValue>(int32_t{1}));
    // A negative row number picks the last row.
    EXPECT_EQ(ds.RowText(-1), "y,2");
    EXPECT_EQ(ds.RowItemText(0, 0), "x");
    EXPECT_EQ(ds.CurrentRowText(), "x,1");
    EXPECT_EQ(messageOf([&] { ds.RowText(2); }), "No database record");

    // An appended list brings its own header, which remaps the columns. The cursor moves to the
    // first appended row, and A now reads from column 0.
    ds.AppendStringsToRows({"A,B", "3,z"});
    EXPECT_FALSE(ds.Changed());
    EXPECT_EQ(ds.RowNumber(), 2);
    EXPECT_EQ(ds.ReadFieldValue("A"), std::optional<CsvValue>(int32_t{3}));

    std::vector<std::string> lines{"stale"};
    ds.RowsToStrings(lines);
    // The lines are replaced, not added to. They list the current header and then every row text
    // as stored, without rewriting the rows loaded under the earlier header.
    EXPECT_EQ(lines, (std::vector<std::string>{"A,B", "x,1", "y,2", "3,z"}));
    EXPECT_EQ(ds.BuildHeaderRow(), "A,B");
    // Definitions cannot be changed while the data set is open.
    EXPECT_THROW(ds.SetCsvFieldDef("C"), EJvCsvDataSetError);
}

TEST(CsvDataSet, FieldHooks)
{
    TempFolder dir;
    auto ds =
        openOn(dir, "A,B\r\n1,x\r\n", "A:%,B:$5", [](TJvCsvDataSet& d) { d.SavesChanges = false; });
    std::vector<std::string> set;
    // The read hook replaces B's text. The value is then cut to B's size of 5, giving "hooke".
    ds->OnGetFieldData = [](TJvCsvDataSet&, int, int, const std::string& name, std::string& text) {
        if (name == "B")
            text = "hooked";
    };
    // The write hook records each field name and text it is given.
    ds->OnSetFieldData = [&](TJvCsvDataSet&, int, int, const std::string& name,
                             const std::string& text) { set.push_back(name + "=" + text); };
    ds->First();
    EXPECT_EQ(textOf(*ds, "B"), "hooke");
    EXPECT_EQ(ds->RowText(0), "1,hooked"); // the changed text is kept in the row
    ds->Edit();
    ds->SetFieldData("A", CsvValue(int32_t{2}));
    ds->Post();
    ds->Append(); // an inserted record has no line of the file: no hook
    ds->SetFieldData("A", CsvValue(int32_t{3}));
    ds->Post();
    // Only the post of an edit to a row loaded from the file called the write hook, once for A;
    // the appended record did not.
    EXPECT_EQ(set, std::vector<std::string>{"A=2"});
}

TEST(CsvDataSet, CursorMoves)
{
    TempFolder dir;
    auto ds = openOn(dir, "1\r\n2\r\n", "A:%", [](TJvCsvDataSet& d) { d.HasHeaderRow = false; });
    // After opening, the cursor stands before the first row.
    EXPECT_EQ(ds->RowNumber(), -1);
    // With no current record, the flag set makes FetchRow throw, and cleared makes it return
    // Error.
    EXPECT_EQ(messageOf([&] { ds->FetchRow(CsvGetMode::Current, true); }),
              ds->FileName() + ": No records");
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Current, false), CsvGetResult::Error);
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Prior, false), CsvGetResult::Bof);
    // Next from before the first row lands on row 0; Prior from there reports Bof and does not
    // move.
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Next, false), CsvGetResult::Ok);
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Prior, false), CsvGetResult::Bof);
    EXPECT_EQ(ds->RowNumber(), 0);
    EXPECT_TRUE(ds->Last());
    EXPECT_EQ(ds->RowNumber(), 1);
    EXPECT_FALSE(ds->Next());
    EXPECT_TRUE(ds->Eof());
    // Prior from past the end returns to the last row, 1, rather than to row 0.
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Prior, false), CsvGetResult::Ok);
    EXPECT_EQ(ds->RowNumber(), 1);
    // An out-of-range row number is ignored and the cursor stays on row 1.
    ds->SetRowNumber(5);
    EXPECT_EQ(ds->RowNumber(), 1);
    ds->Close();
    // Asking a closed data set for its row number throws.
    EXPECT_THROW(ds->RowNumber(), EJvCsvDataSetError);
}

namespace {

// A data set holding the given lines as rows, without a file: "K:%,V:$5", no header row.
std::unique_ptr<TJvCsvDataSet> fromLines(const std::vector<std::string>& lines,
                                         const Configure& setup = {})
{
    auto ds = std::make_unique<TJvCsvDataSet>();
    ds->SetCsvFieldDef("K:%,V:$5");
    // The name is never opened, since LoadsFromFile is off; it only appears in messages, as
    // "d.csv".
    ds->SetFileName("d.csv");
    ds->LoadsFromFile = false;
    ds->HasHeaderRow = false;
    ds->SavesChanges = false;
    if (setup)
        setup(*ds);
    ds->StringsToRows(lines);
    ds->Open();
    return ds;
}

// Row texts in order, joined by single spaces.
std::string rowsOf(const TJvCsvDataSet& ds)
{
    std::string all;
    for (int i = 0; i < ds.CsvRecordCount(); ++i)
        all += (i ? " " : "") + ds.RowText(i);
    return all;
}

// Makes K a unique key, for tests that need key checks on post.
const Configure kUniqueK = [](TJvCsvDataSet& d) {
    d.CsvKeyDef = "K";
    d.CsvUniqueKeys = true;
};

} // namespace

TEST(CsvDataSet, PostRefusesAKeyThatAnyOtherRowHas)
{
    // Both rows already share key 1, so posting an edit of either one is refused even though K
    // itself is not touched.
    for (int edited : {0, 1}) {
        auto ds = fromLines({"1,a", "1,b"}, kUniqueK);
        ds->SetRowNumber(edited);
        ds->Edit();
        ds->SetFieldData("V", CsvValue(std::string("z")));
        EXPECT_EQ(messageOf([&] { ds->PostRow(); }), "d.csv - Key is not unique ")
            << "row " << edited;
        // Cancel leaves edit state after the refusal, and both rows keep their texts.
        ds->Cancel();
        EXPECT_EQ(rowsOf(*ds), "1,a 1,b") << "row " << edited;
    }
    // Its own key alone is no duplicate, wherever the row stands.
    for (int edited : {0, 1, 2}) {
        auto ds = fromLines({"1,a", "2,b", "3,c"}, kUniqueK);
        ds->SetRowNumber(edited);
        ds->Edit();
        ds->SetFieldData("V", CsvValue(std::string("z")));
        ds->PostRow();
        EXPECT_EQ(ds->RowItemText(edited, 1), "z");
    }
}

TEST(CsvDataSet, MovingOrDeletingWhileEditing)
{
    using Steps = std::function<void(TJvCsvDataSet&)>;
    // Moves to a row and starts an edit, writing V only when a value is given, so an edit with no
    // change can be tested too.
    const auto editRow = [](int row, const char* value) {
        return [=](TJvCsvDataSet& d) {
            d.SetRowNumber(row);
            d.Edit();
            if (value)
                d.SetFieldData("V", CsvValue(std::string(value)));
        };
    };
    struct Case {
        const char* name;
        Steps edit, then;
        std::string rows;
        int cursor;
        // A cursor move posts the edit first, so a later post fails because nothing is being
        // edited. An empty postError means the case is still editing and that post must succeed.
        std::string postError; // of a post after the steps; empty: still editing, post succeeds
    } cases[] = {
        {"next posts the edit first", editRow(0, "x"), [](TJvCsvDataSet& d) { d.Next(); },
         "1,x 2,b 3,c", 1, "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"first", editRow(2, "x"), [](TJvCsvDataSet& d) { d.First(); }, "1,a 2,b 3,x", 0,
         "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"last", editRow(0, "x"), [](TJvCsvDataSet& d) { d.Last(); }, "1,x 2,b 3,c", 2,
         "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"to a row number", editRow(0, "x"), [](TJvCsvDataSet& d) { d.SetRowNumber(2); },
         "1,x 2,b 3,c", 2, "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"by a search", editRow(0, "x"),
         [](TJvCsvDataSet& d) { d.LocateRow("K", std::vector<CsvValue>{int32_t{3}}); },
         "1,x 2,b 3,c", 2, "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"an edit without a change is dropped", editRow(0, nullptr),
         [](TJvCsvDataSet& d) { d.Next(); }, "1,a 2,b 3,c", 1,
         "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"a refused post does not move", editRow(0, "x"),
         [](TJvCsvDataSet& d) {
             d.SetFieldData("K", CsvValue(int32_t{2}));
             EXPECT_THROW(d.Next(), EJvCsvKeyError);
             // A refused post keeps the edit and the cursor on row 0. A unique key, 4, then lets
             // the closing post succeed.
             d.SetFieldData("K", CsvValue(int32_t{4}));
         },
         "4,x 2,b 3,c", 0, ""},
        {"delete removes the edited row", editRow(0, "x"), [](TJvCsvDataSet& d) { d.DeleteRow(); },
         "2,b 3,c", 0, "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
        {"delete drops a record not yet inserted",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(1);
             d.Insert();
             d.SetFieldData("K", CsvValue(int32_t{9}));
         },
         [](TJvCsvDataSet& d) { d.DeleteRow(); }, "1,a 2,b 3,c", 1,
         "d.csv: Cannot post. Not in dsEdit or dsInsert mode"},
    };
    // Each case starts from the same three keyed rows.
    for (const auto& c : cases) {
        auto ds = fromLines({"1,a", "2,b", "3,c"}, kUniqueK);
        c.edit(*ds);
        c.then(*ds);
        // This post comes after the steps and tells whether an edit was still open.
        const std::string error = messageOf([&] { ds->PostRow(); });
        EXPECT_EQ(error, c.postError.empty() ? "(no error)" : c.postError) << c.name;
        EXPECT_EQ(rowsOf(*ds), c.rows) << c.name;
        EXPECT_EQ(ds->RowNumber(), c.cursor) << c.name;
    }
}

TEST(CsvDataSet, AFailedHeaderAppendLeavesTheDataSetAsItWas)
{
    TempFolder dir;
    auto ds = openOn(dir, "K,V\r\n1,a\r\n2,b\r\n", "K:%,V:$5", [](TJvCsvDataSet& d) {
        kUniqueK(d);
        d.SavesChanges = false;
    });
    // The failing append must leave the cursor where it stood.
    ds->SetRowNumber(1);
    EXPECT_EQ(messageOf([&] {
                  // The appended header names a field X that has no definition.
                  ds->AppendStringsToRows({"K,X", "3,c"});
              }),
              ds->FileName() + ": ProcessCsvHeaderRow: Field X found in file, but not in field "
                               "definitions");
    EXPECT_EQ(ds->HeaderRow(), "K,V");
    EXPECT_EQ(rowsOf(*ds), "1,a 2,b");
    EXPECT_EQ(ds->RowNumber(), 1);
    EXPECT_EQ(ds->ReadFieldValue("K"), std::optional<CsvValue>(int32_t{2}));
    // Editing, posting and key checks still work after the failed append.
    ds->Edit();
    ds->SetFieldData("V", CsvValue(std::string("z")));
    ds->PostRow();
    ds->Append();
    ds->SetFieldData("K", CsvValue(int32_t{1}));
    // Key 1 still belongs to row 0, so the appended record is refused and then cancelled.
    EXPECT_THROW(ds->PostRow(), EJvCsvKeyError);
    ds->Cancel();
    EXPECT_EQ(rowsOf(*ds), "1,a 2,z");
    std::vector<std::string> lines;
    ds->RowsToStrings(lines);
    // The header line is still the one from the file, and the edited row is included.
    EXPECT_EQ(lines, (std::vector<std::string>{"K,V", "1,a", "2,z"}));
}

TEST(CsvDataSet, RowsGivenAsStringsOutliveAFailedOpen)
{
    struct Case {
        const char* name;
        bool header;
        std::vector<std::string> lines;
        std::string headerRow;
    } cases[] = {
        {"no header row", false, {"1,a", "2,b"}, "K,V"},
        {"header row", true, {"V,K", "a,1", "b,2"}, "V,K"},
    };
    for (const auto& c : cases) {
        TJvCsvDataSet ds;
        ds.SetCsvFieldDef("K:%,V:$5");
        ds.LoadsFromFile = false;
        ds.HasHeaderRow = c.header;
        // The undefined key field Z makes the first open fail, after the rows were given as
        // strings.
        ds.CsvKeyDef = "Z";
        ds.StringsToRows(c.lines);
        EXPECT_THROW(ds.Open(), EJvCsvDataSetError) << c.name;
        // With a valid key, the same strings open as two rows. Without a header row, the header is
        // built from the definition order as "K,V".
        ds.CsvKeyDef = "K";
        ds.Open();
        ASSERT_EQ(ds.CsvRecordCount(), 2) << c.name;
        EXPECT_EQ(ds.HeaderRow(), c.headerRow) << c.name;
        ds.First();
        // With header "V,K", K is read from column 1 in both cases.
        EXPECT_EQ(ds.ReadFieldValue("K"), std::optional<CsvValue>(int32_t{1})) << c.name;
    }
}

TEST(CsvDataSet, OpeningAFileForgetsTheHeaderOfAStringList)
{
    TempFolder dir;
    TJvCsvDataSet ds;
    // The list's first line would serve as definitions if the list were opened itself.
    ds.StringsToRows({"A:%,B:$3", "1,x"});
    const std::string missing = dir.file("missing.csv");
    // Giving a file name makes Open read the file instead, and the list's header no longer
    // supplies definitions. A missing file with no definitions is then an error.
    ds.SetFileName(missing);
    EXPECT_EQ(messageOf([&] { ds.Open(); }),
              missing + ": Field Definition Error. CsvFieldDef, FieldDefs, and file contents must "
                        "match");
    EXPECT_FALSE(ds.Active());
    // The failed open leaves no columns behind.
    EXPECT_TRUE(ds.Columns().empty());
}

TEST(CsvDataSet, SavedHeaderDescribesTheRowsOfAStringList)
{
    TempFolder dir;
    struct Case {
        const char* name;
        Configure before; // on the closed data set, before the list is given
    } cases[] = {
        {"never opened", {}},
        {"opened and closed before",
         [](TJvCsvDataSet& d) {
             d.LoadsFromFile = false;
             d.Open();
             d.Close();
         }},
    };
    for (const auto& c : cases) {
        TJvCsvDataSet ds;
        ds.SetCsvFieldDef("A:%,B:$5");
        if (c.before)
            c.before(ds);
        // Given after any earlier open and close, the list is what gets saved.
        ds.StringsToRows({"B,A", "x,1", "y,2"});
        // Saving a closed data set writes the list as given, its header first, joined by CR LF.
        ds.SaveCsvToFile(dir.file("out.csv"));
        EXPECT_EQ(readFile(dir.file("out.csv")), "B,A\r\nx,1\r\ny,2\r\n") << c.name;
        std::vector<std::string> lines;
        ds.RowsToStrings(lines);
        EXPECT_EQ(lines, (std::vector<std::string>{"B,A", "x,1", "y,2"})) << c.name;
    }
}

TEST(CsvDataSet, HeaderTakenAsDefinitionsReadsBackTheSameColumns)
{
    TempFolder dir;
    struct Case {
        const char* name;
        std::string file;
        char separator;
    } cases[] = {
        {"comma inside a semicolon header", "K:%,V:$5\r\n1;x\r\n", ';'},
        {"comma inside, names repeated", "A:%,A\r\n1;x\r\n", ';'},
        {"names repeated", "A;a\r\n1;x\r\n", ';'},
        {"plain semicolon header", "K:%;V:$5\r\n1;x\r\n", ';'},
        {"a semicolon for the colon", "Q;F,Q;F:$3\r\nx,y\r\n", ','},
        {"a name with a line break", "\"A\r\n\",A\r\nx,y\r\n", ','},
    };
    // Describes each column as name, type letter, size and file position, so passes can be
    // compared as one text.
    const auto columnsOf = [](const TJvCsvDataSet& d) {
        std::string all;
        for (const CsvColumn& col : d.Columns())
            all += col.def.name + ":" + col.def.letter + std::to_string(col.def.size) + "@" +
                   std::to_string(col.position) + " ";
        return all;
    };
    for (const auto& c : cases) {
        const std::string file = dir.write("h.csv", c.file);
        std::string columns, values;
        // Each pass opens the file that the pass before wrote back. Columns and values must match
        // those of pass 0 every time, so a header written from header-taken definitions must parse
        // the same again.
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(std::string(c.name) + " pass " + std::to_string(pass));
            TJvCsvDataSet ds;
            // No definitions are set, so every column comes from the header, split at the chosen
            // separator.
            ds.SetSeparator(c.separator);
            ds.OpenCsvFile(file);
            ASSERT_EQ(ds.CsvRecordCount(), 1) << readFile(file);
            ds.First();
            std::string read;
            for (const CsvColumn& col : ds.Columns()) {
                const auto v = ds.ReadFieldValue(col.def.name);
                // Only text and integer values are shown; any other value, like null, shows as
                // "(null)".
                read += v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v)
                        : v && std::holds_alternative<int32_t>(*v)
                            ? std::to_string(std::get<int32_t>(*v))
                            : "(null)";
                read += "|";
            }
            if (pass == 0) {
                columns = columnsOf(ds);
                values = read;
            }
            EXPECT_EQ(columnsOf(ds), columns) << readFile(file);
            EXPECT_EQ(read, values) << readFile(file);
            ds.Edit(); // written back on close
            // The first field is written with the value it already has, so the row is rewritten
            // without a change of content.
            ds.SetFieldData(ds.Columns()[0].def.name, ds.ReadFieldValue(ds.Columns()[0].def.name));
            ds.Post();
            ds.Close();
        }
    }
}

TEST(CsvDataSet, LocateRowFindsNullFields)
{
    // No key. K is an integer, so empty or "x" gives no number; V is a text of size 5.
    auto ds = fromLines({"1,a", ",b", "x,c", ",d"});
    using V = std::vector<std::optional<CsvValue>>;
    struct Case {
        const char* names;
        V values;
        int row; // -1: not found
    } cases[] = {
        {"K", V{std::nullopt}, 1},
        {"K,V", V{std::nullopt, CsvValue(std::string("c"))}, 2}, // does not convert: null
        {"K,V", V{std::nullopt, CsvValue(std::string("d"))}, 3},
        {"V", V{std::nullopt}, -1}, // an empty text is a text, never null
        {"K", V{CsvValue(int32_t{1})}, 0},
    };
    for (const auto& c : cases) {
        ds->SetRowNumber(0);
        EXPECT_EQ(ds->LocateRow(c.names, c.values), c.row >= 0) << c.names << " " << c.row;
        if (c.row >= 0) {
            EXPECT_EQ(ds->RowNumber(), c.row) << c.names;
        }
    }
}

namespace {

// Every value of every row, as text.
std::string valuesOf(TJvCsvDataSet& ds)
{
    std::string all;
    for (int row = 0; row < ds.CsvRecordCount(); ++row) {
        ds.SetRowNumber(row);
        all += row ? " |" : "|";
        for (const CsvColumn& c : ds.Columns()) {
            const auto v = ds.ReadFieldValue(c.def.name);
            // Each field becomes "null" or its value as text, with doubles formatted through
            // CsvFloatToStr with a dot, and each field ends with a bar.
            all += !v                                        ? "null"
                   : std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v)
                   : std::holds_alternative<double>(*v)  ? CsvFloatToStr(std::get<double>(*v), '.')
                   : std::holds_alternative<int32_t>(*v) ? std::to_string(std::get<int32_t>(*v))
                                                         : std::to_string(std::get<bool>(*v));
            all += "|";
        }
    }
    return all;
}

} // namespace

TEST(CsvDataSet, RowsWrittenBackReadAgainAsTheSameRows)
{
    TempFolder dir;
    // Appends one row with a text, a timestamp in D and a time of day in M, leaving N null.
    const auto appendDated = [](TJvCsvDataSet& d) {
        const TDateTime when = encodeDateTime(2009, 2, 13, 23, 31, 30);
        d.Append();
        d.SetFieldData("T", CsvValue(std::string("a")));
        d.SetFieldData("D", CsvValue(when));
        d.SetFieldData("M", CsvValue(when - encodeDateTime(2009, 2, 13)));
        d.Post();
    };
    struct Case {
        const char* name;
        char separator;
        std::vector<std::string> lines; // given as rows before the steps
        std::function<void(TJvCsvDataSet&)> steps;
        // The same value text must come from the rows in memory and from the file they are saved
        // to.
        std::string values; // of the rows before writing and after reading back
    } cases[] = {
        {"a row edited to all empty fields",
         ';',
         {"x", "y"},
         [](TJvCsvDataSet& d) {
             d.First();
             d.Edit();
             d.SetFieldData("T", CsvValue(std::string()));
             d.Post();
         },
         "||null|null|null| |y|null|null|null|"},
        {"date and time under a blank separator",
         ' ',
         {},
         appendDated,
         "|a|null|39857.9802083333|0.980208333333333|"},
        {"date and time under a colon separator",
         ':',
         {},
         appendDated,
         "|a|null|39857.9802083333|0.980208333333333|"},
        {"a given string holding two lines",
         ',',
         {"a,1\r\nb,2", "\"c\r\nd\",3"},
         {},
         "|a|1|null|null| |b|2|null|null| |c\r\nd|3|null|null|"},
        {"a double quote left open joins the next string",
         ',',
         {"\"a,1", "b\",2", "c,3"},
         {},
         "|a,1\r\nb|2|null|null| |c|3|null|null|"},
        {"a double quote left open in the last row, rows appended after it",
         ',',
         {"\"a,1"},
         [](TJvCsvDataSet& d) {
             d.Append();
             d.SetFieldData("T", CsvValue(std::string("b")));
             d.Post();
         },
         "|a,1|null|null|null| |b|null|null|null|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Configure setup = [&](TJvCsvDataSet& d) {
            // The definitions follow the separator. For ';' every comma becomes ';'. For ':'
            // commas become ':' and colons become ';', giving "T;$9:N;%:D;@:M;*".
            std::string defs = "T:$9,N:%,D:@,M:*";
            if (c.separator != ',')
                for (char& ch : defs)
                    ch = ch == ',' ? c.separator : ch == ':' && c.separator == ':' ? ';' : ch;
            // Definitions are set before the separator. The setup is applied to both data sets so
            // they parse alike.
            d.SetCsvFieldDef(defs);
            d.SetSeparator(c.separator);
            d.HasHeaderRow = false;
            d.SavesChanges = false;
        };
        TJvCsvDataSet ds;
        setup(ds);
        ds.LoadsFromFile = false;
        // Rows given as strings, before the steps change them.
        ds.StringsToRows(c.lines);
        ds.Open();
        if (c.steps)
            c.steps(ds);
        EXPECT_EQ(valuesOf(ds), c.values);
        ds.SaveCsvToFile(dir.file("rows.csv"));
        TJvCsvDataSet again;
        setup(again);
        // Reopening the saved file must give the same values, whatever the separator did to the
        // date and time texts.
        again.OpenCsvFile(dir.file("rows.csv"));
        EXPECT_EQ(valuesOf(again), c.values) << readFile(dir.file("rows.csv"));
    }
}

TEST(CsvDataSet, AnEmptyHeaderAppendedMapsTheDefinitionOrder)
{
    TJvCsvDataSet ds;
    ds.SetCsvFieldDef("K:%,V:$5");
    ds.LoadsFromFile = false;
    // A loaded header "V,K" first maps K to column 1.
    ds.StringsToRows({"V,K", "a,1"});
    ds.Open();
    // An empty header line in an appended list restores the definition order: the header becomes
    // "K,V", with K at 0 and V at 1.
    ds.AppendStringsToRows({"", "2,b"});
    std::vector<std::string> lines;
    ds.RowsToStrings(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"K,V", "a,1", "2,b"}));
    EXPECT_EQ(ds.Columns()[0].position, 0);
    EXPECT_EQ(ds.Columns()[1].position, 1);
}

namespace {

// A line of the "A:%,B:$255,C:$10" layout of exactly `length` characters whose B field is filled
// with x and, when quoted, enclosed in double quotes.
std::string longLine(int id, size_t length, bool quoted)
{
    // For id 1 and length 10 unquoted, head "1," and tail ",z" leave 6 x. Quoted, the head and
    // tail each take 3 characters, leaving 4 x. The length must be at least head plus tail.
    const std::string head = std::to_string(id) + (quoted ? ",\"" : ",");
    const std::string tail = quoted ? "\",z" : ",z";
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

// A line whose quoted field, holding a separator and a line break, opens at character `at`.
std::string quoteOpensAt(int id, size_t at)
{
    // For id 1 and at 10, "1," gets 7 x and a comma, so the opening quote is the character at
    // index 10. The value of at must exceed the prefix length by at least one.
    std::string line = std::to_string(id) + ",";
    line += std::string(at - 1 - line.size(), 'x') + ",";
    return line + "\"a,\r\nb\",z";
}

// A line whose quoted B field closes at character `at`.
std::string quoteClosesAt(int id, size_t at)
{
    // For id 1 and at 10, "1,\"" gets 7 x, so the closing quote sits at index 10.
    std::string line = std::to_string(id) + ",\"";
    line += std::string(at - line.size(), 'x');
    return line + "\",z";
}

} // namespace

TEST(CsvDataSet, LongRowsWrittenBackKeepEveryCharacter)
{
    TempFolder dir;
    std::vector<std::string> longRows;
    int id = 1;
    // Lengths and quote positions straddle 2048 characters, with one much longer row.
    for (size_t length : {2047u, 2048u, 2049u, 10000u})
        for (bool quoted : {false, true})
            longRows.push_back(longLine(id++, length, quoted));
    for (size_t at : {2046u, 2047u, 2048u}) {
        longRows.push_back(quoteOpensAt(id++, at));
        longRows.push_back(quoteClosesAt(id++, at));
    }
    struct Case {
        const char* name;
        bool header;
        std::vector<std::string> rows; // the last one is edited
    } cases[] = {
        {"every length and quote position", true, longRows},
        {"a quoted field cut inside its quotes",
         false,
         {"1,\"" + std::string(2100, 'x') + "\",z", "2,y,w", "3,q,r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = c.rows;
        // A final short row is the one edited, so every long row before it must survive the
        // write-back untouched.
        rows.push_back("99,y,w");
        const auto fileOf = [&](const std::vector<std::string>& lines) {
            std::string bytes = c.header ? "A,B,C\r\n" : "";
            for (const std::string& line : lines)
                bytes += line + "\r\n";
            return bytes;
        };
        const Configure setup = [&](TJvCsvDataSet& d) { d.HasHeaderRow = c.header; };
        // Every line of the file must be read as one row, whatever its length or quoting.
        auto ds = openOn(dir, fileOf(rows), "A:%,B:$255,C:$10", setup);
        ASSERT_EQ(ds->CsvRecordCount(), static_cast<int>(rows.size()));
        ds->Last();
        ds->Edit();
        ds->SetFieldData("C", CsvValue(std::string("v")));
        ds->Post();
        ds->Close();
        rows.back() = "99,y,v";
        // The written file must equal the input with only the edited row changed.
        EXPECT_EQ(readFile(dir.file("data.csv")), fileOf(rows));

        // The written file must read again as the same number of rows.
        auto again = openOn(dir, readFile(dir.file("data.csv")), "A:%,B:$255,C:$10", setup);
        EXPECT_EQ(again->CsvRecordCount(), static_cast<int>(rows.size()));
        again->SavesChanges = false;
    }
}

TEST(CsvDataSet, AnEditThatWouldPassTheLineLimitIsRefused)
{
    TempFolder dir;
    // A row of "A:%,B:$255,C:$10" at `length` characters, its C field "w".
    const auto plainRow = [](size_t length) {
        // Two characters of "1," and two of ",w" around length minus 4 x, so the row is exactly
        // length characters long.
        return "1," + std::string(length - 4, 'x') + ",w";
    };
    // The quoted C field runs to the line limit, made of a unit that reads as one character.
    const auto quotedToLimit = [](const std::string& unit) {
        std::string row = "1,b,\"";
        // A unit is added only while it and the closing quote still fit, so the row stays within
        // kMaxCsvLine.
        while (row.size() + unit.size() + 1 <= kMaxCsvLine)
            row += unit;
        return row + "\"";
    };
    struct Case {
        const char* name;
        std::string first; // the first row, edited
        bool backslash;
        const char* field;
        CsvValue value;
        bool refused;
    } cases[] = {
        {"a number three characters longer", plainRow(16380), false, "A", int32_t{1000}, true},
        {"a number that fills the line to the limit", plainRow(16380), false, "A", int32_t{100},
         false},
        {"a text before a quoted field", quotedToLimit("x"), false, "B", std::string(200, 'q'),
         true},
        {"a text before a quoted field of backslash escapes", quotedToLimit("\\\\"), true, "B",
         std::string(201, 'q'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.first + "\r\n2,y,w\r\n";
        const Configure setup = [&](TJvCsvDataSet& d) {
            d.HasHeaderRow = false;
            d.EnquoteBackslash = c.backslash;
        };
        auto ds = openOn(dir, file, "A:%,B:$255,C:$10", setup);
        ds->First();
        // The values before the write, to check that a refused write leaves them unchanged.
        const auto a = ds->ReadFieldValue("A");
        const auto b = ds->ReadFieldValue("B");
        const auto cField = ds->ReadFieldValue("C");
        ds->Edit();
        const std::string message = messageOf([&] { ds->SetFieldData(c.field, c.value); });
        if (!c.refused) {
            EXPECT_EQ(message, "(no error)");
            ds->Post();
            ds->Close();
            // The accepted edit is read back from the written file, with both fields intact.
            auto again = openOn(dir, readFile(dir.file("data.csv")), "A:%,B:$255,C:$10", setup);
            again->SavesChanges = false;
            again->First();
            EXPECT_EQ(again->ReadFieldValue(c.field), std::optional<CsvValue>(c.value));
            EXPECT_EQ(again->ReadFieldValue("C"), cField);
            EXPECT_EQ(again->RowText(0).size(), kMaxCsvLine);
            continue;
        }
        // The refusal text begins with this prefix.
        EXPECT_EQ(message.rfind("CSV string is too long: ", 0), 0u) << message;
        // The record is as it was before the refused write; nothing is marked changed.
        EXPECT_EQ(ds->State(), CsvState::Edit);
        EXPECT_EQ(ds->ReadFieldValue("A"), a);
        EXPECT_EQ(ds->ReadFieldValue("B"), b);
        EXPECT_EQ(ds->ReadFieldValue("C"), cField);
        EXPECT_FALSE(ds->Changed());
        ds->Cancel();
        // Cancel restores the row text exactly as loaded.
        EXPECT_EQ(ds->RowText(0), c.first);
        ds->Close();
        // Nothing was written back, since nothing was changed.
        EXPECT_EQ(readFile(dir.file("data.csv")), file);
    }
}

TEST(CsvDataSet, ARowOverTheLineLimitFailsWhereverItsQuotedLineEndsFall)
{
    TempFolder dir;
    // The file's first row: "1,\"", x up to character feedsAt, that many line feeds, y up to
    // `length` characters with the closing "\",w".
    const auto row = [](size_t length, size_t feedsAt, size_t feeds) {
        // For length 30, feedsAt 10 and feeds 2, the row is "1,\"" with 7 x, 2 line feeds, y up to
        // 27 characters, and "\",w".
        std::string text = "1,\"" + std::string(feedsAt - 3, 'x') + std::string(feeds, '\n');
        return text + std::string(length - text.size() - 3, 'y') + "\",w";
    };
    // Used to place line feeds around the end of the second read block.
    const size_t secondBlockEnd = 2 * kCsvReadBlock;
    struct Case {
        const char* name;
        std::string first;
        bool accepted;
    } cases[] = {
        {"line feeds across the end of the second read block", row(16503, 16200, 300), false},
        {"line feeds up to the end of the second read block",
         row(secondBlockEnd + 6, secondBlockEnd - 300, 300), false},
        {"at the limit, line feeds across the end of the first read block",
         row(kMaxCsvLine, kCsvReadBlock - 150, 300), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJvCsvDataSet ds;
        ds.SetCsvFieldDef("ID:%,V:$2000,W:$10");
        ds.HasHeaderRow = false;
        ds.SavesChanges = false;
        // A second short row follows each long one.
        const std::string file = dir.write("data.csv", c.first + "\r\n2,y,z\r\n");
        const std::string message = messageOf([&] { ds.OpenCsvFile(file); });
        if (c.accepted) {
            EXPECT_EQ(message, "(no error)");
            ASSERT_EQ(ds.CsvRecordCount(), 2);
            EXPECT_EQ(ds.RowText(0), c.first);
        } else {
            // The message quotes the first 40 characters of the row, then "...".
            EXPECT_EQ(message, "CSV string is too long: " + c.first.substr(0, 40) + "...");
            EXPECT_FALSE(ds.Active());
        }
    }

    // A quote left open to the file's end by line ends alone keeps the row: they are no part of
    // its line, however many there are.
    TJvCsvDataSet open;
    open.SetCsvFieldDef("ID:%,V:$2000");
    open.HasHeaderRow = false;
    open.SavesChanges = false;
    const std::string text = "1,\"" + std::string(16000, 'x');
    // The quote stays open to the end of the file, with only line feeds after it, in a number well
    // past the line limit.
    open.OpenCsvFile(dir.write("open.csv", text + std::string(3 * kCsvReadBlock, '\n')));
    ASSERT_EQ(open.CsvRecordCount(), 1);
    // The row keeps its text and is closed with a double quote; the line feeds after it are
    // dropped.
    EXPECT_EQ(open.RowText(0), text + "\"");
}

TEST(CsvDataSet, AFlushLeavesNothingForADroppedRecordToMarkChanged)
{
    TempFolder dir;
    using Steps = std::function<void(TJvCsvDataSet&)>;
    // Writes B in the record being edited or inserted.
    const auto setB = [](TJvCsvDataSet& d) { d.SetFieldData("B", CsvValue(std::string("c"))); };
    struct Case {
        const char* name;
        Steps begin, end; // before and after the flush
    } cases[] = {
        {"edit, flush, cancel",
         [](TJvCsvDataSet& d) {
             d.First();
             d.Edit();
         },
         [](TJvCsvDataSet& d) { d.Cancel(); }},
        {"edit a field, flush, cancel",
         [&](TJvCsvDataSet& d) {
             d.First();
             d.Edit();
             setB(d);
         },
         [](TJvCsvDataSet& d) { d.Cancel(); }},
        {"insert, flush, delete the pending insert",
         [&](TJvCsvDataSet& d) {
             d.Insert();
             setB(d);
         },
         [](TJvCsvDataSet& d) { d.DeleteRow(); }},
    };
    const std::string data = dir.file("data.csv");
    // Lists the backup folder as file name and contents, sorted by name, one entry per line.
    const auto backups = [&] {
        std::string all;
        std::vector<std::filesystem::path> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("Backup")))
            names.push_back(e.path());
        std::sort(names.begin(), names.end());
        for (const auto& name : names)
            all += name.filename().string() + ":" + readFile(name.string()) + "\n";
        return all;
    };
    // The close check relies on a write-back replacing data.csv, so an unchanged inode shows close
    // wrote nothing.
    const auto inode = [](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0);
        return st.st_ino;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A clean backup folder per case, so its listing shows only this case's backups.
        std::filesystem::remove_all(dir.file("Backup"));
        auto ds = openOn(dir, "A,B\r\n1,x\r\n2,y\r\n", "A:%,B:$5",
                         [](TJvCsvDataSet& d) { d.AutoBackupCount = 1; });
        ds->Last();
        ds->DeleteRow(); // changed before the record is begun
        // An edit or insert is begun on top of the deleted row.
        c.begin(*ds);
        // The flush writes the deletion and one backup of the file as it was opened.
        ds->FlushCsvFile();
        c.end(*ds);
        // Dropping the edit or insert after the flush must not mark the data set changed again.
        EXPECT_FALSE(ds->Changed());
        EXPECT_EQ(readFile(data), "A,B\r\n1,x\r\n");
        const auto written = inode(data);
        const std::string kept = backups();
        // The backup holds the three rows from before the flush; the final "\n" belongs to the
        // listing.
        EXPECT_EQ(kept, "data.csv.0.bak:A,B\r\n1,x\r\n2,y\r\n\n");
        ds->Close();
        EXPECT_EQ(inode(data), written) << "rewritten on close";
        // Close neither rewrote the file nor made another backup.
        EXPECT_EQ(backups(), kept);
    }
}

TEST(CsvDataSet, ACancelledEditWritesNothingBack)
{
    TempFolder dir;
    // The file ends its lines with LF alone, so any write-back would show in its bytes.
    const std::string file = "A,B\n1,x\n"; // a write-back would end its lines with CR LF
    const auto setC = [](TJvCsvDataSet& d) { d.SetFieldData("B", CsvValue(std::string("c"))); };
    struct Case {
        const char* name;
        std::function<void(TJvCsvDataSet&)> steps;
        bool changed;
    } cases[] = {
        {"edit",
         [&](TJvCsvDataSet& d) {
             d.First();
             d.Edit();
             setC(d);
             d.Cancel();
         },
         false},
        {"insert",
         [&](TJvCsvDataSet& d) {
             d.Insert();
             setC(d);
             d.Cancel();
         },
         false},
        {"append, then delete drops it",
         [&](TJvCsvDataSet& d) {
             d.Append();
             setC(d);
             d.DeleteRow();
         },
         false},
        {"an edit dropped by a move",
         [&](TJvCsvDataSet& d) {
             d.First();
             d.Edit();
             d.Next();
         },
         false},
        {"a post before the cancelled edit",
         [&](TJvCsvDataSet& d) {
             d.First();
             d.Edit();
             setC(d);
             d.Post();
             d.Edit();
             d.SetFieldData("B", CsvValue(std::string("d")));
             d.Cancel();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.file("Backup"));
        auto ds = openOn(dir, file, "A:%,B:$5", [](TJvCsvDataSet& d) { d.AutoBackupCount = 1; });
        c.steps(*ds);
        EXPECT_EQ(ds->Changed(), c.changed);
        ds->Close();
        // Only a real change writes back, rewriting B as "c" with CR LF.
        EXPECT_EQ(readFile(dir.file("data.csv")), c.changed ? "A,B\r\n1,c\r\n" : file);
        // The backup folder is made only when a write-back happens.
        EXPECT_EQ(std::filesystem::exists(dir.file("Backup")), c.changed);
    }
}
TEST(CsvDataSet, AFailedAppendOfStringsChangesNothing)
{
    TempFolder dir;
    // 130 commas give 131 columns, past the limit of 120.
    const std::string tooManyColumns(130, ',');
    // One character past the line limit.
    const std::string tooLong(kMaxCsvLine + 1, 'x');
    struct Case {
        const char* name;
        bool header;
        std::vector<std::string> list;
        bool editing; // a field written but not posted when the call is made
        std::string error;
    } cases[] = {
        {"too many columns after a header that maps",
         true,
         {"B,A", "y,2", tooManyColumns},
         false,
         "JvCsvData - Internal Limit of MAXCOLUMNS (120) reached. CSV Data has too many columns"},
        {"a line too long after a header that maps",
         true,
         {"B,A", "y,2", tooLong},
         false,
         "CSV string is too long: " + tooLong.substr(0, 40) + "..."},
        {"too many columns while editing",
         true,
         {"B,A", "y,2", tooManyColumns},
         true,
         "JvCsvData - Internal Limit of MAXCOLUMNS (120) reached. CSV Data has too many columns"},
        {"a header that does not map while editing",
         true,
         {"A,X", "2,y"},
         true,
         "ProcessCsvHeaderRow: Field X found in file, but not in field definitions"},
        {"too many columns without a header row",
         false,
         {"2,y", tooManyColumns},
         false,
         "JvCsvData - Internal Limit of MAXCOLUMNS (120) reached. CSV Data has too many columns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened with or without a header, so the append is tried on both kinds.
        auto ds = openOn(dir, c.header ? "A,B\r\n1,x\r\n3,z\r\n" : "1,x\r\n3,z\r\n", "A:%,B:$5",
                         [&](TJvCsvDataSet& d) {
                             d.HasHeaderRow = c.header;
                             d.SavesChanges = false;
                         });
        ds->SetRowNumber(0);
        ds->Edit();
        ds->SetFieldData("B", CsvValue(std::string("p")));
        // The posted change must still count after the failed call.
        ds->Post(); // changed before the call
        ds->SetRowNumber(1);
        if (c.editing) {
            ds->Edit();
            ds->SetFieldData("B", CsvValue(std::string("e")));
        }
        const std::string message = messageOf([&] { ds->AppendStringsToRows(c.list); });
        // Only part of the message is compared, so text around it, such as a file name, does not
        // matter.
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        EXPECT_EQ(ds->HeaderRow(), "A,B");
        // Columns keep the positions from the open, not those of the refused list's header.
        EXPECT_EQ(ds->Columns()[0].position, 0);
        EXPECT_EQ(ds->Columns()[1].position, 1);
        // None of the list's rows were added, and the posted change is kept.
        EXPECT_EQ(rowsOf(*ds), "1,p 3,z");
        EXPECT_EQ(ds->RowNumber(), 1);
        EXPECT_TRUE(ds->Changed());
        // An edit open before the call is still open, with its unposted value.
        EXPECT_EQ(ds->State(), c.editing ? CsvState::Edit : CsvState::Browse);
        EXPECT_EQ(textOf(*ds, "B"), c.editing ? "e" : "z");
        ds->Cancel();
        ds->First();
        EXPECT_EQ(ds->ReadFieldValue("A"), std::optional<CsvValue>(int32_t{1}));
        // The cancel dropped only the edit on row 1; row 0 keeps the posted "p".
        EXPECT_EQ(textOf(*ds, "B"), "p");
    }
}
TEST(CsvDataSet, AQuotedEmptyTextIsNullForEveryTypeButText)
{
    TempFolder dir;
    // Each type with a text that converts, in the row before the empty one.
    const std::pair<const char*, const char*> types[] = {
        {"%", "9"},          {"&", "9"},        {"!", "9"},        {"@", "2008/05/21 13:45:30"},
        {"/", "2008/05/21"}, {"*", "13:45:30"}, {"#", "499602D2"}, {"-", "499602D2"},
    };
    // Each non-text type gets a converting row before the empty one, so a null result cannot come
    // from a type that reads nothing.
    for (const auto& [letter, converts] : types) {
        // A quoted empty text, bare or padded with blanks.
        for (const char* empty : {"\"\"", " \"\" "}) {
            SCOPED_TRACE(std::string(letter) + " [" + empty + "]");
            auto ds = openOn(dir, std::string(converts) + ",b\r\n" + empty + ",a\r\n",
                             std::string("T:") + letter + ",V:$5",
                             [](TJvCsvDataSet& d) { d.HasHeaderRow = false; });
            ds->Last();
            // The empty quoted field of a non-text type reads as null and counts as not present.
            EXPECT_EQ(ds->ReadFieldValue("T"), std::nullopt);
            EXPECT_FALSE(ds->IsFieldPresent("T"));
            ds->First();
            using V = std::vector<std::optional<CsvValue>>;
            // A search for null finds the empty row, 1, and passes over the converting row 0.
            EXPECT_TRUE(ds->LocateRow("T", V{std::nullopt}));
            EXPECT_EQ(ds->RowNumber(), 1);
            ds->First();
            EXPECT_FALSE(ds->LocateRow("T", V{CsvValue(0.0)})); // midnight, false, 1899-12-30
        }
    }
    // A quoted empty text field stays an empty text.
    auto text =
        openOn(dir, "\"\",a\r\n", "T:$5,V:$5", [](TJvCsvDataSet& d) { d.HasHeaderRow = false; });
    text->First();
    // For a text type the same quoted empty field is an empty text, not null.
    EXPECT_EQ(textOf(*text, "T"), "");
}
TEST(CsvDataSet, DefinitionsThatWouldBreakTheHeaderLineAreRefused)
{
    TempFolder dir;
    // Refused definitions: names holding line breaks or a double quote, a double quote in an
    // extended header, names given twice even in another case, and names ending in a blank or a
    // tab.
    struct Case {
        const char* defs;
        bool extended;
    } cases[] = {
        {"A:%,B\r\nC:$10", false},
        {"A:%,B\r\nC:$10", true},
        {"A:%,B\nC", false},
        {"A:%,B\r", false},
        {"A:%\r\nX,B:$5", true}, // the extended header is the definition string itself
        {"ID:%,Say\"s:$20,NOTE:$20", false},
        {"ID:%,Say\"s:$20,NOTE:$20", true},
        {"A:%,B:$5\"x", true}, // a double quote outside the names of an extended header
        {"K:%,D:$10,D:$10", false},
        {"K:%,D:$10,D:$10", true},
        {"K:%,D:$10,d:$10", false},
        {"A:%,B :$5", false},
        {"A:%,B\t:$5", true},
    };
    for (const auto& c : cases) {
        // The refusal comes with the same message whether or not the file exists.
        for (bool fileExists : {true, false}) {
            SCOPED_TRACE(std::string(c.defs) + (c.extended ? " extended" : "") +
                         (fileExists ? "" : " no file"));
            TJvCsvDataSet ds;
            ds.SetCsvFieldDef(c.defs);
            ds.ExtendedHeaderInfo = c.extended;
            // A missing file must fail on the definitions, not on the file.
            const std::string file =
                fileExists ? dir.write("data.csv", "") : dir.file("missing.csv");
            EXPECT_EQ(messageOf([&] { ds.OpenCsvFile(file); }),
                      file + ": Unexpected error parsing CSV Field Definitions");
            EXPECT_FALSE(ds.Active());
        }
    }
    // Without a header line to write, a line break after the type letter is only part of the
    // length text.
    TJvCsvDataSet plain;
    plain.SetCsvFieldDef("A:%\r\nX,B:$5");
    // The header "A,B" is read from the file, so the open gives its one data row.
    plain.OpenCsvFile(dir.write("data.csv", "A,B\r\n1,x\r\n"));
    EXPECT_EQ(plain.CsvRecordCount(), 1);
}
