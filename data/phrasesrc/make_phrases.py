#!/usr/bin/env python3
"""Writes the sample-phrase library: DIR/NN/<id>.mid for twenty styles of five phrases each.

    make_phrases.py DIR

Each file is a format-1 Standard MIDI File (division 480): a conductor chunk with the phrase's
name, tempo and time signature, then one chunk per part: bass on channel 1, the two
accompaniments on channels 2 and 3, drums on channel 9 (channels counted from 0). Every part
starts with its program change and volume at tick 0, and every chunk ends exactly at the
phrase's last bar line, so a reader finds the phrase length there.

The music is written here as pattern data: a chord progression per phrase kind, a bass figure, a
figure for each accompaniment and a drum grid per style. Nothing is random; the same bytes come
out on every run.
"""

import os
import struct
import sys

DIVISION = 480

# Phrase kinds by the id's last digit, with their lengths in bars.
KINDS = {0: "intro", 1: "A", 2: "B", 3: "fill", 4: "ending"}
BARS = {0: 2, 1: 4, 2: 4, 3: 1, 4: 2}

# Chords as (root degree in semitones above the key, quality).
MAJ, MIN, DOM, MAJ7, MIN7 = "maj", "min", "dom", "maj7", "min7"
QUALITY = {
    MAJ: (0, 4, 7),
    MIN: (0, 3, 7),
    DOM: (0, 4, 7, 10),
    MAJ7: (0, 4, 7, 11),
    MIN7: (0, 3, 7, 10),
}

# Progressions, one chord per bar, per phrase kind; the ending's last chord is held.
POP = {
    0: [(0, MAJ), (5, MAJ)],
    1: [(0, MAJ), (9, MIN), (5, MAJ), (7, MAJ)],
    2: [(5, MAJ), (7, MAJ), (4, MIN), (9, MIN)],
    3: [(7, DOM)],
    4: [(5, MAJ), (0, MAJ)],
}
BLUES = {
    0: [(7, DOM), (0, DOM)],
    1: [(0, DOM), (5, DOM), (0, DOM), (0, DOM)],
    2: [(5, DOM), (5, DOM), (0, DOM), (7, DOM)],
    3: [(7, DOM)],
    4: [(5, DOM), (0, DOM)],
}
JAZZ = {
    0: [(2, MIN7), (7, DOM)],
    1: [(0, MAJ7), (9, MIN7), (2, MIN7), (7, DOM)],
    2: [(4, MIN7), (9, DOM), (2, MIN7), (7, DOM)],
    3: [(7, DOM)],
    4: [(2, MIN7), (0, MAJ7)],
}
MINOR = {
    0: [(0, MIN), (8, MAJ)],
    1: [(0, MIN), (8, MAJ), (3, MAJ), (10, MAJ)],
    2: [(5, MIN), (0, MIN), (8, MAJ), (7, DOM)],
    3: [(7, DOM)],
    4: [(8, MAJ), (0, MIN)],
}
ONE_CHORD = {
    0: [(0, MIN7), (0, MIN7)],
    1: [(0, MIN7), (0, MIN7), (5, MIN7), (0, MIN7)],
    2: [(10, DOM), (10, DOM), (5, MIN7), (7, MIN7)],
    3: [(0, MIN7)],
    4: [(5, MIN7), (0, MIN7)],
}

# Drum notes of the standard kit.
DRUM = {"K": 36, "S": 38, "X": 37, "H": 42, "P": 44, "O": 46, "R": 51, "C": 49,
        "T": 45, "M": 47, "L": 43, "B": 39, "W": 56}

