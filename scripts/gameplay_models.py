"""The play scene's cast: gen-gameplay.py hands its finished scene to dress(), which
gives the birds, nests, trees and the home rock their generated models (from
content/models, see gen-models.py) and scatters rocks, bushes and more trees over the
valley."""
import math
import random

from scene_objects import walk

TREES = ["TreePine", "TreeOak", "TreeBirch"]
# Generated trees stand about 5.5 m tall; the scene's trees are sized for 9.5 m at scale 1.
TREE_SCALE = 1.7
NEST_MODELS = {"NestTwigs": "NestA", "NestStones": "NestB", "NestReeds": "NestC"}
NEST_SCALE = 2.3
# Bodies placed in the scene (by their object's name) and the model they wear.
BODY_MODELS = {"Rabbit": "Rabbit", "Deer": "Deer"}


def model(name, color=None):
    m = {"type": "ModelRenderer", "model": name}
    if color:
        m["material"] = {"color": color}
    return m


def idle(clip="Idle", length=2.0):
    """A clip player that loops a standing clip, so figures breathe and look round."""
    return {"type": "ClipAnimation", "clip": clip, "clips": [{"name": clip, "length": length, "loop": True}]}


def replace_mesh(o, *components):
    o["components"] = [c for c in o["components"] if c.get("type") != "MeshRenderer"] + list(components)


def tree_colliders():
    """Solid trunk and crown for a generated tree (model units: about 5.5 m tall), so
    the bird cannot fly through it."""
    return [{"name": "TrunkCollider", "components": [
                {"type": "CapsuleCollider", "center": [0, 1.2, 0], "radius": 0.25, "height": 2.4}]},
            {"name": "CrownCollider", "components": [
                {"type": "CapsuleCollider", "center": [0, 3.2, 0], "radius": 1.1, "height": 3.4}]}]


ROCK_SIZES = {"RockA": (1.0, 0.8, 0.9), "RockB": (1.6, 0.9, 1.1), "RockC": (0.5, 0.45, 0.55)}


def rock_collider(name):
    sx, sy, sz = ROCK_SIZES[name]
    return {"type": "BoxCollider", "center": [0, round(sy / 2, 3), 0],
            "size": [round(1.7 * sx, 3), round(sy, 3), round(1.7 * sz, 3)]}


def pick(name, choices):
    """A model for an object, the same on every run: chosen by its name."""
    return choices[sum(ord(c) for c in name) % len(choices)]


def dress_object(o):
    name = o["name"]
    kids = {c["name"]: c for c in o.get("children", [])}
    if "Trunk" in kids and "Crown" in kids:
        s = kids["Trunk"]["localPosition"][1] / 3.0
        o["children"] = [c for c in o["children"] if c["name"] not in ("Trunk", "Crown")]
        if not o["children"]:
            del o["children"]
        o["components"].append(model(pick(name, TREES)))
        o["localScale"] = [round(TREE_SCALE * s, 3)] * 3
        o.setdefault("children", []).extend(tree_colliders())
    elif name in NEST_MODELS:
        replace_mesh(o, model(NEST_MODELS[name]))
        p = o["localPosition"]
        o["localPosition"] = [p[0], round(p[1] - 0.35, 3), p[2]]
        o["localScale"] = [NEST_SCALE] * 3
        o.setdefault("children", []).extend(
            {"name": "Chick" + str(k + 1), "localPosition": [0.25 * (1 - 2 * k), 0.14, 0.1 * k],
             "localRotation": [0, 160 + 50 * k, 0], "localScale": [0.7, 0.7, 0.7],
             "components": [model("Chick" if k == 0 else "Chick2"), idle("Call" if k else "Idle", 0.8 if k else 2.0)]}
            for k in range(2))
    elif o.get("tag") == "Dead" and name in BODY_MODELS and "Figure" in kids:
        # A body lying where it fell: the creature's model held in its "Dead" pose.
        fig = kids["Figure"]
        replace_mesh(fig, model(BODY_MODELS[name]), idle("Dead", 2.0))
        for key in ("localRotation", "localPosition", "localScale"):
            fig.pop(key, None)
    elif name == "Kangaroo" and any(c.get("mesh") == "Creature" for c in o["components"]):
        # The food zone's kangaroo; the zone's clip player poses it.
        replace_mesh(o, model("Kangaroo"))
        o.pop("localScale", None)
    elif name == "Mate":
        replace_mesh(o, model("Mate"), idle())
    elif name.startswith("Packmate"):
        k = int(name[len("Packmate"):] or 0)
        replace_mesh(o, model("ShopBird" + str(k % 3 + 1)), idle())
    elif name.startswith("Ally"):
        replace_mesh(o, model("ShopBird1"), idle())
    elif name == "Rock" and any(c.get("mesh") == "Sphere" for c in o["components"]):
        # The collider keeps the object's scale; the model sits in a child sized back to metres.
        replace_mesh(o)
        o.setdefault("children", []).append({"name": "Boulder", "localPosition": [0, -0.5, 0], "localScale": [0.32, 1.1, 0.46],
                                             "components": [model("RockB")]})


