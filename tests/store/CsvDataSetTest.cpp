#include "JvCsvData.h"
#include "OutputFile.h"
#include "StoreTestUtil.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::readFile;
using corvanta::test::TempFolder;

namespace {

using Configure = std::function<void(TJvCsvDataSet&)>;

// A data set opened on a file holding bytes.
std::unique_ptr<TJvCsvDataSet> openOn(const TempFolder& dir, const std::string& bytes,
                                      const std::string& defs, const Configure& setup = {})
{
    auto ds = std::make_unique<TJvCsvDataSet>();
    ds->SetCsvFieldDef(defs);
    if (setup)
        setup(*ds);
    ds->OpenCsvFile(dir.write("data.csv", bytes));
    return ds;
}

std::string messageOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

std::string textOf(TJvCsvDataSet& ds, const char* field)
{
    const auto v = ds.ReadFieldValue(field);
    return v ? std::get<std::string>(*v) : "(null)";
}

} // namespace

TEST(CsvDataSet, HeaderRowMapsColumnsByName)
{
    TempFolder dir;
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
        ASSERT_EQ(ds->Columns().size(), c.positions.size()) << c.name;
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(ds->Columns()[i].position, c.positions[i]) << c.name << " column " << i;
        EXPECT_EQ(ds->HeaderRow(), c.headerRow) << c.name;
    }

    // Without validation column i is field i, whatever the header says.
    auto loose = openOn(dir, "X,Y\r\n1,2\r\n", "A:%,B:%",
                        [](TJvCsvDataSet& d) { d.ValidateHeaderRow = false; });
    loose->First();
    EXPECT_EQ(std::get<int32_t>(*loose->ReadFieldValue("B")), 2);

    // Definitions taken from the header are typed and forgotten at close.
    auto fromHeader = openOn(dir, "N:%,T:$3\r\n7,abc\r\n", "");
    fromHeader->First();
    EXPECT_EQ(std::get<int32_t>(*fromHeader->ReadFieldValue("N")), 7);
    fromHeader->Close();
    EXPECT_EQ(fromHeader->CsvFieldDef(), "");
    EXPECT_TRUE(fromHeader->Columns().empty());
}

TEST(CsvDataSet, DefinitionHeaderAndKeyErrors)
{
    TempFolder dir;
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
        TJvCsvDataSet ds;
        ds.SetCsvFieldDef(c.defs);
        ds.CsvKeyDef = c.key;
        ds.HasHeaderRow = c.hasHeader;
        const std::string file = dir.write("data.csv", c.file);
        EXPECT_EQ(messageOf([&] { ds.OpenCsvFile(file); }), file + ": " + c.message);
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.HeaderRow(), "");
    }
}

TEST(CsvDataSet, WritesFieldTextsByTypeLetter)
{
    TempFolder dir;
    const TDateTime when = encodeDateTime(2009, 2, 13, 23, 31, 30);
    struct Case {
        const char* defs;
        std::optional<CsvValue> value;
        std::string text;                 // as written into the line
        std::optional<CsvValue> readBack; // nothing: the value itself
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
        auto ds = openOn(dir, "", std::string("ID:%,") + c.defs, [&](TJvCsvDataSet& d) {
            d.HasHeaderRow = false;
            if (c.setup)
                c.setup(d);
        });
        ds->Append();
        ds->SetFieldData("ID", CsvValue(int32_t{1}));
        ds->SetFieldData("F", c.value);
        ds->Post();
        EXPECT_EQ(ds->RowItemText(0, 1), c.text) << c.defs << " " << c.text;
        // What was written reads back.
        const bool textField = c.defs[2] == '$' || c.defs[2] == '~';
        const auto expected = c.text.empty() && !textField ? std::nullopt
                              : c.readBack                 ? c.readBack
                                                           : c.value;
        const auto got = ds->ReadFieldValue("F");
        ASSERT_EQ(got.has_value(), expected.has_value())
            << c.defs << " " << c.text << " " << ds->RowText(0);
        if (got && std::holds_alternative<double>(*got)) {
            EXPECT_NEAR(std::get<double>(*got), std::get<double>(*expected), 1e-9)
                << c.defs << " " << c.text;
        } else if (got) {
            EXPECT_EQ(*got, *expected) << c.defs << " " << c.text;
        }
        ds->SavesChanges = false;
    }
}

