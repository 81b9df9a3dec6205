/*
 * Builds the journey tree from a loaded log and checks its shape, order, labels and the selection
 * made while building. Each fixture sets a US English default locale so localeCompare sorts alike
 * everywhere, loads and filters records, then calls CreateDBTree, whose onChange calls are logged
 * as node texts. The tree holds an All root, a node per mode name and, under each, a node per
 * journey run labelled with the padded journey number and its first time; AddTreePath and
 * FindChildNode are also tested alone.
 */
#include "DataModuleTervin.h"
#include "StoreTestUtil.h"
#include "TreeFunc.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::TempFolder;

namespace {

// The tree as indented text, one node a line, with its state index.
std::string dump(const TreeNodes& tree)
{
    std::string out;
    // Two spaces of indent per level; children print in stored order, so the dump shows the
    // sorting.
    std::function<void(const TreeNode&)> walk = [&](const TreeNode& n) {
        out += std::string(static_cast<size_t>(n.level()) * 2, ' ') + n.text() + " [" +
               std::to_string(n.stateIndex) + "]\n";
        for (const auto& c : n.children())
            walk(*c);
    };
    for (const auto& r : tree.roots())
        walk(*r);
    return out;
}

struct TreeFixture {
    explicit TreeFixture(const std::vector<std::string>& records)
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        tree.setCompare(localeCompare());
        dm.ModeName = {"General", "Working", "Traveling", "Sport"};
        std::string bytes;
        for (const auto& r : records)
            bytes += r + "\r\n";
        dm.LoadTlg(dir.write("log.tlg", bytes));
        dm.FilterMode = 0;
        dm.LogFiltering();
        // Set before CreateDBTree so selections made while building are logged; a null node logs
        // as (none).
        tree.onChange = [this](TreeNode* n) { selected.push_back(n ? n->text() : "(none)"); };
        dm.CreateDBTree(tree);
    }
    TempFolder dir;
    TdmTervin dm;
    TreeNodes tree;
    std::vector<std::string> selected;
};

std::string rec(const char* time, int mode, int journey)
{
    return std::string("2008/03/01 ") + time + ",1,E,1,N,1,1," + std::to_string(mode) + "," +
           std::to_string(journey);
}

} // namespace

TEST(JourneyTree, BuildsModesAndJourneysSortedByText)
{
    TreeFixture f({rec("09:05:00", 1, 7), rec("09:06:00", 1, 7), rec("09:07:00", 4, 42),
                   rec("09:08:00", 2, 123), rec("09:09:00", 2, 1234), rec("09:10:00", 4, 7),
                   rec("09:11:00", 1, 999), rec("09:12:00", 1, 1000), rec("09:13:00", 1, 0),
                   rec("09:14:00", 9, -7), rec("09:15:00", 1, 7), rec("09:16:00", 0, 5)});
    // Mode 9 has no name and shows as its number; the mode 0 record gets no node. Journeys pad to
    // three digits (7 to 007, -7 to -07) and compare as text, so 1000 precedes 999. Journey 7
    // under General splits at 09:15 because other journeys came between; 09:06 joins 09:05.
    EXPECT_EQ(dump(f.tree), "All [1]\n"
                            "  9 [2]\n"
                            "    -07.2008/03/01 09:14:00 [3]\n"
                            "  General [2]\n"
                            "    000.2008/03/01 09:13:00 [3]\n"
                            "    007.2008/03/01 09:05:00 [3]\n"
                            "    007.2008/03/01 09:15:00 [3]\n"
                            "    1000.2008/03/01 09:12:00 [3]\n"
                            "    999.2008/03/01 09:11:00 [3]\n"
                            "  Sport [2]\n"
                            "    007.2008/03/01 09:10:00 [3]\n"
                            "    042.2008/03/01 09:07:00 [3]\n"
                            "  Working [2]\n"
                            "    123.2008/03/01 09:08:00 [3]\n"
                            "    1234.2008/03/01 09:09:00 [3]\n");
    // Building selects once, the first mode node in sorted order, and leaves the cursor on record
    // 0.
    EXPECT_EQ(f.selected, std::vector<std::string>{"9"});
    EXPECT_EQ(f.dm.CDSTervin.recNo(), 0);
}

