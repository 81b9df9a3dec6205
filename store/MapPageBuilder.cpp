// The map page build: the page "gmap.html" through TGMap, the photographs copied into
// "TempPhoto" by record position, the chart points and the gauge, in one pass over the view.
#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "ExportFields.h"
#include "HeldFolder.h"
#include "OutputFile.h"
#include "PolylineScript.h"
#include "class_MAP.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Often enough for the window to repaint and answer; a record costs far less than this.
constexpr auto kMessageInterval = std::chrono::milliseconds(25);

size_t characterCount(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The photo folder emptied or made. It must be a folder of the work folder's own: emptying
// through a link would delete another folder's files, and copies through it would land there,
// so a link is replaced by a real folder (the linked folder is left as it is). A folder that
// cannot be made shows as pictures missing from the page; an entry that cannot be removed is
// reported, since a copy cannot take its place.
void preparePhotoFolder(MapTarget& window, const std::string& photoFolder)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(photoFolder, ec);
    if (fs::is_directory(status)) {
        window.DeleteAllFilesWithinDirectory(photoFolder);
        return;
    }
    if (fs::is_symlink(status)) {
        fs::remove(photoFolder, ec); // the link itself, never what it points to
        if (ec)
            throw FileDeleteError(photoFolder, ec.message());
    }
    fs::create_directory(photoFolder, ec);
}

// Both series leave update mode and are repainted, also when the build fails.
class SeriesUpdate {
public:
    SeriesUpdate(ChartSeriesTarget& speed, ChartSeriesTarget& altitude, int count)
        : m_speed(speed)
        , m_altitude(altitude)
    {
        for (ChartSeriesTarget* s : {&m_speed, &m_altitude}) {
            s->BeginUpdate();
            s->Clear();
            s->Reserve(static_cast<size_t>(count));
        }
    }
    ~SeriesUpdate()
    {
        for (ChartSeriesTarget* s : {&m_speed, &m_altitude}) {
            s->EndUpdate();
            s->Repaint();
        }
    }
    SeriesUpdate(const SeriesUpdate&) = delete;
    SeriesUpdate& operator=(const SeriesUpdate&) = delete;

private:
    ChartSeriesTarget& m_speed;
    ChartSeriesTarget& m_altitude;
};

} // namespace

void TdmTervin::MakeGoogleMap()
{
    if (!mapTarget)
        throw std::logic_error("The map page has no window to work on.");
    MapTarget& window = *mapTarget;
    const int count = CDSTervin.recordCount();
    if (!CDSTervin.active() || count == 0)
        return; // the caller shows a map only for a view with records
    const std::string appPath = window.AppPath();
    const std::string photoFolder = appPath + "/TempPhoto";
    // Relative photograph folders are taken from the program's current folder as it stands when
    // the build starts, before the emptying moves it into the photo folder.
    const std::string currentFolder = CurrentFolder::get();

    SeriesUpdate update(window.SeriesSpeed(), window.SeriesAltitude(), count);
    window.SetGaugeProgress(0);
    window.SetGaugeRange(0, count);

    preparePhotoFolder(window, photoFolder);
    const HeldFolder photos(photoFolder);
    // The window's emptying leaves what its file list does not show (links that lead nowhere,
    // pipes, hidden files), and a copy never writes over what stands at its name: the folder is
    // the program's own, so everything in it but a folder goes, never followed.
    if (photos.isOpen())
        photos.removeAllButFolders();

    TableControlsOff controlsOff(CDSTervin);
    CDSTervin.first();

    TGMap map;
    map.PageFolder = appPath;
    const TrackRecord& first = CDSTervin.at(0);
    map.StartLatitude = signedLatitudeText(first);
    map.StartLongitude = signedLongitudeText(first);
    map.PointDateTime = first.gpsDateTime();
    map.WriteHeader();

    // By position rather than by cursor: events handled during the pass may move the cursor.
    auto lastMessages = Clock::now();
    for (int position = 1; position <= count; ++position) {
        const TrackRecord& r = CDSTervin.at(position - 1);
        map.PointLatitude = signedLatitudeText(r);
        map.PointLongitude = signedLongitudeText(r);
        map.PointDateTime = r.gpsDateTime();
        map.MarkerNumber = position;
        const std::string photo = r.path() + "/" + r.fileName();
        if (characterCount(photo) > 4) {
            // A photograph that cannot be read leaves the marker without its picture.
            const std::string copy = std::to_string(position) + ".jpg";
            if (photos.isOpen())
                photos.copyIntoNewFile(photo.front() == '/' ? photo : currentFolder + "/" + photo,
                                       copy);
            map.PhotoPath = photos.file(copy);
            map.AddPhotoMarker();
        }
        window.SeriesSpeed().SetJourney(r.journeyIndex());
        window.SeriesAltitude().SetJourney(r.journeyIndex());
        window.SeriesSpeed().AddXY(r.gpsDateTime(), roundOr<int32_t>(r.speed(), kOutOfRangeNumber));
        window.SeriesAltitude().AddXY(r.gpsDateTime(), r.altitude());

        // Handling events once per record would cost more than the build itself.
        const auto now = Clock::now();
        if (now - lastMessages >= kMessageInterval) {
            window.SetGaugeProgress(position);
            window.ProcessMessages();
            lastMessages = Clock::now();
        }
    }
    window.SetGaugeProgress(count);
    window.ProcessMessages();
    CDSTervin.last();

    const TrackRecord& last = CDSTervin.at(count - 1);
    map.EndLatitude = signedLatitudeText(last);
    map.EndLongitude = signedLongitudeText(last);
    map.WriteFooter(window.BrowserWidth(), window.BrowserHeight());
    writeWholeFile(appPath + "/PolylineEncoder.js", kPolylineEncoderScript);
}

} // namespace corvanta
