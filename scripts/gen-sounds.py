#!/usr/bin/env python3
"""Writes the game's sounds into content/sounds/*.ogg: synthesised here (Python's
standard library makes the samples) and encoded with oggenc (vorbis-tools), mono at
22050 Hz. Deterministic: a fixed random seed per sound and a fixed stream serial.

    scripts/gen-sounds.py            # writes into content/sounds/
    scripts/gen-sounds.py --check    # fails if the committed files differ
"""
import math
import random
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import generated

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "content" / "sounds"
RATE = 22050
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(buf, sound, at=0.0, gain=1.0):
    start = int(at * RATE)
    if len(buf) < start + len(sound):
        buf.extend([0.0] * (start + len(sound) - len(buf)))
    for i, s in enumerate(sound):
        buf[start + i] += s * gain
    return buf


def envelope(n, attack, release, curve=1.0):
    a, r = max(int(attack * RATE), 1), max(int(release * RATE), 1)
    out = []
    for i in range(n):
        e = min(1.0, i / a) * min(1.0, (n - i) / r)
        out.append(e ** curve)
    return out


def tone(freq, seconds, harmonics=(1.0,), decay=0.0, attack=0.005, release=0.02, glide=0.0, vibrato=(0, 0)):
    """A pitched note: harmonics' levels, exponential decay per second, a pitch glide
    (ratio reached at the end) and vibrato (rate Hz, depth ratio)."""
    n = int(seconds * RATE)
    env = envelope(n, attack, release)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + glide * t / seconds) * (1 + vibrato[1] * math.sin(TAU * vibrato[0] * t))
        phase += TAU * f / RATE
        s = sum(h * math.sin(phase * (k + 1)) for k, h in enumerate(harmonics))
        out.append(s * env[i] * math.exp(-decay * t))
    return out


def noise(seconds, rng, low=0.0, high=1.0, attack=0.005, release=0.05, decay=0.0):
    """Filtered noise: a one-pole low-pass (high: 0..1 of the band kept) minus a
    slower one (low), which leaves a band."""
    n = int(seconds * RATE)
    env = envelope(n, attack, release)
    out, lp1, lp2 = [], 0.0, 0.0
    for i in range(n):
        x = rng.uniform(-1, 1)
        lp1 += high * (x - lp1)
        lp2 += low * (x - lp2)
        out.append((lp1 - lp2) * env[i] * math.exp(-decay * i / RATE))
    return out


def normalise(buf, peak=0.8):
    m = max((abs(s) for s in buf), default=0.0)
    return [s * peak / m for s in buf] if m > 0 else buf


def loop_fade(buf, seconds=0.05):
    """Crossfades the end into the start so that a loop has no click."""
    k = int(seconds * RATE)
    for i in range(k):
        w = i / k
        buf[i] = buf[i] * w + buf[len(buf) - k + i] * (1 - w)
    return buf[:len(buf) - k]


# ------------------------------------------------------------------ the sounds

def wing_beat(rng):
    return normalise(noise(0.22, rng, low=0.01, high=0.25, attack=0.02, release=0.15, decay=6), 0.7)


def bird_call(rng):
    buf = []
    for k, (f, at) in enumerate(((1900, 0.0), (1700, 0.28))):
        mix_into(buf, tone(f, 0.32, (1.0, 0.3, 0.1), decay=3, glide=-0.35, vibrato=(28, 0.02)), at)
    return normalise(buf)


def eat(rng):
    buf = []
    for k in range(5):
        mix_into(buf, noise(0.07, rng, low=0.05, high=0.6, attack=0.002, release=0.05, decay=25), k * 0.18)
    return normalise(buf, 0.6)


def hit(rng):
    thump = tone(90, 0.25, (1.0, 0.5), decay=14, glide=-0.5)
    return normalise(mix_into(thump, noise(0.12, rng, low=0.02, high=0.5, decay=20), 0, 0.6))


def strike(rng):
    whoosh = noise(0.35, rng, low=0.05, high=0.5, attack=0.2, release=0.05)
    return normalise(mix_into(whoosh, hit(rng), 0.3, 0.8))


def coin(rng):
    buf = tone(1318, 0.12, (1.0, 0.3), decay=8)
    return normalise(mix_into(buf, tone(1975, 0.35, (1.0, 0.25), decay=7), 0.08))


