// The main window's controls as designed: what is visible, what is hidden, names and hints.
#include "CaptionedButtons.h"
#include "ChartPanels.h"
#include "EmbeddedBrowser.h"
#include "Glyphs.h"
#include "ImageBox.h"
#include "JourneyTreeModel.h"
#include "LanguageTexts.h"
#include "ProgressDialog.h"
#include "TrackGridModel.h"
#include "mainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace corvanta {
namespace {

// Parents the widget, so Qt deletes it with its parent. The objectName is what applyTranslations
// matches against the file's keys, so it must stay as designed. An empty hint sets no tooltip at
// all.
template <typename W> W* make(QWidget* parent, const char* name, const QString& hint = {})
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        w->setToolTip(hint);
    return w;
}

// Makes a square flat button whose icon is half its side: 64 gives a 32×32 icon and 40 gives
// 20×20. The hint is set even when it is empty.
QPushButton* glyphButton(QWidget* parent, const char* name, const QString& hint, Glyph glyph,
                         int size = 64, CaptionPlace place = CaptionPlace::Beside)
{
    auto* b = new GlyphButton(QSize(size, size), parent, place);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(glyphIcon(glyph));
    b->setIconSize(QSize(size / 2, size / 2));
    b->setFlat(true);
    return b;
}

// The widest date-time the log shows, in a proportional font too.
const QString kLongestDateTime = QStringLiteral("2000/12/31 23:59:59");

// The width an item of a view needs to show text (after an image of the given size) whole, in
// the view's font and style.
int itemWidth(const QAbstractItemView* view, const QString& text, QSize image = {})
{
    // Takes the view's font, palette and style, as the view would for a real item, so the style
    // adds its own padding to the result.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.features = QStyleOptionViewItem::HasDisplay;
    // A default QSize is invalid (-1×-1), so a text-only call reserves no room for an icon.
    if (image.isValid()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = image;
    }
    option.text = text;
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
}

int cellWidth(const QTableView* grid, const QString& text)
{
    // When the grid lines are drawn, one pixel is added for the line between cells.
    const int gridLine = grid->showGrid() ? 1 : 0;
    return itemWidth(grid, text) + gridLine;
}

// Each column at least its design width, and wide enough for its header and, in the time
// column, a whole date-time: the design widths assumed a smaller font than the one in use.
void fitGridColumns(QTableView* grid)
{
    for (int c = 0; c < TrackFieldCount; ++c) {
        const int design = TrackGridModel::columnWidth(c);
        // A design width of 0 means the column keeps the view's default width and is never
        // widened.
        if (!design)
            continue; // the view's default width
        // For example, a design width of 60 with a header that needs 75 gives 75.
        int width = std::max(design, grid->horizontalHeader()->sectionSizeHint(c));
        // Only the date-time column is also measured against the longest date-time.
        if (TrackGridModel::columnFields()[static_cast<size_t>(c)] == GPS_DATETIME)
            width = std::max(width, cellWidth(grid, kLongestDateTime));
        grid->setColumnWidth(c, width);
    }
}

QWidget* panel(QWidget* parent, const char* name)
{
    auto* p = make<QWidget>(parent, name);
    // Without this the plain QWidget would not paint its own background.
    p->setAutoFillBackground(true);
    return p;
}

QStringList numberItems(int from, int to, int step)
{
    QStringList items;
    // The sign of step sets the direction, and the end value is included. (0, 200, 10) gives 21
    // items from "0" to "200", (200, 0, -10) gives them in reverse, and (12, -12, -1) gives 25
    // items from "12" to "-12".
    for (int v = from; step > 0 ? v <= to : v >= to; v += step)
        items << QString::number(v);
    return items;
}

} // namespace

