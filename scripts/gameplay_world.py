"""The bird's actions in the play scene: the eat, drink, pick and drop buttons as keys,
pause and resume, the quest tray, the status bars, the attacks' cameras and stock,
bird skins, and the world they act on (the first quest's food zone and its body,
drop points, branches with labels, the drinking shore).

gen-gameplay.py calls extend(doc, its globals) on the finished scene document.
"""
import math

from scene_objects import find  # noqa: F401  (gameplay_offers takes it from here)

# Bird skins by the shop's bird index (entry 0 keeps the authored look).
SKINS = [None, [0.55, 0.36, 0.2, 1], [0.85, 0.85, 0.8, 1], [0.25, 0.22, 0.2, 1], [0.7, 0.5, 0.25, 1]]
# Branches lying at an item quest's start; one more than the quest needs.
ITEM_COUNT = {2: 2, 7: 3, 16: 4}
BRANCH_COLOUR = [0.5, 0.36, 0.2, 1]
# Height of the volumes the bird acts on in flight: it flies above the reach of its
# ground ray (4 m), so they reach well above that.
COLUMN = 20.0


def component(o, kind):
    for c in o["components"]:
        if c["type"] == kind:
            return c
    c = {"type": kind}
    o["components"].append(c)
    return c


def filled(o, method="Horizontal"):
    component(o, "Image").update({"imageType": "Filled", "fillMethod": method})


def extend(doc, g):
    objects = doc["objects"]
    bird_and_controls(objects, g)
    canvas_controls(objects, g)
    quests = find(objects, "Quests")
    for q, quest in enumerate(quests["children"]):
        quest.setdefault("children", [])
        if q == 0:
            quest["children"] += food_zone(g)
        if q in ITEM_COUNT:
            quest["children"] += branches(g, q)
        if q in g["ITEM_CARRY"] or q in g["BODY_CARRY"]:
            quest["children"].append(drop_point(g, q))
    find(objects, "World")["children"].append(shore(g))
    objects.append(skins(g))
    return doc


# ------------------------------------------------------------------ the bird

def bird_and_controls(objects, g):
    obj = g["obj"]
    bird = find(objects, "Bird")
    component(bird, "GamePlay").update({
        "drinkBtn": "Canvas/ActionBtns/Drink",
        "EatStatusBar": "Canvas/Hud/EatStatusBar",
        "DrinkStatusBar": "Canvas/Hud/DrinkStatusBar",
        "PlayerMeshEffects": [None] + ["Skins/Skin%d" % k for k in range(1, len(SKINS))],
    })
    component(bird, "PlayerHealth").update({"healthBar": "Canvas/Hud/HealthBar", "useHitSounds": True,
                                            "hitSounds": ["BirdHit"]})
    component(bird, "PlayerSpecialAttack").update({
        "MainCam": "MainCamera", "OtherCam": "Bird/AttackCam",
        "AttacksLeft": "Canvas/AttackBtn/AttacksLeft", "AttackBtn": "Canvas/AttackBtn",
        "HitParticles": {"object": "Prototypes/HitParticles"}, "atkSound": "Strike",
    })
    component(bird, "PlayerAttack").update({
        "attackPoint": "Bird/AttackPoint", "HitTags": ["Respawn", "insect"],
        "attackPrefab": {"object": "Prototypes/AttackReach"},
        "useBloodEffect": True, "bloodEffect": {"object": "Prototypes/BloodParticles"},
        "useHitEffect": True, "hitOtherEffect": {"object": "Prototypes/DustParticles"},
        "useAttackSound": True, "attackSounds": ["Swoosh"], "impactSounds": ["CreatureHit"],
        "impactOtherSounds": ["Thud"],
    })
    component(bird, "AudioSource").update({"playOnAwake": False})
    bird["children"] += [
        # The attack camera watches the strike from beside the bird; its first child
        # marks the approach.
        obj("AttackCam", [{"type": "Camera", "fieldOfView": 55, "farClipPlane": 1500}], [
            obj("Streaks", [g["mesh"]("Box", [1, 1, 1, 0.25], unlit=True)], localPosition=[0, 0, 3],
                localScale=[0.05, 0.05, 4]),
        ], active=False, localPosition=[2.2, 1.2, -2.5], localRotation=[10, -35, 0]),
        obj("AttackPoint", localPosition=[0, 0, 0.9]),
    ]
    find(objects, "Prototypes")["children"] += [
        # Spawned at the attack point on every attack; hurts what it touches, briefly.
        obj("AttackReach", [{"type": "SphereCollider", "isTrigger": True, "radius": 0.9},
                            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                            {"type": "ApplyDamage"}, {"type": "DestroyObjectC", "duration": 0.2}]),
    ]


