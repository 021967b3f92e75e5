"""The birds: the player's bird, the three shop birds, the rival, the mate and the
chicks. One skeleton and one clip set for every grown bird (so any of them can wear
the bird's animator controller); nose along +Z, wings along X (+X is the right wing),
the body's centre at the origin and the feet at y = -0.3.
"""
from gltf_writer import Figure, mirror, shade

JOINTS = [("Root", None, (0, 0, 0)), ("Neck", "Root", (0, 0.07, 0.28)), ("Head", "Neck", (0, 0.07, 0.1)),
          ("WingR", "Root", (0.13, 0.05, 0.04)), ("WingTipR", "WingR", (0.5, 0, -0.02)),
          ("WingL", "Root", (-0.13, 0.05, 0.04)), ("WingTipL", "WingL", (-0.5, 0, -0.02)),
          ("Tail", "Root", (0, 0.02, -0.34)), ("LegR", "Root", (0.08, -0.1, 0.02)),
          ("LegL", "Root", (-0.08, -0.1, 0.02))]


class Look:
    def __init__(self, body, belly, head, wing, tip, beak=(0.95, 0.72, 0.18), scale=1.0, span=1.0,
                 tail=1.0, crest=None):
        self.body, self.belly, self.head, self.wing, self.tip, self.beak = body, belly, head, wing, tip, beak
        self.scale, self.span, self.tail, self.crest = scale, span, tail, crest


def build_bird(name, look):
    s = look.scale
    f = Figure(name)
    for j, parent, off in JOINTS:
        if j.startswith("WingTip"):
            off = (off[0] * look.span, off[1], off[2])
        f.joint(j, parent, tuple(x * s for x in off))

    def at(j, p):
        r = f.rest(j)
        return (r[0] + p[0] * s, r[1] + p[1] * s, r[2] + p[2] * s)

    f.blob("Root", at("Root", (0, 0, 0)), (0.17 * s, 0.15 * s, 0.38 * s), look.body, rings=5, segs=8,
           belly=look.belly)
    f.blob("Neck", at("Neck", (0, 0, 0)), (0.11 * s, 0.11 * s, 0.12 * s), look.body, rings=3, segs=6)
    f.blob("Head", at("Head", (0, 0.01, 0.03)), (0.11 * s, 0.1 * s, 0.13 * s), look.head, rings=4, segs=7)
    f.box("Head", at("Head", (0, 0.0, 0.19)), (0.07 * s, 0.07 * s, 0.12 * s), look.beak, rot=(12, 0, 0),
          taper=(0.4, 0.3))
    for side in (1, -1):
        f.box("Head", at("Head", (side * 0.075, 0.035, 0.085)), (0.02 * s, 0.035 * s, 0.035 * s),
              (0.05, 0.05, 0.06))
        lr = "R" if side > 0 else "L"
        # Inner wing from the shoulder, outer wing from the wrist, darker flight feathers.
        w, t = f"Wing{lr}", f"WingTip{lr}"
        x0, x1 = 0.0, 0.5 * look.span
        f.plate(w, [at(w, (side * x0, 0, 0.13)), at(w, (side * x1, 0, 0.1)), at(w, (side * x1, 0, -0.2)),
                    at(w, (side * x0, 0, -0.24))], look.wing, 0.03 * s)
        tl = 0.62 * look.span
        f.plate(t, [at(t, (0, 0, 0.1)), at(t, (side * tl * 0.7, 0, 0.05)), at(t, (side * tl, 0, -0.08)),
                    at(t, (side * tl * 0.8, 0, -0.2)), at(t, (0, 0, -0.2))], look.tip, 0.025 * s)
        g = f"Leg{lr}"
        f.cone(g, at(g, (0, 0.02, 0)), at(g, (0, -0.17, 0.0)), 0.045 * s, 0.025 * s, look.beak, segs=5)
        f.box(g, at(g, (0, -0.19, 0.04)), (0.07 * s, 0.025 * s, 0.12 * s), shade(look.beak, 0.8))
    tail = look.tail
    f.plate("Tail", [at("Tail", (0, 0, 0.1)), at("Tail", (0.09, 0, 0.05)), at("Tail", (0.16 * tail, -0.01, -0.3 * tail)),
                     at("Tail", (-0.16 * tail, -0.01, -0.3 * tail)), at("Tail", (-0.09, 0, 0.05))], look.tip, 0.03 * s)
    if look.crest:
        f.box("Head", at("Head", (0, 0.11, -0.04)), (0.03 * s, 0.08 * s, 0.14 * s), look.crest, rot=(-30, 0, 0),
              taper=(0.5, 0.2))
    add_bird_clips(f)
    return f


