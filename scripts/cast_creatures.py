"""The creatures: prey (rabbit, deer, kangaroo, fish, the rex), enemies (wolf, fox,
boar, bear, snake) and insects. Each faces +Z and stands on y = 0 (fish swim at y = 0); +X is its
right side. Four-legged animals share one skeleton and one set of clip names:
Idle, Walk, Run, Eat, Attack, Hit, Death, Dead. The kangaroo's clips carry the
prefix "Kang|" and the rex's "Rex|".
"""
from gltf_writer import Figure, mirror, shade

EYE = (0.05, 0.05, 0.06)


class Quad:
    """A four-legged animal's build. The extras: tusks (length), a mane of bristles along
    the back (colour), a hump over the shoulders (height), a bushy tail (its thickness)
    with a tip colour, legs of their own colour ("socks"), a muzzle of its own colour
    and round ears."""
    def __init__(self, name, coat, belly, h, length, leg, head, neck_up=0.1, ears=None, tail=0.2,
                 horns=None, snout=(0.6, 0.55), dark=None, thick=1.0, legw=None, tusks=None, mane=None,
                 hump=0.0, tail_w=None, tail_tip=None, socks=None, muzzle=None, round_ears=False, head_up=0.9,
                 snout_len=0.7):
        self.name, self.coat, self.belly, self.h, self.length, self.leg = name, coat, belly, h, length, leg
        self.head, self.neck_up, self.ears, self.tail, self.horns, self.snout = head, neck_up, ears, tail, horns, snout
        self.dark = dark or shade(coat, 0.6)
        self.thick = thick
        self.legw = legw if legw is not None else 0.06 * h * thick + 0.02
        self.tusks, self.mane, self.hump, self.tail_w, self.tail_tip = tusks, mane, hump, tail_w, tail_tip
        self.socks, self.muzzle, self.round_ears = socks, muzzle, round_ears
        self.head_up, self.snout_len = head_up, snout_len