TFrmMain::TFrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("FrmMain");
    // The window can't be resized. The splitter's starting sizes, 240 and 772, add up to the
    // 1012-pixel width.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(1012, 716);

    auto* central = make<QWidget>(this, "centralWidget");
    setCentralWidget(central);
    // No margins and no spacing, so the panels meet edge to edge.
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Each build step creates the panel that the next line adds, so a build must run before its
    // addWidget, which would otherwise receive a null pointer.
    buildToolbar();
    column->addWidget(sPanel3);
    buildFilterPanel();
    column->addWidget(sPanel4);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    // With a stretch of 1, the body takes all the height that the fixed toolbar (76) and filter
    // panel (70) leave.
    column->addLayout(body, 1);
    m_splitter = make<QSplitter>(central, "Splitter1");
    body->addWidget(m_splitter, 1);
    buildTree();
    m_splitter->addWidget(sPanel6);
    buildViews();
    m_splitter->addWidget(sPanel7);
    // Only the views pane grows when the splitter is resized, and the tree keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({240, 772});
    // The photo panel sits to the right of the splitter, outside it, at a fixed width.
    buildPhotoPanel();
    body->addWidget(sPanel2);

    // statusBar() creates the bar on its first call.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    JvProgressDialog2 = new ProgressDialog("Converting to KMZ...", this);
    JvProgressDialog2->setObjectName("JvProgressDialog2");

    // Runs only after every control exists, because the handlers connect to signals of the
    // controls built above.
    connectHandlers();
    // Created here, as the form is: the work folder and the conventions are set at once.
    FormCreate();
}

void TFrmMain::buildToolbar()
{
    sPanel3 = panel(this, "sPanel3");
    // 76 pixels fits the 64-pixel buttons plus the row's 6-pixel margins above and below (64 +
    // 12).
    sPanel3->setFixedHeight(76);
    auto* panelLayout = new QHBoxLayout(sPanel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new ButtonRow(sPanel3);
    panelLayout->addWidget(buttons);
    QHBoxLayout* row = buttons->row();
    row->setContentsMargins(6, 6, 6, 6);

    // Translated captions go under the glyphs: beside them, long ones push the last buttons past
    // the window's edge.
    const auto toolButton = [this](const char* name, const char* hint, Glyph glyph) {
        return glyphButton(sPanel3, name, hint, glyph, 64, CaptionPlace::Under);
    };
    ButtonDownload = toolButton("ButtonDownload", "Download", Glyph::Download);
    ButtonOpenFile = toolButton("ButtonOpenFile", "Open file", Glyph::OpenFile);
    ButtonSaveFile = toolButton("ButtonSaveFile", "Save file", Glyph::SaveFile);
    ButtonPOI = toolButton("ButtonPOI", "POI", Glyph::POI);
    ButtonKMZ = toolButton("ButtonKMZ", "Convert to KMZ", Glyph::KMZ);
    ButtonGolf = toolButton("ButtonGolf", "Golf", Glyph::Golf);
    ButtonDeleteLog = toolButton("ButtonDeleteLog", "Delete Log", Glyph::DeleteLog);
    ButtonGPSData = toolButton("ButtonGPSData", "GPS Data", Glyph::GPSData);
    ButtonGMap = toolButton("ButtonGMap", "Google Map", Glyph::GMap);
    ButtonSpeed = toolButton("ButtonSpeed", "Speed", Glyph::Speed);
    ButtonAltitude = toolButton("ButtonAltitude", "Altitude", Glyph::Altitude);
    ButtonSummary = toolButton("ButtonSummary", "Summary", Glyph::Summary);
    CheckBoxEnableManualDownload = make<QCheckBox>(sPanel3, "CheckBoxEnableManualDownload");
    ComboBoxComport = make<QComboBox>(sPanel3, "ComboBoxComport");
    ComboBoxComport->setEnabled(false);
    fllst1 = make<QListWidget>(sPanel3, "fllst1");

    // Only these six are shown at first.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ButtonDownload, ButtonOpenFile, ButtonSaveFile, ButtonPOI, ButtonKMZ, ButtonGolf})
        row->addWidget(w);
    // The rest are placed in the row already, so showing one later puts it in its designed place.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ButtonDeleteLog, ButtonGPSData, ButtonGMap, ButtonSpeed, ButtonAltitude, ButtonSummary,
             CheckBoxEnableManualDownload, ComboBoxComport, fllst1}) {
        row->addWidget(w);
        w->hide();
    }
    // The stretch keeps the buttons packed to the left.
    row->addStretch(1);
}

