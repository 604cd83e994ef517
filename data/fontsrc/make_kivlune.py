#!/usr/bin/python3
"""Builds the notation font Kivlune.TTF and its code table.

The score draws every symbol as one byte code of this font, so each code's glyph is placed
against fixed metrics rather than against the usual text conventions:

* The cell (ascent + descent) is the em: a face created with a pixel height of h has a cell of
  exactly h pixels. All positions below are in score units, 244 to the cell.
* The baseline is the bottom line of a five-line staff that is 96 units high (lines 24 apart).
  Note heads, rests, clefs and accidentals all sit relative to that line.
* Notes advance 72 units; a head is 30 units wide. A stem-up glyph has its head at 0..30 and
  its stem on the head's right edge; a stem-down glyph has its head at 29..59 and its stem on
  the head's left edge, so both stems stand at x = 29..30, where the beam code draws its stems.
  +0x20 variants put the head on the other side of the stem (one note of a second in a chord).

The outlines come from Bravura (SMuFL, OFL 1.1); the few Latin letters of "Fine" and
"To Coda" and the ending numbers come from Caladea Bold Italic (OFL 1.1). Staff lines, bar
lines, repeat dots, stems, hairpins and ending brackets are drawn here.

Run with Debian's python3 (python3-fontforge, python3-fonttools):
    /usr/bin/python3 make_kivlune.py BRAVURA_DIR [--caladea FILE] [--out DIR]
BRAVURA_DIR holds bravura.otf and metadata.json (npm package @vexflow-fonts/bravura).
"""

import argparse
import datetime
import json
import os
import sys

import fontforge
import psMat
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

UNIT = 10                 # font units per score unit
CELL = 244
# The ascent decides where marks land that the score places by their cell top: D.S., D.C. and
# Fine have their cell top 84 above the staff's bottom line, so their baseline falls 52 below it
# and their 48-unit box clears the staff; a rest's dot, drawn with its cell top 96 above the
# staff's top line, lands in the third space. Every glyph keeps inside the cell (the treble clef
# reaches 129 up, the stem-down 64th 107 down), since the score also renders glyphs as text into
# images of the cell.
ASCENT, DESCENT = 136, 108
FLAG_CLEARANCE = 4        # between a stem-down note's head and its highest flag
SPACE = 24                # staff space
STAFF = 4 * SPACE
NOTE_ADVANCE = 72
HEAD_W = 30
STEM_T = 0.12 * SPACE     # SMuFL stemThickness
STEM_UP_X = HEAD_W - STEM_T
STEM_DOWN_X = HEAD_W - 1
STEM_ATTACH = 0.168 * SPACE
STEM_LEN = STAFF
THIN = 0.16 * SPACE       # SMuFL thinBarlineThickness
BAR_PAIR_THIN = 2.5       # the thin line of a bar pair, near the one-pixel line the row draws
STAFF_LINE = 0.13 * SPACE
THICK = 12
DOT_R = 4.2
DOT_LIFT = 6              # a dot clears the staff line whether its head sits on a line or in a space

FAMILY = "Kivlune"
VERSION = "1.000"
LICENCE_URL = "https://openfontlicense.org"
# Fixed so that rebuilding from the same sources gives the same bytes.
TIMESTAMP = int((datetime.datetime(2026, 1, 1) - datetime.datetime(1904, 1, 1)).total_seconds())

