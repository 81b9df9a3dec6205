#pragma once
// What the file export and the KMZ export share: the field texts they write and the guard that
// puts the view back where it stood, on every path.
#include "ClientDataSet.h"
#include "TrackRecord.h"

#include <string>

namespace corvanta {

// Appends the field's text: as the grid shows it (TrackRecord::displayText), or Plain, as the
// track file writers (GPX, KML, KMZ) emit it: float fields in plain decimal notation. Nothing
// for a field without a value.
enum class NumberForm { Grid, Plain };
void appendFieldText(std::string& out, const TrackRecord& r, TrackField field, NumberForm form);
// Appends the plain LATITUDE or LONGITUDE text with "-" in front when NS is exactly "S" (EW
// exactly "W"); nothing for a field without a value.
void appendSignedText(std::string& out, const TrackRecord& r, TrackField field);

// The field's text as the track file writers (GPX, KML, KMZ) emit it: the grid's text, except
// that a float field is in plain decimal notation, since GPS tools misread "1E-6".
std::string plainFieldText(const TrackRecord& r, TrackField field);

// The plain field text, with "-" in front when the hemisphere letter is exactly "S" or "W"; an
// empty text stays empty.
std::string signedLatitudeText(const TrackRecord& r);
std::string signedLongitudeText(const TrackRecord& r);

// Switches the view's bound controls off and remembers its record; the destructor returns to
// that record and switches them on again, also when the export fails.
class ViewWalkGuard {
public:
    explicit ViewWalkGuard(TrackTable& table);
    ~ViewWalkGuard();
    ViewWalkGuard(const ViewWalkGuard&) = delete;
    ViewWalkGuard& operator=(const ViewWalkGuard&) = delete;

private:
    TrackTable& m_table;
    TrackTable::Bookmark m_bookmark;
    TableControlsOff m_controlsOff;
};

// Interval below 1 (a setting of 0) keeps every record rather than dividing by zero.
inline int32_t effectiveInterval(int32_t recordInterval)
{
    return recordInterval < 1 ? 1 : recordInterval;
}

} // namespace corvanta
