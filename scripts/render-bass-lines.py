#!/usr/bin/env python3
"""Write seeded General MIDI bass lines, render them with fluidsynth and the
FluidR3_GM SoundFont, and write exact note-level ground truth beside them.

    scripts/render-bass-lines.py --seed 2 --out tests/fixtures/bass-holdout

For each recording NAME the output folder gets NAME.wav (mono 16-bit PCM),
NAME.csv (ground truth), NAME.mid (1 tick = 1 ms); and for the set
manifest.csv, CORPUS_INFO.txt and README.md. The ground-truth format and its
rules are those of tests/fixtures/bass/README.md.

The same seed gives the same MIDI, noise and ground truth. fluidsynth renders
32-bit float stereo (reverb and chorus off); this script sums it to mono,
adds the noise regions and rounds to 16 bits without dither, so digital
silence stays exactly zero.

Python 3 standard library only. Installs Debian's fluidsynth and
fluid-soundfont-gm with apt-get when they are missing (as root or via sudo).
"""

import argparse
import array
import csv
import hashlib
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave

SF2 = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
BEND_RANGE = 12  # semitones, set with RPN 0 at the start of every file
BEND_STEP_MS = 5  # the wheel moves every 5 ms during a glide
FADE_MS = 20  # noise fades, outside the noise row
PRE_GUARD_MS = 500  # silence/noise rows start >= 0.5 s after the previous note-off
POST_GUARD_MS = 100  # ... and end >= 0.1 s before the next note-on
NOTE_MS_MIN, NOTE_MS_MAX = 80, 2000
MIDI_MIN, MIDI_MAX = 23, 60
VEL_MIN, VEL_MAX = 30, 127

PROGRAM_NAMES = {
    33: "acoustic", 34: "finger", 35: "pick", 36: "fretless",
    37: "slap 1", 38: "slap 2", 39: "synth 1", 40: "synth 2",
}

LICENCE = """\
The audio is rendered from FluidR3_GM.sf2 (Fluid R3 GM SoundFont, copyright
2000-2002, 2008 Frank Wen, as packaged in Debian's fluid-soundfont-gm), which
is released under the MIT licence:

> Permission is hereby granted, free of charge, to any person obtaining a copy
> of this software and associated documentation files (the "Software"), to
> deal in the Software without restriction, including without limitation the
> rights to use, copy, modify, merge, publish, distribute, sublicense, and/or
> sell copies of the Software, and to permit persons to whom the Software is
> furnished to do so, subject to the following conditions:
>
> The above copyright notice and this permission notice shall be included in
> all copies or substantial portions of the Software.
>
> THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
> IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
> FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
> AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
> LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
> FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS
> IN THE SOFTWARE.
"""


# ---------------------------------------------------------------- pitch wheel

def wheel_value(semitones):
    """14-bit pitch-wheel value for a bend in semitones (range +-BEND_RANGE)."""
    v = int(round(8192 + semitones * 8192 / BEND_RANGE))
    return max(0, min(16383, v))


def wheel_semitones(value):
    return (value - 8192) * BEND_RANGE / 8192


def f0_of(midi, bend=0):
    """Nominal f0 of a MIDI note plus a bend, with the wheel's quantisation."""
    b = wheel_semitones(wheel_value(bend)) if bend else 0.0
    return 440.0 * 2.0 ** ((midi + b - 69) / 12.0)


# ---------------------------------------------------------------- bass line