# SMuFL code points of the Bravura glyphs used; checked against metadata.json at load time.
SMUFL = {
    "repeatDot": 0xE044, "dalSegno": 0xE045, "daCapo": 0xE046, "segno": 0xE047, "coda": 0xE048,
    "gClef": 0xE050, "cClef": 0xE05C, "fClef": 0xE062, "6stringTabClef": 0xE06D,
    **{f"timeSig{d}": 0xE080 + d for d in range(10)},
    "noteheadWhole": 0xE0A2, "noteheadHalf": 0xE0A3, "noteheadBlack": 0xE0A4,
    "noteheadXBlack": 0xE0A9, "noteheadCircleX": 0xE0B3,
    "augmentationDot": 0xE1E7,
    "flag8thUp": 0xE240, "flag8thDown": 0xE241, "flag16thUp": 0xE242, "flag16thDown": 0xE243,
    "flag32ndUp": 0xE244, "flag32ndDown": 0xE245, "flag64thUp": 0xE246, "flag64thDown": 0xE247,
    "accidentalFlat": 0xE260, "accidentalNatural": 0xE261, "accidentalSharp": 0xE262,
    "restWhole": 0xE4E3, "restHalf": 0xE4E4, "restQuarter": 0xE4E5, "rest8th": 0xE4E6,
    "rest16th": 0xE4E7, "rest32nd": 0xE4E8, "rest64th": 0xE4E9,
    "dynamicPiano": 0xE520, "dynamicPPP": 0xE52A, "dynamicPP": 0xE52B, "dynamicMP": 0xE52C,
    "dynamicMF": 0xE52D, "dynamicForte": 0xE522, "dynamicFF": 0xE52F, "dynamicFFF": 0xE530,
}


class Sources:
    def __init__(self, bravura_dir, caladea_path):
        self.bravura = fontforge.open(os.path.join(bravura_dir, "bravura.otf"))
        with open(os.path.join(bravura_dir, "metadata.json"), encoding="utf-8") as f:
            self.meta = json.load(f)
        self.caladea = fontforge.open(caladea_path)
        for font in (self.bravura, self.caladea):
            # Composite glyphs (the i of Caladea is a dotless i and a dot) become plain outlines.
            font.selection.all()
            font.unlinkReferences()
        self.bravura_sp = self.bravura.em / 4
        self._check_code_points()

    def _check_code_points(self):
        boxes = self.meta["glyphBBoxes"]
        for name, cp in SMUFL.items():
            glyph = self.bravura[self._bravura_name(cp)]
            x0, y0, x1, y1 = glyph.boundingBox()
            sw, ne = boxes[name]["bBoxSW"], boxes[name]["bBoxNE"]
            want = [v * self.bravura_sp for v in (sw[0], sw[1], ne[0], ne[1])]
            if max(abs(a - b) for a, b in zip((x0, y0, x1, y1), want)) > 3:
                sys.exit(f"{name}: U+{cp:04X} does not match the SMuFL metadata")

    def _bravura_name(self, cp):
        return self.bravura[cp].glyphname

    def anchor(self, name, key):
        return [v * SPACE for v in self.meta["glyphsWithAnchors"][name][key]]

    def smufl(self, name, x=0.0, y=0.0, sx=1.0, sy=None):
        """The SMuFL glyph at staff-space scale times (sx, sy), its origin moved to (x, y)."""
        sy = sx if sy is None else sy
        layer = self.bravura[self._bravura_name(SMUFL[name])].foreground.dup()
        k = SPACE * UNIT / self.bravura_sp
        layer.transform(psMat.scale(k * sx, k * sy))
        layer.transform(psMat.translate(x * UNIT, y * UNIT))
        return layer

    def text(self, s, x, y, cap):
        """Caladea Bold Italic text with its capital height `cap`, baseline at y."""
        os2_cap = 667  # Caladea's capital height in its 1000-unit em
        k = cap * UNIT / os2_cap
        out = fontforge.layer()
        pen_x = x * UNIT
        for ch in s:
            glyph = self.caladea[ord(ch)]
            if ch != " ":
                layer = glyph.foreground.dup()
                layer.is_quadratic = False
                layer.transform(psMat.scale(k))
                layer.transform(psMat.translate(pen_x, y * UNIT))
                out += layer
            pen_x += glyph.width * k
        return out


def rect(x0, y0, x1, y1):
    c = fontforge.contour()
    c.moveTo(x0 * UNIT, y0 * UNIT)
    c.lineTo(x0 * UNIT, y1 * UNIT)
    c.lineTo(x1 * UNIT, y1 * UNIT)
    c.lineTo(x1 * UNIT, y0 * UNIT)
    c.closed = True
    return c