void TFrmMain::buildFilterPanel()
{
    sPanel4 = panel(this, "sPanel4");
    sPanel4->setFixedHeight(70);
    auto* grid = new QGridLayout(sPanel4);

    Image2 = make<ImageBox>(sPanel4, "Image2");
    Image2->setPixmap(smallPicture(QColor(40, 90, 170)));
    LabelFrom = make<QLabel>(sPanel4, "LabelFrom");
    LabelFrom->setText("From");
    DatePickerStart = make<QDateEdit>(sPanel4, "DatePickerStart");
    TimePickerStart = make<QTimeEdit>(sPanel4, "TimePickerStart");
    Image4 = make<ImageBox>(sPanel4, "Image4");
    Image4->setPixmap(smallPicture(QColor(40, 90, 170)));
    LabelTo = make<QLabel>(sPanel4, "LabelTo");
    LabelTo->setText("To");
    DatePickerEnd = make<QDateEdit>(sPanel4, "DatePickerEnd");
    TimePickerEnd = make<QTimeEdit>(sPanel4, "TimePickerEnd");
    for (QDateEdit* d : {DatePickerStart, DatePickerEnd}) {
        d->setDisplayFormat("yyyy/MM/dd");
        d->setCalendarPopup(true);
    }
    for (QTimeEdit* t : {TimePickerStart, TimePickerEnd})
        t->setDisplayFormat("HH:mm:ss");

    Image5 = make<ImageBox>(sPanel4, "Image5");
    Image5->setPixmap(smallPicture(QColor(210, 90, 20)));
    Label29 = make<QLabel>(sPanel4, "Label29");
    Label29->setText(">=");
    ComboBoxSpeedOver = make<QComboBox>(sPanel4, "ComboBoxSpeedOver");
    // Editable, but a typed value is not added to the list (NoInsert).
    ComboBoxSpeedOver->setEditable(true);
    ComboBoxSpeedOver->setInsertPolicy(QComboBox::NoInsert);
    // The lower bound starts at 0 and the upper bound at 200, so the starting range covers the
    // whole list.
    ComboBoxSpeedOver->addItems(numberItems(0, 200, 10));
    ComboBoxSpeedOver->setCurrentText("0");
    Label1 = make<QLabel>(sPanel4, "Label1");
    Label1->setText("<=");
    ComboBoxSpeedLower = make<QComboBox>(sPanel4, "ComboBoxSpeedLower");
    ComboBoxSpeedLower->setEditable(true);
    ComboBoxSpeedLower->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxSpeedLower->addItems(numberItems(200, 0, -10));
    ComboBoxSpeedLower->setCurrentText("200");
    // The images are stored and the button is created before setFilteringImage(0) is called.
    m_filteringImages = filteringImages();
    ButtonFiltering = make<QPushButton>(sPanel4, "ButtonFiltering");
    ButtonFiltering->setIconSize(QSize(32, 32));
    setFilteringImage(0);

    ImageTimeZone = make<ImageBox>(sPanel4, "ImageTimeZone");
    ImageTimeZone->setPixmap(smallPicture(QColor(20, 130, 150)));
    ComboBoxTimeZone = make<QComboBox>(sPanel4, "ComboBoxTimeZone");
    // The items run from "12" down to "-12", so index 12 is "0".
    ComboBoxTimeZone->addItems(numberItems(12, -12, -1));
    ComboBoxTimeZone->setCurrentIndex(12);
    ImageRecordInterval = make<ImageBox>(sPanel4, "ImageRecordInterval");
    ImageRecordInterval->setPixmap(smallPicture(QColor(120, 70, 160)));
    ComboBoxRecordInterval = make<QComboBox>(sPanel4, "ComboBoxRecordInterval");
    // Index 0 selects "1".
    ComboBoxRecordInterval->addItems({"1", "2", "3", "5", "10", "15", "20", "30", "40", "50"});
    ComboBoxRecordInterval->setCurrentIndex(0);
    BitButtonSetting = make<QPushButton>(sPanel4, "BitButtonSetting", "Landmark");
    BitButtonSetting->setIcon(glyphIcon(Glyph::Landmark));
    BitButtonSetting->hide();

    // Row 0 fills columns 0 to 9 from left to right.
    int column = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{
             Image2, LabelFrom, DatePickerStart, TimePickerStart, Image5, Label29,
             ComboBoxSpeedOver, ImageTimeZone, ComboBoxTimeZone, ButtonFiltering})
        grid->addWidget(w, 0, column++);
    column = 0;
    // The nullptr leaves column 4 empty under Image5, so Label1 and the controls after it line up
    // under Label29 and the rest of row 0.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Image4, LabelTo, DatePickerEnd, TimePickerEnd, nullptr, Label1, ComboBoxSpeedLower,
             ImageRecordInterval, ComboBoxRecordInterval, BitButtonSetting}) {
        if (w)
            grid->addWidget(w, 1, column);
        ++column;
    }
    // The whole filter panel starts hidden.
    sPanel4->hide();
}