def click(rng):
    return normalise(tone(1500, 0.04, (1.0,), decay=60, attack=0.001, release=0.01), 0.5)


def success(rng):
    buf = []
    for k, f in enumerate((523, 659, 784, 1046)):
        mix_into(buf, tone(f, 0.5, (1.0, 0.4, 0.15), decay=4), k * 0.12)
    return normalise(buf)


def failure(rng):
    buf = []
    for k, f in enumerate((392, 330, 262)):
        mix_into(buf, tone(f, 0.45, (1.0, 0.5, 0.2), decay=3), k * 0.2)
    return normalise(buf, 0.7)


def splash(rng):
    return normalise(noise(0.6, rng, low=0.02, high=0.7, attack=0.005, release=0.3, decay=5))


def land(rng):
    return normalise(noise(0.25, rng, low=0.005, high=0.15, attack=0.005, release=0.15, decay=10), 0.6)


def drink(rng):
    buf = []
    for k in range(4):
        mix_into(buf, tone(500 + 80 * k, 0.08, (1.0,), decay=20, glide=0.6), k * 0.22)
    return normalise(buf, 0.5)


def wind(rng):
    # Slowly swelling band of noise: 6 s, looped.
    n = 6 * RATE
    base = noise(6.0, rng, low=0.003, high=0.03, attack=0.01, release=0.01)
    return normalise(loop_fade([s * (0.6 + 0.4 * math.sin(TAU * i / n)) for i, s in enumerate(base)]), 0.5)


def water(rng):
    buf = noise(4.0, rng, low=0.01, high=0.2, attack=0.01, release=0.01)
    for k in range(14):
        mix_into(buf, tone(rng.uniform(600, 1400), 0.06, (1.0,), decay=30, glide=0.8), rng.uniform(0, 3.8), 0.3)
    return normalise(loop_fade(buf), 0.45)


def squeak(rng):
    return normalise(tone(2600, 0.15, (1.0, 0.2), decay=6, glide=0.3, vibrato=(40, 0.03)), 0.6)


def deer_call(rng):
    return normalise(tone(700, 0.5, (1.0, 0.5, 0.3), decay=2, glide=-0.4, vibrato=(6, 0.02)), 0.7)


def wolf_howl(rng):
    return normalise(tone(420, 1.6, (1.0, 0.35, 0.1), attack=0.25, release=0.5, glide=0.4, vibrato=(5, 0.015)))


def snake_hiss(rng):
    return normalise(noise(0.8, rng, low=0.3, high=0.95, attack=0.05, release=0.3), 0.5)


def rex_roar(rng):
    growl = tone(70, 1.4, (1.0, 0.8, 0.6, 0.4, 0.3), attack=0.1, release=0.5, vibrato=(23, 0.06))
    return normalise(mix_into(growl, noise(1.4, rng, low=0.01, high=0.2, attack=0.1, release=0.5), 0, 0.5))


def kangaroo_grunt(rng):
    return normalise(tone(160, 0.3, (1.0, 0.6, 0.3), decay=5, glide=-0.2, vibrato=(30, 0.05)), 0.7)


def chick_chirp(rng):
    buf = []
    for k in range(3):
        mix_into(buf, tone(3200, 0.08, (1.0,), decay=10, glide=-0.25), k * 0.13)
    return normalise(buf, 0.6)


def bite(rng):
    return normalise(mix_into(noise(0.1, rng, low=0.05, high=0.7, decay=30), tone(180, 0.1, (1.0, 0.5), decay=30)))


def buzz(rng):
    return normalise(tone(160, 0.6, (1.0, 0.7, 0.5, 0.4, 0.3), attack=0.05, release=0.2, vibrato=(9, 0.04)), 0.5)


def creature_hit(rng):
    return normalise(mix_into(tone(260, 0.2, (1.0, 0.4), decay=12, glide=-0.3), noise(0.1, rng, 0.02, 0.5, decay=30)))


def creature_death(rng):
    return normalise(tone(330, 0.9, (1.0, 0.5, 0.25), attack=0.02, release=0.4, glide=-0.6, vibrato=(7, 0.03)), 0.7)


def growl(rng):
    g = tone(95, 0.8, (1.0, 0.7, 0.5, 0.3), attack=0.1, release=0.3, vibrato=(27, 0.08))
    return normalise(mix_into(g, noise(0.8, rng, 0.01, 0.15, attack=0.1, release=0.3), 0, 0.4), 0.7)


