#pragma once
// What the photo matching reads of the window that lists the photographs: its thumbnails and its
// image reader, and the window's part in a run over every photograph. The run's worker calls the
// first four from its own thread, so an implementation answers them without touching widgets
// (the window leaves its list alone while a run lasts).
#include "ExifGps.h"

#include <string>

namespace corvanta {

class PhotoSource {
public:
    virtual ~PhotoSource() = default;

    virtual int ThumbnailCount() const = 0;
    // Folder, "/" and file name of thumbnail index; empty for an index out of range.
    virtual std::string ThumbnailFileName(int index) const = 0;
    // The selected thumbnail, -1 when none is.
    virtual int SelectedThumbnail() const = 0;
    // The image reader: the photograph's EXIF block. Throws when the file cannot be opened.
    virtual PhotoExif LoadJpegFile(const std::string& fileName) { return readJpegExif(fileName); }

    // On the main thread: a run over every photograph is about to start (the window shows the
    // grid and holds back from the table), and it has ended (the window takes the table back).
    virtual void mappingBegins() {}
    virtual void mappingEnded() {}
};

} // namespace corvanta
