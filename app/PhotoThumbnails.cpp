#include "PhotoThumbnails.h"

#include "InputFile.h"

#include "DisplayText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QPixmap>
#include <QRunnable>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

namespace corvanta {
namespace {

// The file name extensions of the picture formats Qt reads, in lower case.
std::set<QString> pictureExtensions()
{
    std::set<QString> extensions;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        extensions.insert(QString::fromLatin1(format).toLower());
    return extensions;
}

struct Listed {
    std::string name; // as the file system spells it
    QString shown;
};

// Every picture file of the folder, by the bytes of its name: Qt's own listing skips names that
// are not valid in the locale's encoding. Hidden files and folders are left out; the order is
// the file list's, by name without regard to case.
std::vector<Listed> listPictures(const std::string& folder)
{
    std::vector<Listed> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    const std::set<QString> extensions = pictureExtensions();
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const size_t dot = name.rfind('.');
        if (name[0] == '.' || dot == std::string::npos ||
            extensions.count(displayText(name.substr(dot + 1)).toLower()) == 0)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({name, displayText(name)});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) {
        const int c = a.shown.compare(b.shown, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return files;
}

std::string joinedName(const std::string& folder, const std::string& name)
{
    return (folder == "/" ? "" : folder) + "/" + name;
}

QIcon placeholderIcon()
{
    QPixmap blank(PhotoThumbnails::kThumbSize, PhotoThumbnails::kThumbSize);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

QImage readPictureFitted(const std::string& fileName, int w, int h, bool enlarge, bool* tooLarge)
{
    // Read by the name's bytes: a name that is not valid in the locale's encoding does not
    // survive the way through QString. The file is read whole, so its size is bounded first: a
    // huge or sparse file would otherwise exhaust the memory of the threads making thumbnails.
    InputFile in(fileName);
    std::string data;
    if (!in.isOpen())
        return {};
    const bool largeWhenOpened = static_cast<uint64_t>(in.size()) > kMaxPictureBytes;
    if (!largeWhenOpened && !in.readAll(data, kMaxPictureBytes + 1))
        return {};
    // Also one that grew past the limit after it was opened.
    if (largeWhenOpened || data.size() > kMaxPictureBytes) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readPictureFitted(reader, w, h, enlarge);
}

QImage readPictureFitted(QImageReader& reader, int w, int h, bool enlarge)
{
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    if (size.isValid()) {
        const QSize fitted = size.scaled(w, h, Qt::KeepAspectRatio);
        // Decoding at the reduced size is what makes a folder of camera pictures quick.
        if (fitted.width() < size.width() && !reader.transformation())
            reader.setScaledSize(fitted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (image.width() > w || image.height() > h || enlarge)
        image = image.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

PhotoThumbnails::PhotoThumbnails(QListWidget* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
    // Two threads keep the window's own thread free without starving the rest of the machine.
    m_pool.setMaxThreadCount(2);
    m_view->setViewMode(QListView::IconMode);
    m_view->setIconSize(QSize(kThumbSize, kThumbSize));
    m_view->setMovement(QListView::Static);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setWrapping(true);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selected name in the palette's selection colours: the style's own selection under a
    // style sheet is a pale wash on which its white text cannot be read.
    m_view->setStyleSheet(m_view->styleSheet() +
                          " QListWidget::item { border: 2px solid transparent; }"
                          " QListWidget::item:selected { border: 3px solid red;"
                          " background: palette(highlight); color: palette(highlighted-text); }");
    connect(m_view, &QListWidget::currentRowChanged, this, [this](int row) {
        m_selected = row;
        if (!m_selectingFromCode && row >= 0)
            emit imageSelected(row);
    });
}

PhotoThumbnails::~PhotoThumbnails()
{
    ++m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

void PhotoThumbnails::clear()
{
    ++m_generation;
    m_pool.clear();
    m_selectingFromCode = true;
    m_view->clear();
    m_selectingFromCode = false;
    m_files.clear();
    m_selected = -1;
}

void PhotoThumbnails::fill(const QString& folder)
{
    clear();
    const std::string dir = QFile::encodeName(folder).toStdString();
    const std::vector<Listed> listed = listPictures(dir);
    const QIcon placeholder = placeholderIcon();
    const uint64_t generation = m_generation;
    m_files.reserve(listed.size());
    m_view->setUpdatesEnabled(false);
    for (const Listed& file : listed) {
        const std::string path = joinedName(dir, file.name);
        const int index = static_cast<int>(m_files.size());
        m_files.push_back(path);
        m_view->addItem(new QListWidgetItem(placeholder, file.shown));
        m_pool.start([this, generation, index, path] {
            if (generation != m_generation)
                return;
            const QImage image = readPictureFitted(path, PhotoThumbnails::kThumbSize,
                                                   PhotoThumbnails::kThumbSize, false);
            QMetaObject::invokeMethod(
                this, [this, generation, index, image] { showThumbnail(generation, index, image); },
                Qt::QueuedConnection);
        });
    }
    m_view->setUpdatesEnabled(true);
}

void PhotoThumbnails::showThumbnail(uint64_t generation, int index, const QImage& image)
{
    if (generation != m_generation || image.isNull())
        return;
    if (QListWidgetItem* item = m_view->item(index))
        item->setIcon(QIcon(QPixmap::fromImage(image)));
}

void PhotoThumbnails::waitForThumbnails()
{
    m_pool.waitForDone();
    QCoreApplication::processEvents();
}

void PhotoThumbnails::selectThumbnail(int index)
{
    m_selectingFromCode = true;
    m_view->setCurrentRow(index);
    m_selectingFromCode = false;
    m_selected = m_view->currentRow();
}

void PhotoThumbnails::centerSelectedThumbnail()
{
    if (QListWidgetItem* item = m_view->currentItem())
        m_view->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

std::string PhotoThumbnails::fileNameIn(const QString& folder, const QString& name)
{
    return joinedName(QFile::encodeName(folder).toStdString(),
                      QFile::encodeName(name).toStdString());
}

int PhotoThumbnails::indexOf(const std::string& fileName) const
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i] == fileName)
            return static_cast<int>(i);
    }
    return -1;
}

int PhotoThumbnails::ThumbnailCount() const
{
    return static_cast<int>(m_files.size());
}

std::string PhotoThumbnails::ThumbnailFileName(int index) const
{
    return index >= 0 && index < ThumbnailCount() ? m_files[static_cast<size_t>(index)]
                                                  : std::string();
}

void PhotoThumbnails::mappingBegins()
{
    if (onMappingBegins)
        onMappingBegins();
}

void PhotoThumbnails::mappingEnded()
{
    if (onMappingEnded)
        onMappingEnded();
}

} // namespace corvanta