# Bass figures: (step, chord tone index or 'o' for the octave, 'f' the fifth below the next
# root, length in steps). Steps are sixteenths in 4/4 (sixteen a bar), eighths in 3/4 (six a
# bar, each two sixteenths long).
BASS = {
    "roots": [(0, 0, 4), (4, 0, 4), (8, 0, 4), (12, 0, 4)],
    "eighths": [(s, 0, 2) for s in range(0, 16, 2)],
    "rock": [(0, 0, 3), (3, 0, 1), (4, 0, 2), (6, 0, 2), (8, 0, 3), (11, 0, 1), (12, 2, 2), (14, 1, 2)],
    "walk": [(0, 0, 4), (4, 1, 4), (8, 2, 4), (12, "a", 4)],
    "shuffle": [(0, 0, 3), (3, 0, 1), (4, 1, 3), (7, 1, 1), (8, 2, 3), (11, 2, 1), (12, 1, 3), (15, 1, 1)],
    "funk": [(0, 0, 2), (3, "o", 1), (6, 0, 1), (8, 0, 2), (10, 2, 1), (12, "o", 1), (14, 1, 2)],
    "reggae": [(2, 0, 2), (6, 2, 2), (8, 0, 4), (12, 1, 2)],
    "disco": [(0, 0, 2), (2, "o", 2), (4, 0, 2), (6, "o", 2), (8, 0, 2), (10, "o", 2), (12, 0, 2), (14, "o", 2)],
    "sparse": [(0, 0, 10), (10, 0, 2), (12, 2, 4)],
    "waltz": [(0, 0, 2), (2, 2, 2), (4, 2, 2)],
    "waltz_long": [(0, 0, 6)],
}

# Accompaniment figures: (step, length in steps, what): 'chord' all tones, 'top' the top two,
# or a chord tone index for an arpeggio note; octave 0 is around middle C.
ACC = {
    "whole": [(0, 16, "chord")],
    "halves": [(0, 8, "chord"), (8, 8, "chord")],
    "quarters": [(s, 3, "chord") for s in range(0, 16, 4)],
    "offbeat": [(s, 2, "chord") for s in range(2, 16, 4)],
    "push": [(0, 3, "chord"), (6, 2, "chord"), (10, 6, "chord")],
    "stabs": [(4, 1, "top"), (10, 1, "top"), (12, 2, "top")],
    "arp8": [(s, 2, i) for s, i in zip(range(0, 16, 2), (0, 1, 2, 3, 2, 1, 0, 1))],
    "arp16": [(s, 1, i) for s, i in zip(range(16), (0, 1, 2, 3) * 4)],
    "comp": [(0, 2, "chord"), (5, 1, "chord"), (10, 2, "chord")],
    "skank": [(4, 1, "chord"), (12, 1, "chord")],
    "waltz": [(2, 2, "chord"), (4, 2, "chord")],
    "waltz_pad": [(0, 6, "chord")],
    "waltz_arp": [(s, 1, i) for s, i in zip(range(6), (0, 1, 2, 3, 2, 1))],
}

# Drum grids per instrument; '.' rests, 'x' normal, 'a' accent, 'g' ghost.
DRUMS = {
    "four": {"K": "x...x...x...x...", "S": "....x.......x...", "H": "x.x.x.x.x.x.x.x."},
    "eight": {"K": "x.....x.x.......", "S": "....x.......x...", "H": "x.x.x.x.x.x.x.x."},
    "sixteen": {"K": "x.....x...x.....", "S": "....x..g....x...", "H": "xxxxxxxxxxxxxxxx"},
    "jump": {"K": "x.........x.....", "S": "....x.......x...", "R": "x..xx..xx..xx..x"},
    "rock": {"K": "x.......x.x.....", "S": "....a.......a...", "H": "x.x.x.x.x.x.x.x."},
    "hard": {"K": "x.x...x.x.x...x.", "S": "....a.......a...", "O": "x...x...x...x..."},
    "shuffle": {"K": "x.......x.......", "S": "....x.......x...", "H": "x..xx..xx..xx..x"},
    "rnb": {"K": "x..x....x.x.....", "S": "....x..g....x..g", "H": "x.xxx.x.x.xxx.x."},
    "techno": {"K": "x...x...x...x...", "X": "....x.......x...", "O": "..x...x...x...x."},
    "hiphop": {"K": "x......x..x.....", "S": "....x.......x...", "H": "x.x.x.x.x.x.x.x."},
    "ballad": {"K": "x.....x.....", "X": "....x.......", "H": "x.x.x.x.x.x."},
    "swing": {"K": "x.......x.......", "P": "....x.......x...", "R": "x...x..xx...x..x"},
    "dnb": {"K": "x.........x.....", "S": "....a..g.g..a...", "H": "x.xxx.x.x.xxx.xx"},
    "waltz": {"K": "x...........", "S": "....x...x...", "H": "x.x.x.x.x.x."},
    "train": {"K": "x.......x.......", "S": "..x...x...x...x.", "H": "x.x.x.x.x.x.x.x."},
    "motown": {"K": "x.x.x.x.x.x.x.x.", "S": "....x.......x...", "W": "x...x...x...x..."},
    "reggae": {"K": "........x.......", "X": "........x.......", "H": "..x...x...x...x."},
    "orchestral": {"L": "x...........", "T": "........x...", "C": "x..........."},
    "soul": {"K": "x.....x...x.....", "S": "....x.......x...", "H": "x.x.x.x.x.x.x.x.", "B": "....x.......x..."},
    "prog": {"K": "x..x..x...x..x..", "S": "....x.....x.x...", "R": "x.x.x.x.x.x.x.x."},
}

