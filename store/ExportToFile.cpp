// The export of the view into one file: log copy, CSV, GPX, NMEA or KML.
#include "DataModuleTervin.h"
#include "ExportFields.h"
#include "OutputFile.h"
#include "class_GPX.h"
#include "class_KML.h"
#include "class_NMEA.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corvanta {
namespace {

// A photograph is named when FILENAME holds more than blanks and control characters.
bool namesPhotograph(const TrackRecord& r)
{
    for (char c : r.fileName())
        if (static_cast<unsigned char>(c) > ' ')
            return true;
    return false;
}

// The log copy is read back by the log reader, which splits at "," outside quotes and trims
// blanks and tabs: a text that would be cut or split there is quoted, inner quotes doubled.
void appendLogText(std::string& line, std::string_view text)
{
    // A text is quoted when it holds a comma, quote or line break, or begins or ends with a blank
    // or tab; inner quotes are doubled, so a"b becomes "a""b".
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                          text.back() == ' ' || text.back() == '\t'));
    if (!quote) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// The log copy (wholeRecord) writes all eleven fields after the date and time, quoting the text
// fields where needed; the CSV writes the six fields from longitude to speed in grid form,
// unquoted. The buffer is cleared first and each line ends in CRLF.
void appendLogLine(std::string& line, const TrackRecord& r, bool wholeRecord)
{
    line.clear();
    appendLogDateTime(line, r.gpsDateTime());
    const TrackField csvFields[] = {LONGITUDE, EW, LATITUDE, NS, ALTITUDE, SPEED};
    const TrackField copyFields[] = {LONGITUDE,     EW,   LATITUDE, NS,      ALTITUDE, SPEED, MODE,
                                     JOURNEY_INDEX, PATH, FILENAME, RESERVED};
    if (!wholeRecord) {
        for (TrackField f : csvFields) {
            line += ',';
            appendFieldText(line, r, f, NumberForm::Grid);
        }
    } else {
        for (TrackField f : copyFields) {
            line += ',';
            if (f == EW)
                appendLogText(line, r.ew());
            else if (f == NS)
                appendLogText(line, r.ns());
            else if (f == PATH)
                appendLogText(line, r.path());
            else if (f == FILENAME)
                appendLogText(line, r.fileName());
            else if (f == RESERVED)
                appendLogText(line, r.reserved());
            else
                appendFieldText(line, r, f, NumberForm::Grid);
        }
    }
    line += "\r\n";
}

// Clears first, since the caller reuses one buffer for every field; a field without a value leaves
// it empty.
void setField(std::string& text, const TrackRecord& r, TrackField field, NumberForm form)
{
    text.clear();
    appendFieldText(text, r, field, form);
}

} // namespace

// FileType 1 to 5 picks the extension; any other gives an empty name.
std::string TdmTervin::ExportFileName(int32_t FileType, const std::string& BaseName)
{
    static const std::array<std::string_view, 5> extensions = {".tlg", ".csv", ".gpx", ".nmea",
                                                               ".kml"};
    if (FileType < 1 || FileType > 5)
        return {};
    const std::string_view extension = extensions[static_cast<size_t>(FileType - 1)];
    // Folds only ASCII capitals, so the suffix test ignores case: "Track.GPX" for type 3 comes
    // back unchanged, while "track.csv" for type 3 becomes "track.csv.gpx".
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // A user who typed "track.gpx" for a GPX file means track.gpx.
    if (BaseName.size() >= extension.size() &&
        std::equal(extension.begin(), extension.end(), BaseName.end() - extension.size(),
                   [&](char e, char b) { return e == lower(b); }))
        return BaseName;
    return BaseName + std::string(extension);
}