void TFrmMain::buildTree()
{
    sPanel6 = panel(this, "sPanel6");
    sPanel6->setMinimumWidth(120);
    auto* layout = new QVBoxLayout(sPanel6);
    layout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = make<QTreeView>(sPanel6, "TreeView1");
    // The model reads from m_treeNodes. Each node's image is chosen by TreeView1GetImageIndex
    // through this callback.
    m_treeModel = new JourneyTreeModel(m_treeNodes, this);
    m_treeModel->setImages(treeImages());
    m_treeModel->setImageIndex([this](const TreeNode* node, int current) {
        return TreeView1GetImageIndex(node, current);
    });
    TreeView1->setModel(m_treeModel);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setRootIsDecorated(false);
    // fitTreeWidth uses this 35-pixel indentation as the step for each tree level.
    TreeView1->setIndentation(35);
    TreeView1->setIconSize(QSize(32, 32));
    TreeView1->setUniformRowHeights(true);
    // The panel is widened for whole labels (fitTreeWidth); a label longer than the room it may
    // take makes the tree scroll sideways rather than end in "...".
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(TreeView1);
}

void TFrmMain::fitTreeWidth()
{
    const QSize image = TreeView1->iconSize();
    const int indent = TreeView1->indentation();
    // A journey of three digits at any date and time, the mode names, and what the tree holds.
    int labels = itemWidth(TreeView1, "000." + kLongestDateTime, image) + 2 * indent;
    // Mode names sit one level in.
    for (const QString& mode : messageTexts().modeNames())
        labels = std::max(labels, itemWidth(TreeView1, mode, image) + indent);
    // A std::function is used because the lambda calls itself, and a lambda can't name itself.
    // Each node is measured at its depth times the indentation, with roots at level 0.
    const std::function<void(const std::vector<std::unique_ptr<TreeNode>>&, int)> measure =
        [&](const auto& nodes, int level) {
            for (const auto& node : nodes) {
                const QString text = QString::fromStdString(node->text());
                labels = std::max(labels, itemWidth(TreeView1, text, image) + level * indent);
                measure(node->children(), level + 1);
            }
        };
    measure(m_treeNodes.roots(), 0);
    // A long journey list brings a vertical scroll bar, which must not cover the labels.
    const int needed =
        labels + 2 * TreeView1->frameWidth() +
        TreeView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, TreeView1);

    QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // For example, with a total of 1012, a need of 300 gives 300, and a need of 600 is capped at
    // 506.
    const int width = std::min(needed, total / 2); // the grid keeps at least half
    // The pane only ever grows. With the pane at 240 and a width of 300, the sizes become 300 and
    // 712.
    if (width <= sizes.value(0))
        return; // never narrower than the user or an earlier log made it
    m_splitter->setSizes({width, total - width});
}

