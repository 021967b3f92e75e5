"""Small effects placed where a player meets them: the wind that sways the trees and
bushes (the FV_Wind record on the object named "FV_WindZone", read by the
vegetation-sway package, and a VegetationSway on every plant), and a barn with a
door the bird's attack breaks. gen-gameplay.py and gen-frontend.py call these on
their finished scenes."""
import math

# How readily each plant model gives to the wind.
PLANTS = {"TreePine": 0.8, "TreeOak": 0.7, "TreeBirch": 1.1, "Bush": 1.4}

# A fresh breeze from the south-west; the record's own defaults otherwise.
WIND = {"type": "FV_Wind", "Wind_Intensity": 0.73, "Angle_Multipler": 1.45, "Shake_Distance": 0.8}


def walk(objects):
    for o in objects:
        yield o
        yield from walk(o.get("children", []))


def sway(scene):
    """Every plant sways; the scene gets its wind zone."""
    for o in walk(scene["objects"]):
        comps = o.get("components", [])
        for c in comps:
            if c.get("type") == "ModelRenderer" and c.get("model") in PLANTS:
                if not any(k.get("type") == "VegetationSway" for k in comps):
                    comps.append({"type": "VegetationSway", "bend": PLANTS[c["model"]]})
                break
    if not any(o["name"] == "FV_WindZone" for o in scene["objects"]):
        scene["objects"].append({"name": "FV_WindZone", "rotation": [0, 45, 0], "components": [dict(WIND)]})
    return scene


# The barn behind the bird's first standing place, its door facing the home.
BARN_BEHIND, BARN_RIGHT, BARN_YAW = 25.0, 8.0, 35.0


def barn(g):
    """A barn whose wooden door the bird's attack knocks down (DoorController with its
    animator, break sound and DoorBreaker); its walls and the door frame are solid."""
    obj, mesh, ground = g["obj"], g["mesh"], g["ground"]
    sx, sz = g["SPAWN"]
    a = math.radians(BARN_YAW)
    fx, fz = math.sin(a), math.cos(a)
    x = sx - BARN_BEHIND * fx + BARN_RIGHT * fz
    z = sz - BARN_BEHIND * fz - BARN_RIGHT * fx
    red, roof = [0.74, 0.3, 0.22, 1], [0.36, 0.3, 0.26, 1]

    def wall(name, centre, size, color=red):
        return obj(name, [mesh("Box", color), {"type": "BoxCollider", "size": [1, 1, 1]}],
                   position=centre, scale=size)

    parts = [
        wall("WallBack", [0, 2.1, -3], [8, 4.2, 0.3]),
        wall("WallLeft", [-4, 2.1, 0], [0.3, 4.2, 6]),
        wall("WallRight", [4, 2.1, 0], [0.3, 4.2, 6]),
        wall("WallFrontLeft", [-2.75, 2.1, 3], [2.5, 4.2, 0.3]),
        wall("WallFrontRight", [2.75, 2.1, 3], [2.5, 4.2, 0.3]),
        wall("WallOverDoor", [0, 3.85, 3], [3, 0.7, 0.3]),
        obj("RoofLeft", [mesh("Box", roof)], position=[-2.1, 5.25, 0], rotation=[0, 0, 28], scale=[4.9, 0.2, 7]),
        obj("RoofRight", [mesh("Box", roof)], position=[2.1, 5.25, 0], rotation=[0, 0, -28], scale=[4.9, 0.2, 7]),
    ]
    door = obj("Door", [
        {"type": "ModelRenderer", "model": "Door"},
        {"type": "Animator", "controller": "Door"},
        {"type": "AudioSource", "playOnAwake": False, "spatialBlend": 1},
        {"type": "DoorController", "doorBreak": "DoorBreak"},
        # The leaf blocks the doorway until it breaks.
        {"type": "BoxCollider", "center": [0, 1.475, 0], "size": [2, 2.95, 0.3]},
        {"type": "DoorBreaker"},
    ], [
        obj("PostLeft", [{"type": "BoxCollider", "size": [1, 1, 1]}], position=[-1.25, 1.5, 0], scale=[0.5, 3, 0.6]),
        obj("PostRight", [{"type": "BoxCollider", "size": [1, 1, 1]}], position=[1.25, 1.5, 0], scale=[0.5, 3, 0.6]),
        obj("Lintel", [{"type": "BoxCollider", "size": [1, 1, 1]}], position=[0, 3.2, 0], scale=[3, 0.5, 0.6]),
    ], position=[0, 0, 3.05])
    return obj("Barn", children=parts + [door], position=[round(x, 2), ground(x, z, -0.05), round(z, 2)],
               rotation=[0, BARN_YAW, 0])


def add(scene, g):
    """The play scene's effects."""
    world = next(o for o in scene["objects"] if o["name"] == "World")
    world["children"].append(barn(g))
    return sway(scene)
