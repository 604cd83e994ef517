#!/usr/bin/env python3
"""The notes of a Standard MIDI File read by its declared structure, apart from the program: the
header's count of chunks, each track chunk by its length, every event by its own, a running
status cancelled by system-exclusive and meta messages; a chunk's reading stops at its end of
track, where its events no longer fit it, and at a byte the standard gives no meaning there. A note is a note-on of
velocity above 0, kept as (channel, key, velocity, tick at 480 a quarter).

  smf_notes.py count FILE          prints how many notes the file holds
  smf_notes.py same FILE EXPECTED  exit 0 when FILE holds exactly EXPECTED's notes (a Standard MIDI
                                   File, or a JSON list of notes), channel by channel; says both counts

Imported, chunks(data) gives each track chunk's notes in file order and the offset of each event,
from which the scripts that damage a file say what must still be read.
"""
import json
import struct
import sys


def chunks(data):
    """Per track chunk: its header's offset, and its events as (offset, notes before it), its notes."""
    count, division = struct.unpack(">HH", data[10:14])
    pos, found = 8 + struct.unpack(">I", data[4:8])[0], []
    while len(found) < count and pos + 8 <= len(data):
        tag, length = data[pos:pos + 4], struct.unpack(">I", data[pos + 4:pos + 8])[0]
        header, p, end = pos, pos + 8, min(pos + 8 + length, len(data))
        pos = pos + 8 + length
        if tag != b"MTrk":
            continue
        events, notes, time, running = [], [], 0, 0

        def varlen():
            nonlocal p
            value = 0
            for _ in range(4):
                b = data[p]
                p += 1
                value = value << 7 | (b & 0x7F)
                if not b & 0x80:
                    return value
            raise ValueError("a quantity longer than four bytes")

        try:
            while p < end:
                events.append((p, len(notes)))
                time += varlen()
                status = data[p]
                if status in (0xF0, 0xF7, 0xFF):
                    p += 2 if status == 0xFF else 1
                    length = varlen()
                    if status == 0xFF and data[p - 2] == 0x2F:
                        break
                    p += length
                    running = 0
                    continue
                if status > 0xF0 or not (status & 0x80 or running):
                    break  # a byte the standard gives no meaning here
                if status & 0x80:
                    running = status
                    p += 1
                kind = running & 0xF0
                if kind == 0x90 and data[p + 1]:
                    notes.append((running & 0x0F, data[p], data[p + 1], time * 480 // division))
                p += 1 if kind in (0xC0, 0xD0) else 2
        except (IndexError, ValueError):
            pass
        found.append({"header": header, "events": events, "notes": notes})
    return found


def notes(data):
    return sorted(n for chunk in chunks(data) for n in chunk["notes"])


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "count":
        print(len(notes(open(arguments[1], "rb").read())))
        return 0
    if len(arguments) == 3 and arguments[0] == "same":
        read = notes(open(arguments[1], "rb").read())
        if arguments[2].endswith(".json"):
            expected = sorted(tuple(n) for n in json.load(open(arguments[2])))
        else:
            expected = notes(open(arguments[2], "rb").read())
        print(f"{len(read)} notes in {arguments[1]}, {len(expected)} expected")
        return 0 if read == expected else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