# Fills for the fill-in phrase's bar and the ending's last bar (4/4 and 3/4 forms).
FILL = {"S": "....x.x.xxxx....", "T": "............xx..", "M": "..............xx", "K": "x...............", "C": "................"}
FILL3 = {"S": "..x.x.xx....", "T": "........x...", "M": "..........xx", "K": "x..........."}
END = {"K": "x...............", "C": "x...............", "S": "x..............."}
END3 = {"K": "x...........", "C": "x...........", "S": "x..........."}

# The styles: number, tempo (quarters a minute), time signature, key (MIDI note of the bass
# root around the second octave), progressions, programs of bass, accompaniment 1 and 2, bass
# figure, accompaniment 1 and 2 figures, drum grid.
STYLES = [
    (1, 96, (4, 4), 36, POP, (33, 0, 48), "roots", "quarters", "whole", "four"),
    (2, 110, (4, 4), 38, POP, (33, 4, 49), "eighths", "push", "halves", "eight"),
    (3, 92, (4, 4), 40, POP, (34, 5, 50), "funk", "arp16", "whole", "sixteen"),
    (4, 150, (4, 4), 36, BLUES, (32, 0, 65), "walk", "offbeat", "stabs", "jump"),
    (5, 126, (4, 4), 40, POP, (34, 29, 27), "rock", "push", "halves", "rock"),
    (6, 140, (4, 4), 40, MINOR, (34, 30, 29), "eighths", "push", "whole", "hard"),
    (7, 84, (4, 4), 40, BLUES, (33, 16, 26), "shuffle", "comp", "whole", "shuffle"),
    (8, 88, (4, 4), 38, MINOR, (33, 4, 48), "funk", "comp", "halves", "rnb"),
    (9, 132, (4, 4), 33, ONE_CHORD, (38, 81, 89), "disco", "arp16", "whole", "techno"),
    (10, 90, (4, 4), 36, MINOR, (38, 0, 48), "sparse", "stabs", "whole", "hiphop"),
    (11, 72, (3, 4), 36, POP, (32, 0, 48), "waltz_long", "waltz_arp", "waltz_pad", "ballad"),
    (12, 124, (4, 4), 38, JAZZ, (32, 0, 65), "walk", "comp", "whole", "swing"),
    (13, 170, (4, 4), 38, ONE_CHORD, (38, 4, 89), "sparse", "arp8", "whole", "dnb"),
    (14, 100, (3, 4), 41, POP, (32, 0, 52), "waltz", "waltz", "waltz_pad", "waltz"),
    (15, 116, (4, 4), 43, POP, (33, 25, 21), "roots", "offbeat", "arp8", "train"),
    (16, 112, (4, 4), 41, POP, (33, 0, 61), "disco", "offbeat", "halves", "motown"),
    (17, 76, (4, 4), 40, MINOR, (33, 16, 26), "reggae", "skank", "whole", "reggae"),
    (18, 80, (3, 4), 36, MINOR, (43, 48, 60), "waltz_long", "waltz_pad", "waltz_arp", "orchestral"),
    (19, 98, (4, 4), 41, POP, (33, 4, 61), "funk", "comp", "halves", "soul"),
    (20, 138, (4, 4), 38, MINOR, (34, 30, 81), "rock", "arp16", "whole", "prog"),
]


def style_id(number, kind):
    variant = 1 if number in (11, 13, 18, 20) else 0
    return "m%02d%d%d" % (number, variant, kind)


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def chunk(events, end_tick):
    """events: (tick, order, bytes); sorted by tick, then order (note-offs before note-ons)."""
    data = bytearray()
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += vlq(tick - now) + message
        now = tick
    data += vlq(end_tick - now) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def note(events, channel, tick, length, key, velocity):
    key = max(0, min(127, key))
    events.append((tick, 1, bytes([0x90 | channel, key, velocity])))
    events.append((tick + length, 0, bytes([0x80 | channel, key, 0])))