void TFrmMain::buildViews()
{
    sPanel7 = panel(this, "sPanel7");
    auto* layout = new QVBoxLayout(sPanel7);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sGauge1 = make<QProgressBar>(sPanel7, "sGauge1");
    sGauge1->setFixedHeight(16);
    // Percent from 0 to 100, shown as text such as "42%".
    sGauge1->setRange(0, 100);
    sGauge1->setValue(0);
    sGauge1->setFormat("%p%");
    layout->addWidget(sGauge1);
    viewStack = make<QStackedWidget>(sPanel7, "viewStack");
    layout->addWidget(viewStack, 1);

    spnlGPSData = panel(viewStack, "spnlGPSData");
    auto* gridLayout = new QVBoxLayout(spnlGPSData);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    dbgrd1 = make<QTableView>(spnlGPSData, "dbgrd1");
    m_gridModel = new TrackGridModel(this);
    dbgrd1->setModel(m_gridModel);
    dbgrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrd1->setShowGrid(true);
    // Cells never wrap.
    dbgrd1->setWordWrap(false);
    // A million rows stay smooth only when no row is measured.
    dbgrd1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgrd1->verticalHeader()->setDefaultSectionSize(20);
    // A fixed 12-pixel row header that shows no row numbers in full.
    dbgrd1->verticalHeader()->setFixedWidth(12);
    dbgrd1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Called after setModel, because the header's size hints come from the model's header data.
    fitGridColumns(dbgrd1);
    // The RESERVED field is still in the model but is never shown.
    dbgrd1->setColumnHidden(TrackGridModel::columnOf(RESERVED), true);
    gridLayout->addWidget(dbgrd1);

    spnlGoogleMap = panel(viewStack, "spnlGoogleMap");
    auto* mapLayout = new QVBoxLayout(spnlGoogleMap);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    EmbeddedWB1 = EmbeddedBrowser::create(spnlGoogleMap);
    // The browser comes from a factory, so its name is set afterwards, not through make.
    EmbeddedWB1->setObjectName("EmbeddedWB1");
    mapLayout->addWidget(EmbeddedWB1);

    // The chart pointer is a reference to the member, so the assignment inside fills ChartSpeed or
    // ChartAltitude.
    auto chartPanel = [this](const char* panelName, const char* chartName, TrackChart*& chart) {
        QWidget* p = panel(viewStack, panelName);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        chart = make<TrackChart>(p, chartName);
        l->addWidget(chart);
        return p;
    };
    spnlSpeed = chartPanel("spnlSpeed", "ChartSpeed", ChartSpeed);
    spnlAltitude = chartPanel("spnlAltitude", "ChartAltitude", ChartAltitude);
    spnlSummary = panel(viewStack, "spnlSummary");
    buildSummary(spnlSummary);

    // The order of addWidget fixes the page indices: the grid is 0 and the summary is 4.
    for (QWidget* w : std::initializer_list<QWidget*>{spnlGPSData, spnlGoogleMap, spnlSpeed,
                                                      spnlAltitude, spnlSummary})
        viewStack->addWidget(w);
}

void TFrmMain::buildSummary(QWidget* summary)
{
    auto* grid = new QGridLayout(summary);
    // The references point at the member pointers, so the loop below fills the members themselves.
    struct Row {
        QLabel*& caption;
        const char* captionName;
        const char* text;
        QLabel*& value;
        const char* valueName;
    };
    const Row rows[] = {
        {LabelMemoryUsage, "LabelMemoryUsage", "Memory Usage:", slblUsage, "slblUsage"},
        {LabelTotalDistance, "LabelTotalDistance", "Total Distance:", slblTotalDistance,
         "slblTotalDistance"},
        {LabelTotalTripTime, "LabelTotalTripTime", "Total trip Time:", slblTotalTime,
         "slblTotalTime"},
        {LabelTotalMovedTime, "LabelTotalMovedTime", "Total Moved Time:", slblTotalMoveTime,
         "slblTotalMoveTime"},
        {LabelMaxElevation, "LabelMaxElevation", "Max elevation (per trip ):", slblMaxHeight,
         "slblMaxHeight"},
        {LabelMinElevation, "LabelMinElevation", "Min elevation (per trip ):", slblMinHeight,
         "slblMinHeight"},
        {LabelMaxSpeed, "LabelMaxSpeed", "Max Speed:", slblMaxSpeed, "slblMaxSpeed"},
        {LabelAvgSpeed, "LabelAvgSpeed", "Avg. Spd.:", slblAvgSpeed, "slblAvgSpeed"},
    };
    int r = 0;
    for (const Row& row : rows) {
        row.caption = make<QLabel>(summary, row.captionName);
        row.caption->setText(row.text);
        row.value = make<QLabel>(summary, row.valueName);
        // Each value starts as "0".
        row.value->setText("0");
        grid->addWidget(row.caption, r, 0);
        grid->addWidget(row.value, r, 1);
        ++r;
    }
    // The empty stretching row after the eighth row keeps the rows at the top, and column 2 keeps
    // the caption and value columns narrow.
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(2, 1);
}