class Line:
    """One monophonic bass line on MIDI channel 1, timed in milliseconds.

    The cursor `t` is where the next note starts. The file opens with a 0.4 s
    silence row and the first note at 0.5 s, and closes with a 0.8 s silence
    row that starts 0.5 s after the last note-off.
    """

    def __init__(self, program):
        self.program = program
        self.t = 500
        self.events = []  # (tick, order, seq, bytes)
        self.rows = []  # dicts, in time order
        self.notes = []  # (on, off, midi, vel, program)
        self.noise = []  # (row_on, row_off, colour, dbfs)
        self.last_off = None
        self.bent = False  # wheel is off centre after the last note
        self._seq = 0
        self._event(0, 0, bytes([0xB0, 121, 0]))  # reset controllers
        self._event(0, 0, bytes([0xB0, 7, 100]))
        self._event(0, 0, bytes([0xB0, 11, 127]))
        self._event(0, 0, bytes([0xB0, 10, 64]))
        for cc, val in ((101, 0), (100, 0), (6, BEND_RANGE), (38, 0), (101, 127), (100, 127)):
            self._event(0, 0, bytes([0xB0, cc, val]))
        self._event(0, 0, bytes([0xC0, program - 1]))
        self._row(0, 400, -1, 0.0, "silence", 0.0, 0, None)

    def _event(self, tick, order, data):
        self.events.append((tick, order, self._seq, data))
        self._seq += 1

    def _row(self, on, off, midi, f0, kind, f0_end, vel, program):
        assert off > on, (on, off, kind)
        if self.rows:
            assert on >= self.rows[-1]["off"], ("overlap", self.rows[-1], on)
        self.rows.append(dict(on=on, off=off, midi=midi, f0=f0, kind=kind,
                              f0_end=f0_end, vel=vel, program=program))

    def _wheel(self, tick, semitones, order=1):
        v = wheel_value(semitones)
        self._event(tick, order, bytes([0xE0, v & 0x7F, v >> 7]))

    def program_change(self, program):
        """Change program before the next note (at the cursor)."""
        self.program = program
        self._event(self.t, 1, bytes([0xC0, program - 1]))

    def note(self, midi, dur, vel, gap=0, slide=None):
        """A note of `dur` ms at the cursor; the next note starts `gap` ms after
        its note-off (gap 0 = legato: offset equals the next onset).

        slide = (start_bend, hold_ms, glide_ms, end_bend): the wheel sits at
        start_bend (whole semitones) at the note-on, stays for hold_ms, then
        moves linearly to end_bend over glide_ms and stays until the note-off.
        hold_ms 0 with start_bend != 0 is a slide-in.
        """
        dur = int(dur)
        gap = int(gap)
        assert NOTE_MS_MIN <= dur <= NOTE_MS_MAX, dur
        assert VEL_MIN <= vel <= VEL_MAX, vel
        on, off = self.t, self.t + dur
        prog = self.program
        if self.bent:
            self._wheel(on, 0)
            self.bent = False
        if slide is None:
            assert MIDI_MIN <= midi <= MIDI_MAX, midi
            self._row(on, off, midi, f0_of(midi), "note", f0_of(midi), vel, prog)
        else:
            b0, hold, glide, b1 = slide
            assert b0 != b1 and -BEND_RANGE <= min(b0, b1) and max(b0, b1) <= BEND_RANGE - 1
            assert hold == 0 or b0 == 0
            assert hold + glide < dur
            assert MIDI_MIN <= midi + min(b0, b1) and midi + max(b0, b1) <= MIDI_MAX
            if b0:
                self._wheel(on, b0)
            g_on, g_off = on + hold, on + hold + glide
            if hold:
                self._row(on, g_on, midi + b0, f0_of(midi, b0), "note", f0_of(midi, b0), vel, prog)
            self._row(g_on, g_off, midi + b1, f0_of(midi, b0), "slide", f0_of(midi, b1), vel, prog)
            self._row(g_off, off, midi + b1, f0_of(midi, b1), "note", f0_of(midi, b1), vel, prog)
            steps = max(1, int(round(glide / BEND_STEP_MS)))
            for i in range(1, steps + 1):
                tick = g_on + int(round(i * glide / steps))
                self._wheel(tick, b0 + (b1 - b0) * i / steps)
            self.bent = b1 != 0
        self._event(on, 2, bytes([0x90, midi, vel]))
        self._event(off, 0, bytes([0x80, midi, 0]))
        if self.bent:
            self._wheel(off, 0)
            self.bent = False
        self.notes.append((on, off, midi, vel, prog))
        self.last_off = off
        self.t = off + gap

    def gap_region(self, kind, length, colour=None, dbfs=None, pre=PRE_GUARD_MS, post=POST_GUARD_MS):
        """A silence or noise-only row in a gap after the last note: it starts
        `pre` ms after the note-off and the next note comes `post` ms after it."""
        assert pre >= PRE_GUARD_MS and post >= POST_GUARD_MS
        row_on = max(self.last_off + pre, self.t)
        row_off = row_on + int(length)
        self._row(row_on, row_off, -1, 0.0, kind, 0.0, 0, None)
        if kind == "noise":
            self.noise.append((row_on, row_off, colour, dbfs))
        self.t = row_off + post

    def finish(self):
        on = self.last_off + PRE_GUARD_MS
        self._row(on, on + 800, -1, 0.0, "silence", 0.0, 0, None)
        self.duration_ms = on + 800
        return self

    def midi_bytes(self):
        def vlq(n):
            out = [n & 0x7F]
            n >>= 7
            while n:
                out.append((n & 0x7F) | 0x80)
                n >>= 7
            return bytes(reversed(out))

        body = bytearray(b"\x00\xff\x51\x03\x0f\x42\x40")  # 1 s per quarter: 1 tick = 1 ms
        last = 0
        for tick, _, _, data in sorted(self.events):
            body += vlq(tick - last) + data
            last = tick
        body += vlq(self.duration_ms - last) + b"\xff\x2f\x00"
        head = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big") + (1000).to_bytes(2, "big")
        return head + b"MTrk" + len(body).to_bytes(4, "big") + bytes(body)


# ---------------------------------------------------------------- helpers

