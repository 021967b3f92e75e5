"""The play scene's creatures: for every quest that asks for kills, a herd or a pack
near where the quest starts, a spawner that sends more and a timed activator that
brings a few late-comers; the quest manager shows the quest's group when the quest
starts. Also the navigation settings (the lake's water line) and solid tree trunks
for the creatures to walk around. gen-gameplay.py calls populate() on its scene."""
import math
import random

# Per quest index: the kinds (templates in content/templates/) and how many stand there.
HERDS = {
    1: [("Rabbit", 4)],
    3: [("Rabbit", 5)],
    5: [("Rabbit", 5)],
    6: [("Rabbit", 5)],
    8: [("Fox", 4)],
    9: [("Rabbit", 3), ("Deer", 2)],
    10: [("Deer", 3), ("Rabbit", 3)],
    11: [("Rabbit", 4)],
    12: [("Rabbit", 3), ("Deer", 2)],
    13: [("Rabbit", 3), ("Deer", 2), ("Fox", 1)],
    15: [("Deer", 6)],
    17: [("Deer", 3), ("Rabbit", 3), ("Snake", 1)],
    19: [("Deer", 3), ("Rabbit", 3), ("RivalBird", 1)],
    20: [("Beetle", 7)],
    21: [("Beetle", 9)],
    22: [("Wolf", 6)],
    23: [("Rabbit", 3), ("Deer", 3)],
    24: [("Deer", 4), ("Wolf", 3)],
    25: [("Boar", 8)],
    26: [("Deer", 4), ("Rabbit", 3), ("Snake", 2)],
    27: [("Bear", 3), ("Deer", 4), ("Boar", 2)],
    28: [("Wolf", 4), ("Deer", 4), ("RivalBird", 2)],
    29: [("Wolf", 5), ("Bear", 2), ("RivalBird", 2), ("Deer", 3)],
}
# Beetles hover low enough for the beak of a bird on the ground.
FLYERS = {"RivalBird": 14.0, "Beetle": 0.6}
SPAWN_TIME = 20.0
LATE_TIME = 30.0
# The quests whose insects can be hit (the spawner enables the capsule of those it sends).
INSECT_QUESTS = {20, 21}


def _land(g, x, z, margin=1.0):
    """On dry, gentle ground inside the valley, off the home plateau's centre."""
    if not (160 <= x <= g.SIZE - 160 and 160 <= z <= g.SIZE - 160):
        return False
    if math.hypot(x - g.LAKE[0], z - g.LAKE[1]) < g.LAKE[2] * 1.35:
        return False
    if g.height_at(x, z) < g.WATER_LEVEL + margin:
        return False
    if math.hypot(x - g.HOME[0], z - g.HOME[1]) < 30:
        return False
    slope = max(abs(g.height_at(x + dx, z + dz) - g.height_at(x, z)) for dx, dz in ((3, 0), (-3, 0), (0, 3), (0, -3)))
    return slope < 1.6


def _spot(g, rng, cx, cz, spread, tries=60):
    for _ in range(tries):
        a = rng.uniform(0, 2 * math.pi)
        r = spread * math.sqrt(rng.random())
        x, z = cx + r * math.cos(a), cz + r * math.sin(a)
        if _land(g, x, z):
            return x, z
    return None


def _centre(g, rng, sx, sz, heading):
    """Where a herd stands: ahead of the quest's start if it can, 40 m or more away,
    farther out and round about when the start is by the lake or the mountains."""
    for d in range(40, 200, 10):
        for _ in range(12):
            a = heading + rng.uniform(-1.4, 1.4) * (1 + d / 80)
            cx, cz = sx + d * math.sin(a), sz + d * math.cos(a)
            if _land(g, cx, cz, 2.0):
                return cx, cz
    raise SystemExit("no dry ground for a herd near (%.0f, %.0f)" % (sx, sz))


def _creature(g, name, kind, x, z, active=True, insect_quest=False):
    y = g.height_at(x, z) + FLYERS.get(kind, 0.0)
    o = {"name": name, "template": kind, "localPosition": [round(x, 2), round(y, 2), round(z, 2)],
         "localRotation": [0, round((x * 37 + z * 11) % 360, 1), 0]}
    if not active:
        o["active"] = False
    if insect_quest and kind == "Beetle":
        o["components"] = [{"type": "CapsuleCollider", "enabled": True}]
    return o


def quest_group(g, q):
    rng = random.Random(g.SEED * 31 + q)
    sx, sz, yaw = g.quest_start(q)
    kills = g.QUESTS[q][2]
    children, late, points = [], [], []
    insects = q in INSECT_QUESTS
    for k, (kind, count) in enumerate(HERDS[q]):
        centre = _centre(g, rng, sx, sz, math.radians(yaw) + k * 0.9)
        for i in range(count):
            at = _spot(g, rng, centre[0], centre[1], 9.0) or centre
            children.append(_creature(g, "%s%d" % (kind, i), kind, at[0], at[1], insect_quest=insects))
        if k == 0:
            for i in range(2):
                at = _spot(g, rng, centre[0], centre[1], 14.0) or centre
                late.append(_creature(g, "%sLate%d" % (kind, i), kind, at[0], at[1], active=False,
                                      insect_quest=insects))
        at = _spot(g, rng, centre[0], centre[1], 20.0) or centre
        points.append(g.obj("Point%d" % k, localPosition=[round(at[0], 2), g.ground(at[0], at[1]) +
                                                            FLYERS.get(kind, 0.0), round(at[1], 2)]))
    base = "Creatures/Quest%d" % q
    kinds = sorted({kind for kind, _ in HERDS[q]})
    spawner = g.obj("Spawner", [{"type": "spawnEnemy", "enemy": kinds, "spawnTime": SPAWN_TIME,
                                 "spawnPoints": [base + "/Spawner/Point%d" % k for k in range(len(points))],
                                 "SpawnLimit": max(2, kills // 2 + 1)}], points)
    later = g.obj("Later", [{"type": "ActiveEnemyAfterTime", "Activetime": LATE_TIME,
                             "Enemy": [base + "/Later/" + o["name"] for o in late]}], late)
    return g.obj("Quest%d" % q, children=children + [spawner, later], active=False)


def _solid_trunks(objects):
    """Tree trunks get a collider: the bird hits them, creatures walk around them."""
    def walk(o):
        for c in o.get("children", []):
            if c["name"] == "Trunk" and not any(k["type"] == "CapsuleCollider" for k in c["components"]):
                c["components"].append({"type": "CapsuleCollider", "radius": 0.5, "height": 2})
            walk(c)
    for o in objects:
        if o["name"] == "World":
            walk(o)


def populate(scene, g):
    """Fills the scene's "Creatures" object and the quest manager's EnemyInLevel."""
    objects = scene["objects"]
    groups = [quest_group(g, q) for q in sorted(HERDS)]
    root = g.obj("Creatures", [{"type": "NavMeshSurface", "waterLevel": g.WATER_LEVEL}], groups)
    for i, o in enumerate(objects):
        if o["name"] == "Creatures":
            objects[i] = root
    _solid_trunks(objects)
    for o in objects:
        for c in o["components"]:
            if c["type"] == "QuestManager":
                c["EnemyInLevel"] = [{"Enemies": ["Creatures/Quest%d" % q] if q in HERDS else []}
                                     for q in range(len(g.QUESTS))]
    return scene