def disc(cx, cy, r):
    c = fontforge.unitShape(0)
    c.transform(psMat.scale(r * UNIT))
    c.transform(psMat.translate(cx * UNIT, cy * UNIT))
    return c


def stroke(x0, y0, x1, y1, width):
    """A straight stroke of the given width between two points."""
    dx, dy = x1 - x0, y1 - y0
    n = (dx * dx + dy * dy) ** 0.5
    ox, oy = -dy / n * width / 2, dx / n * width / 2
    c = fontforge.contour()
    c.moveTo((x0 + ox) * UNIT, (y0 + oy) * UNIT)
    c.lineTo((x1 + ox) * UNIT, (y1 + oy) * UNIT)
    c.lineTo((x1 - ox) * UNIT, (y1 - oy) * UNIT)
    c.lineTo((x0 - ox) * UNIT, (y0 - oy) * UNIT)
    c.closed = True
    return c


def layer_of(*parts):
    out = fontforge.layer()
    for p in parts:
        out += p
    return out


def bbox(layer):
    return [v / UNIT for v in layer.boundingBox()]


def fit(layer, box):
    """Scales and moves the layer so that its ink fills box = (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = bbox(layer)
    bx0, by0, bx1, by1 = box
    layer.transform(psMat.translate(-x0 * UNIT, -y0 * UNIT))
    layer.transform(psMat.scale((bx1 - bx0) / (x1 - x0), (by1 - by0) / (y1 - y0)))
    layer.transform(psMat.translate(bx0 * UNIT, by0 * UNIT))
    return layer


def place(layer, x=None, y=None, right=None, cy=None):
    """Moves the layer so that its ink starts at x (or ends at right) and starts at y (or is
    centred on cy)."""
    x0, y0, x1, y1 = bbox(layer)
    dx = 0 if x is None and right is None else (x - x0 if x is not None else right - x1)
    dy = 0 if y is None and cy is None else (y - y0 if y is not None else cy - (y0 + y1) / 2)
    layer.transform(psMat.translate(dx * UNIT, dy * UNIT))
    return layer


def scaled(layer, k):
    layer.transform(psMat.scale(k))
    return layer


# --- the glyph families -------------------------------------------------------------------

# Stem-variant offsets of the note codes: +0x10 stem down, +0x20 head across the stem.
VARIANTS = {0x00: ("up", 0), 0x10: ("down", HEAD_W - 1), 0x20: ("up", HEAD_W), 0x30: ("down", -1)}
VARIANT_TEXT = {0x00: "stem up", 0x10: "stem down", 0x20: "stem up, head right of the stem",
                0x30: "stem down, head left of the stem"}
NOTE_VALUES = ["whole", "half", "quarter", "eighth", "16th", "32nd", "64th"]
FLAGS = {3: "8th", 4: "16th", 5: "32nd", 6: "64th"}


def head(src, kind, left):
    """A note head centred on the head box left..left + 30 and on the baseline; black, hollow
    and cross heads fill the box's width, the wider whole-note head overhangs it evenly."""
    if kind == "whole":
        layer = src.smufl("noteheadWhole")
        x0, _, x1, _ = bbox(layer)
        return place(layer, x=left + (HEAD_W - (x1 - x0)) / 2, cy=0)
    name = {"half": "noteheadHalf", "black": "noteheadBlack", "x": "noteheadXBlack"}[kind]
    layer = src.smufl(name)
    x0, _, x1, _ = bbox(layer)
    layer.transform(psMat.scale(HEAD_W / (x1 - x0), 1))
    return place(layer, x=left, cy=0)


