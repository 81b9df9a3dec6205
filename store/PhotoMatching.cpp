// Photo matching: photographs linked to records of the view by their capture time, and the
// linked record's position written into each photograph.
#include "CheckedConvert.h"
#include "DataModuleTervin.h"
#include "ExifDateTime.h"
#include "ExportFields.h"
#include "class_NMEA.h"

#include <QString>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <sys/stat.h>

namespace corvanta {
namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();
// A photograph is never placed at a record this many whole minutes or more away.
constexpr int64_t kMaxMinutesApart = 60;

// The second a date-time falls in, as its "yyyy/mm/dd hh:nn:ss" text names it.
int64_t secondOf(TDateTime value)
{
    const int64_t ms = roundOr<int64_t>(static_cast<long double>(value) * kMSecsPerDay, 0);
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

int64_t secondAt(const TrackTable& table, int position)
{
    const TrackRecord& r = table.at(position);
    return r.isNull(GPS_DATETIME) ? kNoTime : secondOf(r.gpsDateTime());
}

// The first view position whose second is not before `second` (the view is in time order).
int firstAtOrAfter(const TrackTable& table, int64_t second)
{
    int lo = 0, hi = table.recordCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (secondAt(table, mid) < second)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int positionOfSecond(const TrackTable& table, int64_t second)
{
    const int at = firstAtOrAfter(table, second);
    return at < table.recordCount() && secondAt(table, at) == second ? at : -1;
}

std::string folderPart(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : fileName.substr(0, slash);
}

std::string namePart(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string caseFolded(const std::string& text)
{
    return QString::fromUtf8(text).toCaseFolded().toUtf8().toStdString();
}

bool writePosition(const std::string& fileName, const TrackRecord& record)
{
    TNMEA converter;
    converter.ConvertLongitude(record.displayText(LONGITUDE));
    converter.ConvertLatitude(record.displayText(LATITUDE));
    GpsPosition position;
    position.latitudeRef = std::string(record.ns());
    position.longitudeRef = std::string(record.ew());
    position.latitude = {converter.LatitudeDegree, converter.LatitudeMinutes,
                         converter.LatitudeSeconds};
    position.longitude = {converter.LongitudeDegree, converter.LongitudeMinutes,
                          converter.LongitudeSeconds};
    return writeJpegGps(fileName, position);
}

// A link names the photograph by its whole name: a folder or file name that its record field
// would cut could name another file, which the matching would then write into.
void requireWholeName(const std::string& fileName)
{
    const std::pair<std::string, const char*> parts[] = {{folderPart(fileName), "Its folder's"},
                                                         {namePart(fileName), "Its"}};
    for (const auto& [part, whose] : parts) {
        if (leftChars(part, kLongTextSize).size() != part.size())
            throw std::runtime_error("Cannot link the photograph \"" + fileName + "\". " + whose +
                                     " name is longer than the " + std::to_string(kLongTextSize) +
                                     " characters a record holds");
    }
}

// A copy record takes the position of a record that has one: a missing value is an error, not
// a position of 0.
void requireValues(const TrackRecord& record)
{
    for (TrackField f : {LONGITUDE, EW, LATITUDE, NS, ALTITUDE, SPEED, MODE, JOURNEY_INDEX}) {
        if (record.isNull(f))
            throw ConvertError("The record of " + formatLogDateTime(record.gpsDateTime()) +
                               " has no " + kTrackFieldNames[f] + " to copy");
    }
}

// The capture time of a photograph; a date outside the calendar is reported with its name, as
// the matching of a whole folder would otherwise stop without saying which photograph it was,
// in the words the photo panel uses for it.
TDateTime captureTimeOf(TdmTervin& dm, const std::string& fileName, const PhotoExif& exif)
{
    try {
        return dm.ConvertEXIFDateTimeToDateTime(exif.DateTimeOriginal);
    } catch (const std::invalid_argument&) {
        throw ConvertError(fileName + ": '" + exif.DateTimeOriginal +
                           "' is not a valid date and time");
    }
}

// A photograph the write would refuse whatever its time: the user asked for this one, so the
// reason is given even where no record would have been near it.
void requireWritableSize(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > kMaxPhotographBytes)
        throw PhotoWriteError(fileName, "It is larger than " +
                                            std::to_string(kMaxPhotographBytes / (1024 * 1024)) +
                                            " MiB, more than any photograph");
}

} // namespace

TDateTime TdmTervin::ConvertEXIFDateTimeToDateTime(const std::string& Text)
{
    return exifCaptureTime(leftChars(Text, 255));
}

bool TdmTervin::ISEXIFDateTimeInDataRange(TDateTime Time)
{
    if (!CDSTervin.active() || CDSTervin.recordCount() == 0)
        return false;
    CDSTervin.first();
    const TDateTime start = CDSTervin.current().gpsDateTime();
    CDSTervin.last();
    const TDateTime end = CDSTervin.current().gpsDateTime();
    return start <= Time && Time <= end;
}

bool TdmTervin::IsFileExistInDB(const std::string& FileName)
{
    if (!CDSTervin.active())
        return false;
    const std::string wanted = caseFolded(namePart(FileName));
    if (m_linkedNamesKept && m_linkedNames.count(wanted) == 0)
        return false;
    for (int i = 0, n = CDSTervin.recordCount(); i < n; ++i) {
        const std::string& name = CDSTervin.at(i).fileName();
        if (!name.empty() && caseFolded(name) == wanted) {
            CDSTervin.moveTo(i);
            return true;
        }
    }
    return false;
}

void TdmTervin::countLinkedName(const std::string& fileName, int change)
{
    if (!m_linkedNamesKept || fileName.empty())
        return;
    const std::string key = caseFolded(fileName);
    if ((m_linkedNames[key] += change) <= 0)
        m_linkedNames.erase(key);
}

void TdmTervin::linkCurrentRecord(const std::string& fileName)
{
    countLinkedName(CDSTervin.current().fileName(), -1);
    CDSTervin.editCurrent([&](TrackRecord& r) {
        r.setPath(folderPart(fileName));
        r.setFileName(namePart(fileName));
    });
    countLinkedName(CDSTervin.current().fileName(), +1);
}

bool TdmTervin::WriteGPSInfoToPicture(const std::string& FileName)
{
    return writePosition(FileName, CDSTervin.current());
}

void TdmTervin::AddPicturePath(const std::string& FileName, TDateTime PhotoTime)
{
    if (!CDSTervin.active() || CDSTervin.recordCount() == 0)
        return;
    const std::string& file = FileName;
    const int64_t second = secondOf(PhotoTime);

    // Each photograph is written before a record names it: one whose write fails is not shown
    // as linked.
    const int exact = positionOfSecond(CDSTervin, second);
    if (exact >= 0) {
        requireWholeName(file);
        CDSTervin.moveTo(exact);
        WriteGPSInfoToPicture(file);
        linkCurrentRecord(file);
        return;
    }

    // The record nearest in time, before or after; a tie goes to the later one.
    const int later = firstAtOrAfter(CDSTervin, second);
    int nearest = later < CDSTervin.recordCount() ? later : -1;
    if (later > 0 && secondAt(CDSTervin, later - 1) != kNoTime &&
        (nearest < 0 ||
         second - secondAt(CDSTervin, later - 1) < secondAt(CDSTervin, later) - second))
        nearest = later - 1;
    if (nearest < 0 || secondAt(CDSTervin, nearest) == kNoTime)
        return;
    if (std::llabs(secondAt(CDSTervin, nearest) - second) / 60 >= kMaxMinutesApart)
        return;
    requireWholeName(file);
    CDSTervin.moveTo(nearest);

    const TrackRecord& found = CDSTervin.current();
    if (found.fileName().empty()) {
        WriteGPSInfoToPicture(file);
        linkCurrentRecord(file);
        return;
    }

    // The nearest record names another photograph: this one gets a record of its own, at its
    // own second, with the nearest record's position.
    requireValues(found);
    TrackRecord copy;
    copy.setGpsDateTime(static_cast<double>(second) / kSecondsPerDay);
    copy.setLongitude(found.longitude());
    copy.setEw(found.ew());
    copy.setLatitude(found.latitude());
    copy.setNs(found.ns());
    copy.setAltitude(found.altitude());
    copy.setSpeed(found.speed());
    copy.setMode(found.mode());
    copy.setJourneyIndex(found.journeyIndex());
    copy.setPath(folderPart(file));
    copy.setFileName(namePart(file));
    writePosition(file, copy);
    const std::string linkedName = copy.fileName();
    const int position = CDSTervin.insert(std::move(copy));
    if (position >= 0) {
        CDSTervin.moveTo(position);
        countLinkedName(linkedName, +1);
    }
}

void TdmTervin::AddPicturePathManually(const std::string& FileName)
{
    if (!CDSTervin.active() || CDSTervin.recordCount() == 0)
        return;
    requireWholeName(FileName);
    WriteGPSInfoToPicture(FileName);
    linkCurrentRecord(FileName);
}

void TdmTervin::matchPhotograph(const std::string& fileName, TDateTime photoTime)
{
    // A photograph inside the view's time range that a record already names is left alone.
    if (ISEXIFDateTimeInDataRange(photoTime) && IsFileExistInDB(fileName))
        return;
    AddPicturePath(fileName, photoTime);
}

void TdmTervin::PhotoGPSMappingSingle()
{
    if (!Photos)
        return;
    const int selected = Photos->SelectedThumbnail();
    if (selected < 0)
        return;
    const std::string file = Photos->ThumbnailFileName(selected);
    requireWritableSize(file);
    const PhotoExif exif = Photos->LoadJpegFile(file);
    if (!exif.HasExifData)
        return;
    matchPhotograph(file, captureTimeOf(*this, file, exif));
}

int32_t TdmTervin::PhotoGPSMapping()
{
    // However the loop ends, by its last photograph, a cancel or an exception, the bound controls
    // come back on and the flag is cleared.
    struct RunEnd {
        TdmTervin& dm;
        ~RunEnd()
        {
            dm.m_linkedNamesKept = false;
            dm.m_linkedNames.clear();
            dm.MappingRunning = false;
        }
    } runEnd{*this};
    TableControlsOff controlsOff(CDSTervin);

    m_linkedNames.clear();
    for (int i = 0, n = CDSTervin.active() ? CDSTervin.recordCount() : 0; i < n; ++i) {
        const std::string& name = CDSTervin.at(i).fileName();
        if (!name.empty())
            ++m_linkedNames[caseFolded(name)];
    }
    m_linkedNamesKept = true;

    const int count = Photos ? Photos->ThumbnailCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (!MappingRunning)
            break;
        const std::string file = Photos->ThumbnailFileName(i);
        const PhotoExif exif = Photos->LoadJpegFile(file);
        if (exif.HasExifData)
            matchPhotograph(file, captureTimeOf(*this, file, exif));
        ++PhotoProgress;
    }
    return 0;
}

void TdmTervin::JvThread1Begin()
{
    PhotoProgress = 0;
    if (Photos)
        Photos->mappingBegins();
}

void TdmTervin::JvThread1Execute()
{
    PhotoGPSMapping();
}

void TdmTervin::JvThread1FinishAll()
{
    if (Photos)
        Photos->mappingEnded();
}

void TdmTervin::DeleteAllMapping()
{
    if (!CDSTervin.active() || CDSTervin.recordCount() == 0)
        return;
    ViewWalkGuard guard(CDSTervin);
    for (int i = 0, n = CDSTervin.recordCount(); i < n; ++i) {
        const TrackRecord& r = CDSTervin.at(i);
        if (r.path().empty() && r.fileName().empty())
            continue;
        CDSTervin.moveTo(i);
        CDSTervin.editCurrent([](TrackRecord& record) {
            record.setPath({});
            record.setFileName({});
        });
    }
}

void TdmTervin::DeleteSingleMapping()
{
    if (!CDSTervin.active() || CDSTervin.recordCount() == 0)
        return;
    const TrackRecord& r = CDSTervin.current();
    if (r.path().empty() && r.fileName().empty())
        return;
    TableControlsOff controlsOff(CDSTervin);
    CDSTervin.editCurrent([](TrackRecord& record) {
        record.setPath({});
        record.setFileName({});
    });
}

void TdmTervin::FindPictureInDB(TDateTime PhotoTime)
{
    if (!CDSTervin.active())
        return;
    TableControlsOff controlsOff(CDSTervin);
    const int position = positionOfSecond(CDSTervin, secondOf(PhotoTime));
    if (position >= 0)
        CDSTervin.moveTo(position);
}

} // namespace corvanta