def build_quad(q):
    f = Figure(q.name)
    h, L = q.h, q.length
    f.joint("Root", None, (0, h, 0))
    f.joint("Neck", "Root", (0, q.neck_up + 0.1 * h, L * 0.42))
    f.joint("Head", "Neck", (0, q.head * q.head_up, q.head * 0.7))
    f.joint("Tail", "Root", (0, 0.05 * h, -L * 0.48))
    for lr, s in (("R", 1), ("L", -1)):
        f.joint(f"LegF{lr}", "Root", (s * 0.32 * q.thick * h * 0.55, -0.1 * h, L * 0.33))
        f.joint(f"LegB{lr}", "Root", (s * 0.32 * q.thick * h * 0.55, -0.1 * h, -L * 0.33))
    r = f.rest
    body = (0.22 * h * q.thick + 0.04, 0.2 * h * q.thick + 0.05, L * 0.55)
    f.blob("Root", r("Root"), body, q.coat, rings=5, segs=8, belly=q.belly)
    n0, hd = r("Neck"), r("Head")
    root = r("Root")
    f.cone("Neck", (root[0], root[1] + 0.05 * h, root[2] + L * 0.3), n0, q.head * 0.5, q.head * 0.45, q.coat, segs=6)
    f.cone("Neck", n0, hd, q.head * 0.45, q.head * 0.4, q.coat, segs=6)
    f.blob("Head", hd, (q.head * 0.5, q.head * 0.5, q.head * 0.6), q.coat, rings=4, segs=7)
    sl = q.snout_len
    sn = (hd[0], hd[1] - q.head * 0.12, hd[2] + q.head * (0.2 + sl / 2))
    f.box("Head", sn, (q.head * q.snout[0], q.head * q.snout[1], q.head * sl), q.muzzle or shade(q.coat, 0.9),
          taper=(0.7, 0.7))
    f.box("Head", (sn[0], sn[1] + q.head * 0.05, sn[2] + q.head * (sl / 2 + 0.01)),
          (q.head * 0.2, q.head * 0.16, q.head * 0.06), q.dark)
    if q.tusks:
        for s in (1, -1):
            base = (sn[0] + s * q.head * q.snout[0] * 0.3, sn[1] - q.head * 0.08, sn[2] + q.head * sl * 0.3)
            f.cone("Head", base, (base[0] + s * q.tusks * 0.35, base[1] + q.tusks, base[2] + q.tusks * 0.3),
                   q.head * 0.08, 0.0, (0.95, 0.92, 0.82), segs=4)
    if q.hump:
        root = r("Root")
        f.blob("Root", (root[0], root[1] + body[1] * 0.55, root[2] + L * 0.22),
               (body[0] * 0.75, q.hump, body[2] * 0.45), q.coat, rings=3, segs=7)
    if q.mane:
        root = r("Root")
        for k in range(6):
            z = root[2] + L * (0.3 - 0.12 * k)
            top = root[1] + body[1] * (0.95 - 0.04 * abs(k - 1))
            f.cone("Root", (root[0], top - 0.04, z), (root[0], top + 0.07 * h, z - 0.05), 0.05 * h + 0.015, 0.0,
                   q.mane, segs=4)
    for s in (1, -1):
        f.box("Head", (hd[0] + s * q.head * 0.36, hd[1] + q.head * 0.14, hd[2] + q.head * 0.3),
              (q.head * 0.08, q.head * 0.12, q.head * 0.1), EYE)
        if q.ears and q.round_ears:
            el, ew = q.ears
            f.blob("Head", (hd[0] + s * q.head * 0.33, hd[1] + q.head * 0.4, hd[2] - q.head * 0.1), (ew, el, ew * 0.55),
                   q.dark, rings=3, segs=6)
        elif q.ears:
            el, ew = q.ears
            base = (hd[0] + s * q.head * 0.25, hd[1] + q.head * 0.35, hd[2] - q.head * 0.1)
            f.cone("Head", base, (base[0] + s * el * 0.25, base[1] + el, base[2] - el * 0.2), ew, 0.0, q.dark, segs=4)
        if q.horns:
            hl = q.horns
            base = (hd[0] + s * q.head * 0.2, hd[1] + q.head * 0.4, hd[2])
            tip = (base[0] + s * hl * 0.5, base[1] + hl, base[2] - hl * 0.3)
            f.cone("Head", base, tip, 0.03, 0.0, (0.85, 0.8, 0.7), segs=4)
            mid = tuple((base[i] + tip[i]) / 2 for i in range(3))
            f.cone("Head", mid, (mid[0] + s * hl * 0.4, mid[1] + hl * 0.3, mid[2] + hl * 0.2), 0.02, 0.0,
                   (0.85, 0.8, 0.7), segs=4)
    t0 = r("Tail")
    if q.tail_w:  # bushy: thick in the middle, the tip in its own colour
        mid = (t0[0], t0[1] - q.tail * 0.25, t0[2] - q.tail * 0.55)
        tip = (t0[0], t0[1] - q.tail * 0.3, t0[2] - q.tail * 1.05)
        f.cone("Tail", t0, mid, q.tail_w * 0.45, q.tail_w, q.coat, segs=6)
        f.cone("Tail", mid, tip, q.tail_w, 0.0, q.tail_tip or q.coat, segs=6)
    else:
        f.cone("Tail", t0, (t0[0], t0[1] - q.tail * 0.3, t0[2] - q.tail), 0.06 * h + 0.02, 0.01, q.coat, segs=5)
    for lr in ("R", "L"):
        for end in ("F", "B"):
            j = f"Leg{end}{lr}"
            p = r(j)
            w = q.legw
            f.cone(j, (p[0], p[1] + 0.05 * h, p[2]), (p[0], q.leg * 0.02, p[2]), w, w * 0.6, q.socks or q.coat, segs=5)
            f.box(j, (p[0], 0.025, p[2] + 0.02), (w * 1.6, 0.05, w * 2.0), q.dark)
    add_quad_clips(f, q)
    return f