TEST(CsvDataSet, InsertPostAndDeleteUnderAUniqueKey)
{
    TempFolder dir;
    const auto make = [&] {
        return openOn(dir, "ID,NAME\r\n1,a\r\n2,b\r\n3,c\r\n", "ID:%,NAME:$10",
                      [](TJvCsvDataSet& d) {
                          d.CsvKeyDef = "ID";
                          d.CsvUniqueKeys = true;
                          d.SavesChanges = false;
                      });
    };
    const auto names = [](TJvCsvDataSet& d) {
        std::string all;
        for (bool ok = d.First(); ok; ok = d.Next())
            all += textOf(d, "NAME");
        return all;
    };
    struct Case {
        const char* name;
        std::function<void(TJvCsvDataSet&)> steps;
        std::string error; // after the data set's name when it starts with " - "
        std::string rows;
    } cases[] = {
        {"insert at the cursor",
         [](TJvCsvDataSet& d) {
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
             d.SetFieldData("ID", CsvValue(std::string("2")));
             d.Post();
         },
         " - Key is not unique ", "abc"},
        {"add an empty record at the cursor",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(1);
             d.InternalAddRecord(nullptr, false);
             EXPECT_EQ(d.RowText(1), ",");
         },
         "", "abc"},
        {"delete the last row",
         [](TJvCsvDataSet& d) {
             d.SetRowNumber(2);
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
        EXPECT_EQ(message, c.error.empty() ? "(no error)" : ds->FileName() + c.error) << c.name;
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
    for (const auto& c : cases) {
        auto ds =
            openOn(dir, std::string(c.a) + "\r\n" + c.b + "\r\n", c.defs, [&](TJvCsvDataSet& d) {
                d.HasHeaderRow = false;
                d.CsvKeyDef = "K";
                d.CaseInsensitive = c.caseInsensitive;
            });
        std::vector<std::string> lines;
        ds->RowsToStrings(lines);
        CsvRow a, b;
        a.text = c.a;
        b.text = c.b;
        EXPECT_EQ(ds->InternalCompare(&a, &b), c.expected) << c.defs << " " << c.a << " " << c.b;
        EXPECT_EQ(ds->FindRowByKey(b), c.expected == 0 ? 0 : 1)
            << c.defs << " " << c.a << " " << c.b;
    }
    auto ds = openOn(dir, "1\r\n", "K:%", [](TJvCsvDataSet& d) { d.HasHeaderRow = false; });
    EXPECT_EQ(messageOf([&] { ds->InternalCompare(nullptr, nullptr); }),
              ds->FileName() + ": InternalCompare. Nil value detected");
}

TEST(CsvDataSet, LocateRow)
{
    TempFolder dir;
    auto ds = openOn(dir, "ID,NAME,PRICE\r\n1,Alice,1.5\r\n2,bob,2\r\n3,\"Bobby, Jr\",3.25\r\n",
                     "ID:%,NAME:$20,PRICE:&");
    using V = std::vector<CsvValue>;
    const std::string bob = "bob";
    struct Case {
        const char* names;
        V values;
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
        ds->SetRowNumber(0);
        EXPECT_EQ(ds->LocateRow(c.names, c.values, c.options), c.row >= 0) << c.names;
        if (c.row >= 0) {
            EXPECT_EQ(ds->RowNumber(), c.row) << c.names;
        }
    }
    EXPECT_EQ(messageOf([&] { ds->LocateRow("NOPE", V{bob}); }),
              ds->FileName() + ": Field 'NOPE' not found");
    EXPECT_EQ(messageOf([&] { ds->ReadFieldValue("NOPE"); }),
              ds->FileName() + ": Unable to locate CSV file information for field NOPE");
    ds->Close();
    EXPECT_FALSE(ds->LocateRow("NAME", V{bob}));
}

TEST(CsvDataSet, SeparatorRefusals)
{
    TJvCsvDataSet ds;
    const std::pair<char, const char*> refused[] = {
        {'\0', "#00"}, {'\b', "#08"}, {'\n', "#10"}, {'\f', "#12"}, {'\r', "#13"}, {'!', "!"},
        {'"', "\""},   {'#', "#"},    {'$', "$"},    {'%', "%"},    {'&', "&"},    {'\'', "'"},
        {'*', "*"},    {'-', "-"},    {'/', "/"},    {'@', "@"},    {'\\', "\\"},  {'^', "^"},
    };
    for (const auto& [c, shown] : refused) {
        EXPECT_EQ(messageOf([&] { ds.SetSeparator(c); }),
                  std::string("Invalid separator character (") + shown + ")");
        EXPECT_EQ(ds.Separator(), ',');
    }
    for (char c : {';', '\t', '|', ' ', ','}) {
        ds.SetSeparator(c);
        EXPECT_EQ(ds.Separator(), c);
    }
}

TEST(CsvDataSet, BackupsRotateOverTenFiles)
{
    TempFolder dir;
    auto ds = openOn(dir, "N\r\n0\r\n", "N:%", [](TJvCsvDataSet& d) { d.AutoBackupCount = 3; });
    const std::string backups = dir.file("Backup");
    const auto existing = [&] {
        std::string set;
        for (int n = 0; n < 10; ++n)
            set += std::filesystem::exists(backups + "/data.csv." + std::to_string(n) + ".bak")
                       ? char('0' + n)
                       : '.';
        return set;
    };
    const char* const expected[] = {"0.........", "01........", "012.......", "0123......",
                                    "01234.....", "012345....", "0123456...", "01234567..",
                                    "012345678.", ".123456789", "0.23456789", "01.3456789"};
    for (int k = 0; k < 12; ++k) {
        ds->First();
        ds->Edit();
        ds->SetFieldData("N", CsvValue(int32_t{k + 1}));
        ds->Post();
        ds->FlushCsvFile();
        EXPECT_EQ(existing(), expected[k]) << "flush " << k + 1;
    }
    // Each backup holds the file as it was before that write.
    EXPECT_EQ(readFile(backups + "/data.csv.1.bak"), "N\r\n11\r\n");
    EXPECT_EQ(readFile(dir.file("data.csv")), "N\r\n12\r\n");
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
    const std::string texts[] = {"y", "a\"b\\c", "l1\r\nl2", "semi;colon, comma"};
    for (const auto& c : cases) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(c.name) + " / " + text);
            auto ds = openOn(dir, c.file, c.defs, c.setup);
            ASSERT_TRUE(ds->First());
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
            EXPECT_EQ(saved.substr(0, c.writtenHeader.size()), c.writtenHeader);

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
    ds->SaveCsvToFile(dir.file("new/sub/copy.csv"));
    EXPECT_EQ(readFile(dir.file("new/sub/copy.csv")), "A,B\r\n1,2\r\n");

    // A write-back that fails keeps the data set open with its rows, and names the file.
    ds->First();
    ds->Edit();
    ds->SetFieldData("A", CsvValue(int32_t{5}));
    ds->Post();
    std::filesystem::remove_all(dir.path());
    try {
        ds->Close();
        FAIL() << "the folder is gone";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(e.fileName(), ds->GetFileName());
    }
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->RowText(0), "5,2");

    TJvCsvDataSet unnamed;
    unnamed.SetCsvFieldDef("A");
    unnamed.LoadsFromFile = false;
    unnamed.Open();
    unnamed.Append();
    unnamed.SetFieldData("A", CsvValue(std::string("x")));
    unnamed.Post();
    EXPECT_EQ(messageOf([&] { unnamed.FlushCsvFile(); }), "TableName not specified");
    unnamed.SavesChanges = false;
}

