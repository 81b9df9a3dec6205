#pragma once
// The logger's download library: fetches the track log from the logger into a work folder and
// erases the logger's memory. Plain C functions so that the program binds them by name.
#include <stdint.h>

#if defined(GPS_DL_BUILDING)
#define GPS_DL_API __attribute__((visibility("default")))
#else
#define GPS_DL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Download's result when the logger holds no records: nothing is written, so that the log of an
// earlier download, maybe the only copy of its track once the logger was erased, stays as it was.
#define GPS_DL_NO_RECORDS (-2)

// Writes the logger's log as "gps_log.tlg" into folder and returns the memory use in percent;
// below 0 when nothing was downloaded: GPS_DL_NO_RECORDS, or -1 when there is no logger or the
// log could not be written. unit: 0 metric, 1 imperial, 2 nautical (other values leave the
// logger's own units). timeOffset: hours added to the logger's times. folder: a length byte
// followed by at most 255 bytes of the folder's name.
GPS_DL_API int32_t Download(int32_t port, int32_t unit, double timeOffset,
                            const unsigned char* folder);
// Erases the logger's log and returns the memory use in percent the logger reports afterwards;
// -1 when there is no logger or its log could not be erased.
GPS_DL_API int32_t Purge(int32_t port);

#ifdef __cplusplus
}
#endif
