#pragma once
// The photo panel's thumbnail view: the pictures of one folder in file-name order, their
// thumbnails made on a thread pool so that a large folder shows at once and fills in afterwards.
// It is also the photo matching's view of the window (PhotoSource): the list of file names is
// plain data, which the matching's worker reads while the window leaves it alone.
#include "ExifGps.h"
#include "PhotoSource.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QImage;
class QImageReader;
class QListWidget;

namespace corvanta {

class PhotoThumbnails : public QObject, public PhotoSource {
    Q_OBJECT
public:
    static constexpr int kThumbSize = 93;

    PhotoThumbnails(QListWidget* view, QObject* parent = nullptr);
    ~PhotoThumbnails() override; // waits for the thumbnails being made

    // Every picture of the folder that Qt can read (not only JPEG), hidden files left out,
    // whatever bytes their names hold, ordered by name without regard to case.
    void fill(const QString& folder);
    void clear();
    // From code: the selection event does not run.
    void selectThumbnail(int index);
    void centerSelectedThumbnail();
    // The first thumbnail whose file name is exactly fileName, -1 when none is.
    int indexOf(const std::string& fileName) const;
    // The full file name the list holds for the file name of folder (taken by its bytes).
    static std::string fileNameIn(const QString& folder, const QString& name);

    int ThumbnailCount() const override;
    std::string ThumbnailFileName(int index) const override;
    int SelectedThumbnail() const override { return m_selected; }
    void mappingBegins() override;
    void mappingEnded() override;

    std::function<void()> onMappingBegins, onMappingEnded;
    // Blocks until every thumbnail asked for so far has been made and shown (tests, benchmarks).
    void waitForThumbnails();

signals:
    // The user selected a thumbnail (mouse or keyboard).
    void imageSelected(int index);

private:
    void showThumbnail(uint64_t generation, int index, const QImage& image);

    QListWidget* m_view;
    std::vector<std::string> m_files; // local file names, as the file system spells them
    std::atomic<int> m_selected{-1};
    bool m_selectingFromCode = false;
    // A new folder makes the thumbnails still on their way for the old one obsolete.
    std::atomic<uint64_t> m_generation{0};
    QThreadPool m_pool;
};

constexpr size_t kMaxPictureBytes = kMaxPhotographBytes;

// A picture scaled to fit w x h, keeping its shape; a null image when it cannot be read (is not
// a regular file, or is larger than kMaxPictureBytes, which sets *tooLarge). The name is taken
// by its bytes. Large JPEG pictures are decoded at a reduced size.
QImage readPictureFitted(const std::string& fileName, int w, int h, bool enlarge,
                         bool* tooLarge = nullptr);
QImage readPictureFitted(QImageReader& reader, int w, int h, bool enlarge);

} // namespace corvanta
