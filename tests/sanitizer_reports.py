#!/usr/bin/env python3
"""Checks the sanitizer reports a test run left in a folder.

usage: sanitizer_reports.py SOURCE_DIR SUPPRESSIONS REPORT_DIR
Fails (exit 1, the reports printed) on any report that is not a leak, on any leak whose stack
holds a frame of the project (a source file or a program under SOURCE_DIR) or none of the
libraries SUPPRESSIONS lists as "leak:<library>", and on a report the program could not write
whole (an empty file, or a leak report without its closing summary: a file-size limit or a full
disk stopped it, and what was cut off may be anything)."""
import os
import re
import sys


def libraries(path):
    names = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("leak:"):
                names.append(line[len("leak:"):])
    return names


LEAK = re.compile(r"^(Direct|Indirect) leak of .*$", re.M)
FRAME = re.compile(r"^\s*#\d+ .*$", re.M)


def leaks(text):
    """Yields (heading, frames) for each leak in a LeakSanitizer report."""
    starts = [m.start() for m in LEAK.finditer(text)] + [len(text)]
    for begin, end in zip(starts, starts[1:]):
        block = text[begin:end]
        heading = block.splitlines()[0]
        body = block.split("\n\n")[0]
        yield heading, FRAME.findall(body)


def written_whole(text):
    """A LeakSanitizer report ends with its summary line, written last."""
    return text.endswith("\n") and text.rstrip("\n").rsplit("\n", 1)[-1].startswith("SUMMARY: ")


def is_ours(frame, source_dir):
    """A frame in a program under SOURCE_DIR, or in a source file of it. The compiler cache may
    have the file names written relative to the build folder ("../../app/x.cpp")."""
    if source_dir in frame:
        return True
    for name in re.findall(r"(\S+\.(?:cpp|h|cc|hpp)):\d+", frame):
        rest = re.sub(r"^(\.\./)+", "", name)
        if not name.startswith("/") and os.path.isfile(os.path.join(source_dir, rest)):
            return True
    return False


def main():
    source_dir, suppressions, report_dir = sys.argv[1:4]
    source_dir = os.path.realpath(source_dir) + "/"
    allowed = libraries(suppressions)
    failed = False
    for name in sorted(os.listdir(report_dir)):
        with open(os.path.join(report_dir, name), errors="replace") as f:
            text = f.read()
        if not text.strip():
            print("sanitizer report %s is empty: the program could not write it" % name,
                  file=sys.stderr)
            failed = True
            continue
        if "ERROR: LeakSanitizer" not in text or re.search(
                r"ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer)|runtime error:", text):
            print("sanitizer report:\n" + text, file=sys.stderr)
            failed = True
            continue
        if not written_whole(text):
            print("sanitizer report cut short (the rest could not be written):\n" + text,
                  file=sys.stderr)
            failed = True
            continue
        for heading, frames in leaks(text):
            ours = [f for f in frames if is_ours(f, source_dir)]
            theirs = [f for f in frames if any(lib in f for lib in allowed)]
            if ours or not theirs:
                why = "made by this project's code" if ours else "outside the listed libraries"
                print("leak %s:\n%s\n%s\n" % (why, heading, "\n".join(frames)), file=sys.stderr)
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
