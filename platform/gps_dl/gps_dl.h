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

// Writes the logger's log as "gps_log.tlg" into folder and returns the memory use in percent;
// below 0 when nothing was downloaded. unit: 0 metric, 1 imperial, 2 nautical (other values
// leave the logger's own units). timeOffset: hours added to the logger's times. folder: a
// length byte followed by at most 255 bytes of the folder's name.
GPS_DL_API int32_t Download(int32_t port, int32_t unit, double timeOffset,
                            const unsigned char* folder);
// Erases the logger's log. 0 when done, below 0 when there is no logger.
GPS_DL_API int32_t Purge(int32_t port);

#ifdef __cplusplus
}
#endif