def add_quad_clips(f, q):
    def gait(name, length, swing, bob, neck=0.0, hop=False):
        frames = []
        for i in range(5):
            k = (0, 1, 0, -1, 0)[i]
            if hop:  # front and back pairs together, the body rising between
                legs = {"LegFR": (-swing * k, 0, 0), "LegFL": (-swing * k, 0, 0),
                        "LegBR": (swing * k, 0, 0), "LegBL": (swing * k, 0, 0)}
                lift = bob * (1 - abs(k))
            else:
                legs = {"LegFR": (swing * k, 0, 0), "LegBL": (swing * k, 0, 0),
                        "LegFL": (-swing * k, 0, 0), "LegBR": (-swing * k, 0, 0)}
                lift = bob * abs(k)
            pose = dict(legs, Neck=(neck + 4 * abs(k), 0, 0), Tail=(10 * k, 12 * k, 0), Root=(0, 0, 2 * k))
            frames.append((length * i / 4, pose, {"Root": (0, lift, 0)}))
        f.posed(name, length, frames)

    f.posed("Idle", 2.0, [(0, {}), (0.7, {"Neck": (-6, 18, 0), "Tail": (0, 15, 0)}), (1.3, {"Neck": (-4, -12, 0)}),
                          (2.0, {})])
    gait("Walk", 1.0, 22, 0.02)
    gait("Run", 0.5, 40, 0.08 * q.h + 0.05, neck=10, hop=q.name == "Rabbit")
    graze = {"Neck": (70, 0, 0), "Head": (20, 0, 0), "LegFR": (-10, 0, 0), "LegFL": (-10, 0, 0)}
    f.posed("Eat", 2.0, [(0, {}), (0.5, graze), (1.0, dict(graze, Head=(30, 8, 0))), (1.5, graze), (2.0, {})])
    f.posed("Attack", 0.8, [(0, {}), (0.3, {"Neck": (-20, 0, 0), "Head": (-25, 0, 0), "LegFR": (-30, 0, 0),
                                           "LegFL": (-30, 0, 0)}, {"Root": (0, 0.05, -0.05)}),
                            (0.45, {"Neck": (25, 0, 0), "Head": (15, 0, 0), "LegBR": (25, 0, 0), "LegBL": (25, 0, 0)},
                             {"Root": (0, 0.02, 0.15)}), (0.8, {})])
    f.posed("Hit", 0.4, [(0, {}), (0.12, {"Root": (-8, 0, 10), "Neck": (-25, 20, 0)}, {"Root": (0, 0.03, -0.05)}),
                         (0.4, {})])
    down = {"Root": (0, 0, 88), "Neck": (10, 20, 0), "Head": (10, 0, 0), "LegFR": (-20, 0, 0), "LegBR": (20, 0, 0),
            "LegFL": (10, 0, 0), "LegBL": (-10, 0, 0)}
    drop = {"Root": (0, -q.h * 0.55, 0)}
    f.posed("Death", 1.0, [(0, {}), (0.3, {"Root": (-10, 0, 20), "Neck": (-20, 0, 0)}), (1.0, down, drop)])
    f.posed("Dead", 2.0, [(0, down, drop), (2.0, down, drop)])