def stem_and_flags(src, direction, flags):
    """Stem (and flags) of a note whose head is centred on the baseline. A 32nd or 64th stem
    grows by what its flag's SMuFL anchor asks, so that the flags stay clear of the head."""
    if direction == "up":
        x = STEM_UP_X
        top = STEM_LEN
        parts = []
        if flags:
            name = f"flag{flags}Up"
            top = max(STEM_LEN, STEM_LEN + src.anchor(name, "stemUpNW")[1])
            parts.append(src.smufl(name, x=x, y=STEM_LEN))
        return [rect(x, STEM_ATTACH, x + STEM_T, top)] + parts
    x = STEM_DOWN_X
    bottom = -STEM_LEN
    parts = []
    if flags:
        # The flags hang from the stem's end; a stack too tall for the room between the head
        # and the cell's bottom is pressed together.
        name = f"flag{flags}Down"
        flag = src.smufl(name, x=x, y=-STEM_LEN)
        _, low, _, high = bbox(flag)
        room_low, room_high = -(DESCENT - 1), -(SPACE / 2 + FLAG_CLEARANCE)
        k = min(1.0, (room_high - room_low) / (high - low))
        anchor = src.anchor(name, "stemDownSW")[1] * k
        origin = -STEM_LEN if low >= room_low else room_low - (low + STEM_LEN) * k
        flag = src.smufl(name, x=x, y=origin, sx=1.0, sy=k)
        bottom = min(-STEM_LEN, origin + anchor)
        parts.append(flag)
    return [rect(x, bottom, x + STEM_T, -STEM_ATTACH)] + parts


def note(src, value, variant):
    direction, left = VARIANTS[variant]
    if value == 0:
        return layer_of(head(src, "whole", left))
    kind = "half" if value == 1 else "black"
    return layer_of(head(src, kind, left), *stem_and_flags(src, direction, FLAGS.get(value)))


def dot(src, variant):
    _, left = VARIANTS[variant]
    layer = scaled(src.smufl("augmentationDot"), DOT_R * 2 / (0.4 * SPACE))
    return place(layer, x=left + HEAD_W + 8, cy=DOT_LIFT)


# Ink boxes of the rests (x0, y0, x1, y1 above the baseline) by note value: the layout boxes
# that the rest symbols hit-test with, except that the half rest sits on the middle line.
REST_BOXES = {
    "restWhole": (2, 60, 32, 72), "restHalf": (2, 48, 32, 60), "restQuarter": (3, 13, 25, 85),
    "rest8th": (1, 28, 21, 65), "rest16th": (1, 0, 25, 60), "rest32nd": (1, 0, 30, 84),
    "rest64th": (1, 0, 34, 108),
}
REST_NAMES = ["restWhole", "restHalf", "restQuarter", "rest8th", "rest16th", "rest32nd", "rest64th"]

DYNAMICS = [("ppp", "dynamicPPP"), ("pp", "dynamicPP"), ("p", "dynamicPiano"), ("mp", "dynamicMP"),
            ("mf", "dynamicMF"), ("f", "dynamicForte"), ("ff", "dynamicFF"), ("fff", "dynamicFFF")]
# The tallest mark (mf, f and the like) fills the 35-unit box of the dynamics symbol; the p
# marks then stay inside their 26 units. Descenders stand on the baseline.
DYNAMICS_HEIGHT = 35


def dynamics(src, name):
    k = DYNAMICS_HEIGHT / ((1.776 + 0.66) * SPACE)
    layer = src.smufl(name, sx=k)
    layer.transform(psMat.translate(0, 0.66 * SPACE * k * UNIT))
    return place(layer, x=1)


def staff():
    return layer_of(*[rect(0, i * SPACE - STAFF_LINE / 2, STAFF, i * SPACE + STAFF_LINE / 2)
                      for i in range(5)])


def repeat_dots(x):
    return [disc(x + 0.2 * SPACE, 1.5 * SPACE, 0.2 * SPACE), disc(x + 0.2 * SPACE, 2.5 * SPACE, 0.2 * SPACE)]


def ending(src, number):
    line = 2
    return layer_of(rect(0, 26 - line, NOTE_ADVANCE, 26), rect(0, 2, line, 26),
                    src.text(f"{number}.", 6, 4, 17))


def hairpin(opening_right):
    top, bottom, x0, x1 = 27, 3, 1, NOTE_ADVANCE - 1
    mid = (top + bottom) / 2
    if opening_right:
        return layer_of(stroke(x0, mid, x1, top, 2), stroke(x0, mid, x1, bottom, 2))
    return layer_of(stroke(x0, top, x1, mid, 2), stroke(x0, bottom, x1, mid, 2))