# Wing poses of the left wing (mirrored onto the right): (inner, tip) rotations.
FOLDED = {"WingR": (0, 82, -8), "WingTipR": (0, 14, 0)}
UP = {"WingR": (0, 6, 42), "WingTipR": (0, 0, 18)}
MID = {"WingR": (0, 0, 5), "WingTipR": (0, 0, 2)}
DOWN = {"WingR": (0, -4, -36), "WingTipR": (0, 0, -14)}
HALF = {"WingR": (0, 45, 18), "WingTipR": (0, 35, -8)}
TUCK = {"WingR": (0, 58, 12), "WingTipR": (0, 30, 0)}
BRAKE = {"WingR": (-25, -6, 55), "WingTipR": (0, 0, 20)}


def pose(*parts, **joints):
    out = {}
    for p in parts:
        out.update(p)
    out.update(joints)
    return mirror(out)


def add_bird_clips(f):
    stand = {"Root": (-10, 0, 0), "LegR": (10, 0, 0), "LegL": (10, 0, 0)}
    upright = {"Root": (-38, 0, 0), "LegR": (20, 0, 0), "LegL": (20, 0, 0), "Tail": (20, 0, 0)}
    legs_back = {"LegR": (70, 0, 0), "LegL": (70, 0, 0)}
    legs_fwd = {"LegR": (-70, 0, 0), "LegL": (-70, 0, 0)}
    lying = {"Root": (0, 0, 85), "WingR": (0, 30, -20), "WingL": (0, -30, 40), "Neck": (20, 10, 0),
             "Head": (20, 0, 0)}
    sit = {"Root": (-6, 0, 0), "LegR": (-60, 0, 0), "LegL": (-60, 0, 0)}

    def flaps(name, length, body, beats=1, wing_up=UP, wing_down=DOWN, extra=None):
        frames = []
        n = 4 * beats
        for i in range(n + 1):
            w = (wing_up, MID, wing_down, MID)[i % 4]
            frames.append((length * i / n, pose(body, w, extra or {}),
                           {"Root": (0, (0.0, -0.02, 0.0, 0.02)[i % 4], 0)}))
        f.posed(name, length, frames)

    # ground
    f.posed("Idle", 2.0, [(0, pose(stand, FOLDED)), (0.6, pose(stand, FOLDED, Neck=(0, 25, 0), Head=(-8, 10, 0))),
                          (1.0, pose(stand, FOLDED)), (1.5, pose(stand, FOLDED, Neck=(0, -22, 0), Tail=(0, 8, 0))),
                          (2.0, pose(stand, FOLDED))])
    for name, length, swing, bob, wings in (("Walk", 1.0, 30, 0.03, FOLDED), ("Run", 0.6, 45, 0.06, TUCK)):
        fr = []
        for i in range(5):
            k = (0, 1, 0, -1, 0)[i]
            fr.append((length * i / 4, pose(stand, wings, LegR=(10 + swing * k, 0, 0), LegL=(10 - swing * k, 0, 0),
                                            Neck=(abs(k) * 12 - 6, 0, 0), Root=(-10, 0, k * 4)),
                       {"Root": (0, bob * abs(k), 0)}))
        f.posed(name, length, fr)
    crouch = pose(stand, FOLDED, Root=(-4, 0, 0), LegR=(-30, 0, 0), LegL=(-30, 0, 0), Neck=(20, 0, 0))
    f.posed("Crouch", 1.0, [(0, crouch, {"Root": (0, -0.08, 0)}), (0.5, crouch, {"Root": (0, -0.09, 0)}),
                            (1.0, crouch, {"Root": (0, -0.08, 0)})])
    f.posed("JumpLeftFoot", 0.7, [(0, pose(stand, FOLDED)), (0.2, crouch, {"Root": (0, -0.08, 0)}),
                                  (0.4, pose(stand, HALF, legs_back), {"Root": (0, 0.25, 0)}),
                                  (0.7, pose(stand, FOLDED))])
    # air
    flaps("TakeOff", 1.2, upright, beats=3, extra=legs_fwd)
    flaps("HoverOnce", 0.8, upright, beats=1, extra=legs_fwd)
    flaps("Hover", 1.0, upright, beats=2, extra={"LegR": (-20, 0, 0), "LegL": (-20, 0, 0)})
    flaps("Fly", 0.8, {"Root": (0, 0, 0)}, beats=1, extra=legs_back)
    flaps("CarryHover", 1.0, upright, beats=2, extra={"LegR": (0, 0, 0), "LegL": (0, 0, 0)})
    flaps("CarryFly", 0.8, {"Root": (8, 0, 0)}, beats=1, extra={"LegR": (20, 0, 0), "LegL": (20, 0, 0)})
    f.posed("Land", 0.6, [(0, pose(upright, MID, legs_fwd)), (0.3, pose(upright, BRAKE, legs_fwd)),
                          (0.6, pose(stand, HALF))])
    dive = pose({"Root": (35, 0, 0)}, TUCK, legs_back, Tail=(-10, 0, 0))
    f.posed("Dive", 0.6, [(0, dive), (0.3, pose(dive, WingTipR=(0, 34, 4))), (0.6, dive)])
    strike = pose({"Root": (-50, 0, 0), "Tail": (25, 0, 0)}, BRAKE, LegR=(-95, 0, 0), LegL=(-95, 0, 0))
    f.posed("Strike", 0.8, [(0, strike), (0.4, pose(strike, UP, LegR=(-85, 0, 0), LegL=(-85, 0, 0))),
                            (0.8, strike)])
    f.posed("AirAttack", 0.6, [(0, pose(MID, legs_back)), (0.25, pose(UP, {"Root": (-30, 0, 0)}, legs_fwd)),
                               (0.6, pose(MID, legs_back))])
    f.posed("AirAttack2", 0.8, [(0, pose(MID, legs_back)), (0.3, pose(UP, {"Root": (-20, 0, 30)}, legs_fwd)),
                                (0.55, pose(DOWN, {"Root": (-10, 0, -20)}, legs_fwd)), (0.8, pose(MID, legs_back))])
    f.posed("AirHit", 0.4, [(0, pose(MID, legs_back)), (0.12, pose(HALF, {"Root": (-25, 0, 20), "Neck": (-30, 0, 0)})),
                            (0.4, pose(MID, legs_back))])
    f.posed("AirCall", 1.0, [(0, pose(MID, legs_back)), (0.4, pose(UP, legs_back, Neck=(-35, 0, 0), Head=(-20, 0, 0))),
                             (1.0, pose(MID, legs_back))])
    # ground actions
    f.posed("Attack", 0.6, [(0, pose(stand, FOLDED)), (0.2, pose(stand, HALF, Neck=(-25, 0, 0))),
                            (0.35, pose(stand, HALF, Neck=(55, 0, 0), Head=(20, 0, 0))), (0.6, pose(stand, FOLDED))])
    f.posed("Attack2", 0.8, [(0, pose(stand, FOLDED)), (0.3, pose(upright, UP, legs_fwd), {"Root": (0, 0.15, 0)}),
                             (0.5, pose(upright, DOWN, LegR=(-90, 0, 0), LegL=(-90, 0, 0)), {"Root": (0, 0.2, 0)}),
                             (0.8, pose(stand, FOLDED))])
    f.posed("Hit", 0.4, [(0, pose(stand, FOLDED)), (0.1, pose(stand, HALF, Root=(-25, 0, 12), Neck=(-30, 0, 0))),
                         (0.4, pose(stand, FOLDED))])
    f.posed("SitDown", 0.6, [(0, pose(stand, FOLDED)), (0.6, pose(sit, FOLDED), {"Root": (0, -0.16, 0)})])
    f.posed("Sit", 2.0, [(0, pose(sit, FOLDED), {"Root": (0, -0.16, 0)}),
                         (1.0, pose(sit, FOLDED, Neck=(0, 20, 0)), {"Root": (0, -0.15, 0)}),
                         (2.0, pose(sit, FOLDED), {"Root": (0, -0.16, 0)})])
    f.posed("StandUp", 0.6, [(0, pose(sit, FOLDED), {"Root": (0, -0.16, 0)}), (0.6, pose(stand, FOLDED))])
    f.posed("Down", 0.8, [(0, pose(stand, FOLDED)), (0.3, pose(stand, HALF, Root=(-20, 0, 30))),
                          (0.8, pose(lying), {"Root": (0, -0.14, 0)})])
    f.posed("Lying", 2.0, [(0, pose(lying), {"Root": (0, -0.14, 0)}), (1.0, pose(lying), {"Root": (0, -0.13, 0)}),
                           (2.0, pose(lying), {"Root": (0, -0.14, 0)})])
    f.posed("Rebirth", 1.0, [(0, pose(lying), {"Root": (0, -0.14, 0)}), (0.5, pose(upright, UP), {"Root": (0, 0.1, 0)}),
                             (1.0, pose(stand, FOLDED))])
    for name, side in (("Grooming", 1), ("Grooming2", -1)):
        lr = "R" if side > 0 else "L"
        g = pose(stand, FOLDED)
        g[f"Wing{lr}"] = (0, side * 60, side * 25)
        g.update({"Neck": (25, side * 70, 0), "Head": (30, side * 20, 0)})
        g2 = dict(g, Head=(45, side * 10, side * 10))
        f.posed(name, 1.5, [(0, pose(stand, FOLDED)), (0.4, g), (0.7, g2), (1.0, g), (1.5, pose(stand, FOLDED))])
    f.posed("Call", 1.0, [(0, pose(stand, FOLDED)), (0.3, pose(stand, HALF, Neck=(-40, 0, 0), Head=(-25, 0, 0))),
                          (0.7, pose(stand, HALF, Neck=(-45, 0, 0), Head=(-30, 0, 0))), (1.0, pose(stand, FOLDED))])
    peck = [(0, pose(stand, FOLDED))]
    for i in range(5):
        t = 0.3 + i * 0.42
        peck.append((t, pose(stand, FOLDED, Neck=(62, 0, 0), Head=(25, 0, 0))))
        peck.append((t + 0.21, pose(stand, FOLDED, Neck=(38, (8, -8)[i % 2], 0), Head=(5, 0, 0))))
    peck.append((2.5, pose(stand, FOLDED)))
    f.posed("Eat", 2.5, peck)
    # Head layer (added over whatever the body plays): the head turns into a turn.
    for name, side in (("LookRight", 1), ("LookLeft", -1)):
        look = {"Neck": (0, side * 28, 0), "Head": (-6, side * 12, -side * 10)}
        f.posed(name, 0.6, [(0, {"Neck": (0, 0, 0), "Head": (0, 0, 0)}), (0.3, look), (0.6, look)])
    f.posed("Pick", 0.8, [(0, pose(stand, FOLDED)), (0.35, pose(stand, HALF, Neck=(65, 0, 0), Head=(25, 0, 0))),
                          (0.8, pose(stand, FOLDED))])