def build_kangaroo():
    f = Figure("Kangaroo")
    coat, belly, dark = (0.62, 0.42, 0.28), (0.85, 0.72, 0.56), (0.3, 0.2, 0.14)
    f.joint("Root", None, (0, 0.55, 0))
    f.joint("Chest", "Root", (0, 0.35, 0.08))
    f.joint("Head", "Chest", (0, 0.35, 0.06))
    f.joint("Tail", "Root", (0, -0.15, -0.25))
    for lr, s in (("R", 1), ("L", -1)):
        f.joint(f"Thigh{lr}", "Root", (s * 0.14, -0.05, 0.02))
        f.joint(f"Arm{lr}", "Chest", (s * 0.12, 0.05, 0.12))
    r = f.rest
    f.blob("Root", r("Root"), (0.2, 0.25, 0.24), coat, rings=5, segs=8, belly=belly)
    f.blob("Chest", r("Chest"), (0.15, 0.22, 0.15), coat, rings=4, segs=7, belly=belly)
    hd = r("Head")
    f.blob("Head", hd, (0.09, 0.1, 0.13), coat, rings=4, segs=7)
    f.box("Head", (hd[0], hd[1] - 0.03, hd[2] + 0.12), (0.09, 0.08, 0.12), coat, taper=(0.7, 0.7))
    f.box("Head", (hd[0], hd[1] - 0.01, hd[2] + 0.185), (0.04, 0.03, 0.02), dark)
    for s in (1, -1):
        f.box("Head", (hd[0] + s * 0.06, hd[1] + 0.03, hd[2] + 0.07), (0.02, 0.03, 0.02), EYE)
        f.cone("Head", (hd[0] + s * 0.05, hd[1] + 0.07, hd[2] - 0.03), (hd[0] + s * 0.08, hd[1] + 0.22, hd[2] - 0.06),
               0.035, 0.0, coat, segs=4)
        lr = "R" if s > 0 else "L"
        t = r(f"Thigh{lr}")
        f.blob(f"Thigh{lr}", (t[0], t[1] - 0.12, t[2] + 0.02), (0.08, 0.18, 0.12), coat, rings=3, segs=6)
        f.box(f"Thigh{lr}", (t[0], t[1] - 0.3, t[2] + 0.04), (0.06, 0.2, 0.06), coat)
        f.box(f"Thigh{lr}", (t[0], 0.03, t[2] + 0.12), (0.07, 0.05, 0.3), dark)
        a = r(f"Arm{lr}")
        f.cone(f"Arm{lr}", a, (a[0], a[1] - 0.2, a[2] + 0.08), 0.03, 0.02, coat, segs=4)
    t0 = r("Tail")
    f.cone("Tail", t0, (t0[0], 0.05, t0[2] - 0.6), 0.08, 0.02, coat, segs=6)
    hop = [(0, {"ThighR": (0, 0, 0), "ThighL": (0, 0, 0), "Tail": (0, 0, 0)}, {"Root": (0, -0.08, 0)}),
           (0.2, {"ThighR": (50, 0, 0), "ThighL": (50, 0, 0), "Tail": (-15, 0, 0), "Root": (15, 0, 0)},
            {"Root": (0, 0.3, 0)}),
           (0.4, {"ThighR": (-25, 0, 0), "ThighL": (-25, 0, 0), "Tail": (10, 0, 0)}, {"Root": (0, 0.1, 0)}),
           (0.6, {"ThighR": (0, 0, 0), "ThighL": (0, 0, 0), "Tail": (0, 0, 0)}, {"Root": (0, -0.08, 0)})]
    f.posed("Kang|Hop", 0.6, hop)
    f.posed("Kang|IdleA", 2.0, [(0, {}), (1.0, {"Head": (-10, 25, 0), "ArmR": (-15, 0, 0)}), (2.0, {})])
    # IdleB: up on the tail, looking round, ears and arms busy.
    tall = {"Root": (-8, 0, 0), "Chest": (-6, 0, 0), "ThighR": (-10, 0, 0), "ThighL": (-10, 0, 0)}
    f.posed("Kang|IdleB", 3.0, [(0, {}, {"Root": (0, 0, 0)}), (0.6, dict(tall, Head=(0, 35, 0)), {"Root": (0, 0.08, 0)}),
                                (1.5, dict(tall, Head=(-10, -30, 0), ArmL=(-40, 0, 0)), {"Root": (0, 0.08, 0)}),
                                (2.4, dict(tall, Head=(15, 0, 0)), {"Root": (0, 0.06, 0)}), (3.0, {}, {"Root": (0, 0, 0)})])
    f.posed("Kang|Eat", 2.0, [(0, {}), (0.5, {"Chest": (45, 0, 0), "Head": (30, 0, 0), "ArmR": (-30, 0, 0),
                                              "ArmL": (-30, 0, 0)}),
                              (1.5, {"Chest": (40, 0, 0), "Head": (20, 10, 0)}), (2.0, {})])
    f.posed("Kang|Hit", 0.4, [(0, {}), (0.12, {"Chest": (-25, 0, 10), "Head": (-20, 0, 0)}), (0.4, {})])
    down = {"Root": (0, 0, 85), "Chest": (10, 0, 0), "Head": (20, 0, 0)}
    f.posed("Kang|Death", 1.0, [(0, {}), (1.0, down, {"Root": (0, -0.35, 0)})])
    return f