TEST(CsvDataSet, StringListsAndRowTexts)
{
    TJvCsvDataSet ds;
    ds.SetCsvFieldDef("A:%,B:$5");
    ds.LoadsFromFile = false;
    ds.StringsToRows({"B,A", "x,1", "", "y,2"});
    ds.Open();
    EXPECT_FALSE(ds.Changed());
    ASSERT_EQ(ds.CsvRecordCount(), 2);
    EXPECT_EQ(ds.HeaderRow(), "B,A");
    ds.First();
    EXPECT_EQ(ds.ReadFieldValue("A"), std::optional<CsvValue>(int32_t{1}));
    EXPECT_EQ(ds.RowText(-1), "y,2");
    EXPECT_EQ(ds.RowItemText(0, 0), "x");
    EXPECT_EQ(ds.CurrentRowText(), "x,1");
    EXPECT_EQ(messageOf([&] { ds.RowText(2); }), "No database record");

    ds.AppendStringsToRows({"A,B", "3,z"});
    EXPECT_FALSE(ds.Changed());
    EXPECT_EQ(ds.RowNumber(), 2);
    EXPECT_EQ(ds.ReadFieldValue("A"), std::optional<CsvValue>(int32_t{3}));

    std::vector<std::string> lines{"stale"};
    ds.RowsToStrings(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"A,B", "x,1", "y,2", "3,z"}));
    EXPECT_EQ(ds.BuildHeaderRow(), "A,B");
    EXPECT_THROW(ds.SetCsvFieldDef("C"), EJvCsvDataSetError);
}

TEST(CsvDataSet, FieldHooks)
{
    TempFolder dir;
    auto ds =
        openOn(dir, "A,B\r\n1,x\r\n", "A:%,B:$5", [](TJvCsvDataSet& d) { d.SavesChanges = false; });
    std::vector<std::string> set;
    ds->OnGetFieldData = [](TJvCsvDataSet&, int, int, const std::string& name, std::string& text) {
        if (name == "B")
            text = "hooked";
    };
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
    EXPECT_EQ(set, std::vector<std::string>{"A=2"});
}

TEST(CsvDataSet, CursorMoves)
{
    TempFolder dir;
    auto ds = openOn(dir, "1\r\n2\r\n", "A:%", [](TJvCsvDataSet& d) { d.HasHeaderRow = false; });
    EXPECT_EQ(ds->RowNumber(), -1);
    EXPECT_EQ(messageOf([&] { ds->FetchRow(CsvGetMode::Current, true); }),
              ds->FileName() + ": No records");
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Current, false), CsvGetResult::Error);
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Prior, false), CsvGetResult::Bof);
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Next, false), CsvGetResult::Ok);
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Prior, false), CsvGetResult::Bof);
    EXPECT_EQ(ds->RowNumber(), 0);
    EXPECT_TRUE(ds->Last());
    EXPECT_EQ(ds->RowNumber(), 1);
    EXPECT_FALSE(ds->Next());
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FetchRow(CsvGetMode::Prior, false), CsvGetResult::Ok);
    EXPECT_EQ(ds->RowNumber(), 1);
    ds->SetRowNumber(5);
    EXPECT_EQ(ds->RowNumber(), 1);
    ds->Close();
    EXPECT_THROW(ds->RowNumber(), EJvCsvDataSetError);
}
