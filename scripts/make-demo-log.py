#!/usr/bin/env python3
"""Writes a small demonstration track log, as the logger keeps it in its memory (times in UTC,
speeds in km/h, altitudes in metres), to standard output: four journeys, one of each mode, a
walk of a few kilometres each, and a landmark in each. The same bytes on every run.

With --clubs <work folder> it writes instead the golf window's club files there: Clubs/<n>.bin
for every club n of the folder's List.clubs that has none yet."""

import math
import os
import re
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


# The size of club data the logger takes after the course (the golf window counts on it).
CLUB_FILE_SIZE = 256


def write_club_files(work):
    """Club n is line n of List.clubs; lines end with CR LF, CR or LF, an empty line is a club
    too, and a final line break adds none. A club's file holds its name, padded with zeros."""
    with open(os.path.join(work, "List.clubs"), "rb") as f:
        names = re.split(rb"\r\n|\r|\n", f.read())
    if names[-1] == b"":
        names.pop()
    folder = os.path.join(work, "Clubs")
    os.makedirs(folder, exist_ok=True)
    for number, name in enumerate(names, start=1):
        path = os.path.join(folder, "%d.bin" % number)
        if os.path.lexists(path):
            continue
        with open(path + ".part", "wb") as f:
            f.write(name[:CLUB_FILE_SIZE].ljust(CLUB_FILE_SIZE, b"\0"))
        os.replace(path + ".part", path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--clubs":
        write_club_files(sys.argv[2])
        return
    out = sys.stdout.buffer
    for index, (mode, start, count, step, cruise) in enumerate(JOURNEYS, start=1):
        for line in journey(index, mode, start, count, step, cruise):
            out.write(line.encode("ascii"))


if __name__ == "__main__":
    main()