def build_rex():
    f = Figure("Rex")
    hide, belly, dark = (0.35, 0.48, 0.26), (0.72, 0.7, 0.5), (0.2, 0.26, 0.15)
    f.joint("Root", None, (0, 1.6, 0))
    f.joint("Neck", "Root", (0, 0.45, 0.75))
    f.joint("Head", "Neck", (0, 0.35, 0.35))
    f.joint("Jaw", "Head", (0, -0.15, 0.05))
    f.joint("Tail", "Root", (0, 0.05, -0.8))
    f.joint("Tail2", "Tail", (0, -0.15, -1.0))
    for lr, s in (("R", 1), ("L", -1)):
        f.joint(f"Thigh{lr}", "Root", (s * 0.38, -0.2, 0.0))
        f.joint(f"Arm{lr}", "Neck", (s * 0.3, -0.35, 0.05))
    r = f.rest
    f.blob("Root", r("Root"), (0.55, 0.6, 1.0), hide, rings=5, segs=8, belly=belly)
    n, hd = r("Neck"), r("Head")
    f.cone("Neck", n, hd, 0.4, 0.32, hide, segs=7)
    f.box("Head", (hd[0], hd[1] + 0.08, hd[2] + 0.35), (0.5, 0.35, 0.9), hide, taper=(0.75, 0.8))
    for s in (1, -1):
        f.box("Head", (hd[0] + s * 0.2, hd[1] + 0.2, hd[2] + 0.25), (0.06, 0.08, 0.1), (0.85, 0.6, 0.1))
        for k in range(4):
            f.cone("Head", (hd[0] + s * 0.18, hd[1] - 0.1, hd[2] + 0.4 + k * 0.12),
                   (hd[0] + s * 0.18, hd[1] - 0.2, hd[2] + 0.42 + k * 0.12), 0.03, 0.0, (0.95, 0.93, 0.85), segs=3)
    j = r("Jaw")
    f.box("Jaw", (j[0], j[1] - 0.03, j[2] + 0.4), (0.42, 0.12, 0.8), belly, taper=(0.75, 0.7))
    t1, t2 = r("Tail"), r("Tail2")
    f.cone("Tail", t1, t2, 0.42, 0.25, hide, segs=7)
    f.cone("Tail2", t2, (t2[0], t2[1] - 0.25, t2[2] - 1.3), 0.25, 0.03, hide, segs=6)
    for lr, s in (("R", 1), ("L", -1)):
        t = r(f"Thigh{lr}")
        f.blob(f"Thigh{lr}", (t[0], t[1] - 0.3, t[2]), (0.25, 0.5, 0.38), hide, rings=4, segs=6)
        f.box(f"Thigh{lr}", (t[0], t[1] - 0.95, t[2] - 0.1), (0.18, 0.7, 0.18), hide, rot=(-15, 0, 0))
        f.box(f"Thigh{lr}", (t[0], 0.06, t[2] + 0.12), (0.3, 0.12, 0.5), dark)
        a = r(f"Arm{lr}")
        f.cone(f"Arm{lr}", a, (a[0], a[1] - 0.25, a[2] + 0.2), 0.07, 0.04, hide, segs=4)
    breathe = {"Neck": (-4, 0, 0), "Head": (-3, 0, 0), "Jaw": (6, 0, 0), "Tail": (0, 4, 0), "Tail2": (0, 8, 0)}
    f.posed("Rex|Stand1B1", 3.0, [(0, {}), (1.5, breathe, {"Root": (0, 0.03, 0)}), (3.0, {})])
    f.posed("Rex|Stand2", 4.0, [(0, {}), (2.0, {"Neck": (5, 25, 0), "Head": (5, 10, 0), "Tail2": (0, -15, 0)}),
                                (4.0, {})])
    fr = []
    for i in range(5):
        k = (0, 1, 0, -1, 0)[i]
        fr.append((1.6 * i / 4, {"ThighR": (25 * k, 0, 0), "ThighL": (-25 * k, 0, 0), "Root": (0, 3 * k, 0),
                                 "Tail": (0, -6 * k, 0), "Tail2": (0, -10 * k, 0), "Neck": (3 * abs(k), 0, 0)},
                   {"Root": (0, 0.08 * abs(k) - 0.08, 0)}))
    f.posed("Rex|Walk", 1.6, fr)
    f.posed("Rex|Roar", 2.5, [(0, {}), (0.6, {"Neck": (-30, 0, 0), "Head": (-25, 0, 0), "Jaw": (45, 0, 0)}),
                              (1.8, {"Neck": (-25, 10, 0), "Head": (-20, 0, 0), "Jaw": (50, 0, 0)}), (2.5, {})])
    f.posed("Rex|Bite", 1.0, [(0, {}), (0.4, {"Neck": (-15, 0, 0), "Jaw": (40, 0, 0)}),
                              (0.6, {"Neck": (35, 0, 0), "Head": (10, 0, 0), "Jaw": (0, 0, 0)}), (1.0, {})])
    f.posed("Rex|Death", 2.0, [(0, {}), (0.8, {"Root": (10, 0, 25), "Neck": (20, 0, 0)}),
                               (2.0, {"Root": (0, 0, 85), "Neck": (10, 0, 0), "Tail": (0, 20, 0)},
                                {"Root": (0, -1.0, 0)})])
    return f