def scenery(ground, home, lake, size):
    """Rocks, bushes and trees over the valley floor, clear of the lake and the home."""
    rng = random.Random(20240612)
    out = []
    kinds = [("Rock", ["RockA", "RockB", "RockC"], 45, (0.8, 2.2)), ("Bush", ["Bush"], 70, (0.8, 1.6)),
             ("Grove", TREES, 90, (0.9, 1.9))]
    for prefix, models, count, (lo, hi) in kinds:
        placed = 0
        while placed < count:
            x, z = rng.uniform(160, size - 160), rng.uniform(160, size - 160)
            if math.hypot(x - lake[0], z - lake[1]) < lake[2] * 1.2 or math.hypot(x - home[0], z - home[1]) < 45:
                continue
            s = round(rng.uniform(lo, hi) * (TREE_SCALE if prefix == "Grove" else 1.0), 2)
            kind = rng.choice(models)
            o = {"name": prefix + str(placed), "localPosition": [round(x, 2), ground(x, z, -0.1), round(z, 2)],
                 "localRotation": [0, round(rng.uniform(0, 360), 1), 0], "localScale": [s, s, s],
                 "components": [model(kind)]}
            if prefix == "Grove":
                o["children"] = tree_colliders()
            elif prefix == "Rock":
                o["components"].append(rock_collider(kind))
            out.append(o)
            placed += 1
    return {"name": "Scenery", "components": [], "children": out}


def the_home(ground, home):
    x, z = home[0] + 14, home[1] + 12
    return {"name": "House", "localPosition": [x, ground(x, z, -0.05), z], "localRotation": [0, 220, 0],
            "components": [model("Home"), {"type": "BoxCollider", "center": [0, 1.5, 0], "size": [4.2, 3, 3.4]}]}


# The shop's bird skins swap the bird's model for a bird of another shape and colour.
SKIN_MODELS = {"Skin1": "ShopBird1", "Skin2": "ShopBird2", "Skin3": "ShopBird3", "Skin4": "RivalBird"}


def dress_skin(o):
    if o["name"] in SKIN_MODELS:
        for c in o["components"]:
            if c.get("type") == "MeshEffect":
                c["model"] = SKIN_MODELS[o["name"]]
                c["effect"] = {"Material": {"color": [1, 1, 1, 1]}}


def emitter(**fields):
    e = {"type": "ParticleEmitter", "rate": 0, "duration": 0.2}
    e.update(fields)
    return e


