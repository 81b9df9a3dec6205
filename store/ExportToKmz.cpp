// The KMZ export of the view, run on the worker thread: one KML document with a placemark per
// kept record, the photographs they name, zipped into the archive.
#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "ExportFields.h"
#include "NumberText.h"
#include "OutputFile.h"
#include "ShortString.h"
#include "ZipArchive.h"
#include "class_KMZ.h"

#include <QTemporaryDir>
#include <filesystem>

namespace corvanta {
namespace {

namespace fs = std::filesystem;

size_t characterCount(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// A name that could leave the staging folder, or stand anywhere but at the archive's root,
// names no photograph.
bool isBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

} // namespace

void TdmTervin::JvThread2Execute()
{
    KmzProgress = 1;
    ExportToKMZ(m_appTitle);
}

void TdmTervin::JvThread2Finish()
{
    // After a failed run there is nothing new to open; an older archive of that name is not it.
    if (!LastKmzArchive.empty() && openWithAssociatedProgram)
        openWithAssociatedProgram(LastKmzArchive);
}

void TdmTervin::ExportToKMZ(const std::string& title)
{
    LastKmzArchive.clear();
    const std::string T(cutToChars(title, 255));
    const std::string archive =
        KmzFolder.empty() ? CurrentFolder::resolve(KmzFileName)
                          : (KmzFolder.back() == '/' ? KmzFolder : KmzFolder + "/") + KmzFileName;

    RecordInterval = effectiveInterval(RecordInterval);
    Registry->openKey(RegistryKey, true);
    Registry->writeInteger("RecordInterval", RecordInterval);
    Registry->writeInteger("TimeZoneDifferent", TimeZoneDifferent);
    Registry->closeKey();

    // Staged privately: nothing of the user's folder is zipped or removed by mistake.
    QTemporaryDir staging;
    if (!staging.isValid())
        throw std::runtime_error("Cannot create a temporary folder: " + staging.errorString().toStdString());
    const fs::path stagingDir = staging.path().toStdString();
    const fs::path photoDir = stagingDir / "photos";
    const std::string documentFile = (stagingDir / (T + ".kml")).string();

    {
        ViewWalkGuard guard(CDSTervin);
        CDSTervin.first();
        OutputFile document(documentFile, OutputFile::Mode::Overwrite);
        TKMZ kmz(T);
        kmz.streamTo(document.stream());
        kmz.Stop = false;
        kmz.IsLandMark = FilterMode < 0;
        const int count = CDSTervin.recordCount();
        int sequence = 0;
        bool journeyOpened = false;
        for (int i = 0, visit = 1; i < count; ++i, ++visit) {
            const int n = i + 1;
            const TrackRecord& r = CDSTervin.at(i);
            try {
                const bool multiple = n % RecordInterval == 0;
                const std::string& fileName = r.fileName();
                if (visit == count)
                    kmz.Stop = true;
                if (n == 1 || multiple || kmz.Stop || characterCount(fileName) > 3) {
                    ++sequence;
                    try {
                        kmz.SeqNo = std::to_string(sequence);
                        kmz.Latitude = signedLatitudeText(r);
                        kmz.Longitude = signedLongitudeText(r);
                        kmz.Altitude = r.displayText(ALTITUDE);
                        kmz.Speed = roundOr<int32_t>(r.speed(), kOutOfRangeNumber);
                        const std::string start = formatLogDateTime(r.gpsDateTime());
                        kmz.StartName = start;
                        kmz.Name = start + " Altitude: " + kmz.Altitude.str() + " Speed: " +
                                   std::to_string(kmz.Speed);
                        kmz.TimeStamp = formatIsoDateTime(addHours(r.gpsDateTime(), -TimeZoneDifferent));
                        kmz.PicName = fileName;
                        const fs::path photo = fs::path(r.path()) / fileName;
                        std::error_code ec;
                        if (isBareFileName(fileName) && fs::is_regular_file(photo, ec)) {
                            fs::create_directories(photoDir);
                            fs::copy_file(photo, photoDir / fileName,
                                          fs::copy_options::overwrite_existing, ec);
                            kmz.withPic = true;
                        } else {
                            kmz.withPic = false;
                        }
                        kmz.AddPlacemark();
                        journeyOpened = true;
                    } catch (...) {
                        // Until a placemark has opened the journey, the next kept record does.
                        if (!journeyOpened)
                            sequence = 0;
                        throw;
                    }
                }
            } catch (...) {
                // One record that cannot be handled costs only its own placemark.
            }
            ++KmzProgress;
        }
        kmz.finish();
        document.commit();
    }

    std::vector<ZipEntry> entries;
    std::error_code ec;
    if (fs::is_directory(photoDir, ec))
        for (const auto& entry : fs::directory_iterator(photoDir))
            if (entry.is_regular_file())
                entries.push_back({entry.path().string(), entry.path().filename().string()});
    entries.push_back({documentFile, T + ".kml"});
    writeZipArchive(archive, entries);
    LastKmzArchive = archive;
}

} // namespace corvanta