def build_snake():
    f = Figure("Snake")
    skin, belly = (0.35, 0.42, 0.18), (0.75, 0.7, 0.4)
    seg = 0.28
    f.joint("Root", None, (0, 0.06, 0))
    f.joint("Neck", "Root", (0, 0, seg))
    f.joint("Head", "Neck", (0, 0, seg))
    prev = "Root"
    for i in range(1, 5):
        f.joint(f"Body{i}", prev, (0, 0, -seg))
        prev = f"Body{i}"
    chain = ["Head", "Neck", "Root", "Body1", "Body2", "Body3", "Body4"]
    for i, j in enumerate(chain[1:]):
        p = f.rest(j)
        rad = 0.07 * (1 - i / 7) + 0.015
        band = skin if i % 2 == 0 else shade(skin, 0.75)
        f.cone(j, (p[0], p[1], p[2] + seg * 0.5), (p[0], p[1], p[2] - seg * 0.55), rad, rad * 0.85, band, segs=6)
    hd = f.rest("Head")
    f.blob("Head", (hd[0], hd[1], hd[2] + 0.04), (0.08, 0.05, 0.12), skin, rings=3, segs=6, belly=belly)
    for s in (1, -1):
        f.box("Head", (hd[0] + s * 0.05, hd[1] + 0.03, hd[2] + 0.08), (0.02, 0.02, 0.02), (0.9, 0.7, 0.1))
    f.box("Head", (hd[0], hd[1] - 0.02, hd[2] + 0.18), (0.01, 0.005, 0.08), (0.8, 0.1, 0.1))

    def wave(phase, amp):
        return {j: (0, amp * ((-1) ** i) * phase, 0) for i, j in enumerate(chain[1:])}
    f.posed("Idle", 2.0, [(0, wave(1, 8)), (1.0, wave(-1, 8)), (2.0, wave(1, 8))])
    f.posed("Slither", 0.8, [(0, wave(1, 28)), (0.4, wave(-1, 28)), (0.8, wave(1, 28))])
    coil = {"Neck": (-50, 0, 0), "Head": (45, 0, 0), "Root": (0, 0, 0), "Body1": (0, 60, 0), "Body2": (0, 70, 0)}
    f.posed("Attack", 0.8, [(0, {}), (0.3, coil), (0.45, {"Neck": (-10, 0, 0), "Head": (5, 0, 0)},
                                                      {"Root": (0, 0, 0.25)}), (0.8, {})])
    f.posed("Hit", 0.4, [(0, {}), (0.12, wave(1, 35)), (0.4, {})])
    f.posed("Death", 1.0, [(0, {}), (1.0, dict(wave(1, 15), Root=(0, 0, 170)))])
    return f


