// The export of the view into one file: log copy, CSV, GPX, NMEA or KML.
#include "DataModuleTervin.h"
#include "ExportFields.h"
#include "OutputFile.h"
#include "class_GPX.h"
#include "class_KML.h"
#include "class_NMEA.h"

#include <array>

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
void appendLogText(std::string& line, const std::string& text)
{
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
            line += r.displayText(f);
        }
    } else {
        for (TrackField f : copyFields) {
            line += ',';
            if (f == EW || f == NS || f == PATH || f == FILENAME || f == RESERVED)
                appendLogText(line, r.displayText(f));
            else
                line += r.displayText(f);
        }
    }
    line += "\r\n";
}

} // namespace

void TdmTervin::ExportToFile(int32_t FileType, const std::string& BaseName)
{
    static const std::array<const char*, 5> extensions = {".tlg", ".csv", ".gpx", ".nmea", ".kml"};
    ViewWalkGuard guard(CDSTervin);
    CDSTervin.first();
    if (FileType < 1 || FileType > 5)
        return;

    const int32_t interval = effectiveInterval(RecordInterval);
    const int count = CDSTervin.recordCount();
    OutputFile file(BaseName + extensions[static_cast<size_t>(FileType - 1)],
                    OutputFile::Mode::Replace);
    std::ostream& out = file.stream();

    std::unique_ptr<TGPX> gpx;
    std::unique_ptr<TNMEA> nmea;
    std::unique_ptr<TKML> kml;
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

    std::string line, latitude, longitude, altitude, speed, text;
    bool lastCome = false;
    for (int i = 0; i < count; ++i) {
        const int n = i + 1;
        const TrackRecord& r = CDSTervin.at(i);
        const bool multiple = n % interval == 0;
        if (kml && n == count) {
            kml->LastRecord = true;
            lastCome = true;
        }
        if (!(n == 1 || multiple || namesPhotograph(r) || lastCome))
            continue;
        switch (FileType) {
        case 1:
        case 2:
            appendLogLine(line, r, FileType == 1);
            out << line;
            break;
        case 3:
            latitude = signedLatitudeText(r);
            longitude = signedLongitudeText(r);
            altitude = r.displayText(ALTITUDE);
            speed = plainFieldText(r, SPEED);
            text.clear();
            appendIsoDateTime(text, r.gpsDateTime());
            gpx->trkTime = text;
            gpx->trkLatitude = latitude;
            gpx->trkLongitude = longitude;
            gpx->trkAltitude = altitude;
            gpx->trkSpeed = speed;
            text.assign("lat.=").append(latitude).append(", lon.=").append(longitude);
            text.append(", Alt.=")
                .append(altitude)
                .append("m. Speed=")
                .append(speed)
                .append("m/h.");
            gpx->trkDesc = text;
            gpx->AddTrackPoint();
            break;
        case 4:
            nmea->setLongitude(r.displayText(LONGITUDE));
            nmea->setLatitude(r.displayText(LATITUDE));
            nmea->Altitude = r.displayText(ALTITUDE);
            nmea->setGPSDateTime(r.gpsDateTime());
            nmea->setSpeed(r.displayText(SPEED));
            nmea->NS = r.ns();
            nmea->WE = r.ew();
            nmea->AppendSentences();
            break;
        case 5:
            kml->Longitude = signedLongitudeText(r);
            kml->Latitude = signedLatitudeText(r);
            kml->Altitude = r.displayText(ALTITUDE);
            kml->GPSDateTime = r.gpsDateTime();
            kml->Speed = r.displayText(SPEED);
            kml->NS = r.ns();
            kml->WE = r.ew();
            kml->AddPoint();
            break;
        }
    }
    if (gpx)
        gpx->finish();
    if (nmea)
        nmea->finish();
    if (kml)
        kml->finish();
    file.commit();
}

} // namespace corvanta
