#!/usr/bin/env python3
"""Writes a large, lifelike track log for the benchmarks, and optionally the same records as a
GPSBabel "unicsv" file for timing other tools on them. Python 3 standard library only; the same
options give the same bytes on every run.

The log has the logger's layout: one record a line, CR LF, no header, twelve fields
(GPS_DATETIME, LONGITUDE, EW, LATITUDE, NS, ALTITUDE, SPEED, MODE, JOURNEY_INDEX, PATH, FILENAME,
RESERVED), e.g.

    2009/05/12 08:00:00,121.565400,E,25.033000,N,12,0.00,1,1,,,

Times are unique and rising; coordinates carry six decimals with their hemisphere letters,
altitudes are whole metres, speeds km/h with two decimals. The records form journeys of about
--journey-len records (modes 1 to 4 in turn, numbered from 1), hours to days apart; a vehicle
drives around --center with stops, turns and hills. About one record in a thousand names a
photograph (a Windows folder in PATH, "IMG_nnnn.JPG" in FILENAME), and a few are landmarks
(MODE -1). The unicsv twin has the header "utc_d,utc_t,lat,lon,alt,speed", signed coordinates
and speeds in m/s.

    make-bench-log.py -n 1000000 -o /tmp/big.tlg --unicsv-out /tmp/big.csv
"""

import argparse
import math
import random
import sys
from datetime import datetime, timedelta, timezone

METRES_PER_DEGREE = 111_320.0
# mode: cruise speed range km/h, top speed km/h, seconds between records while moving
MODES = {1: (25.0, 50.0, 70.0, 1), 2: (35.0, 65.0, 90.0, 1), 3: (60.0, 100.0, 120.0, 1),
         4: (10.0, 22.0, 35.0, 2)}
PHOTO_FOLDERS = ("C:\\Photos\\{day}", "D:\\Pictures\\Trip {day}", "E:\\DCIM\\101CAMERA")


