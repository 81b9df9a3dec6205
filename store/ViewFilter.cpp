// The view filter of the data module and the trip statistics computed in the same pass.
#include "CheckedConvert.h"
#include "DataModuleTervin.h"
#include "NumberText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

namespace corvanta {
namespace {

// A speed as a whole number, halves to even; a missing or out-of-range speed is the sentinel.
int32_t wholeSpeed(const TrackRecord& r)
{
    if (r.isNull(SPEED))
        return kMissingNumber;
    return roundOr<int32_t>(r.speed(), kOutOfRangeNumber);
}

// The signed position of a record as the statistics count it; false when either coordinate is
// missing.
[[gnu::always_inline]] inline bool signedPosition(const TrackRecord& r, long double& latitude,
                                                  long double& longitude)
{
    longitude = kMissingNumber;
    latitude = kMissingNumber;
    if (!r.isNull(LONGITUDE))
        longitude = r.ew() == "W" ? -r.longitude() : r.longitude();
    if (!r.isNull(LATITUDE))
        latitude = r.ns() == "S" ? -r.latitude() : r.latitude();
    return longitude != kMissingNumber && latitude != kMissingNumber;
}

// The distances are measured in ranges of time order of at least this many records, and on
// one more thread for every few ranges, up to one a core.
constexpr int kRecordsPerRange = 4096;
constexpr int kMostRanges = 256;
constexpr int kRangesPerCore = 4;

} // namespace

void TdmTervin::ResetParameters()
{
    TotalDistance = 0;
    TotalTime = 0;
    TotalTimeText = "0:0:0";
    PreviousTime = 0;
    MovingTime = 0;
    MovingTimeText = "0:0:0";
    MovingSeconds = 0;
    AverageSpeed = 0;
    PreviousLongitude = kMissingNumber;
    PreviousLatitude = kMissingNumber;
    MaxSpeed = 0;
    MaxAltitude = 0;
    MinAltitude = kNoAltitude;
    m_timeCounted = false;
    m_previousPoint = nullptr;
}

bool TdmTervin::accepts(const TrackRecord& r) const
{
    switch (FilterMode) {
    case -1:
        return r.mode() == -1;
    case 0:
        return r.mode() > 0;
    case 1:
        return r.mode() == FilterModeValue;
    case 2:
        return r.mode() == FilterModeValue && r.journeyIndex() == FilterJourneyIndex;
    case 3: {
        const TDateTime t = r.gpsDateTime();
        const double speed = roundHalfEven(r.speed());
        return t >= StartDateTime && t <= EndDateTime && speed >= SpeedLow && speed <= SpeedHigh;
    }
    default:
        return true;
    }
}

bool TdmTervin::CDSTervinFilterRecord(const TrackRecord& record)
{
    const bool accepted = accepts(record);
    if (accepted && FilterMode >= 0 && FilterMode <= 3)
        JourneyStatistic(record);
    return accepted;
}

void TdmTervin::LogFiltering()
{
    if (!CDSTervin.active())
        return;
    ResetParameters();
    TableControlsOff controlsOff(CDSTervin);
    const bool counts = FilterMode >= 0 && FilterMode <= 3;
    // The distances are the costly part (long double trigonometry): the first time a view is
    // filtered, the pairs it will measure are measured on every core beforehand.
    if (counts)
        fillDistanceCache();
    CDSTervin.applyFilter([this](const TrackRecord& r) { return accepts(r); },
                          [this, counts](const TrackRecord& r) {
                              if (counts)
                                  accumulate(r);
                          });
    // The time texts depend on the sums alone, so they are written once after the pass.
    updateTimeTexts();
    if (CDSTervin.recordCount() > 0) {
        CDSTervin.last();
        if (!CDSTervin.current().isNull(GPS_DATETIME))
            EndDateTime = CDSTervin.current().gpsDateTime();
        CDSTervin.first();
        if (!CDSTervin.current().isNull(GPS_DATETIME))
            StartDateTime = CDSTervin.current().gpsDateTime();
    }
    TotalDistance = std::nearbyint(TotalDistance / 0.01L) * 0.01L;
}

void TdmTervin::ListLandMark()
{
    FilterMode = -1;
    CDSTervin.applyFilter([this](const TrackRecord& r) { return accepts(r); });
}

void TdmTervin::JourneyStatistic(const TrackRecord& record)
{
    accumulate(record);
    updateTimeTexts();
}

void TdmTervin::accumulate(const TrackRecord& r)
{
    const int32_t speed = wholeSpeed(r);
    if (speed > MaxSpeed)
        MaxSpeed = speed;

    long double longitude, latitude;
    if (signedPosition(r, latitude, longitude)) {
        if (PreviousLongitude == kMissingNumber || PreviousLatitude == kMissingNumber) {
            PreviousLongitude = longitude;
            PreviousLatitude = latitude;
            m_previousPoint = &r;
        } else if (longitude != PreviousLongitude || latitude != PreviousLatitude) {
            const double d = pairDistance(m_previousPoint, r, PreviousLatitude, PreviousLongitude,
                                          latitude, longitude);
            if (d != 0) {
                TotalDistance += d;
                PreviousLongitude = longitude;
                PreviousLatitude = latitude;
                m_previousPoint = &r;
            }
        }
    }

    const TDateTime time = r.gpsDateTime();
    if (PreviousTime == 0) {
        PreviousTime = time;
    } else {
        TotalTime += time - PreviousTime;
        m_timeCounted = true;
        if (speed > 0) {
            MovingTime += 1.0 / 86400;
            ++MovingSeconds;
            const double hours = TimeSpendInHour(MovingSeconds);
            if (hours > 0)
                AverageSpeed = truncOr<int32_t>(TotalDistance / hours, kOutOfRangeNumber);
        }
        PreviousTime = time;
    }

    if (!r.isNull(ALTITUDE) && r.altitude() != kMissingNumber) {
        if (r.altitude() > MaxAltitude)
            MaxAltitude = r.altitude();
        if (r.altitude() < MinAltitude)
            MinAltitude = r.altitude();
    }
}

double TdmTervin::pairDistance(const TrackRecord* previous, const TrackRecord& record,
                               long double lat1, long double lon1, long double lat2,
                               long double lon2)
{
    const auto compute = [&] {
        return static_cast<double>(EllipsoidDistance(MesureUnit, lat1, lon1, lat2, lon2));
    };
    // Records outside the table (a statistic fed by hand) are not cached.
    const TrackTable& table = CDSTervin;
    if (!previous || !table.owns(*previous) || !table.owns(record))
        return compute();
    const uint32_t id = table.identityOf(record);
    const uint32_t previousId = table.identityOf(*previous);
    if (m_distanceCacheGeneration != table.generation() || m_distanceCache.size() <= id)
        prepareDistanceCache();
    DistanceCacheEntry& entry = m_distanceCache[id];
    if (entry.previous != previousId || entry.unit != MesureUnit)
        entry = {previousId, MesureUnit, compute()};
    return entry.distance;
}

void TdmTervin::prepareDistanceCache()
{
    const TrackTable& table = CDSTervin;
    if (m_distanceCacheGeneration != table.generation()) {
        m_distanceCache.assign(static_cast<size_t>(table.totalCount()), {});
        m_distanceCacheGeneration = table.generation();
        m_filledViews.clear();
    }
    // Inserted records join the table without a new generation.
    if (m_distanceCache.size() < static_cast<size_t>(table.totalCount()))
        m_distanceCache.resize(static_cast<size_t>(table.totalCount()));
}

// Measures, for the records accepted among time order positions [begin, end), the pairs
// accumulate() will ask pairDistance() for, and keeps each in the record's cache entry. A point is
// paired with the first point of the latest run of equal positions before it, as accumulate()
// moves its previous point; should a distance of 0 keep accumulate() on an earlier point, that
// pair is simply measured then.
void TdmTervin::fillDistanceCacheRange(int begin, int end)
{
    const TrackTable& table = CDSTervin;
    const TrackRecord* previous = nullptr;
    long double previousLat = 0, previousLon = 0, lat, lon;
    // The point the run reaching into this range started at.
    for (int i = begin - 1; i >= 0; --i) {
        const TrackRecord& r = table.inTimeOrder(i);
        if (!accepts(r) || !signedPosition(r, lat, lon))
            continue;
        if (previous && (lat != previousLat || lon != previousLon))
            break;
        previous = &r;
        previousLat = lat;
        previousLon = lon;
    }
    for (int i = begin; i < end; ++i) {
        const TrackRecord& r = table.inTimeOrder(i);
        if (!accepts(r) || !signedPosition(r, lat, lon) ||
            (previous && lat == previousLat && lon == previousLon))
            continue;
        if (previous) {
            const uint32_t previousId = table.identityOf(*previous);
            DistanceCacheEntry& entry = m_distanceCache[table.identityOf(r)];
            if (entry.previous != previousId || entry.unit != MesureUnit)
                entry = {previousId, MesureUnit,
                         static_cast<double>(
                             EllipsoidDistance(MesureUnit, previousLat, previousLon, lat, lon))};
        }
        previous = &r;
        previousLat = lat;
        previousLon = lon;
    }
}

void TdmTervin::fillDistanceCache()
{
    const int count = CDSTervin.totalCount();
    if (count < 2)
        return;
    prepareDistanceCache();
    // A view filtered before in this unit since the load finds its pairs in the cache already.
    // Only the settings the filter mode reads tell views apart.
    FilledView view{MesureUnit, FilterMode, 0, 0, 0, 0, 0, 0};
    if (FilterMode == 1 || FilterMode == 2)
        view.modeValue = FilterModeValue;
    if (FilterMode == 2)
        view.journey = FilterJourneyIndex;
    if (FilterMode == 3) {
        view.start = StartDateTime;
        view.end = EndDateTime;
        view.speedLow = SpeedLow;
        view.speedHigh = SpeedHigh;
    }
    if (!m_filledViews.empty() && m_filledViews.front().unit != MesureUnit)
        m_filledViews.clear(); // the other unit's distances replaced theirs
    if (std::find(m_filledViews.begin(), m_filledViews.end(), view) != m_filledViews.end())
        return;
    m_filledViews.push_back(view);
    // A record has one entry, written by the worker whose range holds it; the workers only read
    // the table and the filter settings. Ranges are many and taken in turn, so that a worker the
    // system keeps waiting holds up no more than its last range.
    const int ranges = std::clamp(count / kRecordsPerRange, 1, kMostRanges);
    const int share = (count + ranges - 1) / ranges;
    std::atomic<int> nextRange{0};
    const auto work = [this, &nextRange, ranges, share, count] {
        for (int k; (k = nextRange.fetch_add(1)) < ranges;)
            fillDistanceCacheRange(k * share, std::min(count, (k + 1) * share));
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int workers =
        std::min(static_cast<int>(cores), (ranges + kRangesPerCore - 1) / kRangesPerCore);
    std::vector<std::jthread> threads; // each joined when the vector goes, before nextRange
    threads.reserve(static_cast<size_t>(workers));
    for (int w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the others take the ranges it would have taken
        }
    }
    work();
}

void TdmTervin::updateTimeTexts()
{
    if (m_timeCounted)
        TotalTimeText = TimeSpend(TotalTime);
    if (MovingSeconds > 0)
        MovingTimeText = TimeSpend(MovingTime);
}

long double TdmTervin::DegToRad(long double degrees)
{
    return degrees * 3.14159265358979323846264338327950288L / 180.0L;
}

long double TdmTervin::EllipsoidDistance(int32_t unit, long double lat1, long double lon1,
                                         long double lat2, long double lon2)
{
    constexpr long double a = 6378.135L;
    constexpr long double f = 0.0033528106647474807L;
    const long double F = (DegToRad(lat1) + DegToRad(lat2)) / 2;
    const long double G = (DegToRad(lat1) - DegToRad(lat2)) / 2;
    const long double L = (DegToRad(lon1) - DegToRad(lon2)) / 2;
    const long double sinG = std::sin(G), cosG = std::cos(G);
    const long double sinF = std::sin(F), cosF = std::cos(F);
    const long double sinL = std::sin(L), cosL = std::cos(L);
    const long double sinG2 = sinG * sinG, cosG2 = cosG * cosG;
    const long double sinF2 = sinF * sinF, cosF2 = cosF * cosF;
    const long double sinL2 = sinL * sinL, cosL2 = cosL * cosL;
    const long double S = sinG2 * cosL2 + cosF2 * sinL2;
    const long double C = cosG2 * cosL2 + sinF2 * sinL2;
    const long double w = std::atan2(std::sqrt(S), std::sqrt(C));
    const long double R = std::sqrt(S * C) / w;
    const long double H1 = (3 * R - 1) / (2 * C);
    const long double H2 = (3 * R + 1) / (2 * S);
    const long double D = 2 * w * a * (1 + f * H1 * sinF2 * cosG2 - f * H2 * cosF2 * sinG2);
    if (unit == 1)
        return D / 1.609344L;
    if (unit == 2)
        return D / 1.609344L * 0.8684L;
    return D;
}

std::string TdmTervin::TimeSpend(double span)
{
    if (span <= 0)
        return "00:00:00";
    const long long ms = truncOr<long long>(std::round(span * kMSecsPerDay), 0);
    const long long seconds = ms / 1000;
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

double TdmTervin::TimeSpendInHour(int32_t seconds)
{
    return seconds > 0 ? seconds / 3600.0 : 0;
}

} // namespace corvanta