def setup(events, channel, program, volume):
    events.append((0, -2, bytes([0xC0 | channel, program])))
    events.append((0, -1, bytes([0xB0 | channel, 7, volume])))


def chord_tones(root, quality, base):
    return [base + root + t for t in QUALITY[quality]]


def phrase(style, kind):
    number, tempo, (num, den), key, progression, programs, bass_fig, acc1_fig, acc2_fig, grid = style
    bars = BARS[kind]
    waltz = num == 3
    sixteenth = DIVISION // 4
    step = sixteenth * 2 if waltz else sixteenth  # a 3/4 figure counts eighths
    bar_ticks = DIVISION * 4 // den * num
    chords = progression[kind]
    last = kind == 4

    bass, acc1, acc2, drums = [], [], [], []
    setup(bass, 1, programs[0], 100)
    setup(acc1, 2, programs[1], 90)
    setup(acc2, 3, programs[2], 80)
    drums.append((0, -1, bytes([0xB0 | 9, 7, 100])))

    for bar in range(bars):
        start = bar * bar_ticks
        root, quality = chords[bar % len(chords)]
        next_root = chords[(bar + 1) % len(chords)][0]
        tones = chord_tones(root, quality, key)
        held = last and bar == bars - 1
        # Bass.
        figure = [(0, 0, bar_ticks // step)] if held else BASS[bass_fig]
        for s, tone, length in figure:
            if tone == "o":
                pitch = tones[0] + 12
            elif tone == "a":  # approach: a semitone under the next root
                pitch = key + next_root - 1
            else:
                pitch = tones[min(tone, len(tones) - 1)]
            note(bass, 1, start + s * step, length * step, pitch, 100 if s == 0 else 88)
        # Accompaniments, an octave and two above the bass.
        for events, channel, fig, octave, velocity in ((acc1, 2, acc1_fig, 24, 84), (acc2, 3, acc2_fig, 36, 70)):
            parts = [(0, bar_ticks // step, "chord")] if held else ACC[fig]
            upper = [t + octave for t in tones]
            for s, length, what in parts:
                if what == "chord":
                    pitches = upper
                elif what == "top":
                    pitches = upper[-2:]
                else:
                    pitches = [upper[what % len(upper)] + 12 * (what // len(upper))]
                for pitch in pitches:
                    note(events, channel, start + s * step, length * step, pitch, velocity)
        # Drums on a sixteenth grid (twelve steps a bar in 3/4).
        if held:
            pattern = END3 if waltz else END
        elif kind == 3:
            pattern = FILL3 if waltz else FILL
        else:
            pattern = DRUMS[grid]
        for name, line in sorted(pattern.items()):
            for s, mark in enumerate(line):
                if mark == ".":
                    continue
                velocity = {"x": 96, "a": 118, "g": 48}[mark]
                if kind == 0 and bar == 0 and name == "C":
                    continue
                note(drums, 9, start + s * sixteenth, sixteenth, DRUM[name], velocity)
        if kind in (1, 2) and bar == 0:
            note(drums, 9, start, sixteenth * 2, DRUM["C"], 100)

    end = bars * bar_ticks
    pid = style_id(number, kind)
    conductor = [
        (0, 0, b"\xff\x03" + vlq(len(pid)) + pid.encode("ascii")),
        (0, 1, b"\xff\x51\x03" + struct.pack(">I", 60000000 // tempo)[1:]),
        (0, 2, b"\xff\x58\x04" + bytes([num, {2: 1, 4: 2, 8: 3}[den], 24, 8])),
    ]
    chunks = [chunk(conductor, end)] + [chunk(e, end) for e in (bass, acc1, acc2, drums)]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), DIVISION)
    return pid, header + b"".join(chunks)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_phrases.py DIR\n")
        return 2
    root = argv[1]
    for style in STYLES:
        folder = os.path.join(root, "%02d" % style[0])
        os.makedirs(folder, exist_ok=True)
        for kind in sorted(KINDS):
            pid, data = phrase(style, kind)
            with open(os.path.join(folder, pid + ".mid"), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