def scale(root, steps, lo=MIDI_MIN, hi=MIDI_MAX):
    out = []
    for octave in range(-2, 8):
        for s in steps:
            m = root + 12 * octave + s
            if lo <= m <= hi:
                out.append(m)
    return sorted(set(out))


MINOR_PENT = (0, 3, 5, 7, 10)
DORIAN = (0, 2, 3, 5, 7, 9, 10)
MAJOR = (0, 2, 4, 5, 7, 9, 11)
MIXO = (0, 2, 4, 5, 7, 9, 10)


def nearest_index(sc, m):
    return min(range(len(sc)), key=lambda i: abs(sc[i] - m))


def vel(rng, lo, hi):
    return rng.randint(max(lo, VEL_MIN), min(hi, VEL_MAX))


def ms(rng, lo, hi):
    return rng.randint(max(lo, NOTE_MS_MIN), min(hi, NOTE_MS_MAX))


# ---------------------------------------------------------------- the lines

def acoustic_upper_walk(rng):
    """Walking quarters climbing into the upper register, then half notes up
    high and a long low note."""
    ln = Line(33)
    q = rng.randint(520, 580)
    root = rng.choice([28, 29, 31])
    sc = scale(root, MAJOR if rng.random() < 0.5 else DORIAN)
    i0, i1 = nearest_index(sc, root), nearest_index(sc, rng.randint(55, 59))
    idx = i0
    n = 10
    for k in range(n):
        target = i0 + (i1 - i0) * k / (n - 1)
        idx = max(0, min(len(sc) - 1, int(round(target)) + rng.choice([-1, 0, 0, 1])))
        if rng.random() < 0.7 or k == n - 1:
            ln.note(sc[idx], q, vel(rng, 62, 96))
        else:
            d = q - rng.randint(60, 300)
            ln.note(sc[idx], d, vel(rng, 62, 96), gap=q - d)
    ln.gap_region("silence", rng.randint(1200, 1500))
    hi = [m for m in sc if 50 <= m <= 60]
    for _ in range(3):
        d = ms(rng, 900, 1200)
        ln.note(rng.choice(hi), d, vel(rng, 55, 100), gap=rng.choice([0, 0, 40, 120]))
    ln.note(rng.choice([m for m in sc if 50 <= m <= 60]), ms(rng, 80, 110), vel(rng, 40, 60), gap=rng.randint(80, 150))
    ln.note(rng.choice([m for m in sc if 28 <= m <= 33]), ms(rng, 1800, 2000), vel(rng, 75, 95))
    return ln


def finger_ghost_groove(rng):
    """16th groove with ghost notes and octave jumps, white noise, long note,
    climbing line."""
    ln = Line(34)
    s = rng.randint(135, 150)
    # (step, length in steps, role); role: R root, O octave, F fifth, 7 flat
    # seventh, G ghost (soft, short)
    pattern = [(0, 2, "R"), (2, 1, "G"), (3, 1, "R"), (4, 2, "O"), (6, 1, "G"), (7, 1, "R"),
               (8, 2, "F"), (10, 1, "G"), (11, 1, "7"), (12, 2, "R"), (14, 1, "O"), (15, 1, "G")]
    root = rng.randint(26, 31)
    for bar_root in (root, root + 5):
        for j, (step, length, role) in enumerate(pattern):
            nxt = pattern[j + 1][0] if j + 1 < len(pattern) else 16
            room = (nxt - step) * s
            if role == "G":
                d = ms(rng, 80, 100)
                ln.note(bar_root + rng.choice([0, 0, 12]), d, vel(rng, 30, 45), gap=room - d)
                continue
            m = bar_root + {"R": 0, "O": 12, "F": 7, "7": 10}[role]
            v = vel(rng, 72, 108)
            if rng.random() < 0.5:
                ln.note(m, room, v)  # legato into the next step
            else:
                d = max(NOTE_MS_MIN, room - rng.randint(25, 60))
                ln.note(m, d, v, gap=room - d)
    ln.gap_region("noise", rng.randint(1700, 1900), colour="white", dbfs=-40.0, post=rng.randint(150, 300))
    ln.note(root, ms(rng, 1500, 1800), vel(rng, 80, 100), gap=rng.randint(60, 120))
    sc = scale(root, MINOR_PENT)
    idx = nearest_index(sc, root + 7)
    for k in range(8):
        idx = min(len(sc) - 1, idx + rng.choice([1, 1, 2]))
        m = sc[idx] if k % 2 == 0 else max(MIDI_MIN, sc[idx] - 12)  # octave jumps
        if k % 3:
            ln.note(m, 2 * s, vel(rng, 65, 110))
        else:
            d = 2 * s - rng.randint(40, 120)
            ln.note(m, d, vel(rng, 65, 110), gap=2 * s - d)
    ln.note(sc[idx], ms(rng, 600, 800), vel(rng, 85, 110))
    return ln


