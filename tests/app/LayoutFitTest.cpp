// What the user reads at the window's fixed size, measured in the font in use: whole journey and
// mode labels in the tree, every toolbar caption whole and in sight, chart axis labels that fit.
#include "ChartPanels.h"
#include "JourneyTreeModel.h"
#include "MainWindowFixture.h"
#include "ToolbarInSight.h"

#include <QAbstractAxis>
#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <iostream>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// One record a journey, each journey an hour after the one before, all in mode 2.
QByteArray journeysLog(int journeys, int firstJourney)
{
    QByteArray log;
    // Each record is one comma-separated line ending in CRLF and appended as Latin-1 bytes; for
    // journeysLog(40, 100) the record j = 30 falls on day 12 + 30 / 24 = 13 at hour 30 % 24 = 06,
    // padded to two digits, and belongs to journey 130.
    for (int j = 0; j < journeys; ++j)
        log += QString("2009/05/%1 %2:40:00,121.5,E,25.0,N,10,5.00,2,%3,,,\r\n")
                   .arg(12 + j / 24)
                   .arg(j % 24, 2, 10, QChar('0'))
                   .arg(firstJourney + j)
                   .toLatin1();
    return log;
}

// Where the tree draws a node's text, in viewport coordinates.
QRect textRect(const QTreeView* tree, const QModelIndex& index)
{
    // The option is filled as the view paints the node: the tree's font and palette, the node's
    // rectangle, and the icon together with the text. With both features set, the style places the
    // text to the right of the icon, so the returned rectangle is the room the text really has.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = tree->iconSize();
    option.icon = index.data(Qt::DecorationRole).value<QIcon>();
    option.text = index.data().toString();
    return tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
}