# The effects the game creates from templates: each plays once when it comes alive.
EFFECTS = {
    "WinParticles": emitter(burst=50, rate=30, duration=1.0, speed=5, speedSpread=0.5, spread=50,
                            gravity=0.6, lifetime=1.4, lifetimeSpread=0.4, startSize=0.35, endSize=0.1,
                            startColor=[1, 0.85, 0.3, 1], endColor=[1, 0.4, 0.1, 0], shapeRadius=0.6),
    "HitParticles": emitter(burst=30, additive=True, speed=6, speedSpread=0.6, spread=180, drag=3, lifetime=0.35,
                            startSize=0.35, endSize=0.05, startColor=[1, 0.95, 0.7, 1], endColor=[1, 0.6, 0.2, 0]),
    "BloodParticles": emitter(burst=25, speed=3, speedSpread=0.6, spread=50, gravity=1, lifetime=0.7,
                              lifetimeSpread=0.3, startSize=0.16, endSize=0.08, startColor=[0.6, 0.03, 0.02, 1],
                              endColor=[0.35, 0, 0, 0]),
    "DustParticles": emitter(burst=20, speed=1.5, speedSpread=0.5, spread=85, gravity=-0.02, drag=2, lifetime=1.0,
                             lifetimeSpread=0.3, startSize=0.3, endSize=1.1, startColor=[0.62, 0.56, 0.45, 0.6],
                             endColor=[0.62, 0.56, 0.45, 0], shapeRadius=0.3),
    "SplashParticles": emitter(burst=35, speed=4, speedSpread=0.5, spread=25, gravity=1, lifetime=0.9,
                               lifetimeSpread=0.3, startSize=0.2, endSize=0.1, startColor=[0.75, 0.85, 1, 0.9],
                               endColor=[0.75, 0.85, 1, 0], shapeRadius=0.3),
    "FeatherParticles": emitter(burst=12, speed=2, speedSpread=0.5, spread=180, gravity=0.08, drag=1.5,
                                lifetime=2.0, lifetimeSpread=0.3, startSize=0.15, endSize=0.15,
                                startColor=[0.5, 0.35, 0.2, 1], endColor=[0.5, 0.35, 0.2, 0]),
}


def dress_prototypes(scene):
    for o in scene["objects"]:
        if o["name"] != "Prototypes":
            continue
        kids = [c for c in o.get("children", []) if c["name"] not in EFFECTS]
        o["children"] = [{"name": n, "components": [e]} for n, e in EFFECTS.items()] + kids


def sound(clip, volume=1.0, loop=True, placed=None):
    a = {"type": "AudioSource", "clip": clip, "volume": volume, "loop": loop, "playOnAwake": True}
    if placed:
        a.update({"spatialBlend": 1, "minDistance": placed[0], "maxDistance": placed[1]})
    return a


def soundscape(ground, lake):
    """The play music and the wind everywhere; the lake heard from its shore."""
    return [
        {"name": "Music", "components": [sound("MusicPlay", 0.35)]},
        {"name": "Ambience", "components": [sound("Wind", 0.25)]},
        {"name": "LakeSound", "localPosition": [lake[0], ground(lake[0], lake[1], 1.0), lake[1]],
         "components": [sound("Water", 0.8, placed=(lake[2] * 0.8, lake[2] * 3))]},
    ]


# The bird's own sounds, where the scene has not chosen any.
BIRD_SOUNDS = {"PlayerSpecialAttack": {"atkSound": "Strike"}, "PlayerHealth": {"hitSounds": ["Hit"]},
               "PlayerAttack": {"attackSounds": ["WingBeat"], "impactSounds": ["Hit"], "impactOtherSounds": ["Bite"]}}


def dress_bird_sounds(scene):
    for o in scene["objects"]:
        if o["name"] != "Bird":
            continue
        for c in o["components"]:
            for key, value in BIRD_SOUNDS.get(c.get("type"), {}).items():
                c.setdefault(key, value)


def dress_menu(scene, figure="MenuBird"):
    """The menu and tutorial scenes: their trees, rocks and bird get models, and the menu its music."""
    def one(o):
        if o["name"] == figure or o["name"] == "TutorialBird":
            replace_mesh(o, model("Bird"), idle())
        elif o["name"] == "Rock" and any(c.get("mesh") == "Sphere" for c in o["components"]):
            replace_mesh(o, model("RockA"))
            o["localPosition"][1] = 0.0
            o["localScale"] = [1.3, 1.3, 1.3]
        else:
            dress_object(o)
    for o in walk(scene["objects"]):
        one(o)
    if scene["name"] == "MainMenu":
        scene["objects"].append({"name": "Music", "components": [sound("MusicMenu", 0.35)]})
    return scene


def dress(scene, ground, home, lake, size):
    dress_prototypes(scene)
    dress_bird_sounds(scene)
    scene["objects"].extend(soundscape(ground, lake))
    for o in walk(scene["objects"]):
        dress_object(o)
    for o in walk(scene["objects"]):
        dress_skin(o)
    for o in scene["objects"]:
        if o["name"] == "World":
            o["children"].append(scenery(ground, home, lake, size))
            for c in o["children"]:
                if c["name"] == "Home":
                    c["children"].append(the_home(ground, home))
    return scene
