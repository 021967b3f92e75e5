"""The world's props: trees, a bush, rocks, the home, nests, the drop-point marker,
the sellers with their stall, a door and a piece of meat to carry. Static models
(no skeleton), standing on y = 0 with their front along +Z.
"""
import math
import random

from gltf_writer import Figure, shade

BARK = (0.42, 0.3, 0.2)


def jitter(rgb, rng, k=0.08):
    """The colour a little lighter or darker."""
    m = 1 + rng.uniform(-k, k)
    return tuple(min(max(c * m, 0), 1) for c in rgb)


def pine():
    f = Figure("TreePine")
    f.cone(None, (0, 0, 0), (0, 1.6, 0), 0.22, 0.14, BARK, segs=6)
    green = (0.16, 0.4, 0.22)
    for i, (y, r, h) in enumerate(((1.2, 1.5, 2.2), (2.4, 1.15, 1.9), (3.5, 0.8, 1.6), (4.5, 0.45, 1.2))):
        f.cone(None, (0, y, 0), (0, y + h, 0), r, 0.0, shade(green, 1 + 0.07 * i), segs=7)
    return f


def oak():
    f = Figure("TreeOak")
    f.cone(None, (0, 0, 0), (0, 2.2, 0), 0.3, 0.2, BARK, segs=6)
    f.cone(None, (0, 1.8, 0), (0.8, 2.8, 0.2), 0.14, 0.08, BARK, segs=5)
    f.cone(None, (0, 1.9, 0), (-0.7, 2.9, -0.3), 0.14, 0.08, BARK, segs=5)
    rng = random.Random(7)
    leaf = (0.3, 0.5, 0.2)
    for c, r in (((0, 3.3, 0), 1.5), ((0.9, 3.0, 0.3), 1.0), ((-0.8, 3.1, -0.3), 1.05), ((0.1, 4.1, -0.2), 1.0)):
        f.blob(None, c, (r, r * 0.8, r), jitter(leaf, rng), rings=4, segs=7)
    return f


def birch():
    f = Figure("TreeBirch")
    f.cone(None, (0, 0, 0), (0, 3.2, 0), 0.15, 0.1, (0.88, 0.86, 0.8), segs=6)
    for y in (0.6, 1.3, 2.1):
        f.box(None, (0, y, 0), (0.31, 0.06, 0.31), (0.15, 0.13, 0.12))
    rng = random.Random(11)
    for c, r in (((0, 3.6, 0), 0.9), ((0.4, 3.0, 0.2), 0.6), ((-0.35, 3.2, -0.1), 0.65)):
        f.blob(None, c, (r * 0.9, r * 1.3, r * 0.9), jitter((0.55, 0.66, 0.25), rng), rings=4, segs=6)
    return f


def bush():
    f = Figure("Bush")
    rng = random.Random(3)
    for c, r in (((0, 0.45, 0), 0.6), ((0.45, 0.35, 0.1), 0.42), ((-0.4, 0.35, -0.1), 0.45), ((0.1, 0.35, 0.45), 0.38)):
        f.blob(None, c, (r, r * 0.8, r), jitter((0.26, 0.46, 0.2), rng), rings=3, segs=6)
    return f


def rock(name, seed, size):
    f = Figure(name)
    rng = random.Random(seed)
    grey = (0.52, 0.5, 0.47)
    # A lumpy faceted blob: rings of points pushed in and out at random.
    rings, segs = 4, 7
    pts = {}
    for i in range(rings + 1):
        # A dome from the top down to its widest ring, which reaches a little below the
        # ground so that it sits in it like a boulder on a slope too (a rock that narrows
        # to its foot shows its dark underside and seems to float).
        th = 0.5 * math.pi * i / rings
        for j in range(segs):
            ph = 2 * math.pi * j / segs
            k = 1 + rng.uniform(-0.18, 0.18)
            pts[i, j] = (size[0] * k * math.sin(th) * math.cos(ph), size[1] * (1.1 * math.cos(th) - 0.1) * k,
                         size[2] * k * math.sin(th) * math.sin(ph))
    top, bottom = (0, size[1], 0), (0, -0.1 * size[1], 0)
    for i in range(rings):
        for j in range(segs):
            a, b = pts[i, j], pts[i, (j + 1) % segs]
            c, d = pts[i + 1, (j + 1) % segs], pts[i + 1, j]
            col = jitter(grey, rng, 0.12)
            if i == 0:
                f.tri(top, c, d, col, None)
            else:
                f.quad(a, b, c, d, col, None)
    for j in range(segs):
        f.tri(pts[rings, j], pts[rings, (j + 1) % segs], bottom, jitter(grey, rng, 0.12), None)
    return f