def build_chick(name, fluff, face):
    f = Figure(name)
    f.joint("Root", None, (0, 0, 0))
    f.joint("Head", "Root", (0, 0.1, 0.05))
    f.joint("WingR", "Root", (0.08, 0.02, 0))
    f.joint("WingL", "Root", (-0.08, 0.02, 0))
    f.blob("Root", (0, 0, 0), (0.1, 0.09, 0.11), fluff, rings=4, segs=7, belly=shade(fluff, 1.15))
    f.blob("Head", (0, 0.13, 0.06), (0.075, 0.07, 0.075), fluff, rings=4, segs=6)
    f.box("Head", (0, 0.12, 0.14), (0.045, 0.04, 0.07), face, taper=(0.3, 0.3))
    for side in (1, -1):
        lr = "R" if side > 0 else "L"
        f.box("Head", (side * 0.045, 0.15, 0.115), (0.015, 0.022, 0.02), (0.05, 0.05, 0.06))
        f.plate(f"Wing{lr}", [(side * 0.08, 0.03, 0.05), (side * 0.13, 0.0, 0.0), (side * 0.1, -0.02, -0.08)],
                shade(fluff, 0.85), 0.02)
    f.posed("Idle", 2.0, [(0, {"Head": (0, 0, 0)}), (1.0, {"Head": (-10, 25, 0)}), (2.0, {"Head": (0, 0, 0)})])
    beg = mirror({"Head": (-45, 0, 0), "WingR": (0, 0, 35)})
    f.posed("Call", 0.8, [(0, {}), (0.2, beg), (0.4, mirror({"Head": (-40, 0, 0), "WingR": (0, 0, 5)})),
                          (0.6, beg), (0.8, {})])
    f.posed("Eat", 1.0, [(0, {}), (0.3, {"Head": (40, 0, 0)}), (0.6, {"Head": (10, 0, 0)}), (1.0, {})])
    return f


