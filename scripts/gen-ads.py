#!/usr/bin/env python3
"""Writes the stand-in ad networks' creatives and the sample feed's promotion images
into content/ads/: one picture per network (a landscape in the network's colours that
the window draws under its own headline) and three promotion pictures.

    scripts/gen-ads.py            # writes into content/ads/
    scripts/gen-ads.py --check    # fails if the committed files differ
"""
import math
import sys

import generated
import png_file

ROOT = generated.ROOT
OUT = ROOT / "content/ads"

NETWORKS = {  # sky top, sky bottom, hills
    "admob": ((40, 90, 200), (150, 200, 255), (30, 120, 60)),
    "applovin": ((20, 40, 90), (90, 140, 220), (20, 60, 110)),
    "chartboost": ((90, 40, 20), (250, 170, 90), (120, 70, 30)),
    "audience": ((30, 50, 110), (120, 170, 250), (50, 80, 160)),
    "kesto": ((60, 20, 80), (230, 120, 170), (90, 30, 90)),
    "vungle": ((10, 70, 60), (120, 230, 200), (20, 110, 80)),
}
PROMOS = {
    "promo-kite.png": ((250, 200, 80), (220, 60, 60)),
    "promo-river.png": ((60, 160, 230), (20, 60, 120)),
    "promo-forest.png": ((90, 200, 110), (20, 80, 40)),
}


def png(width, height, pixel):
    """pixel(x, y): the (r, g, b) bytes of a pixel."""
    return png_file.png(width, height, (bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height)),
                        alpha=False)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def creative(top, bottom, hills, w=640, h=360):
    sun = (w * 0.74, h * 0.34, h * 0.12)
    def pixel(x, y):
        c = mix(top, bottom, y / (h - 1))
        if math.hypot(x - sun[0], y - sun[1]) < sun[2]:
            c = mix(c, (255, 240, 190), 0.85)
        ridge = h * 0.62 + 22 * math.sin(x / 53.0) + 12 * math.sin(x / 17.0 + 1.3)
        if y > ridge:
            c = mix(hills, (10, 20, 10), (y - ridge) / (h - ridge) * 0.6)
        # A bird of prey in the sky: a shallow V.
        bx, by = x - w * 0.32, y - h * 0.3
        if abs(by + abs(bx) * 0.35) < 3 and abs(bx) < 46:
            c = (25, 25, 30)
        return c
    return png(w, h, pixel)


def promo(a, b, s=256):
    def pixel(x, y):
        t = (math.sin(x / 19.0) + math.cos(y / 23.0) + 2) / 4
        c = mix(a, b, t)
        if math.hypot(x - s / 2, y - s / 2) < s * 0.22:
            c = mix(c, (255, 255, 255), 0.7)
        return c
    return png(s, s, pixel)


def outputs():
    out = {OUT / (name + ".png"): creative(*colours) for name, colours in NETWORKS.items()}
    out.update({OUT / name: promo(*colours) for name, colours in PROMOS.items()})
    return out


if __name__ == "__main__":
    sys.exit(generated.main(__doc__, outputs))