def skins(g):
    obj = g["obj"]
    return obj("Skins", children=[
        obj("Skin%d" % k, [{"type": "MeshEffect", "effect": {"Material": {"color": c}}}], active=False)
        for k, c in enumerate(SKINS) if c])


# ------------------------------------------------------------------ the canvas

def canvas_controls(objects, g):
    obj, label, rect, listener = g["obj"], g["label"], g["rect"], g["listener"]
    qm = lambda m: listener("QuestManager", "QuestManager", m)
    for name, key in (("Eat", "e"), ("Drink", "d"), ("Pick", "p"), ("Drop", "f")):
        component(find(objects, "Canvas/ActionBtns/" + name), "KeyButton")["key"] = key
    component(find(objects, "Canvas/GameBtns/PauseBtn"), "Button")["onClick"] = [qm("Pause")]
    component(find(objects, "Canvas/PausePanel/ResumeButton"), "Button")["onClick"] = [qm("Resume")]
    for bar in ("HealthBar", "EatStatusBar", "DrinkStatusBar", "ActionBar"):
        filled(find(objects, "Canvas/Hud/" + bar))

    # The quest manager hides the tray while a quest loads; the start button shows it.
    component(find(objects, "Canvas/InstructionPanel/ConfirmButton"), "Button")["onClick"].append(
        listener("Canvas/QuestPanel", "PanelSwitch", "Show"))
    tray = find(objects, "Canvas/QuestPanel")
    tray["components"] += [
        {"type": "PanelSwitch"},
        {"type": "Animator", "controller": "QuestTray"},
        {"type": "questOpenClose", "questTray": ["tray_open", "tray_closed"],
         "openCloseBtn": "Canvas/QuestPanel/OpenCloseButton"},
        {"type": "TraySlide", "hiddenState": "QuestSlide", "hiddenOffset": [-300, 0]},
    ]
    component(find(objects, "Canvas/QuestPanel/OpenCloseButton"), "Button")["onClick"] = [
        listener("Canvas/QuestPanel", "questOpenClose", "OpenClose")]

    attack = find(objects, "Canvas/AttackBtn")
    filled(attack, "Radial360")
    component(attack, "Button")["onClick"] = [
        listener("Bird", "PlayerSpecialAttack", "Activate_Deacivate_Targets")]
    attack["children"].append(label("0", 18, "AttacksLeft", r=rect((1, 0), (1, 0), (-14, 14), (32, 26))))


# ------------------------------------------------------------------ the world

def body(g, name, position, yaw=0.0, colour=(0.62, 0.5, 0.38, 1)):
    """A creature's body lying on the ground, eaten where it lies: a solid box and,
    as on the living creatures, an untagged reach volume that speaks for it."""
    obj = g["obj"]
    return obj(name, [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [0.7, 0.4, 0.5], "center": [0, 0.2, 0]},
    ], [
        obj("Figure", [g["mesh"]("Creature", list(colour))], localRotation=[0, 0, 90], localPosition=[0, 0.2, 0],
            localScale=[0.45, 0.45, 0.45]),
        obj("UI_Collider", [{"type": "BoxCollider", "isTrigger": True, "size": [2.6, 3, 2.6], "center": [0, 1, 0]}]),
    ], tag="Dead", localPosition=position, localRotation=[0, yaw, 0])


def food_zone(g):
    """Quest 0: a fallen rabbit in the meadow, watched by a kangaroo whose zone plays its
    idle when the bird arrives."""
    start = g["quest_start"](0)
    sx, sz, yaw = start
    a = math.radians(yaw)
    fwd = (math.sin(a), math.cos(a))
    bx, bz = sx + 10 * fwd[0], sz + 10 * fwd[1]
    kx, kz = bx + 6 * fwd[1], bz - 6 * fwd[0]
    obj = g["obj"]
    keeper = obj("FoodZone", [
        {"type": "SphereCollider", "isTrigger": True, "radius": 14},
        {"type": "ClipAnimation", "clips": [{"name": "Kang|IdleA", "length": 2.0, "loop": True},
                                            {"name": "Kang|IdleB", "length": 3.0, "loop": True}],
         "clip": "Kang|IdleA"},
        {"type": "FoodScript"},
    ], [obj("Kangaroo", [g["mesh"]("Creature", [0.62, 0.45, 0.3, 1])], localScale=[0.9, 1.4, 0.9])],
        localPosition=g["local_child"](start, kx, kz, 0.0), localRotation=[0, 200, 0])
    return [body(g, "Rabbit", g["local_child"](start, bx, bz, 0.0), 30.0), keeper]