def clef(src, name, centre_y, height=None, advance=76):
    layer = src.smufl(name)
    if height:
        x0, y0, x1, y1 = bbox(layer)
        scaled(layer, height / (y1 - y0))
        place(layer, cy=centre_y)
    else:
        layer.transform(psMat.translate(0, centre_y * UNIT))
    return place(layer, x=4)


def build_table(src):
    """Every code of the font: (code, glyph name, outline layer, advance, meaning)."""
    t = []

    def add(code, name, layer, advance, meaning):
        t.append((code, name, layer, advance, meaning))

    add(0x20, "space", fontforge.layer(), 24, "blank (the stem column of the whole note)")
    add(0x22, "flat", place(src.smufl("accidentalFlat", y=18), right=46), 48,
        "flat; centre line 18 above the baseline, ink in the right half of the advance")
    add(0x23, "sharp", place(src.smufl("accidentalSharp", y=22), right=50), 52,
        "sharp; centre line 22 above the baseline, ink in the right half of the advance")
    add(0x24, "clefTab", clef(src, "6stringTabClef", 36, height=112), 76,
        "TAB clef (clef code 13), centred on a six-line staff")
    add(0x25, "clefC", clef(src, "cClef", 48), 76, "C clef on the middle line (clef codes 9-12)")
    add(0x26, "clefG", clef(src, "gClef", 24), 76, "treble clef (clef codes 0-2 and any other)")
    add(0x27, "clefF", clef(src, "fClef", 72), 76, "bass clef (clef codes 3-8)")
    add(0x28, "crescendo", hairpin(True), NOTE_ADVANCE, "crescendo hairpin (sizes the drawn hairpin)")
    add(0x29, "decrescendo", hairpin(False), NOTE_ADVANCE, "decrescendo hairpin (sizes the drawn hairpin)")
    add(0x2A, "natural", place(src.smufl("accidentalNatural", y=20), right=42), 44,
        "natural; centre line 20 above the baseline")
    for d in range(10):
        layer = src.smufl(f"timeSig{d}", y=SPACE)
        x0, _, x1, _ = bbox(layer)
        add(0x30 + d, f"digit{d}", place(layer, x=(45 - (x1 - x0)) / 2), 45,
            f"time-signature digit {d}, 48 high on the baseline")
    add(0x40, "staff", staff(), STAFF, "five staff lines, 96 high, bottom line on the baseline")
    for variant, text in VARIANT_TEXT.items():
        for value, vname in enumerate(NOTE_VALUES):
            add(0x41 + variant + value, f"{vname}.{VARIANTS[variant][0]}{variant >> 4}",
                note(src, value, variant), NOTE_ADVANCE, f"{vname} note, {text}")
    for value, rname in enumerate(REST_NAMES):
        add(0x49 + value, rname, fit(src.smufl(rname), REST_BOXES[rname]), NOTE_ADVANCE,
            f"{NOTE_VALUES[value]} rest")
    for i, (mark, name) in enumerate(DYNAMICS):
        layer = dynamics(src, name)
        add(0x59 + i, f"dyn.{mark}", layer, round(bbox(layer)[2] + 3), f"dynamics {mark}")
    add(0x79, "barStart", layer_of(rect(0, 0, THICK, STAFF), rect(22, 0, 22 + BAR_PAIR_THIN, STAFF)), 20,
        "thick-thin bar pair at a measure start; its advance x 12 / 20 is the thick bar's width")
    add(0x7A, "barEnd", layer_of(rect(0, 0, BAR_PAIR_THIN, STAFF), rect(11, 0, 11 + THICK, STAFF)), 20,
        "thin-thick bar pair at a measure end; its advance x 12 / 20 is the thick bar's width")
    add(0x7B, "repeatStart",
        layer_of(rect(0, 0, THICK, STAFF), rect(22, 0, 22 + BAR_PAIR_THIN, STAFF), *repeat_dots(30)), 44,
        "repeat start")
    add(0x7C, "barThin", layer_of(rect(1, 0, 1 + THIN, STAFF)), 6,
        "thin bar line; its advance spaces double bar lines and signature areas")
    add(0x7D, "repeatEnd",
        layer_of(*repeat_dots(8), rect(22, 0, 22 + BAR_PAIR_THIN, STAFF), rect(33, 0, 33 + THICK, STAFF)), 44,
        "repeat end")
    add(0x7E, "repeatDots", layer_of(*repeat_dots(8)), 24, "repeat dots in the two middle spaces")
    add(0x80, "dalSegno", place(src.smufl("dalSegno"), x=2, y=0), 108, "D.S. (dal segno), 48-unit box")
    add(0x81, "daCapo", place(src.smufl("daCapo"), x=2, y=0), 108, "D.C. (da capo), 48-unit box")
    add(0x84, "coda", place(scaled(src.smufl("coda"), 0.9), x=2, y=2), 88, "coda sign, above the staff")
    add(0x85, "segno", place(src.smufl("segno"), x=2, y=4), 58, "segno, above the staff")
    words = src.text("To Coda", 0, 0, 30)
    to_coda = layer_of(words, place(scaled(src.smufl("coda"), 0.75), x=bbox(words)[2] + 8, y=0))
    add(0x86, "toCoda", place(to_coda, x=2, y=2), round(bbox(to_coda)[2] + 4), "To Coda, above the staff")
    fine = src.text("Fine", 0, 0, 40)
    add(0x8A, "fine", place(fine, x=2, y=0), round(bbox(fine)[2] + 4), "Fine, 48-unit box")
    for i in range(4):
        add(0xA0 + 16 * i, f"ending{i + 1}", ending(src, i + 1), NOTE_ADVANCE,
            f"ending {i + 1}: bracket and number, 26 above the baseline")
    add(0xA1, "headX", head(src, "x", 0), NOTE_ADVANCE, "cross head (drums)")
    circle_x = src.smufl("noteheadCircleX")
    x0, _, x1, _ = bbox(circle_x)
    add(0xE1, "headCircleX", place(scaled(circle_x, 28 / (x1 - x0)), x=1, cy=0), NOTE_ADVANCE,
        "circled cross head (drums, the space above the staff)")
    for variant, text in VARIANT_TEXT.items():
        direction, left = VARIANTS[variant]
        suffix = f"{direction}{variant >> 4}"
        add(0xA2 + variant, f"dot.{suffix}", layer_of(dot(src, variant)), NOTE_ADVANCE,
            f"augmentation dot, {text}")
        for value in range(2, 7):
            flags = FLAGS.get(value)
            if value == 2:
                meaning = "stem of a half or quarter note"
            else:
                meaning = f"stem and flags of a {NOTE_VALUES[value]} note"
            add(0xA1 + variant + value, f"stem{flags or ''}.{suffix}",
                layer_of(*stem_and_flags(src, direction, flags)), NOTE_ADVANCE,
                f"{meaning}, {text}")
        add(0xA9 + variant, f"headHalf.{suffix}", layer_of(head(src, "half", left)), NOTE_ADVANCE,
            f"hollow head without stem, {text}")
        add(0xAA + variant, f"headBlack.{suffix}", layer_of(head(src, "black", left)), NOTE_ADVANCE,
            f"filled head without stem, {text}")
    codes = [e[0] for e in t]
    assert len(codes) == len(set(codes)), "a code is built twice"
    return sorted(t, key=lambda e: e[0])


