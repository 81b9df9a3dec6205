#pragma once
// The store of the whole program: the track log's reader and in-memory table, the settings,
// the view filter with its trip statistics, the journey tree, and the state the windows share.
#include "ClientDataSet.h"
#include "DateTime.h"
#include "JvCsvData.h"
#include "MapTarget.h"
#include "PhotoSource.h"
#include "Registry.h"
#include "TreeNodes.h"
#include "WorkerThread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanta {

constexpr int32_t kMissingNumber = -99999; // a number whose text does not convert
constexpr int32_t kNoAltitude = 99999;     // MinAltitude before any altitude was seen
constexpr int32_t kMaxScriptStatements = 50000000;
extern const char* const kBrowserStylesKey;

class TdmTervin {
public:
    explicit TdmTervin(std::string appTitle = "Corvanta");
    ~TdmTervin();
    TdmTervin(const TdmTervin&) = delete;
    TdmTervin& operator=(const TdmTervin&) = delete;

    // Reads the settings. An error of the browser setting is rethrown once the settings have
    // been read; every error of the settings themselves is swallowed.
    void DataModuleCreate();
    void DataModuleDestroy();
    // Loads a track log into the table. A failure leaves both data sets closed and propagates.
    void LoadTlg(const std::string& fileName);

    // View filter and statistics.
    void LogFiltering();
    void ListLandMark();
    void ResetParameters();
    bool CDSTervinFilterRecord(const TrackRecord& record); // accepts, and counts into the statistics
    void JourneyStatistic(const TrackRecord& record);
    static long double EllipsoidDistance(int32_t unit, long double lat1, long double lon1,
                                         long double lat2, long double lon2);
    static long double DegToRad(long double degrees);
    static std::string TimeSpend(double span);
    static double TimeSpendInHour(int32_t seconds);

    // Exports of the view. ExportToFile writes ExportFileName(FileType, BaseName); both restore
    // the view's record on every path.
    void ExportToFile(int32_t FileType, const std::string& BaseName);
    // BaseName with the type's extension (1 ".tlg" log copy, 2 ".csv", 3 ".gpx", 4 ".nmea",
    // 5 ".kml"), unless it already ends in it, in any case; empty for an unknown type.
    static std::string ExportFileName(int32_t FileType, const std::string& BaseName);
    // The KMZ archive KmzFolder + KmzFileName from the view, with T.kml inside (T the title).
    void ExportToKMZ(const std::string& title);
    // The KMZ worker: the progress dialog's show event calls JvThread2.execute().
    WorkerThread JvThread2;
    void JvThread2Execute();
    void JvThread2Finish();
    // Opens a file with the program the desktop associates with it (the finish handler's call).
    std::function<void(const std::string&)> openWithAssociatedProgram;
    // The archive the last KMZ run wrote, empty when it failed.
    std::string LastKmzArchive;
    // Photographs of that run that exist but could not be copied into the archive, each once,
    // with the reason; their placemarks show no photograph.
    struct PhotoLeftOut {
        std::string path, reason;
    };
    std::vector<PhotoLeftOut> KmzPhotosLeftOut;
    // Tells the user of them once the archive is written, before it is opened.
    std::function<void(const std::string& archive, const std::vector<PhotoLeftOut>&)>
        reportKmzPhotosLeftOut;

    // The map page "gmap.html" of the view in the work folder, its photo copies in "TempPhoto"
    // and the chart points, in one pass; mapTarget is the window it works on. Needs an open view
    // with at least one record.
    void MakeGoogleMap();
    MapTarget* mapTarget = nullptr;
    // Photographs: linked to records by their capture time, the record's position written into
    // their EXIF GPS fields. Photos is the window's thumbnail list and image reader.
    PhotoSource* Photos = nullptr;
    static TDateTime ConvertEXIFDateTimeToDateTime(const std::string& Text);
    bool ISEXIFDateTimeInDataRange(TDateTime Time);
    bool IsFileExistInDB(const std::string& FileName);
    void AddPicturePath(const std::string& FileName, TDateTime PhotoTime);
    void AddPicturePathManually(const std::string& FileName);
    void PhotoGPSMappingSingle();
    int32_t PhotoGPSMapping();
    void DeleteAllMapping();
    void DeleteSingleMapping();
    void FindPictureInDB(TDateTime PhotoTime);
    bool WriteGPSInfoToPicture(const std::string& FileName);
    // The worker of the run over every photograph; PhotoProgress counts the photographs done.
    WorkerThread JvThread1;
    void JvThread1Begin();
    void JvThread1Execute();
    void JvThread1FinishAll();
    std::atomic<int32_t> PhotoProgress{0};

