#!/usr/bin/env python3
"""Writes a small demonstration track log, as the logger keeps it in its memory (times in UTC,
speeds in km/h, altitudes in metres), to standard output: four journeys, one of each mode, a
walk of a few kilometres each, and a landmark in each. The same bytes on every run."""

import math
import sys
from datetime import datetime, timedelta

# mode: (start time UTC, records, seconds between records, cruise km/h)
JOURNEYS = [
    (1, datetime(2009, 5, 12, 7, 40, 0), 600, 1, 35.0),
    (2, datetime(2009, 5, 12, 12, 5, 0), 700, 1, 50.0),
    (3, datetime(2009, 5, 13, 9, 0, 0), 900, 1, 80.0),
    (4, datetime(2009, 5, 14, 16, 30, 0), 500, 2, 18.0),
]
CENTRE_LAT, CENTRE_LON = 47.3769, 8.5417


def journey(index, mode, start, count, step, cruise):
    lat, lon, heading = CENTRE_LAT, CENTRE_LON, 40.0 + 70.0 * index
    for i in range(count):
        # slow start and stop, and a gentle bend every few hundred metres
        ramp = min(1.0, i / 30.0, (count - 1 - i) / 30.0)
        speed = cruise * ramp * (0.85 + 0.15 * math.sin(i / 23.0))
        heading += 2.5 * math.sin(i / 40.0 + index)
        metres = speed / 3.6 * step
        lat += metres * math.cos(math.radians(heading)) / 111320.0
        lon += metres * math.sin(math.radians(heading)) / (111320.0 * math.cos(math.radians(lat)))
        altitude = round(410 + 60 * math.sin(i / 150.0 + index))
        time = start + timedelta(seconds=i * step)
        landmark = i == count // 2
        yield record(time, lat, lon, altitude, speed, mode, index)
        if landmark:
            yield record(time + timedelta(seconds=1), lat, lon, altitude, 0.0, -1, index)


def record(time, lat, lon, altitude, speed, mode, index):
    return "%s,%.6f,%s,%.6f,%s,%d,%.2f,%d,%d,,,\r\n" % (
        time.strftime("%Y/%m/%d %H:%M:%S"), abs(lon), "E" if lon >= 0 else "W",
        abs(lat), "N" if lat >= 0 else "S", altitude, speed, mode, index)


def main():
    out = sys.stdout.buffer
    for index, (mode, start, count, step, cruise) in enumerate(JOURNEYS, start=1):
        for line in journey(index, mode, start, count, step, cruise):
            out.write(line.encode("ascii"))


if __name__ == "__main__":
    main()