def build_fish(name, scales, fin, size):
    f = Figure(name)
    f.joint("Root", None, (0, 0, 0))
    f.joint("Tail", "Root", (0, 0, -0.18 * size))
    f.blob("Root", (0, 0, 0.02 * size), (0.07 * size, 0.11 * size, 0.22 * size), scales, rings=4, segs=7,
           belly=(0.9, 0.88, 0.8))
    t = f.rest("Tail")
    f.plate("Tail", [(0, 0.02 * size, t[2] + 0.04 * size), (0, 0.1 * size, t[2] - 0.12 * size),
                     (0, -0.1 * size, t[2] - 0.12 * size), (0, -0.02 * size, t[2] + 0.04 * size)], fin, 0.02 * size)
    f.plate("Root", [(0, 0.1 * size, 0.05 * size), (0, 0.16 * size, -0.04 * size), (0, 0.09 * size, -0.1 * size)],
            fin, 0.015 * size)
    for s in (1, -1):
        f.box("Root", (s * 0.05 * size, 0.03 * size, 0.15 * size), (0.02 * size, 0.03 * size, 0.03 * size), EYE)
    f.posed("Swim", 0.6, [(0, {"Tail": (0, 30, 0), "Root": (0, -6, 0)}), (0.3, {"Tail": (0, -30, 0), "Root": (0, 6, 0)}),
                          (0.6, {"Tail": (0, 30, 0), "Root": (0, -6, 0)})])
    f.posed("Idle", 2.0, [(0, {"Tail": (0, 10, 0)}), (1.0, {"Tail": (0, -10, 0)}), (2.0, {"Tail": (0, 10, 0)})])
    f.posed("Flop", 0.5, [(0, {"Root": (0, 0, 90), "Tail": (0, 40, 0)}), (0.25, {"Root": (0, 0, 80), "Tail": (0, -40, 0)},
                                                                         {"Root": (0, 0.1, 0)}),
                          (0.5, {"Root": (0, 0, 90), "Tail": (0, 40, 0)})])
    return f


