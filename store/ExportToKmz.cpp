// The KMZ export of the view, run on the worker thread: one KML document with a placemark per
// kept record, the photographs they name, zipped into the archive.
#include "CheckedConvert.h"
#include "CurrentFolder.h"
#include "DataModuleTervin.h"
#include "DisplayText.h"
#include "ExportFields.h"
#include "InputFile.h"
#include "NumberText.h"
#include "OutputFile.h"
#include "ParallelDeflate.h"
#include "PrivateFolder.h"
#include "ReplacedFile.h"
#include "ShortString.h"
#include "ZipArchive.h"
#include "class_KMZ.h"

#include <QString>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>
#include <tuple>

#include <sys/stat.h>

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

// A name as a viewer that unpacks the archive onto a folder ignoring case sees it: its shown
// characters, composed alike and case folded.
QString foldedName(const std::string& name)
{
    return displayText(name).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// The archive's entry names. A photograph goes in under its own name unless another photograph
// took it (or one differing only in case) first; it is then numbered before its extension
// ("IMG_0001-2.JPG", "-3" ...), never onto a name that another photograph of the export has
// as its own, which that one then still finds free.
class EntryNames {
public:
    void reserve(const std::string& name) { m_reserved.insert(foldedName(name)); }
    void take(const std::string& name) { m_taken.insert(foldedName(name)); }

    std::string freeNameFor(const std::string& name) const
    {
        if (!m_taken.count(foldedName(name)))
            return name;
        const size_t dot = name.rfind('.');
        const size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
        for (int n = 2;; ++n) {
            std::string numbered = name.substr(0, at) + "-" + std::to_string(n) + name.substr(at);
            const QString folded = foldedName(numbered);
            if (!m_taken.count(folded) && !m_reserved.count(folded))
                return numbered;
        }
    }

private:
    std::set<QString> m_reserved;
    std::set<QString> m_taken;
};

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
    // Cameras reuse names: two photographs of one name are told apart by the file, and the same
    // file linked again under the same name shares its entry.
    std::map<std::tuple<dev_t, ino_t, std::string>, std::string> entryOf;
    EntryNames entryNames;
    entryNames.take(documentName);
    int copies = 0;
    std::set<std::string> leftOut;
    // Stages the photograph; its name in the archive, or none when there is no photograph or it
    // is left out of the archive, as it must then not be linked. A missing photograph is no
    // fault, one that cannot be read is.
    auto stagePhoto = [&](const std::string& photo,
                          const std::string& name) -> std::optional<std::string> {
        auto leaveOut = [&](const std::string& reason) {
            if (leftOut.insert(photo).second)
                KmzPhotosLeftOut.push_back({photo, reason});
            return std::nullopt;
        };
        if (!isBareFileName(name))
            return std::nullopt;
        // Opened once: the file told apart below is the one copied.
        const InputFile in(photo);
        if (in.openError() == ENOENT || in.openError() == ENOTDIR)
            return std::nullopt;
        if (in.openError() != 0) // one that may not be read, or a folder that may not be searched
            return leaveOut(std::system_category().message(in.openError()));
        if (!in.isOpen())
            return std::nullopt; // not a regular file
        struct stat st {};
        if (::fstat(in.fd(), &st) != 0)
            return leaveOut(std::system_category().message(errno));
        if (name == documentName)
            return leaveOut("the archive's document has this name");
        const auto file = std::make_tuple(st.st_dev, st.st_ino, name);
        if (const auto it = entryOf.find(file); it != entryOf.end())
            return it->second;
        if (!staging)
            staging.emplace(target);
        // Each copy under a name of its own: one that fails part-way spoils no other copy.
        const std::string copy = staging->file(std::to_string(++copies));
        std::error_code ec;
        if (!fs::copy_file(pathOfDescriptor(in.fd()), copy, ec)) {
            const std::string reason = ec.message();
            fs::remove(copy, ec);
            return leaveOut(reason);
        }
        const std::string entry = entryNames.freeNameFor(name);
        entryNames.take(entry);
        staged.emplace(entry, copy);
        entryOf.emplace(file, entry);
        return entry;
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
        // A numbered name must not take the name of a photograph that comes later.
        for (int i = 0; i < count; ++i)
            if (const std::string& name = CDSTervin.at(i).fileName(); isBareFileName(name))
                entryNames.reserve(name);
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
                        const std::optional<std::string> entry =
                            stagePhoto(photoPath(folder, r.path(), fileName), fileName);
                        kmz.PicName = entry.value_or(fileName);
                        kmz.withPic = entry.has_value();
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