def rival_call(rng):
    return normalise(tone(1300, 0.5, (1.0, 0.4, 0.2), decay=2, glide=-0.3, vibrato=(22, 0.03)))


def screech(rng):
    s = tone(2300, 0.45, (1.0, 0.6, 0.4), attack=0.01, release=0.2, glide=-0.25, vibrato=(35, 0.04))
    return normalise(mix_into(s, noise(0.45, rng, 0.2, 0.9, release=0.2), 0, 0.25))


# Pentatonic music loops: a plucked melody over a soft pad, eight bars.
SCALE = [0, 2, 4, 7, 9, 12, 14, 16]


def door_break(rng):
    """Wood giving way: a sharp crack, splintering, and the leaf's heavy thump on the ground."""
    out = silence(1.1)
    mix_into(out, noise(0.08, rng, 0.05, 0.9, decay=25), 0.0, 1.0)
    for k in range(6):
        mix_into(out, noise(0.05, rng, 0.1, 0.7, decay=40), 0.05 + 0.06 * k + rng.uniform(0, 0.03), 0.5)
    mix_into(out, tone(70, 0.35, (1.0, 0.6, 0.3), decay=9), 0.62, 0.9)
    mix_into(out, noise(0.3, rng, 0.01, 0.2, decay=10), 0.62, 0.6)
    return normalise(out, 0.8)


def music(rng, root, chords, tempo, bars=8):
    beat = 60.0 / tempo
    buf = silence(bars * 4 * beat)
    for bar in range(bars):
        chord = chords[bar % len(chords)]
        for note in chord:
            f = root * 2 ** ((note - 12) / 12)
            mix_into(buf, tone(f, 4 * beat, (1.0, 0.2), attack=0.4, release=0.6), bar * 4 * beat, 0.12)
        for step in range(8):
            if rng.random() < 0.3:
                continue
            f = root * 2 ** (rng.choice(SCALE) / 12)
            mix_into(buf, tone(f, beat * 0.9, (1.0, 0.45, 0.2), decay=5), (bar * 8 + step) * beat / 2, 0.3)
    return normalise(buf, 0.6)


def music_menu(rng):
    return music(rng, 294, [[0, 4, 7], [-3, 0, 4], [5, 9, 12], [7, 11, 14]], 84)


def music_play(rng):
    return music(rng, 330, [[0, 4, 7], [5, 9, 12], [-3, 0, 4], [7, 11, 14]], 100)


SOUNDS = {
    "WingBeat": wing_beat, "BirdCall": bird_call, "Eat": eat, "Hit": hit, "Strike": strike, "Coin": coin,
    "Click": click, "Success": success, "Failure": failure, "Splash": splash, "Land": land, "Drink": drink,
    "Wind": wind, "Water": water, "ChickChirp": chick_chirp,
    # The creatures' calls, by the names their templates give them.
    "RabbitAlarm": squeak, "DeerAlarm": deer_call, "Howl": wolf_howl, "Hiss": snake_hiss, "Roar": rex_roar,
    "Grunt": kangaroo_grunt, "Bite": bite, "Buzz": buzz, "CreatureHit": creature_hit,
    "CreatureDeath": creature_death, "Growl": growl, "RivalCall": rival_call, "Screech": screech,
    "MusicMenu": music_menu, "MusicPlay": music_play, "DoorBreak": door_break,
}


def encode(samples, tmp):
    wav = Path(tmp) / "s.wav"
    ogg = Path(tmp) / "s.ogg"
    with wave.open(str(wav), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    subprocess.run(["oggenc", "-Q", "-q", "1", "-s", "20240612", "-o", str(ogg), str(wav)], check=True)
    return ogg.read_bytes()


def outputs():
    wanted = {}
    with tempfile.TemporaryDirectory() as tmp:
        for k, (name, make) in enumerate(SOUNDS.items()):
            wanted[OUT / (name + ".ogg")] = encode(make(random.Random(1000 + k)), tmp)
    return wanted


if __name__ == "__main__":
    sys.exit(generated.main(__doc__, outputs, prune=(OUT, "*.ogg"),
                            summary=lambda w: f"wrote {len(w)} sounds, {sum(len(d) for d in w.values()) // 1024} KiB"))