def pick_fast_runs(rng):
    """Fast legato 16th runs across the register, staccato octave 8ths,
    silence."""
    ln = Line(35)
    s = rng.randint(100, 112)
    root = rng.choice([28, 30, 31])
    sc = scale(root, DORIAN)
    i = nearest_index(sc, root)
    top = nearest_index(sc, rng.randint(52, 55))
    up = list(range(i, top + 1))
    run = up + list(reversed(up[:-1]))
    for k in run[:24]:
        ln.note(sc[k], s, vel(rng, 70, 112))
    ln.note(sc[run[min(24, len(run) - 1)]], ms(rng, 400, 600), vel(rng, 85, 110))
    ln.gap_region("silence", rng.randint(1100, 1400))
    ped = root + rng.choice([5, 7])
    for k in range(12):
        m = ped + (12 if k % 4 == 3 else 0)
        d = ms(rng, 80, 150)
        ln.note(m, d, vel(rng, 65, 127), gap=2 * s - d)
    i = nearest_index(sc, 50)
    for k in range(10):
        ln.note(sc[i - k], s, vel(rng, 70, 110))
    ln.note(sc[i - 10] - 12 if sc[i - 10] - 12 >= 28 else sc[i - 10], ms(rng, 900, 1100), vel(rng, 80, 105))
    return ln


def fretless_slides_high(rng):
    """Long notes with glides up to 11 semitones up, an octave glide down,
    slide-ins from below and above, rumble, upper-register notes."""
    ln = Line(36)
    m = rng.randint(38, 42)
    up = rng.randint(8, 11)
    ln.note(m, ms(rng, 1600, 1800), vel(rng, 70, 90), slide=(0, rng.randint(600, 750), rng.randint(160, 240), up))
    m2 = rng.randint(45, 48)
    ln.note(m2, ms(rng, 1000, 1200), vel(rng, 65, 85), gap=rng.randint(30, 80),
            slide=(-2, 0, rng.randint(80, 120), 0))
    m3 = rng.randint(55, 58)
    ln.note(m3, ms(rng, 1700, 1900), vel(rng, 70, 95), slide=(0, rng.randint(500, 650), rng.randint(250, 350), -12))
    ln.gap_region("noise", rng.randint(1700, 1900), colour="rumble", dbfs=-45.0, post=rng.randint(150, 300))
    m4 = rng.randint(40, 44)
    ln.note(m4, ms(rng, 1100, 1300), vel(rng, 60, 85), slide=(3, 0, rng.randint(90, 140), 0))
    ln.note(rng.choice([59, 60]), ms(rng, 1300, 1600), vel(rng, 60, 90), gap=rng.randint(40, 100))
    ln.note(rng.randint(28, 31), ms(rng, 1700, 1900), vel(rng, 75, 95))
    return ln


def slap1_octave_pops(rng):
    """Hard slap riff with octave and double-octave pops, ghost thumbs, loud
    white noise."""
    ln = Line(37)
    s = rng.randint(115, 125)
    for bar, root in enumerate((rng.randint(33, 36), rng.randint(31, 34))):
        # (step, role, length in steps or 0 for a short ghost)
        pattern = [(0, "T", 2), (2, "G", 0), (3, "P", 1), (4, "T", 1), (5, "G", 0), (6, "P2" if bar == 0 else "P", 1),
                   (7, "G", 0), (8, "T", 2), (10, "P", 1), (11, "G", 0), (12, "T", 1), (13, "P5", 1), (14, "P", 2)]
        for j, (step, role, length) in enumerate(pattern):
            nxt = pattern[j + 1][0] if j + 1 < len(pattern) else 16
            room = (nxt - step) * s
            if role == "G":
                d = ms(rng, 80, 95)
                ln.note(root, d, vel(rng, 35, 50), gap=room - d)
                continue
            m = root + {"T": 0, "P": 12, "P2": 24, "P5": 19}[role]
            m = min(m, MIDI_MAX)
            d = min(room, max(NOTE_MS_MIN, length * s - rng.randint(20, 60)))
            ln.note(m, d, vel(rng, 100, 127), gap=room - d)
    ln.gap_region("noise", rng.randint(1500, 1700), colour="white", dbfs=-35.0, post=rng.randint(200, 320))
    root = rng.randint(28, 31)
    for k, off in enumerate((0, 12, 0, 12, 7, 12, 24, 12)):
        d = ms(rng, 90, 200)
        ln.note(root + off, d, vel(rng, 95, 127), gap=2 * s - d)
    ln.note(root, ms(rng, 900, 1100), vel(rng, 105, 125))
    return ln