void TdmTervin::ExportToFile(int32_t FileType, const std::string& BaseName)
{
    // The guard is made before first() moves the cursor, so it remembers the user's record; it
    // also goes back there when the type is out of range or a writer throws.
    ViewWalkGuard guard(CDSTervin);
    CDSTervin.first();
    if (FileType < 1 || FileType > 5)
        return;

    const int32_t interval = effectiveInterval(RecordInterval);
    const int count = CDSTervin.recordCount();
    OutputFile file(ExportFileName(FileType, BaseName));
    std::ostream& out = file.stream();

    std::unique_ptr<TGPX> gpx;
    std::unique_ptr<TNMEA> nmea;
    std::unique_ptr<TKML> kml;
    // Only GPX, NMEA and KML have a writer object, which writes into the file's stream; the log
    // copy and CSV write lines to it directly.
    if (FileType == 3) {
        // The track is named after the first record of the view.
        const std::string stamp =
            count > 0 ? formatDateTime("mmdd_hhnn", CDSTervin.at(0).gpsDateTime()) : "";
        gpx = std::make_unique<TGPX>("Track" + stamp);
        gpx->streamTo(out);
    } else if (FileType == 4) {
        nmea = std::make_unique<TNMEA>();
        nmea->streamTo(out);
    } else if (FileType == 5) {
        kml = std::make_unique<TKML>(BaseName);
        kml->streamTo(out);
    }

    std::string line, text, stamp;
    bool lastCome = false;
    for (int i = 0; i < count; ++i) {
        const int n = i + 1;
        const TrackRecord& r = CDSTervin.at(i);
        const bool multiple = n % interval == 0;
        // Only the KML export forces its last record, and tells the writer so before that record
        // is added.
        if (kml && n == count) {
            kml->LastRecord = true;
            lastCome = true;
        }
        // A record is written when it is the first, its number is a multiple of the interval, or
        // it names a photograph; for KML the last is written too. With interval 5 and 12 records,
        // numbers 1, 5 and 10 go out, and 12 also for KML.
        if (!(n == 1 || multiple || namesPhotograph(r) || lastCome))
            continue;
        switch (FileType) {
        case 1:
        case 2:
            appendLogLine(line, r, FileType == 1);
            out << line;
            break;
        case 3: {
            // One reused buffer holds the four texts; the description is built from them.
            text.clear();
            appendSignedText(text, r, LATITUDE);
            const size_t lat = text.size();
            appendSignedText(text, r, LONGITUDE);
            const size_t lon = text.size();
            appendFieldText(text, r, ALTITUDE, NumberForm::Plain);
            const size_t alt = text.size();
            appendFieldText(text, r, SPEED, NumberForm::Plain);
            // The views point into text, so text must not change until AddTrackPoint has run; the
            // stamp and description use buffers of their own. Latitude "-12.5" and longitude "130"
            // give offsets 5 and 8.
            const std::string_view all(text);
            const std::string_view latitude = all.substr(0, lat),
                                   longitude = all.substr(lat, lon - lat),
                                   altitude = all.substr(lon, alt - lon), speed = all.substr(alt);
            stamp.clear();
            appendIsoDateTime(stamp, r.gpsDateTime());
            // Gives, for example, "lat.=-12.5, lon.=130, Alt.=20m. Speed=3m/h."; a field without a
            // value leaves its slot empty.
            line.assign("lat.=").append(latitude).append(", lon.=").append(longitude);
            line.append(", Alt.=")
                .append(altitude)
                .append("m. Speed=")
                .append(speed)
                .append("m/h.");
            gpx->AddTrackPoint(latitude, longitude, altitude, stamp, line, speed);
            break;
        }
        case 4:
            // NMEA takes the grid texts unsigned, with the hemisphere letters passed apart,
            // whereas KML below takes signed plain coordinates.
            setField(text, r, LONGITUDE, NumberForm::Grid);
            nmea->setLongitude(text);
            setField(text, r, LATITUDE, NumberForm::Grid);
            nmea->setLatitude(text);
            setField(text, r, ALTITUDE, NumberForm::Grid);
            nmea->Altitude = text;
            nmea->setGPSDateTime(r.gpsDateTime());
            setField(text, r, SPEED, NumberForm::Grid);
            nmea->setSpeed(text);
            nmea->NS = r.ns();
            nmea->WE = r.ew();
            nmea->AppendSentences();
            break;
        case 5:
            text.clear();
            appendSignedText(text, r, LONGITUDE);
            kml->Longitude = text;
            text.clear();
            appendSignedText(text, r, LATITUDE);
            kml->Latitude = text;
            setField(text, r, ALTITUDE, NumberForm::Plain);
            kml->Altitude = text;
            kml->GPSDateTime = r.gpsDateTime();
            setField(text, r, SPEED, NumberForm::Plain);
            kml->Speed = text;
            kml->NS = r.ns();
            kml->WE = r.ew();
            kml->AddPoint();
            break;
        }
    }
    // Each writer present closes its document before the file is committed.
    if (gpx)
        gpx->finish();
    if (nmea)
        nmea->finish();
    if (kml)
        kml->finish();
    // Reached only when every record was written; an exception earlier leaves commit uncalled.
    file.commit();
}

} // namespace corvanta