def options(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("-n", "--records", type=int, default=100_000)
    p.add_argument("-o", "--output", required=True, help="the track log to write")
    p.add_argument("--unicsv-out", help="also write the records as GPSBabel unicsv here")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--center", default="25.0330,121.5654", help="signed 'lat,lon'")
    p.add_argument("--start", default="2009/05/12 08:00:00")
    p.add_argument("--journey-len", type=int, default=5000)
    a = p.parse_args(argv)
    if a.records < 0 or a.journey_len < 1:
        p.error("-n must be 0 or more and --journey-len 1 or more")
    a.lat, a.lon = (float(x) for x in a.center.split(","))
    a.start = datetime.strptime(a.start, "%Y/%m/%d %H:%M:%S").replace(tzinfo=timezone.utc)
    return a


class Vehicle:
    """Position, heading, speed and height of the logger between records."""

    def __init__(self, rng, lat, lon):
        self.rng = rng
        self.home = (lat, lon)
        self.lat, self.lon = lat + rng.uniform(-0.05, 0.05), lon + rng.uniform(-0.05, 0.05)
        self.height = rng.uniform(10.0, 80.0)
        self.heading = 0.0
        self.speed = 0.0
        self.climb = 0.0

    def start_journey(self, mode):
        self.cruise_low, self.cruise_high, self.top, self.step = MODES[mode]
        self.target = self.rng.uniform(self.cruise_low, self.cruise_high)
        self.heading = self.rng.uniform(0.0, 360.0)
        self.speed = 0.0
        self.standing = self.rng.randint(3, 30)  # seconds until it drives off

    def advance(self):
        """Moves on to the next record; returns the seconds that passed."""
        rng = self.rng
        if self.standing > 0:
            seconds = rng.choice((1, 1, 3))
            self.standing -= seconds
            return seconds
        seconds = self.step
        if rng.random() < 0.003 * seconds:  # a crossing, a light, a parking place
            self.target = 0.0
        elif self.target == 0.0 and self.speed == 0.0:
            self.standing = rng.randint(5, 90) if rng.random() < 0.95 else rng.randint(300, 1200)
            self.target = rng.uniform(self.cruise_low, self.cruise_high)
            return seconds
        elif self.target > 0.0:
            self.target = min(self.top, max(self.cruise_low / 2, self.target + rng.uniform(-2, 2)))
        change = max(-6.0, min(3.0, self.target - self.speed))
        self.speed = max(0.0, self.speed + change * seconds)
        if self.speed < 30.0 and rng.random() < 0.01:
            self.heading += rng.choice((-90.0, 90.0)) + rng.uniform(-15.0, 15.0)
        self.heading += rng.uniform(-4.0, 4.0)
        north = (self.lat - self.home[0]) * METRES_PER_DEGREE
        east = (self.lon - self.home[1]) * METRES_PER_DEGREE * math.cos(math.radians(self.lat))
        if north * north + east * east > 20_000.0 ** 2:  # far out: bend back towards town
            back = math.degrees(math.atan2(-east, -north))
            self.heading += 0.1 * ((back - self.heading + 180.0) % 360.0 - 180.0)
        metres = self.speed / 3.6 * seconds
        self.lat += metres * math.cos(math.radians(self.heading)) / METRES_PER_DEGREE
        self.lon += metres * math.sin(math.radians(self.heading)) / (
            METRES_PER_DEGREE * math.cos(math.radians(self.lat)))
        self.climb = max(-0.07, min(0.07, 0.99 * self.climb + rng.uniform(-0.004, 0.004)))
        self.height = max(3.0, min(1200.0, self.height + self.climb * metres))
        return seconds


def journeys(rng, records, mean):
    """Record counts of the journeys: 60 % to 140 % of the mean, the rest in the last one."""
    left = records
    while left > 0:
        count = min(left, rng.randint(max(1, mean * 3 // 5), max(1, mean * 7 // 5)))
        if left - count < mean // 4:
            count = left
        left -= count
        yield count


def generate(a, log, unicsv):
    rng = random.Random(a.seed)
    car = Vehicle(rng, a.lat, a.lon)
    when = a.start
    landmark_every = max(10, a.records // max(3, a.records // 20_000)) if a.records >= 10 else 0
    photos = 0
    lines, twin = [], []
    number = 0
    for journey, count in enumerate(journeys(rng, a.records, a.journey_len), start=1):
        mode = (journey - 1) % 4 + 1
        if journey > 1:
            when += timedelta(seconds=rng.randint(900, 2 * 86_400))
        car.start_journey(mode)
        for _ in range(count):
            number += 1
            # Two metres of receiver noise around the true position.
            lat = car.lat + rng.gauss(0.0, 2.0) / METRES_PER_DEGREE
            lon = car.lon + rng.gauss(0.0, 2.0) / METRES_PER_DEGREE
            speed = max(0.0, car.speed + rng.gauss(0.0, 0.4)) if car.speed > 0 else 0.0
            height = round(car.height + rng.gauss(0.0, 1.0))
            record_mode, folder, photo = mode, "", ""
            if landmark_every and number % landmark_every == landmark_every // 2:
                record_mode = -1
            elif rng.random() < 0.001:
                photos += 1
                folder = rng.choice(PHOTO_FOLDERS).format(day=when.strftime("%Y-%m-%d"))
                photo = "IMG_%04d.JPG" % (photos % 10_000)
            day, clock = when.strftime("%Y/%m/%d"), when.strftime("%H:%M:%S")
            lines.append("%s %s,%.6f,%s,%.6f,%s,%d,%.2f,%d,%d,%s,%s,\r\n" % (
                day, clock, abs(lon), "W" if lon < 0 else "E", abs(lat), "S" if lat < 0 else "N",
                height, speed, record_mode, journey, folder, photo))
            if unicsv:
                twin.append("%s,%s,%s%.6f,%s%.6f,%d,%.4f\r\n" % (
                    day, clock, "-" if lat < 0 else "", abs(lat), "-" if lon < 0 else "", abs(lon),
                    height, round(speed, 2) / 3.6))
            if len(lines) >= 10_000:
                flush(log, lines, unicsv, twin)
            when += timedelta(seconds=car.advance())
    flush(log, lines, unicsv, twin)


def flush(log, lines, unicsv, twin):
    log.write("".join(lines).encode("ascii"))
    lines.clear()
    if unicsv:
        unicsv.write("".join(twin).encode("ascii"))
        twin.clear()


def main(argv):
    a = options(argv)
    with open(a.output, "wb") as log:
        if a.unicsv_out:
            with open(a.unicsv_out, "wb") as unicsv:
                unicsv.write(b"utc_d,utc_t,lat,lon,alt,speed\r\n")
                generate(a, log, unicsv)
        else:
            generate(a, log, None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