def slap2_low_soft(rng):
    """Low register down to B0: soft legato 8ths, hard staccato with octave
    jumps, quiet rumble, long low note."""
    ln = Line(38)
    e = rng.randint(220, 260)
    sc = scale(23, MINOR_PENT, 23, 30)
    for k in range(8):
        m = rng.choice(sc)
        if k % 2:
            ln.note(m, e, vel(rng, 30, 55))
        else:
            d = e * 2 if rng.random() < 0.4 else e
            ln.note(m, d, vel(rng, 30, 55), gap=0)
    ln.gap_region("silence", rng.randint(1000, 1200))
    base = rng.choice([23, 24, 26])
    for k in range(10):
        m = base + (12 if k % 3 == 2 else 0) + (rng.choice([0, 5, 7]) if k % 3 == 1 else 0)
        d = ms(rng, 80, 140)
        ln.note(m, d, vel(rng, 100, 127), gap=e - d)
    ln.gap_region("noise", rng.randint(1500, 1700), colour="rumble", dbfs=-50.0, post=rng.randint(120, 250))
    ln.note(rng.randint(23, 26), ms(rng, 1700, 2000), vel(rng, 60, 80))
    return ln


def synth1_glides_runs(rng):
    """Low synth sustains down to B0, a legato 16th run, an octave glide down
    to the bottom, white noise, a slide-in from below, staccato notes."""
    ln = Line(39)
    ln.note(rng.randint(23, 26), ms(rng, 1700, 2000), vel(rng, 70, 90), gap=rng.randint(60, 120))
    s = rng.randint(95, 110)
    sc = scale(rng.choice([28, 29]), MINOR_PENT)
    i = nearest_index(sc, 28)
    for k in range(12):
        idx = i + [0, 1, 2, 3, 4, 5, 4, 3, 5, 6, 7, 8][k]
        ln.note(sc[idx], s, vel(rng, 55, 112))
    ln.note(35, ms(rng, 1400, 1600), vel(rng, 75, 95), slide=(0, rng.randint(450, 550), rng.randint(220, 300), -12))
    ln.gap_region("noise", rng.randint(1700, 1900), colour="white", dbfs=-45.0, post=rng.randint(150, 250))
    m = rng.randint(31, 34)
    ln.note(m, ms(rng, 1000, 1200), vel(rng, 70, 90), gap=rng.randint(100, 200), slide=(-5, 0, rng.randint(120, 180), 0))
    for k in range(6):
        d = ms(rng, 100, 180)
        ln.note(m + (12 if k % 2 else 0), d, vel(rng, 60, 115), gap=250 - d)
    ln.note(rng.randint(23, 25), ms(rng, 1200, 1500), vel(rng, 70, 90))
    return ln


def synth2_program_changes(rng):
    """Sparse upper-register synth notes, then pick and slap 2 after program
    changes; silence and loud rumble."""
    ln = Line(40)
    for k in range(4):
        d = ms(rng, 300, 900)
        ln.note(rng.randint(50, 60), d, vel(rng, 40, 120), gap=rng.choice([0, rng.randint(100, 300)]))
    ln.gap_region("silence", rng.randint(1100, 1300))
    ln.program_change(35)
    base = rng.randint(33, 38)
    for k in range(5):
        d = ms(rng, 80, 200)
        ln.note(base + (12 if k % 2 else 0), d, vel(rng, 70, 127), gap=rng.randint(150, 300))
    ln.gap_region("noise", rng.randint(1700, 1900), colour="rumble", dbfs=-40.0, post=rng.randint(200, 350))
    ln.program_change(38)
    ln.note(rng.randint(28, 32), ms(rng, 600, 800), vel(rng, 70, 100))
    ln.note(rng.randint(40, 45), ms(rng, 300, 500), vel(rng, 70, 100))
    ln.note(rng.randint(26, 30), ms(rng, 1800, 2000), vel(rng, 80, 110))
    return ln


LINES = [
    ("acoustic_upper_walk", 48000, acoustic_upper_walk,
     "acoustic bass, walking quarters up to the upper register, half notes, long low note, silence",
     "walking quarters climbing to the upper register, half notes up high; silence"),
    ("finger_ghost_groove", 44100, finger_ghost_groove,
     "finger bass, 16th groove with ghost notes and octave jumps, white noise only, climbing line",
     "16th groove with ghost notes (velocity 30-45, 80-100 ms) and octave jumps; white noise at -40 dBFS"),
    ("pick_fast_runs", 48000, pick_fast_runs,
     "pick bass, fast legato 16th runs, staccato pedal 8ths with octaves, silence",
     "fast legato 16th runs up to the upper register and back, staccato pedal 8ths; silence"),
    ("fretless_slides_high", 44100, fretless_slides_high,
     "fretless bass, long notes with wide pitch-bend slides, upper register, rumble",
     "long notes, glides of up to 11 semitones up and an octave down, slide-ins from below and above; rumble at -45 dBFS"),
    ("slap1_octave_pops", 48000, slap1_octave_pops,
     "slap bass 1, hard riff with octave and double-octave pops, ghost notes, loud white noise",
     "hard riff with octave and double-octave pops, ghost thumbs; white noise at -35 dBFS"),
    ("slap2_low_soft", 44100, slap2_low_soft,
     "slap bass 2, low register down to B0, soft legato and hard staccato, quiet rumble, silence",
     "low register: soft legato 8ths (velocity 30-55), hard staccato with octave jumps; silence; rumble at -50 dBFS"),
    ("synth1_glides_runs", 48000, synth1_glides_runs,
     "synth bass 1, low sustains, legato 16th run, octave glide down, slide-in, white noise",
     "long low notes, legato 16th run, octave glide down to B0, slide-in from below, staccato octaves; white noise at -45 dBFS"),
    ("synth2_program_changes", 44100, synth2_program_changes,
     "program changes 40/35/38, sparse upper-register notes, staccato octaves, silence, loud rumble",
     "program changes, sparse upper-register notes, staccato octaves, long low note; silence; rumble at -40 dBFS"),
]