BROWN = (0.42, 0.27, 0.15)


def figures():
    yield build_bird("Bird", Look(BROWN, (0.86, 0.78, 0.62), (0.93, 0.9, 0.84), (0.36, 0.23, 0.13),
                                  (0.2, 0.13, 0.08)))
    yield build_bird("ShopBird1", Look((0.62, 0.44, 0.16), (0.85, 0.7, 0.4), (0.72, 0.55, 0.24),
                                       (0.55, 0.38, 0.14), (0.3, 0.2, 0.08), scale=1.05, span=1.1))
    yield build_bird("ShopBird2", Look((0.55, 0.58, 0.64), (0.93, 0.93, 0.95), (0.3, 0.32, 0.38),
                                       (0.45, 0.48, 0.55), (0.16, 0.17, 0.22), scale=0.9, span=1.3, tail=0.8))
    yield build_bird("ShopBird3", Look((0.14, 0.12, 0.12), (0.3, 0.26, 0.24), (0.78, 0.22, 0.12),
                                       (0.17, 0.14, 0.14), (0.05, 0.05, 0.06), beak=(0.85, 0.85, 0.8),
                                       scale=1.2, span=1.05, tail=1.2, crest=(0.85, 0.3, 0.12)))
    yield build_bird("RivalBird", Look((0.2, 0.18, 0.2), (0.4, 0.36, 0.38), (0.25, 0.22, 0.24),
                                       (0.16, 0.14, 0.16), (0.07, 0.06, 0.07), beak=(0.7, 0.6, 0.3),
                                       scale=1.1, span=1.15, crest=(0.35, 0.1, 0.1)))
    yield build_bird("Mate", Look((0.55, 0.4, 0.26), (0.92, 0.86, 0.74), (0.8, 0.72, 0.62),
                                  (0.48, 0.34, 0.2), (0.28, 0.2, 0.12), scale=0.92))
    yield build_chick("Chick", (0.95, 0.92, 0.8), (0.95, 0.75, 0.2))
    yield build_chick("Chick2", (0.82, 0.76, 0.62), (0.9, 0.7, 0.2))