def outline(layer):
    """The layer as a TrueType glyph: overlaps removed, quadratic, clockwise outer contours."""
    font = fontforge.font()
    font.em = CELL * UNIT
    glyph = font.createChar(-1, "g")
    glyph.foreground = layer
    glyph.removeOverlap()
    glyph.addExtrema()
    glyph.round()
    glyph.correctDirection()
    pen = TTGlyphPen(None)
    glyph.draw(Cu2QuPen(pen, max_err=1.0))
    return pen.glyph()


def write_font(table, path):
    empty = TTGlyphPen(None).glyph()
    order = [".notdef", "empty"] + [e[1] for e in table]
    glyphs = {".notdef": empty, "empty": TTGlyphPen(None).glyph()}
    cmap = {code: "empty" for code in range(256)}
    for code, name, layer, _, _ in table:
        glyphs[name] = outline(layer)
        cmap[code] = name
    advances = {".notdef": 0, "empty": 0, **{e[1]: e[3] * UNIT for e in table}}

    fb = FontBuilder(CELL * UNIT, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({name: (advances[name], getattr(glyf[name], "xMin", 0)) for name in order})
    fb.setupHorizontalHeader(ascent=ASCENT * UNIT, descent=-DESCENT * UNIT, lineGap=0)
    copyright_text = ("Copyright (c) 2021, Steinberg Media Technologies GmbH "
                      "(http://www.steinberg.net/), with Reserved Font Name \"Bravura\". "
                      "Copyright 2012 The Caladea Project Authors "
                      "(https://github.com/huertatipografica/Caladea). "
                      "Kivlune is a modified version by the Kiv developers.")
    fb.setupNameTable({
        "copyright": copyright_text,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY} {VERSION}",
        "fullName": FAMILY,
        "version": f"Version {VERSION}",
        "psName": f"{FAMILY}-Regular",
        "description": "Notation font of the Kiv score editor: one glyph a byte code.",
        "licenseDescription": ("This Font Software is licensed under the SIL Open Font License, "
                               "Version 1.1."),
        "licenseInfoURL": LICENCE_URL,
    }, mac=False)
    fb.setupOS2(
        version=4, usWeightClass=400, fsType=0, achVendID="KIV ",
        sTypoAscender=ASCENT * UNIT, sTypoDescender=-DESCENT * UNIT, sTypoLineGap=0,
        usWinAscent=ASCENT * UNIT, usWinDescent=DESCENT * UNIT,
        fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
        ulUnicodeRange1=0b11, ulCodePageRange1=1,
        sxHeight=0, sCapHeight=0, usDefaultChar=0, usBreakChar=0x20,
    )
    fb.setupPost(keepGlyphNames=True)
    fb.setupHead(unitsPerEm=CELL * UNIT, fontRevision=float(VERSION),
                 created=TIMESTAMP, modified=TIMESTAMP)
    fb.setupMaxp()
    fb.font["gasp"] = gasp()
    fb.font["head"].flags |= 0x0008  # integer pixel scaling keeps the cell exact
    fb.save(path)
    # A reload proves the file reads back whole; the timestamps stay as set.
    TTFont(path)