void TFrmMain::buildPhotoPanel()
{
    sPanel2 = panel(this, "sPanel2");
    // 302 is the 300-pixel photo plus a 1-pixel margin on each side.
    sPanel2->setFixedWidth(302);
    auto* layout = new QVBoxLayout(sPanel2);
    layout->setContentsMargins(1, 0, 1, 0);
    const QString background = "background-color: rgb(240, 251, 255);";

    ImageEnView1 = make<QLabel>(sPanel2, "ImageEnView1");
    ImageEnView1->setFixedSize(300, 200);
    ImageEnView1->setAlignment(Qt::AlignCenter);
    ImageEnView1->setStyleSheet(background);
    layout->addWidget(ImageEnView1);

    sPanel5 = panel(sPanel2, "sPanel5");
    sPanel5->setFixedHeight(112);
    auto* grid = new QGridLayout(sPanel5);
    // Three lines of text and a row of 40-pixel buttons fill the 112 pixels at the Linux font.
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    LabelPhotoDatetime = make<QLabel>(sPanel5, "LabelPhotoDatetime");
    LabelPhotoDatetime->setText("PhotoDatetime");
    LabelLongitude = make<QLabel>(sPanel5, "LabelLongitude");
    LabelLongitude->setText("Longitude");
    LabelLatitude = make<QLabel>(sPanel5, "LabelLatitude");
    LabelLatitude->setText("Latitude");
    for (QLabel* l : {LabelPhotoDatetime, LabelLongitude, LabelLatitude})
        l->setStyleSheet("color: rgb(70, 52, 19);");
    // Each label spans all six columns of the button row below it.
    grid->addWidget(LabelPhotoDatetime, 0, 0, 1, 6);
    grid->addWidget(LabelLongitude, 1, 0, 1, 6);
    grid->addWidget(LabelLatitude, 2, 0, 1, 6);

    struct Button {
        QPushButton*& button;
        const char* name;
        const char* hint;
        Glyph glyph;
        bool visible;
    };
    // The first three buttons start hidden and the last three shown, as the visible flag sets.
    const Button buttons[] = {
        {ButtonManualPhotoMapping, "ButtonManualPhotoMapping", "Photo mapping for certain waypoint",
         Glyph::PhotoManualMapping, false},
        {ButtonSinglePhotoMapping, "ButtonSinglePhotoMapping", "Single Photo Auto-mapping",
         Glyph::PhotoSingleMapping, false},
        {ButtonDeleteSingleMapping, "ButtonDeleteSingleMapping", "Delete single mapping",
         Glyph::PhotoDeleteSingleMapping, false},
        {ButtonPhotoMapping, "ButtonPhotoMapping", "Photo Auto mapping", Glyph::PhotoMapping, true},
        {ButtonDeleteAllMapping, "ButtonDeleteAllMapping", "Delete all mapping",
         Glyph::PhotoDeleteAllMapping, true},
        {ButtonOpenPhoto, "ButtonOpenPhoto", "Open Photo folder", Glyph::PhotoOpenFolder, true},
    };
    auto* photoButtons = new ButtonRow(sPanel5);
    photoButtons->row()->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(photoButtons, 3, 0, 1, 6);
    for (const Button& b : buttons) {
        // The 40-pixel side gives 20-pixel icons.
        b.button = glyphButton(sPanel5, b.name, b.hint, b.glyph, 40);
        photoButtons->row()->addWidget(b.button);
        b.button->setVisible(b.visible);
    }
    photoButtons->row()->addStretch(1);
    layout->addWidget(sPanel5);

    ImageEnMView1 = make<QListWidget>(sPanel2, "ImageEnMView1");
    ImageEnMView1->setViewMode(QListView::IconMode);
    // Adjust lays the thumbnails out again when the list is resized.
    ImageEnMView1->setIconSize(QSize(93, 93));
    ImageEnMView1->setResizeMode(QListView::Adjust);
    // The selector keeps the background on the list widget itself.
    ImageEnMView1->setStyleSheet("QListWidget {" + background + "}");
    layout->addWidget(ImageEnMView1, 1);
    // The whole photo panel starts hidden.
    sPanel2->hide();
}

} // namespace corvanta
