// The KMZ export of the view, run on the worker thread: one KML document with a placemark per
// kept record, the photographs they name, zipped into the archive.
#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "ExportFields.h"
#include "NumberText.h"
#include "OutputFile.h"
#include "ParallelDeflate.h"
#include "PrivateFolder.h"
#include "ReplacedFile.h"
#include "ShortString.h"
#include "ZipArchive.h"
#include "class_KMZ.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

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

// PATH "/" FILENAME, a relative one taken from the program's current folder (never from the
// process's working directory, which does not follow the file dialogs).
std::string photoPath(const std::string& folder, const std::string& path,
                      const std::string& fileName)
{
    const std::string photo = path.empty() ? fileName : path + "/" + fileName;
    return !photo.empty() && photo.front() == '/' ? photo : folder + "/" + photo;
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
    if (LastKmzArchive.empty())
        return;
    if (!KmzPhotosLeftOut.empty() && reportKmzPhotosLeftOut)
        reportKmzPhotosLeftOut(LastKmzArchive, KmzPhotosLeftOut);
    if (openWithAssociatedProgram)
        openWithAssociatedProgram(LastKmzArchive);
}

void TdmTervin::ExportToKMZ(const std::string& title)
{
    LastKmzArchive.clear();
    KmzPhotosLeftOut.clear();
    // The worker's own copy: a file dialog on the main thread may move the folder meanwhile.
    const std::string folder = CurrentFolder::get();
    const std::string T(cutToChars(title, 255));
    const std::string documentName = T + ".kml";
    const std::string archive =
        KmzFolder.empty()
            ? (KmzFileName.empty() || KmzFileName[0] != '/' ? folder + "/" : "") + KmzFileName
            : (KmzFolder.back() == '/' ? KmzFolder : KmzFolder + "/") + KmzFileName;

    RecordInterval = effectiveInterval(RecordInterval);
    Registry->openKey(RegistryKey, true);
    Registry->writeInteger("RecordInterval", RecordInterval);
    Registry->writeInteger("TimeZoneDifferent", TimeZoneDifferent);
    Registry->closeKey();

    // Photographs are staged in a private folder beside the archive (made with the first one):
    // nothing of the user's folder is zipped or removed by mistake, and a full temporary folder
    // elsewhere does not matter. The document is deflated while it is written.
    const ReplacedFile target(archive);
    std::optional<PrivateFolder> staging;
    std::map<std::string, std::string> staged; // name in the archive -> staged copy
    int copies = 0;
    std::set<std::string> leftOut;
    // Stages the photograph; false when there is none or it is left out of the archive, as it
    // must then not be linked. A missing photograph is no fault, one that cannot be read is.
    auto stagePhoto = [&](const std::string& photo, const std::string& name) {
        auto leaveOut = [&](const std::string& reason) {
            if (leftOut.insert(photo).second)
                KmzPhotosLeftOut.push_back({photo, reason});
            return false;
        };
        if (!isBareFileName(name))
            return false;
        std::error_code ec;
        const fs::file_status status = fs::status(photo, ec);
        if (status.type() == fs::file_type::not_found)
            return false;
        if (ec)
            return leaveOut(ec.message()); // a folder that cannot be searched
        if (!fs::is_regular_file(status))
            return false;
        if (name == documentName)
            return leaveOut("the archive's document has this name");
        if (!staging)
            staging.emplace(target);
        // Each copy under a name of its own: one that fails part-way spoils no earlier copy of
        // a photograph of the same name.
        const std::string copy = staging->file(std::to_string(++copies));
        if (!fs::copy_file(photo, copy, ec)) {
            const std::string reason = ec.message();
            fs::remove(copy, ec);
            return leaveOut(reason);
        }
        auto [it, added] = staged.emplace(name, copy);
        if (!added) {
            fs::remove(it->second, ec);
            it->second = copy;
        }
        return true;
    };
    std::shared_ptr<DeflatedData> deflated;
    {
        ViewWalkGuard guard(CDSTervin);
        CDSTervin.first();
        ParallelDeflateBuf compressor;
        std::ostream document(&compressor);
        TKMZ kmz(T);
        kmz.streamTo(document);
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
                        kmz.Name = start + " Altitude: " + kmz.Altitude.str() +
                                   " Speed: " + std::to_string(kmz.Speed);
                        kmz.TimeStamp =
                            formatIsoDateTime(addHours(r.gpsDateTime(), -TimeZoneDifferent));
                        kmz.PicName = fileName;
                        kmz.withPic = stagePhoto(photoPath(folder, r.path(), fileName), fileName);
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
        deflated = std::make_shared<DeflatedData>(compressor.finish());
    }

    // The document comes first, as viewers open the first document an archive lists; a
    // photograph of its name would replace it, so that one was left out.
    std::vector<ZipEntry> entries{{"", documentName, deflated}};
    for (const auto& [name, copy] : staged)
        entries.push_back({copy, name});
    writeZipArchive(target, entries);
    LastKmzArchive = archive;
}

} // namespace corvanta
