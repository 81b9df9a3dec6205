#pragma once
// What the map page build needs of the main window: the two chart series it fills, the progress
// gauge, the browser's size, the emptying of the photo folder and a chance for the window to
// handle its events. The main window implements it; tests use a fake.
#include "DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvanta {

// A chart series filled point by point between BeginUpdate and EndUpdate. Points have no label
// or colour of their own: the series draws them all in its colours.
class ChartSeriesTarget {
public:
    virtual ~ChartSeriesTarget() = default;
    virtual void BeginUpdate() = 0;
    virtual void Clear() = 0;
    // Room for count points: one allocation up front rather than a copy of every point
    // already added whenever the series grows.
    virtual void Reserve(size_t count) = 0;
    virtual void AddXY(TDateTime x, int32_t y) = 0;
    // The journey (JOURNEY_INDEX) of the points added from here on: a chart draws no line from
    // one journey into the next, across hours the log holds nothing for.
    virtual void SetJourney(int32_t journey) { (void)journey; }
    virtual void EndUpdate() = 0;
    virtual void Repaint() = 0;
};

class MapTarget {
public:
    virtual ~MapTarget() = default;
    // The work folder, which receives the page and its photo folder.
    virtual std::string AppPath() const = 0;
    virtual ChartSeriesTarget& SeriesSpeed() = 0;
    virtual ChartSeriesTarget& SeriesAltitude() = 0;
    // The gauge shows progress between its minimum and maximum in percent.
    virtual void SetGaugeRange(int minimum, int maximum) = 0;
    virtual void SetGaugeProgress(int progress) = 0;
    // Deletes the files of the folder (not its subfolders) and makes it the current folder;
    // a link to a folder is never emptied. Throws FileDeleteError for a file that stays.
    virtual void DeleteAllFilesWithinDirectory(const std::string& folder) = 0;
    virtual int BrowserWidth() const = 0;
    virtual int BrowserHeight() const = 0;
    // Lets the window handle pending events; called often enough to keep it responsive.
    virtual void ProcessMessages() = 0;
};

} // namespace corvanta