TEST(JourneyTree, SmallViewsSelectNothing)
{
    TreeFixture empty({});
    EXPECT_EQ(dump(empty.tree), "");
    EXPECT_TRUE(empty.selected.empty());

    TreeFixture one({rec("10:00:00", 3, 1)});
    EXPECT_EQ(dump(one.tree), "All [1]\n  Traveling [2]\n    001.2008/03/01 10:00:00 [3]\n");
    // A single record still builds a tree, but nothing is selected.
    EXPECT_TRUE(one.selected.empty());
}

TEST(JourneyTree, ModeChangeInsideAJourneyKeepsTheLabel)
{
    TreeFixture f({rec("10:00:00", 1, 5), rec("10:01:00", 2, 5), rec("10:02:00", 1, 5)});
    // Working's label keeps the journey's first time, 10:00:00, not 10:01:00; the third record
    // returns to General under the same label and adds no node.
    EXPECT_EQ(dump(f.tree), "All [1]\n"
                            "  General [2]\n    005.2008/03/01 10:00:00 [3]\n"
                            "  Working [2]\n    005.2008/03/01 10:00:00 [3]\n");
}

TEST(JourneyTree, SharedModeNamesShareNodes)
{
    TempFolder dir;
    TdmTervin dm;
    dm.ModeName = {"", "", "Traveling", "Sport"};
    dm.LoadTlg(dir.write("log.tlg", rec("10:00:00", 1, 5) + "\r\n" + rec("10:00:00", 2, 5) + "\r\n"));
    dm.LogFiltering();
    TreeNodes tree;
    dm.CreateDBTree(tree);
    // Modes 1 and 2 share the empty name, so they share one mode node and one journey node.
    EXPECT_EQ(dump(tree), "All [1]\n   [2]\n    005.2008/03/01 10:00:00 [3]\n");
}

TEST(TreeFunc, AddTreePathReusesExactMatches)
{
    TreeNodes tree;
    int data = 0;
    EXPECT_EQ(AddTreePath(tree, {}), nullptr);
    TreeNode* a = AddTreePath(tree, {"All", "b"}, &data);
    EXPECT_EQ(a->data, &data);
    // Matching is exact and case-sensitive, so B is a separate node.
    AddTreePath(tree, {"All", "B"});
    AddTreePath(tree, {"All", "a"}, nullptr, true);
    EXPECT_EQ(AddTreePath(tree, {"All", "b"}), a);
    // All, b, B and a: repeating All/b added nothing.
    EXPECT_EQ(tree.count(), 4);
    EXPECT_EQ(FindChildNode(tree, nullptr, "all"), nullptr);
    EXPECT_EQ(FindChildNode(tree, tree.firstRoot(), "B")->text(), "B");
    EXPECT_EQ(tree.nodeAt(1)->text(), "a") << "the new node's parent was sorted";
    // Data goes only on the path's last node; All stays without it.
    EXPECT_EQ(tree.nodeAt(1)->parent()->data, nullptr);
}

TEST(JourneyTree, AThrowingChangeHandlerLeavesTheControlsOn)
{
    TempFolder dir;
    TdmTervin dm;
    dm.LoadTlg(dir.write("log.tlg", rec("10:00:00", 1, 5) + "\r\n" + rec("10:01:00", 2, 6) + "\r\n"));
    dm.LogFiltering();
    TreeNodes tree;
    tree.onChange = [](TreeNode*) { throw std::runtime_error("handler failed"); };
    // The handler's exception leaves CreateDBTree, yet the controls are turned back on.
    EXPECT_THROW(dm.CreateDBTree(tree), std::runtime_error);
    EXPECT_FALSE(dm.CDSTervin.controlsDisabled());
}
