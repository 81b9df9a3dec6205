#pragma once
// TGMap: the web map page "gmap.html": the header with the Start marker, one camera
// marker per photograph, and the footer with the End marker and the track line that the page
// reads from "gmap.gpx" beside it. Also UrlEncode, the path encoding of "file:///" addresses.
#include "DateTime.h"
#include "ShortString.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace corvanta {

class TGMap {
public:
    TGMap() = default;
    TGMap(const TGMap&) = delete;
    TGMap& operator=(const TGMap&) = delete;

    // Inserted into the page unchanged.
    ShortString StartLongitude;
    ShortString StartLatitude;
    ShortString PointLatitude;
    ShortString PointLongitude;
    std::string PageFolder; // the page is PageFolder + "/gmap.html"
    ShortString EndLongitude;
    ShortString EndLatitude;
    std::string PhotoPath; // full path of the photograph of the next photo marker
    std::int32_t MarkerNumber = 0;
    TDateTime PointDateTime = 0;

    // Empties the page, saves it empty, appends the 54 header lines.
    void WriteHeader();
    // Appends the 10 lines of one photo marker.
    void AddPhotoMarker();
    // Appends the 41 footer lines (the map division Width - 20 by Height - 20 pixels) and saves
    // the page.
    void WriteFooter(std::int32_t Width, std::int32_t Height);

    // Percent-encoding of a path for a "file:///" address: blanks, ".", digits, ":", letters and
    // "/" stay ("/" is the path separator here), "\" becomes "/", the blank "+" when BlankAsPlus
    // else "%20", every other byte "%" and two upper-case hexadecimal digits.
    static std::string UrlEncode(std::string_view Text, bool BlankAsPlus);
    // The "file:///" address of a path: "file:///" and UrlEncode(path, false), except that an
    // absolute Linux path, whose encoding begins with "/" already, takes "file://" so the address
    // has three slashes before the path ("file:///home/u/a%20b.jpg"), never four. The photo
    // markers use it; use it for the page's own address too.
    static std::string FileUrl(std::string_view path);

    // The page as built so far: every line followed by CR LF.
    const std::string& pageText() const { return m_page; }
    std::size_t lineCount() const { return m_lineCount; }
    std::string pageFileName() const { return PageFolder + "/gmap.html"; }

    // The map service's host, for its script and icons.
    static constexpr std::string_view kMapHost = "http://maps.google.com";

private:
    void addLine(std::initializer_list<std::string_view> pieces);
    void addClickAndOverlay(std::string_view n);
    void savePage() const;

    std::string m_page;
    std::size_t m_lineCount = 0;
};

} // namespace corvanta
