#pragma once
// The segments of a JPEG file before its picture data, found the way picture decoders find
// them, so that what the GPS write checks is what a decoder will read.
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

struct JpegSegment {
    unsigned char marker = 0;
    size_t start = 0; // the 0xFF right before the marker byte
    size_t end = 0;   // just after the segment's data
};

struct JpegHeader {
    std::vector<JpegSegment> segments;       // in file order, without the start of image
    size_t pictureStart = std::string::npos; // the start-of-scan marker's 0xFF
    // Why the walk could not reach the picture data with certainty; empty when it did.
    std::string problem;
    // Indexes of the APP1 segments whose data starts "Exif\0": every reader takes one of them
    // for the photograph's EXIF block.
    std::vector<size_t> exifSegments;
};

// Walks from the start of image to the start of scan. As decoders do, bytes other than 0xFF
// before a marker are passed over, any number of 0xFF fill bytes may precede a marker, and the
// markers without data (restart markers, TEM) stand alone. A marker decoders reject or do not
// know, a segment that runs past the end of the file, or a file that ends (or reaches its end
// of image) before its picture data leaves `problem` set.
JpegHeader walkJpegHeader(std::string_view bytes);

} // namespace corvanta