# ---------------------------------------------------------------- rendering

def ensure_tools():
    if shutil.which("fluidsynth") and os.path.exists(SF2):
        return
    cmd = ["apt-get", "install", "-y", "--no-install-recommends", "fluidsynth", "fluid-soundfont-gm"]
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.call(prefix + cmd, env=env) != 0:
        subprocess.check_call(prefix + ["apt-get", "update"], env=env)
        subprocess.check_call(prefix + cmd, env=env)
    if not (shutil.which("fluidsynth") and os.path.exists(SF2)):
        sys.exit("fluidsynth or %s still missing" % SF2)


def fluidsynth_version():
    out = subprocess.run(["fluidsynth", "--version"], capture_output=True, text=True).stdout
    for word in out.split():
        if word[:1].isdigit():
            return word
    return "unknown"


def render(mid_path, rate, gain, workdir):
    """Float stereo render of a MIDI file, summed to mono (list of floats)."""
    raw = os.path.join(workdir, "render.raw")
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", str(gain), "-r", str(rate), "-R", "0", "-C", "0",
                    "-T", "raw", "-O", "float", "-E", "little", "-F", raw, SF2, mid_path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    data = array.array("f")
    with open(raw, "rb") as f:
        data.frombytes(f.read())
    if sys.byteorder != "little":
        data.byteswap()
    os.remove(raw)
    left, right = data[0::2], data[1::2]
    return [(a + b) * 0.5 for a, b in zip(left, right)]


def add_noise(mono, rate, regions, seed):
    """Add the noise rows: Gaussian white, or white through two one-pole
    low-passes at 150 Hz ("rumble"); exact RMS over the row, 20 ms raised-
    cosine fades outside it."""
    for k, (row_on, row_off, colour, dbfs) in enumerate(regions):
        rng = random.Random(seed * 1000 + k)
        a = round(row_on * rate / 1000)
        b = round(row_off * rate / 1000)
        fade = round(FADE_MS * rate / 1000)
        warm = round(0.2 * rate) if colour == "rumble" else 0
        n = (b - a) + 2 * fade
        x = [rng.gauss(0.0, 1.0) for _ in range(n + warm)]
        if colour == "rumble":
            c = 1.0 - math.exp(-2.0 * math.pi * 150.0 / rate)
            for _ in range(2):
                y = 0.0
                for i in range(len(x)):
                    y += c * (x[i] - y)
                    x[i] = y
        elif colour != "white":
            raise ValueError(colour)
        x = x[warm:]
        body = x[fade:fade + (b - a)]
        scale_ = 10.0 ** (dbfs / 20.0) / math.sqrt(sum(v * v for v in body) / len(body))
        for i in range(n):
            g = scale_
            if i < fade:
                g *= 0.5 - 0.5 * math.cos(math.pi * i / fade)
            elif i >= n - fade:
                g *= 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / fade)
            j = a - fade + i
            if 0 <= j < len(mono):
                mono[j] += g * x[i]


def to_pcm16(mono):
    out = array.array("h", bytes(2 * len(mono)))
    clipped = 0
    for i, v in enumerate(mono):
        q = int(round(v * 32767.0))
        if q > 32767 or q < -32768:
            clipped += 1
            q = max(-32768, min(32767, q))
        out[i] = q
    return out, clipped


def write_wav(path, rate, pcm):
    if sys.byteorder != "little":
        pcm = array.array("h", pcm)
        pcm.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def write_csv(path, rows):
    with open(path, "w", newline="") as f:
        f.write("onset_s,offset_s,midi,f0_hz,kind,f0_end_hz,velocity,program\n")
        for r in rows:
            f.write("%.3f,%.3f,%d,%.4f,%s,%.4f,%d,%s\n" % (
                r["on"] / 1000, r["off"] / 1000, r["midi"], r["f0"], r["kind"], r["f0_end"], r["vel"],
                "" if r["program"] is None else r["program"]))


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()