def gasp():
    table = newTable("gasp")
    table.version = 1
    table.gaspRange = {0xFFFF: 0x000F}  # grey-scale smoothing at every size
    return table


def write_codes(table, path):
    lines = ["# Kivlune code table", "",
             f"Generated by make_kivlune.py. Units: 244 to the cell (ascent {ASCENT}, descent {DESCENT});",
             "the baseline is the staff's bottom line; y counts upward.", "",
             "| code | glyph | advance | meaning |", "|---|---|---|---|"]
    for code, name, layer, advance, meaning in table:
        lines.append(f"| 0x{code:02X} ({code}) | {name} | {advance} | {meaning} |")
    lines += ["", "Every other code 0x00-0xFF maps to an empty glyph of advance 0: it draws nothing.", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("bravura_dir")
    ap.add_argument("--caladea", default="/usr/share/fonts/truetype/crosextra/Caladea-BoldItalic.ttf")
    ap.add_argument("--out", default=os.path.dirname(here))
    args = ap.parse_args()
    src = Sources(args.bravura_dir, args.caladea)
    table = build_table(src)
    write_font(table, os.path.join(args.out, "Kivlune.TTF"))
    write_codes(table, os.path.join(here, "CODES.md"))
    print(f"{len(table)} codes written")


if __name__ == "__main__":
    main()