TEST_F(MainWindowTest, TreeLabelsAreWholeWithoutScrollingAtTheDefaultSize)
{
    // Each case gives a translation file, or none when the translation is empty, and the log to
    // open.
    struct Case {
        const char* name;
        QByteArray translation;
        QByteArray log;
    };
    const Case cases[] = {
        {"two journeys", "", journeysLog(2, 1)},
        {"three-digit journeys beside a vertical scroll bar", "", journeysLog(40, 100)},
        {"long translated mode names",
         "[Messages]\r\nModeGeneral=Allgemeine Aufzeichnungen\r\n"
         "ModeWorking=Dienstliche Fahrten im Aussendienst\r\nModeTraveling=Urlaubsreise\r\n",
         journeysLog(3, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary folder stays the same from case to case, so a translation left by an
        // earlier case is removed before this one writes its own or runs without one.
        QFile::remove(work + "/1031.lng");
        if (!c.translation.isEmpty())
            writeFile("work/1031.lng", c.translation);
        // The window is built only after the translation file is in place, so the window sees it
        // from the start.
        start();
        openLog(c.log);
        EXPECT_EQ(FrmMain->size(), QSize(962, 716)); // the window keeps its size

        QTreeView* tree = FrmMain->TreeView1;
        const QFontMetrics metrics(tree->font());
        const int visible = tree->viewport()->width();
        // A maximum of 0 means the tree cannot scroll sideways, so no column is wider than the
        // viewport.
        EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
        // The label that reaches farthest right, and where it ends.
        QString widest;
        int nodes = 0, widestEnd = 0;
        // nodeAt returns null past the last node, which ends the loop; nodes counts every node
        // visited.
        for (int i = 0; const TreeNode* n = FrmMain->treeNodes().nodeAt(i); ++i, ++nodes) {
            const QModelIndex index = FrmMain->treeModel().indexOf(n);
            const QString text = index.data().toString();
            const QRect shown = textRect(tree, index);
            // If the style's text rectangle is narrower than the label's advance, the label would
            // be cut short in its own column.
            EXPECT_GE(shown.width(), metrics.horizontalAdvance(text)) << text.toStdString();
            // widestEnd is where a label's text ends; a label starting at 40 with an advance of
            // 180 ends at 220.
            if (shown.left() + metrics.horizontalAdvance(text) > widestEnd) {
                widestEnd = shown.left() + metrics.horizontalAdvance(text);
                widest = text;
            }
        }
        // Two journeys of one mode already give four nodes: All, the mode node and two journey
        // nodes. The check makes sure the loop measured a real tree.
        EXPECT_GT(nodes, 3);
        // The farthest end is measured against the viewport, not the window, because the viewport
        // is the part of the tree that shows text.
        EXPECT_LE(widestEnd, visible) << widest.toStdString();
        std::cout << "[ measured ] " << c.name << ": \"" << widest.toStdString() << "\" ends at "
                  << widestEnd << " of " << visible << " visible pixels, font "
                  << tree->font().family().toStdString() << " " << tree->font().pointSizeF()
                  << " pt\n";
        // TearDown and SetUp are called by hand so that the next case gets a new window and new
        // fakes.
        TearDown();
        SetUp();
    }
}

// The smoke test's translation: long captions a user has met; and one longer still.
const QByteArray kToolbarCaptions = "[Translations]\r\n"
                                    "ButtonDownload.Caption=Herunterladen\r\n"
                                    "ButtonOpenFile.Caption=Datei oeffnen\r\n"
                                    "ButtonSaveFile.Caption=Datei speichern\r\n"
                                    "ButtonPOI.Caption=Sehenswuerdigkeiten\r\n"
                                    "ButtonKMZ.Caption=In KMZ umwandeln\r\n"
                                    "ButtonGolf.Caption=Golfplatz bearbeiten\r\n";

TEST_F(MainWindowTest, EveryToolbarButtonInSightWithItsWholeCaption)
{
    // The second case copies the smoke test's captions and makes only the download button's
    // caption longer.
    const std::pair<const char*, QByteArray> cases[] = {
        {"the smoke test's captions", kToolbarCaptions},
        {"a longer first caption",
         QByteArray(kToolbarCaptions).replace("Herunterladen", "Vom Geraet herunterladen")},
    };
    for (const auto& [name, captions] : cases) {
        SCOPED_TRACE(name);
        // Every case writes the file again and so replaces the translation of the case before.
        writeFile("work/1031.lng", captions);
        start();
        EXPECT_EQ(FrmMain->size(), QSize(962, 716));
        // The value returned is printed as the pixel where the buttons end, next to the window's
        // width.
        const int end = expectToolbarInSight(FrmMain);
        std::cout << "[ measured ] " << name << ": toolbar buttons end at " << end << " of "
                  << FrmMain->width() << " pixels, font "
                  << FrmMain->ButtonGolf->font().family().toStdString() << " "
                  << FrmMain->ButtonGolf->font().pointSizeF() << " pt\n";
        TearDown();
        SetUp();
    }
}

// The x axis labels (and its title) as the chart draws them.
struct AxisTexts {
    // The texts drawn below the plot area, except the axis title.
    QStringList labels;
    QString title;
    // withinChart starts true and becomes false as soon as one axis text reaches outside the scene
    // rectangle.
    bool withinChart = true;
};

AxisTexts xAxisTexts(TrackChart* view)
{
    QChart* chart = view->chart();
    // The first horizontal axis gives the title, so the title can be told apart from the tick
    // labels.
    const QString title = chart->axes(Qt::Horizontal).value(0)->titleText();
    const qreal plotBottom = chart->plotArea().bottom();
    AxisTexts texts;
    // Only visible text items that hold some text are looked at.
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QRectF r = text->sceneBoundingRect();
        // A text whose top lies above the plot's bottom edge belongs to the chart's title or to
        // the value axis, not to the time axis.
        if (r.top() < plotBottom)
            continue; // the chart's title and the value axis
        // The whole bounding rectangle must lie inside the scene; a label that is only partly
        // inside fails the case.
        if (!view->sceneRect().contains(r))
            texts.withinChart = false;
        // The title is found by its text alone, so a tick label that reads the same as the title
        // would be taken for the title.
        if (text->toPlainText() == title)
            texts.title = title;
        else
            texts.labels << text->toPlainText();
    }
    return texts;
}

TEST_F(MainWindowTest, ChartTimeAxisLabelsFitTheirSpace)
{
    start();
    struct Case {
        const char* name;
        int width; // of the chart; 0: as the window shows it
        double firstDay, days;
        const char* labelPattern;
        const char* title;
    };
    // Times are day numbers, so a case's span in days is added to this start. "three days" runs
    // 2.5 days, from May 12 07:40 to May 14 19:40, which gives the title "2009/05/12 -
    // 2009/05/14".
    const double may12 = encodeDateTime(2009, 5, 12, 7, 40, 0);
    const Case cases[] = {
        {"an afternoon", 0, may12, 0.25, R"(^\d\d:\d\d:\d\d$)", "2009/05/12"},
        {"a minute", 0, may12, 1.0 / 1440, R"(^\d\d:\d\d:\d\d$)", "2009/05/12"},
        {"three days", 0, may12, 2.5, R"(^\d\d/\d\d \d\d:\d\d$)", "2009/05/12 - 2009/05/14"},
        {"a narrow chart", 300, may12, 0.25, R"(^\d\d:\d\d:\d\d$)", "2009/05/12"},
    };
    // The speed chart is brought into view, so the window's chart has its real size before it is
    // measured.
    FrmMain->ButtonSpeed->click();
    settle();
    // As a smaller window would show it.
    TrackChart narrow;
    narrow.applyStyle(speedChartStyle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackChart* chart = FrmMain->ChartSpeed;
        if (c.width) {
            chart = &narrow;
            // Only the width changes; the height stays that of the window's chart.
            chart->resize(c.width, FrmMain->ChartSpeed->height());
            chart->show();
        }
        AreaSeries& series = chart->series();
        // The series is refilled between BeginUpdate and EndUpdate, so the chart takes in all 101
        // points as one change.
        series.BeginUpdate();
        series.Clear();
        for (int i = 0; i <= 100; ++i)
            series.AddXY(c.firstDay + c.days * i / 100, i % 30);
        series.EndUpdate();
        for (int i = 0; i < 3; ++i)
            settle(); // the plot area settles, then the axis is fitted to it

        const AxisTexts texts = xAxisTexts(chart);
        // On a failure the labels found are printed, joined with " | ".
        EXPECT_GE(texts.labels.size(), 2) << texts.labels.join(" | ").toStdString();
        EXPECT_TRUE(texts.withinChart);
        EXPECT_EQ(texts.title, QString(c.title));
        const QRegularExpression pattern(c.labelPattern);
        for (const QString& label : texts.labels)
            EXPECT_TRUE(pattern.match(label).hasMatch()) << label.toStdString();
        // Measurements are printed only for the window's own chart.
        if (!c.width)
            std::cout << "[ measured ] " << c.name << ": " << texts.labels.join(" | ").toStdString()
                      << " under \"" << texts.title.toStdString() << "\"\n";
    }
}

} // namespace
