#!/usr/bin/env python3
"""A logger at the far end of a pseudo-terminal: answers the course write exchange and checks
every byte of the image it receives against the expected file.

usage: logger_sim.py PTY MODE EXPECTED_IMAGE
MODE: "normal" one reply per write; "split" replies cut across writes and two replies in one;
"silent" never answers.
Reports on its output "ready" once it listens and, when silent, "heard $4" once it has read the
first command; after the last reply it waits for a line on its input (or its end). Exit 0 when
the exchange went as expected. Its waits end on what they wait for; their limit is there only to
end a hang."""
import os
import select
import sys
import termios
import time
import tty


def main():
    path, mode, expected_path = sys.argv[1:4]
    with open(expected_path, "rb") as f:
        expected = f.read()
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    # TCSANOW: the default would flush bytes already waiting.
    tty.setraw(fd, termios.TCSANOW)
    buf = bytearray()
    print("ready", flush=True)

    def fill(timeout=600.0):
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            sys.exit("logger: timed out, have %r" % bytes(buf[:40]))
        buf.extend(os.read(fd, 65536))

    def expect_line(line):
        while b"\r\n" not in buf:
            fill()
        end = buf.index(b"\r\n") + 2
        got = bytes(buf[:end])
        del buf[:end]
        if got != line:
            sys.exit("logger: expected %r, got %r" % (line, got))

    def send(*pieces):
        for piece in pieces:
            os.write(fd, piece)
            time.sleep(0.03)

    expect_line(b"$4\r\n")
    if mode == "silent":
        print("heard $4", flush=True)
        while True:  # until the test ends it
            time.sleep(60)
    if mode == "split":
        send(b"$O", b"K!\r\n$FIN", b"ISH\r\n")
    else:
        send(b"$OK!\r\n", b"$FINISH\r\n")
    expect_line(b"$5\r\n")
    send(b"$OK!\r\n")
    while len(buf) < len(expected):
        fill()
    image = bytes(buf[: len(expected)])
    if image != expected:
        first = next(i for i in range(len(expected)) if image[i] != expected[i])
        sys.exit("logger: image differs at byte %d" % first)
    if len(buf) != len(expected):
        sys.exit("logger: %d bytes beyond the image" % (len(buf) - len(expected)))
    if mode == "split":
        send(b"$FIN", b"ISH\r", b"\n")
    else:
        send(b"$FINISH\r\n")
    # Closing this end could take the reply with it before the program has read it: the test
    # says when it has (or closes the input).
    sys.stdin.readline()
    return 0


if __name__ == "__main__":
    sys.exit(main())