def build_insect():
    f = Figure("Insect")
    f.joint("Root", None, (0, 0, 0))
    f.joint("WingR", "Root", (0.01, 0.01, 0))
    f.joint("WingL", "Root", (-0.01, 0.01, 0))
    f.blob("Root", (0, 0, 0), (0.012, 0.012, 0.05), (0.15, 0.1, 0.08), rings=3, segs=5)
    for lr, s in (("R", 1), ("L", -1)):
        f.plate(f"Wing{lr}", [(s * 0.01, 0.01, 0.03), (s * 0.07, 0.01, 0.045), (s * 0.08, 0.01, -0.01),
                              (s * 0.01, 0.01, -0.02)], (0.95, 0.6, 0.15), 0.004)
        f.plate(f"Wing{lr}", [(s * 0.01, 0.01, -0.02), (s * 0.06, 0.01, -0.03), (s * 0.045, 0.01, -0.07)],
                (0.85, 0.45, 0.1), 0.004)
    f.posed("Fly", 0.2, [(0, mirror({"WingR": (0, 0, 60)})), (0.1, mirror({"WingR": (0, 0, -30)})),
                         (0.2, mirror({"WingR": (0, 0, 60)}))])
    f.posed("Idle", 2.0, [(0, mirror({"WingR": (0, 0, 80)})), (1.0, mirror({"WingR": (0, 0, 70)})),
                          (2.0, mirror({"WingR": (0, 0, 80)}))])
    return f


def figures():
    yield build_quad(Quad("Rabbit", (0.62, 0.52, 0.42), (0.9, 0.86, 0.8), h=0.26, length=0.4, leg=0.2, head=0.17,
                          neck_up=0.02, ears=(0.22, 0.035), tail=0.05, snout=(0.55, 0.5), thick=1.7, legw=0.04))
    yield build_quad(Quad("Deer", (0.64, 0.44, 0.26), (0.88, 0.8, 0.68), h=0.85, length=1.15, leg=0.9, head=0.24,
                          neck_up=0.35, ears=(0.16, 0.05), tail=0.12, horns=0.4, snout=(0.5, 0.45), thick=1.55,
                          legw=0.05))
    yield build_quad(Quad("Wolf", (0.42, 0.42, 0.44), (0.75, 0.74, 0.72), h=0.7, length=1.1, leg=0.6, head=0.26,
                          neck_up=0.12, ears=(0.14, 0.05), tail=0.45, snout=(0.5, 0.45), dark=(0.15, 0.15, 0.17)))
    yield build_quad(Quad("Fox", (0.86, 0.43, 0.14), (0.96, 0.93, 0.86), h=0.34, length=0.62, leg=0.3, head=0.2,
                          neck_up=0.05, ears=(0.17, 0.055), tail=0.55, snout=(0.42, 0.36), thick=1.25, legw=0.032,
                          dark=(0.14, 0.09, 0.07), tail_w=0.075, tail_tip=(0.97, 0.95, 0.9), socks=(0.2, 0.13, 0.1),
                          muzzle=(0.95, 0.9, 0.82), snout_len=0.8))
    yield build_quad(Quad("Boar", (0.36, 0.28, 0.22), (0.46, 0.38, 0.31), h=0.46, length=1.1, leg=0.4, head=0.34,
                          neck_up=-0.1, ears=(0.11, 0.05), tail=0.16, snout=(0.5, 0.46), thick=2.3, legw=0.055,
                          dark=(0.17, 0.13, 0.11), tusks=0.13, mane=(0.2, 0.16, 0.13), muzzle=(0.62, 0.48, 0.44),
                          head_up=0.15, snout_len=1.0))
    yield build_quad(Quad("Bear", (0.42, 0.27, 0.16), (0.5, 0.35, 0.23), h=0.76, length=1.6, leg=0.7, head=0.42,
                          neck_up=0.0, ears=(0.075, 0.075), tail=0.1, snout=(0.5, 0.46), thick=2.5, legw=0.15,
                          dark=(0.2, 0.13, 0.08), hump=0.18, muzzle=(0.62, 0.48, 0.34), round_ears=True, head_up=0.5))
    yield build_kangaroo()
    yield build_rex()
    yield build_snake()
    yield build_fish("Fish", (0.45, 0.55, 0.6), (0.3, 0.38, 0.45), 1.0)
    yield build_fish("FishGold", (0.9, 0.6, 0.2), (0.85, 0.4, 0.15), 0.8)
    yield build_insect()