def home():
    f = Figure("Home")
    wood, dark, roof = (0.55, 0.38, 0.22), (0.32, 0.22, 0.14), (0.62, 0.25, 0.18)
    f.box(None, (0, 1.2, 0), (4.0, 2.4, 3.2), wood)
    f.box(None, (0, 0.1, 0), (4.4, 0.2, 3.6), (0.45, 0.42, 0.38))
    # Roof: two sloping boards and the gables.
    for s in (1, -1):
        f.box(None, (0, 3.05, s * 0.9), (4.6, 0.15, 2.3), roof, rot=(s * 33, 0, 0))
    for x in (-2.0, 2.0):
        f.tri((x, 2.4, -1.6), (x, 2.4, 1.6), (x, 3.6, 0), wood, None)
        f.tri((x, 2.4, 1.6), (x, 2.4, -1.6), (x, 3.6, 0), wood, None)
    f.box(None, (0, 0.95, 1.61), (0.9, 1.7, 0.05), dark)
    for x in (-1.3, 1.3):
        f.box(None, (x, 1.45, 1.61), (0.7, 0.6, 0.05), (0.6, 0.8, 0.9))
    f.box(None, (1.2, 3.4, -0.6), (0.4, 1.0, 0.4), (0.5, 0.45, 0.42))
    return f


def nest(name, twig, lining, size):
    f = Figure(name)
    rng = random.Random(len(name))
    segs = 10
    for k in range(segs):
        a0, a1 = 2 * math.pi * k / segs, 2 * math.pi * (k + 1) / segs
        mid = (a0 + a1) / 2
        f.box(None, (math.cos(mid) * size, 0.15 * size, math.sin(mid) * size),
              (0.35 * size, 0.3 * size, 0.7 * size), jitter(twig, rng, 0.15), rot=(rng.uniform(-12, 12), -math.degrees(mid), 0))
    f.cone(None, (0, 0.02, 0), (0, 0.12 * size, 0), size * 0.95, size * 0.95, lining, segs=segs)
    return f


def drop_marker():
    f = Figure("DropMarker")
    f.cone(None, (0, 0, 0), (0, 0.08, 0), 1.2, 1.2, (0.9, 0.75, 0.2), segs=12)
    f.cone(None, (0, 0.08, 0), (0, 0.1, 0), 0.9, 0.9, (0.95, 0.9, 0.7), segs=12)
    f.cone(None, (0, 0.1, 0), (0, 2.4, 0), 0.06, 0.05, (0.4, 0.3, 0.2), segs=6)
    f.plate(None, [(0, 2.35, 0), (0.9, 2.1, 0), (0, 1.8, 0)], (0.95, 0.3, 0.15), 0.03)
    return f


def seller(name, robe, hat, goods):
    f = Figure(name)
    wood, cloth = (0.5, 0.35, 0.2), (0.9, 0.85, 0.7)
    # The stall: a counter, two posts and an awning.
    f.box(None, (0, 0.5, 0.8), (2.2, 1.0, 0.6), wood)
    for x in (-1.0, 1.0):
        f.box(None, (x, 1.3, 0.9), (0.1, 2.6, 0.1), wood)
    for k in range(4):
        col = hat if k % 2 else cloth
        f.box(None, (-0.82 + k * 0.55, 2.6, 0.7), (0.55, 0.06, 1.1), col, rot=(-12, 0, 0))
    for k, g in enumerate(goods):
        f.blob(None, (-0.7 + k * 0.45, 1.1, 0.8), (0.15, 0.1, 0.15), g, rings=3, segs=6)
    # The seller behind the counter.
    f.cone(None, (0, 0, 0.1), (0, 1.3, 0.1), 0.32, 0.22, robe, segs=7)
    f.blob(None, (0, 1.55, 0.1), (0.18, 0.2, 0.18), (0.86, 0.68, 0.52), rings=4, segs=7)
    f.cone(None, (0, 1.68, 0.1), (0, 2.0, 0.1), 0.24, 0.0, hat, segs=7)
    for s in (1, -1):
        f.box(None, (s * 0.07, 1.58, 0.27), (0.04, 0.04, 0.02), (0.05, 0.05, 0.06))
        f.cone(None, (s * 0.25, 1.2, 0.1), (s * 0.3, 1.0, 0.45), 0.07, 0.05, robe, segs=5)
    return f