    // Journey tree.
    void CreateDBTree(TreeNodes& tree);
    const std::vector<std::string>& GetFieldList();

    // Components.
    TJvCsvDataSet CSVDSTervin;
    TrackTable CDSTervin;

    // Public fields, in declaration order.
    TDateTime StartDateTime = 0;
    TDateTime EndDateTime = 0;
    int32_t LastJourneyIndex = 0;
    std::string JourneyLabel;
    int32_t RecordInterval = 0;
    int32_t SpeedLow = 0, SpeedHigh = 0;
    int32_t TimeZoneDifferent = 0;
    double DayLightSavingTime = 0;
    int32_t MesureUnit = 0;
    bool RangeFilterActive = false;
    int32_t FilterMode = 0;
    int32_t FilterModeValue = 0;
    int32_t FilterJourneyIndex = 0;
    std::string KmzFolder;
    std::string KmzFileName;
    std::atomic<int32_t> KmzProgress{0};
    std::string GoogleEarthPath;
    std::unique_ptr<corvanta::Registry> Registry;
    std::string RegistryKey;
    std::atomic<bool> MappingRunning{false};
    long double TotalDistance = 0;
    double TotalTime = 0;
    std::string TotalTimeText;
    TDateTime PreviousTime = 0;
    double MovingTime = 0;
    std::string MovingTimeText;
    int32_t AverageSpeed = 0;
    int32_t MovingSeconds = 0;
    long double PreviousLongitude = kMissingNumber, PreviousLatitude = kMissingNumber;
    int32_t MaxAltitude = 0, MinAltitude = 0, MaxSpeed = 0;
    std::array<std::string, 4> ModeName;

    const std::string& AppTitle() const { return m_appTitle; }
    // The globe viewer's standard install paths, first the preferred one (tests replace them).
    static std::vector<std::string>& GoogleEarthInstallPaths();

private:
    bool accepts(const TrackRecord& record) const;
    void accumulate(const TrackRecord& record);
    void updateTimeTexts();
    void readSettings();
    void raiseBrowserScriptLimit();
    void buildPath(const TrackRecord& record, bool startsJourney);
    // Photo matching (PhotoMatching.cpp).
    void matchPhotograph(const std::string& fileName, TDateTime photoTime);
    void linkCurrentRecord(const std::string& fileName);
    void countLinkedName(const std::string& fileName, int change);
    // While a run lasts: how many records of the view name each (case-folded) file name.
    std::unordered_map<std::string, int> m_linkedNames;
    bool m_linkedNamesKept = false;

    // Distances between consecutive counted points, by the later point's record: the same pair
    // recurs in every view and every filtering of one load.
    struct DistanceCacheEntry {
        uint32_t previous = UINT32_MAX;
        int32_t unit = 0;
        double distance = 0;
    };
    double pairDistance(const TrackRecord* previous, const TrackRecord& record, long double lat1,
                        long double lon1, long double lat2, long double lon2);
    void prepareDistanceCache();
    void fillDistanceCache();
    void fillDistanceCacheRange(int begin, int end);
    std::vector<DistanceCacheEntry> m_distanceCache;
    // The filter settings whose pairs are in the cache (one unit, one load).
    struct FilledView {
        int32_t unit, mode, modeValue, journey;
        TDateTime start, end;
        int32_t speedLow, speedHigh;
        bool operator==(const FilledView&) const = default;
    };
    std::vector<FilledView> m_filledViews;
    uint64_t m_distanceCacheGeneration = UINT64_MAX;
    const TrackRecord* m_previousPoint = nullptr;

    std::string m_appTitle;
    std::vector<std::string> m_path;
    std::string m_journeyFirstTime;
    bool m_timeCounted = false;
};

// The display name of a mode in the tree: its name for 1 to 4, else the mode number.
std::string modeDisplayName(const std::array<std::string, 4>& names, int32_t mode);
// The journey number as it leads a journey label: three digits, "-07" for -7.
std::string padJourneyIndex(int32_t journeyIndex);

} // namespace corvanta
