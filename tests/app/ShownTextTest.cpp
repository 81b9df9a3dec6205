// What the user reads in the main window: captions from the translation file shown whole with
// their glyphs, grid columns wide enough for their headers and a whole date-time, journey labels
// in sight and, when too long for the panel, scrolled rather than ended in "...", and text from
// other systems decoded.
#include "JourneyTreeModel.h"
#include "MainWindowFixture.h"
#include "ToolbarInSight.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Captions far longer than the design's glyph buttons, for every kind of captioned control.
const QByteArray kLongCaptions = "[Translations]\r\n"
                                 "ButtonDownload.Caption=Herunterladen\r\n"
                                 "ButtonOpenFile.Caption=Datei oeffnen\r\n"
                                 "ButtonSaveFile.Caption=Datei speichern\r\n"
                                 "ButtonPOI.Caption=Sehenswuerdigkeiten\r\n"
                                 "ButtonKMZ.Caption=In KMZ umwandeln\r\n"
                                 "ButtonGolf.Caption=Laden\r\n"
                                 "ButtonFiltering.Caption=Filter anwenden\r\n"
                                 "ButtonPhotoMapping.Caption=Fotos automatisch zuordnen\r\n"
                                 "ButtonDeleteAllMapping.Caption=Alle Zuordnungen loeschen\r\n"
                                 "ButtonOpenPhoto.Caption=Fotoordner oeffnen\r\n"
                                 "LabelFrom.Caption=Anfangszeitpunkt\r\n"
                                 "LabelMaxElevation.Caption=Hoechster Punkt der Reise:\r\n"
                                 "LabelLatitude.Caption=Geographische Breite:\r\n";

// The width Qt's own button needs for its glyph and whole caption.
int neededWidth(const QPushButton* button)
{
    return button->QPushButton::sizeHint().width();
}

TEST_F(MainWindowTest, TranslatedCaptionsShowWholeWithTheirGlyphs)
{
    writeFile("work/1031.lng", kLongCaptions);
    start();
    EXPECT_EQ(FrmMain->size(), QSize(962, 716)); // the window keeps its size

    // The toolbar: each caption whole under its glyph, side by side, all in sight.
    expectToolbarInSight(FrmMain);

    // The hidden panels, once shown, show their captions whole too; a row of buttons too long
    // for its panel scrolls.
    FrmMain->sPanel4->show();
    FrmMain->sPanel2->show();
    FrmMain->viewStack->setCurrentWidget(FrmMain->spnlSummary);
    QCoreApplication::processEvents();
    for (QPushButton* b : {FrmMain->ButtonFiltering, FrmMain->ButtonPhotoMapping,
                           FrmMain->ButtonDeleteAllMapping, FrmMain->ButtonOpenPhoto})
        EXPECT_GE(b->width(), neededWidth(b)) << b->objectName().toStdString();
    for (QLabel* l : {FrmMain->LabelFrom, FrmMain->LabelMaxElevation, FrmMain->LabelLatitude}) {
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        EXPECT_GE(l->height(), l->sizeHint().height()) << l->text().toStdString();
    }
    const auto* photoRow = FrmMain->ButtonOpenPhoto->parentWidget()->parentWidget();
    ASSERT_TRUE(photoRow && photoRow->parentWidget());
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(photoRow->parentWidget());
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(FrmMain->size(), QSize(962, 716));
}

TEST_F(MainWindowTest, ButtonsWithoutCaptionKeepTheirDesignSize)
{
    start();
    for (QPushButton* b : {FrmMain->ButtonDownload, FrmMain->ButtonGolf})
        EXPECT_EQ(b->size(), QSize(64, 64));
    FrmMain->sPanel2->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(FrmMain->ButtonOpenPhoto->size(), QSize(40, 40));
}

TEST_F(MainWindowTest, GridAndTreeShowWholeDateTimesAndHeaders)
{
    start();
    openLog();
    QTableView* grid = FrmMain->dbgrd1;
    const QAbstractItemModel* model = grid->model();
    ASSERT_GT(model->rowCount(), 0);
    EXPECT_EQ(model->index(0, 0).data().toString(), "2009/05/12 09:00:00");
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(header.toStdString());
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c));
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            QStyleOptionViewItem option;
            option.initFrom(grid);
            EXPECT_GE(grid->columnWidth(c), grid->itemDelegate()->sizeHint(option, index).width())
                << index.data().toString().toStdString();
        }
    }

    // Journey labels end in their time of day, in sight.
    QTreeView* tree = FrmMain->TreeView1;
    const QModelIndex journey =
        FrmMain->treeModel().indexOf(node({"All", "Working", "001.2009/05/12 08:00:00"}));
    ASSERT_TRUE(journey.isValid());
    QRect shown = tree->visualRect(journey);
    EXPECT_GE(shown.width(), tree->sizeHintForIndex(journey).width());
    EXPECT_LE(shown.right(), tree->viewport()->width());

    // A label longer than the room the grid can spare: the tree scrolls sideways to show it.
    TreeNodes& nodes = FrmMain->treeNodes();
    const TreeNode* longest = nodes.addChild(nodes.firstRoot(), std::string(150, 'W'));
    settle();
    EXPECT_LE(FrmMain->sPanel6->width(), FrmMain->width() / 2);
    shown = tree->visualRect(FrmMain->treeModel().indexOf(longest));
    EXPECT_GE(shown.width(), tree->sizeHintForIndex(FrmMain->treeModel().indexOf(longest)).width());
    EXPECT_GT(shown.right(), tree->viewport()->width());
    EXPECT_GE(tree->horizontalScrollBar()->maximum(), shown.right() - tree->viewport()->width());
}

TEST_F(MainWindowTest, TextOfOtherSystemsShowsDecoded)
{
    start();
    openLog("2009/05/12 08:00:00,121.500000,E,25.000000,N,10,0.00,2,1,/fotos/caf\xE9,"
            "IMG_\xE9.JPG,\r\n"
            "2009/05/12 08:00:10,121.501000,E,25.001000,N,12,30.00,2,1,/fotos,"
            "IMG_\xC3\xA9.JPG,\r\n");
    const QAbstractItemModel* model = FrmMain->dbgrd1->model();
    ASSERT_EQ(model->rowCount(), 2);
    const int path = 7, fileName = 8;
    EXPECT_EQ(model->index(0, path).data().toString(), QString::fromUtf8("/fotos/caf\xC3\xA9"));
    EXPECT_EQ(model->index(0, fileName).data().toString(), QString::fromUtf8("IMG_\xC3\xA9.JPG"));
    EXPECT_EQ(model->index(1, fileName).data().toString(), QString::fromUtf8("IMG_\xC3\xA9.JPG"));

    // The log copy keeps each record's bytes as read.
    const QString saved = m_dir.path() + "/copy";
    prompter_->filter = "tlg (*.tlg)";
    prompter_->files.push_back(saved);
    FrmMain->ButtonSaveFile->click();
    QFile copy(saved + ".tlg");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    EXPECT_TRUE(bytes.contains("/fotos/caf\xE9,IMG_\xE9.JPG,")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("/fotos,IMG_\xC3\xA9.JPG,"));
}

} // namespace