def branches(g, q):
    obj, label, rect = g["obj"], g["label"], g["rect"]
    start = g["quest_start"](q)
    sx, sz, yaw = start
    out = []
    for k in range(ITEM_COUNT[q]):
        # The first lies ahead, on the way home; the others off to either side.
        a = math.radians(yaw + (0, 35, -35, 60)[k])
        x, z = sx + (25, 30, 30, 40)[k] * math.sin(a), sz + (25, 30, 30, 40)[k] * math.cos(a)
        # The first child is the label zone (a body of its own, so that its sphere is
        # not the branch's): picking the branch up hides it.
        zone = obj("Label", [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                             {"type": "SphereCollider", "isTrigger": True, "radius": 22},
                             {"type": "UI_Enabler", "canvas": "Quests/Quest%d/Branch%d/Label/Tag" % (q, k)}], [
            obj("Tag", [{"type": "Canvas", "renderMode": "WorldSpace"}, rect((0.5, 0.5), (0.5, 0.5), (0, 0), (160, 40)),
                        {"type": "Image", "color": [0, 0, 0, 0.55], "raycastTarget": False}],
                [label("Dry branch", 22, "Text")], localPosition=[0, 1.6, 0], localScale=[0.01, 0.01, 0.01]),
        ])
        zone["children"][0]["children"][0]["components"][1]["raycastTarget"] = False
        # Its volume is a column: the bird flies above the reach of its ground ray to pick it
        # up. Let go of, it falls until the landing probe finds the ground.
        out.append(obj("Branch%d" % k, [
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "BoxCollider", "isTrigger": True, "size": [6, COLUMN, 6], "center": [0, COLUMN / 2, 0]},
            {"type": "EnemyPickedCheck"},
        ], [zone, obj("Stick", [g["mesh"]("Cylinder", BRANCH_COLOUR)], localPosition=[0, 0.12, 0],
                      localRotation=[0, 25 * k, 90], localScale=[0.12, 0.9, 0.12])],
            tag="Pickable", localPosition=g["local_child"](start, x, z, 0.1)))
    return out


def drop_point(g, q):
    """Item quests deliver at the nest site, on the way from the quest's start to the
    home tree; body quests at a marked spot near the quest's start."""
    start = g["quest_start"](q)
    if q in g["ITEM_CARRY"]:
        sx, sz, _ = start
        hx, hz = g["HOME"]
        d = math.hypot(hx - sx, hz - sz)
        x, z = sx + (hx - sx) * (d - 18) / d, sz + (hz - sz) * (d - 18) / d
    else:
        sx, sz, yaw = start
        a = math.radians(yaw - 60)
        x, z = sx + 45 * math.sin(a), sz + 45 * math.cos(a)
    obj = g["obj"]
    return obj("DropPoint", [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "isTrigger": True, "size": [8, COLUMN, 8], "center": [0, COLUMN / 2, 0]},
    ], [
        obj("Ring", [g["mesh"]("Cylinder", [0.95, 0.75, 0.2, 0.6], emission=[0.4, 0.3, 0.05])],
            localPosition=[0, 0.05, 0], localScale=[7, 0.05, 7]),
        obj("Beacon", [g["mesh"]("Cylinder", [1, 0.85, 0.3, 0.35], unlit=True)], localPosition=[0, 6, 0],
            localScale=[0.3, 6, 0.3]),
    ], tag="DropPoint", localPosition=g["local_child"](start, x, z, 0.0))


def shore(g):
    """Drinking spots around the lake, on the ground just above the water line."""
    lx, lz, r = g["LAKE"]
    obj = g["obj"]
    spots = []
    for k in range(12):
        a = k * math.tau / 12
        # Walk outwards from the middle to the first ground above the water.
        d = r * 0.5
        while d < r * 1.6 and g["height_at"](lx + d * math.cos(a), lz + d * math.sin(a)) < g["WATER_LEVEL"] + 0.3:
            d += 1.0
        x, z = lx + d * math.cos(a), lz + d * math.sin(a)
        spots.append(obj("Shore%d" % k, [
            {"type": "BoxCollider", "isTrigger": True, "size": [10, 4, 10]},
        ], tag="Drink", localPosition=[round(x, 2), g["ground"](x, z, 1.0), round(z, 2)]))
    return obj("DrinkingShore", children=spots)