# ---------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--out", required=True, help="output folder (created)")
    ap.add_argument("--prefix", default="hold", help="file name prefix (default hold: hold01_..., hold02_...)")
    ap.add_argument("--set-name", default="holdout", help="set name in CORPUS_INFO.txt (default holdout)")
    ap.add_argument("--gain", type=float, default=1.0, help="fluidsynth master gain (default 1.0)")
    ap.add_argument("--twice", action="store_true", help="render every file twice and fail if the two differ")
    args = ap.parse_args()

    ensure_tools()
    version = fluidsynth_version()
    os.makedirs(args.out, exist_ok=True)
    set_name = args.set_name
    manifest = []
    table = []
    glides = []
    peaks = []
    total_s = 0.0
    with tempfile.TemporaryDirectory() as work:
        for k, (suffix, rate, build, desc, content) in enumerate(LINES, start=1):
            name = "%s%02d_%s" % (args.prefix, k, suffix)
            rng = random.Random("%d/%s" % (args.seed, suffix))
            ln = build(rng).finish()
            mid = os.path.join(args.out, name + ".mid")
            with open(mid, "wb") as f:
                f.write(ln.midi_bytes())
            write_csv(os.path.join(args.out, name + ".csv"), ln.rows)

            frames = round(ln.duration_ms * rate / 1000)
            mono = render(mid, rate, args.gain, work)
            if args.twice and render(mid, rate, args.gain, work) != mono:
                sys.exit("%s: two renders differ" % name)
            mono = (mono + [0.0] * frames)[:frames]
            add_noise(mono, rate, ln.noise, args.seed * 100 + k)
            pcm, clipped = to_pcm16(mono)
            if clipped:
                sys.exit("%s: %d samples clipped; lower --gain" % (name, clipped))
            wav = os.path.join(args.out, name + ".wav")
            write_wav(wav, rate, pcm)

            peak = max(abs(v) for v in pcm)
            peak_db = 20 * math.log10(peak / 32767) if peak else -math.inf
            peaks.append(peak_db)
            notes_ms = [off - on for on, off, _, _, _ in ln.notes]
            pitched = [r for r in ln.rows if r["kind"] in ("note", "slide")]
            midis = [r["midi"] for r in pitched]
            glides += [abs(12 * math.log2(r["f0_end"] / r["f0"])) for r in ln.rows if r["kind"] == "slide"]
            vels = [v for _, _, _, v, _ in ln.notes]
            progs_used = []
            for _, _, _, _, p in ln.notes:
                if p not in progs_used:
                    progs_used.append(p)
            dur_s = ln.duration_ms / 1000
            total_s += dur_s
            manifest.append([
                name + ".wav", rate, "%.3f" % dur_s, " ".join(str(p) for p in sorted(progs_used)),
                os.path.basename(SF2), len(ln.notes), sum(r["kind"] == "slide" for r in ln.rows),
                min(midis), max(midis), min(notes_ms), max(notes_ms), min(vels), max(vels),
                "%.2f" % (sum(r["off"] - r["on"] for r in ln.rows if r["kind"] == "silence") / 1000),
                "%.2f" % (sum(r["off"] - r["on"] for r in ln.rows if r["kind"] == "noise") / 1000),
                "%.2f" % (20 * math.log10(args.gain)), desc, sha256(wav)])
            if len(progs_used) == 1:
                prog_text = "%d %s" % (progs_used[0], PROGRAM_NAMES[progs_used[0]])
            else:
                prog_text = ", ".join(str(p) for p in progs_used)
            table.append("| %s | %d | %s | %d-%d | %.1f | %d | %s |" % (
                name, rate, prog_text, min(midis), max(midis), dur_s, len(ln.notes), content))
            print("%-32s %5d Hz %6.3f s %3d notes peak %6.1f dBFS" % (name, rate, dur_s, len(ln.notes), peak_db))

    with open(os.path.join(args.out, "manifest.csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["file", "sample_rate", "duration_s", "programs", "soundfont", "notes", "slides", "midi_min",
                    "midi_max", "note_ms_min", "note_ms_max", "vel_min", "vel_max", "silence_s", "noise_s",
                    "gain_db", "description", "sha256"])
        w.writerows(manifest)
    with open(os.path.join(args.out, "CORPUS_INFO.txt"), "w") as f:
        f.write("set=%s seed=%d fluidsynth=%s gain=%s bend_range=%d\n" % (
            set_name, args.seed, version, repr(args.gain), BEND_RANGE))
    write_readme(args, version, table, peaks, total_s, manifest, glides)


NOTE_NAMES = ("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B")