def door():
    """A stone doorway whose wooden leaf turns about its foot: "Closed" stands it up,
    "BreakForward" and "BreakBackward" knock it flat to the front (+z) or the back."""
    f = Figure("Door")
    stone, wood, iron = (0.5, 0.48, 0.45), (0.45, 0.3, 0.17), (0.25, 0.25, 0.27)
    f.joint("Frame", None, (0, 0, 0))
    f.joint("Leaf", "Frame", (0, 0.02, 0))
    for x in (-1.25, 1.25):
        f.box("Frame", (x, 1.5, 0), (0.5, 3.0, 0.6), stone)
    f.box("Frame", (0, 3.2, 0), (3.0, 0.5, 0.6), stone)
    f.box("Leaf", (0, 1.475, 0), (2.0, 2.95, 0.18), wood)
    for y in (0.7, 2.3):
        f.box("Leaf", (0, y, 0.1), (1.9, 0.12, 0.04), iron)
    f.box("Leaf", (0.7, 1.4, 0.12), (0.1, 0.1, 0.06), iron)
    f.posed("Closed", 1.0, [(0, {}), (1.0, {})])
    for name, s in (("BreakForward", 1), ("BreakBackward", -1)):
        # It gives, falls faster and faster, and bounces once on the ground.
        f.posed(name, 1.0, [(0, {}), (0.12, {"Leaf": (s * 6, 0, 2)}), (0.45, {"Leaf": (s * 55, 0, 4)}),
                            (0.62, {"Leaf": (s * 88, 0, 5)}), (0.74, {"Leaf": (s * 80, 0, 5)}),
                            (0.86, {"Leaf": (s * 88, 0, 5)}), (1.0, {"Leaf": (s * 88, 0, 5)})])
    return f


def meat():
    f = Figure("Meat")
    f.blob(None, (0, 0.1, 0), (0.14, 0.09, 0.2), (0.72, 0.2, 0.18), rings=3, segs=6, belly=(0.9, 0.75, 0.7))
    f.cone(None, (0, 0.1, -0.18), (0, 0.1, -0.32), 0.035, 0.03, (0.95, 0.92, 0.85), segs=5)
    return f


def figures():
    yield pine()
    yield oak()
    yield birch()
    yield bush()
    yield rock("RockA", 1, (1.0, 0.8, 0.9))
    yield rock("RockB", 2, (1.6, 0.9, 1.1))
    yield rock("RockC", 5, (0.5, 0.45, 0.55))
    yield home()
    yield nest("NestA", (0.5, 0.38, 0.22), (0.75, 0.65, 0.45), 0.7)
    yield nest("NestB", (0.4, 0.33, 0.25), (0.85, 0.8, 0.7), 0.8)
    yield nest("NestC", (0.55, 0.45, 0.28), (0.55, 0.65, 0.35), 0.65)
    yield drop_marker()
    yield seller("SellerFood", (0.55, 0.25, 0.2), (0.85, 0.55, 0.15), [(0.75, 0.2, 0.15), (0.9, 0.7, 0.2), (0.5, 0.7, 0.3)])
    yield seller("SellerHeal", (0.2, 0.35, 0.55), (0.3, 0.65, 0.4), [(0.3, 0.7, 0.9), (0.9, 0.3, 0.4), (0.9, 0.9, 0.9)])
    yield door()
    yield meat()
