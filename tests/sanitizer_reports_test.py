#!/usr/bin/env python3
"""The sanitizer run's judge (sanitizer_reports.py) on report folders made here: what it forgives,
and that a report the program could not write whole is never taken for a clean run."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

LIBRARY_FRAMES = """\
    #0 0x7f01 in malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69
    #1 0x7f02 in FcPatternCreate (/lib/x86_64-linux-gnu/libfontconfig.so.1+0x2d0f1)
    #2 0x7f03 in FcInit (/lib/x86_64-linux-gnu/libfontconfig.so.1+0x1a2b3)
"""
OUR_FRAME = "    #3 0x5601 in corvanta::FontSetup() ../../app/Fonts.cpp:12\n"


def leak(frames, size=24):
    return "Direct leak of %d byte(s) in 1 object(s) allocated from:\n%s\n" % (size, frames)


def report(*leaks):
    return ("\n=================================================================\n"
            "==4242==ERROR: LeakSanitizer: detected memory leaks\n\n" + "".join(leaks) +
            "SUMMARY: AddressSanitizer: %d byte(s) leaked in %d allocation(s).\n" %
            (24 * len(leaks), len(leaks)))


WHOLE = report(leak(LIBRARY_FRAMES))
TWO_LEAKS = report(leak(LIBRARY_FRAMES), leak(LIBRARY_FRAMES + OUR_FRAME))

# name, {file: text} in the report folder, whether the run passes
CASES = [
    ("no report", {}, True),
    ("a leak made wholly inside a listed library", {"report.1": WHOLE}, True),
    ("a leak whose stack holds a frame of ours",
     {"report.1": report(leak(LIBRARY_FRAMES + OUR_FRAME))}, False),
    ("a leak outside the listed libraries",
     {"report.1": report(leak("    #0 0x7f01 in malloc (/lib/libother.so+0x10)\n"))}, False),
    ("a report file left empty", {"report.1": WHOLE, "report.2": ""}, False),
    ("a report cut after its forgiven first leak",
     {"report.1": TWO_LEAKS[:TWO_LEAKS.index("Direct leak", TWO_LEAKS.index("Direct leak") + 1)]},
     False),
    ("a report cut inside its summary line", {"report.1": WHOLE[:-20]}, False),
    ("an undefined behaviour report",
     {"ubsan.1": "../../store/Table.cpp:40:12: runtime error: signed integer overflow\n"
                 "    #0 0x5601 in corvanta::Table::grow() ../../store/Table.cpp:40\n"}, False),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "source")
        os.makedirs(os.path.join(source, "app"))
        open(os.path.join(source, "app", "Fonts.cpp"), "w").close()
        suppressions = os.path.join(scratch, "suppressions.txt")
        with open(suppressions, "w") as f:
            f.write("# listed\nleak:libfontconfig.so\n")
        for n, (name, files, passes) in enumerate(CASES):
            reports = os.path.join(scratch, "reports%d" % n)
            os.mkdir(reports)
            for file, text in files.items():
                with open(os.path.join(reports, file), "w") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, os.path.join(HERE, "sanitizer_reports.py"),
                                  source, suppressions, reports],
                                 capture_output=True, text=True, check=False)
            if (run.returncode == 0) != passes:
                print("%s: %s, expected it to %s\n%s" %
                      (name, "passed" if run.returncode == 0 else "failed",
                       "pass" if passes else "fail", run.stderr))
                failures += 1
    print("%d of %d cases as expected" % (len(CASES) - failures, len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