def note_name(m):
    return "%s%d %.0f Hz" % (NOTE_NAMES[m % 12], m // 12 - 1, f0_of(m))


def write_readme(args, version, table, peaks, total_s, manifest, glides):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.relpath(os.path.abspath(args.out), repo)
    if out.startswith(".."):
        out = args.out
    all_midi = [int(r[7]) for r in manifest] + [int(r[8]) for r in manifest]
    note_ms = [int(r[9]) for r in manifest] + [int(r[10]) for r in manifest]
    vels = [int(r[11]) for r in manifest] + [int(r[12]) for r in manifest]
    text = """# Bass fixtures with ground truth (held-out set)

%(n)d recordings of monophonic bass lines with exact note-level ground truth,
kept separate from the dev set in `../bass/`: nothing in the pitch tracker is
tuned on them; they are for checking that what was tuned on the dev set holds
on lines it has not seen. They were written by
`scripts/render-bass-lines.py --seed %(seed)d --out %(out)s`
as General MIDI and rendered with the FluidR3_GM SoundFont through fluidsynth
%(ver)s. Together they cover the eight GM bass programs 33-40, MIDI notes
%(mlo)d-%(mhi)d (%(nlo)s to %(nhi)s, C4 = 60), note lengths %(dlo)d ms to %(dhi).1f s,
velocities %(vlo)d-%(vhi)d, legato and staccato playing, octave jumps, fast 16th
runs, soft short ghost notes, pitch-bend slides (glides of up to %(gmax).0f
semitones, slide-ins), stretches of silence and of noise only.

All audio is mono 16-bit PCM WAV at 48 kHz or 44.1 kHz, %(total).0f s in total.

## Files

For each recording `NAME`:

- `NAME.wav`: the audio.
- `NAME.csv`: the ground truth.
- `NAME.mid`: the MIDI file that was rendered (1 tick = 1 ms).

And for the set: `manifest.csv` (one row per file: rate, programs, note range,
note lengths, velocities, seconds of silence and noise, gain, SHA-256 of the
WAV) and `CORPUS_INFO.txt` (seed, synthesiser version, render gain, bend range).

| file | rate | GM program | MIDI | s | notes | content |
|---|---|---|---|---|---|---|
%(table)s

## Ground truth

Same format and rules as the dev set (see `../bass/README.md`): one row per
region, in time order, never overlapping, with the columns
`onset_s,offset_s,midi,f0_hz,kind,f0_end_hz,velocity,program` and the kinds
`note`, `slide`, `silence` and `noise`.

- A legato note's offset equals the next note's onset.
- Slides: the pitch wheel (range ±%(bend)d semitones, set with RPN 0 at the
  start of every file) moves every 5 ms, linearly in cents from `f0_hz` to
  `f0_end_hz`; `midi` is the note reached. A note with a slide is split into
  note, slide and note rows (a slide-in has no first note row); the note row
  after a glide has the bent pitch, including the wheel's 14-bit quantisation
  (under 0.1 cent). Upward glides stay within 11 semitones, which keeps that
  quantisation under 0.1 cent.
- Silence and noise rows start at least 0.5 s after the previous note-off and
  end at least 0.1 s before the next note-on. Silence is digital silence.
  Noise is `white` (Gaussian) or `rumble` (white through two one-pole
  low-passes at 150 Hz) at the stated RMS level over the row, with 20 ms fades
  that lie outside the row.
- Times not covered by any row are release tails; they are not scored.

## Levels

Rendered with reverb and chorus off and a master gain of %(gain)s, summed to
mono from fluidsynth's 32-bit float output and rounded to 16 bits without
dither, not normalised (peaks between %(plo).1f and %(phi).1f dBFS). Noise
levels are absolute (dBFS RMS), generated with fixed seeds.

## Regenerating

`scripts/render-bass-lines.py --seed %(seed)d --out %(out)s`
installs fluidsynth and fluid-soundfont-gm with apt-get if they are missing,
and rewrites every file here. The MIDI, the ground truth and the noise depend
only on the seed; with the same fluidsynth and SoundFont the WAVs come out bit
for bit the same (compare the SHA-256 column of `manifest.csv`; `--twice`
renders each file twice and stops if the renders differ).

## Licence

%(licence)s
The bass lines, MIDI files, ground truth and noise were generated for this
project.
""" % dict(n=len(table), seed=args.seed, out=out, nlo=note_name(min(all_midi)), nhi=note_name(max(all_midi)), gmax=max(glides + [0]), ver=version, mlo=min(all_midi), mhi=max(all_midi),
           dlo=min(note_ms), dhi=max(note_ms) / 1000, vlo=min(vels), vhi=max(vels), total=total_s,
           table="\n".join(table), bend=BEND_RANGE, gain=repr(args.gain), plo=min(peaks), phi=max(peaks),
           licence=LICENCE)
    with open(os.path.join(args.out, "README.md"), "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
