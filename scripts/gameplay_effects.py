"""Small effects placed where a player meets them: the wind that sways the trees and
bushes (the FV_Wind record on the object named "FV_WindZone", read by the
vegetation-sway package, and a VegetationSway on every plant), and a barn with a
door the bird's attack breaks. gen-gameplay.py and gen-frontend.py call these on
their finished scenes."""
import math
import random

from scene_objects import find, walk

# How readily each plant model gives to the wind.
PLANTS = {"TreePine": 0.8, "TreeOak": 0.7, "TreeBirch": 1.1, "Bush": 1.4}

# A fresh breeze from the south-west; the record's own defaults otherwise.
WIND = {"type": "FV_Wind", "Wind_Intensity": 0.73, "Angle_Multipler": 1.45, "Shake_Distance": 0.8}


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
        scene["objects"].append({"name": "FV_WindZone", "localRotation": [0, 45, 0], "components": [dict(WIND)]})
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
                   localPosition=centre, localScale=size)

    parts = [
        wall("WallBack", [0, 2.1, -3], [8, 4.2, 0.3]),
        wall("WallLeft", [-4, 2.1, 0], [0.3, 4.2, 6]),
        wall("WallRight", [4, 2.1, 0], [0.3, 4.2, 6]),
        wall("WallFrontLeft", [-2.75, 2.1, 3], [2.5, 4.2, 0.3]),
        wall("WallFrontRight", [2.75, 2.1, 3], [2.5, 4.2, 0.3]),
        wall("WallOverDoor", [0, 3.85, 3], [3, 0.7, 0.3]),
        obj("RoofLeft", [mesh("Box", roof)], localPosition=[-2.1, 5.25, 0], localRotation=[0, 0, 28], localScale=[4.9, 0.2, 7]),
        obj("RoofRight", [mesh("Box", roof)], localPosition=[2.1, 5.25, 0], localRotation=[0, 0, -28], localScale=[4.9, 0.2, 7]),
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
        obj("PostLeft", [{"type": "BoxCollider", "size": [1, 1, 1]}], localPosition=[-1.25, 1.5, 0], localScale=[0.5, 3, 0.6]),
        obj("PostRight", [{"type": "BoxCollider", "size": [1, 1, 1]}], localPosition=[1.25, 1.5, 0], localScale=[0.5, 3, 0.6]),
        obj("Lintel", [{"type": "BoxCollider", "size": [1, 1, 1]}], localPosition=[0, 3.2, 0], localScale=[3, 0.5, 0.6]),
    ], localPosition=[0, 0, 3.05])
    return obj("Barn", children=parts + [door], localPosition=[round(x, 2), ground(x, z, -0.05), round(z, 2)],
               localRotation=[0, BARN_YAW, 0])


def windmill(g, barn_obj):
    """A windmill beside the barn whose sails turn (SOmobileFX_Rotate about their hub)."""
    obj, mesh, ground = g["obj"], g["mesh"], g["ground"]
    bx, _, bz = barn_obj["localPosition"]
    a = math.radians(BARN_YAW)
    x, z = bx + 9 * math.cos(a), bz - 9 * math.sin(a)
    wood, sail = [0.55, 0.45, 0.35, 1], [0.92, 0.9, 0.84, 1]
    blades = [obj("Sail%d" % k, [mesh("Box", sail)], localPosition=[0, 0, 0], localRotation=[0, 0, 90 * k + 45],
                  children=None) for k in range(4)]
    for k, b in enumerate(blades):
        b["children"] = [obj("Cloth", [mesh("Box", sail)], localPosition=[0, 2.2, 0], localScale=[0.7, 4, 0.06])]
        b["components"] = []
    return obj("Windmill", children=[
        obj("Tower", [mesh("Cylinder", wood), {"type": "BoxCollider", "size": [1, 2, 1]}],
            localPosition=[0, 4, 0], localScale=[2.2, 4, 2.2]),
        obj("Cap", [mesh("Cone", [0.4, 0.3, 0.25, 1])], localPosition=[0, 8.8, 0], localScale=[2.8, 1.8, 2.8]),
        obj("Hub", [mesh("Sphere", wood), {"type": "SOmobileFX_Rotate", "rotation": [0, 0, 45]}], blades,
            localPosition=[0, 7.6, 1.3], localScale=[0.5, 0.5, 0.5]),
    ], localPosition=[round(x, 2), ground(x, z, -0.1), round(z, 2)], localRotation=[0, BARN_YAW, 0])


def clouds(g):
    """Clouds drifting with the wind high over the valley (SOmobileFX_MoveBy); each quest
    loads the scene afresh, so they never drift out of it."""
    obj, mesh = g["obj"], g["mesh"]
    rng = random.Random(7)
    out = []
    for k in range(14):
        x, z = rng.uniform(100, 920), rng.uniform(100, 920)
        s = rng.uniform(0.8, 1.6)
        out.append(obj("Cloud%d" % k, [mesh("Sphere", [0.96, 0.97, 1.0, 0.9], emission=[0.25, 0.25, 0.27]),
                                       {"type": "SOmobileFX_MoveBy", "moveby": [0, 0, round(rng.uniform(1.2, 2.4), 2)]}],
                       localPosition=[round(x, 1), round(rng.uniform(170, 220), 1), round(z, 1)], localRotation=[0, 45, 0],
                       localScale=[round(40 * s, 1), round(9 * s, 1), round(24 * s, 1)]))
    return obj("Clouds", children=out)


# The look-out tower east of the lake; its scope looks over the lake to the north-west.
LOOKOUT = (420.0, 600.0)
PLATFORM = 10.0


def lookout(g):
    """A wooden tower with a platform the bird lands on (its flag on the side the scope
    cannot turn to); standing there shows the scope
    button, which looks through the tower's scope camera (CameraScopeController: drags
    turn it, the slider zooms) until Back."""
    obj, mesh, ground = g["obj"], g["mesh"], g["ground"]
    x, z = LOOKOUT
    wood = [0.5, 0.38, 0.25, 1]
    posts = [obj("Post%d" % k, [mesh("Box", wood)], localPosition=[sx * 1.8, PLATFORM / 2, sz * 1.8],
                 localScale=[0.35, PLATFORM, 0.35]) for k, (sx, sz) in enumerate([(1, 1), (1, -1), (-1, 1), (-1, -1)])]
    return obj("LookOutTower", children=posts + [
        obj("Platform", [mesh("Box", [0.58, 0.45, 0.3, 1]), {"type": "BoxCollider", "size": [1, 1, 1]}],
            localPosition=[0, PLATFORM, 0], localScale=[4.6, 0.3, 4.6]),
        obj("Flag", [mesh("Box", [0.85, 0.2, 0.15, 1])], localPosition=[2.0, PLATFORM + 2.6, -2.3], localScale=[0.05, 0.7, 1.0]),
        obj("FlagPole", [mesh("Cylinder", wood)], localPosition=[2.0, PLATFORM + 1.6, -2.0], localScale=[0.08, 1.6, 0.08]),
        obj("Zone", [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                     {"type": "BoxCollider", "isTrigger": True, "size": [4.4, 3, 4.4]},
                     {"type": "LookOut", "scopeButton": "Canvas/ScopeButton", "scopeCamera": "LookOutTower/ScopeCamera",
                      "scopePanel": "Canvas/ScopePanel", "mainCamera": "MainCamera"}],
            localPosition=[0, PLATFORM + 1.6, 0]),
        obj("ScopeCamera", [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 1500},
                            {"type": "CameraScopeController", "cam": "LookOutTower/ScopeCamera",
                             "slider": "Canvas/ScopePanel/Zoom", "yMinLimit": -20, "yMaxLimit": 45,
                             "xMinLimit": -180, "xMaxLimit": 0}],
            active=False, localPosition=[0, PLATFORM + 2.2, 0]),
    ], localPosition=[x, ground(x, z, -0.1), z])


def scope_ui(g):
    rect, button, label, listener = g["rect"], g["button"], g["label"], g["listener"]
    look = button("ScopeButton", "Look out", rect((1, 1), (1, 1), (-175, -320), (170, 60)),
                  [listener("LookOutTower/Zone", "LookOut", "Look")], color=(0.2, 0.35, 0.55, 0.95), active=False)
    zoom = g["obj"]("Zoom", [rect((0.5, 1), (0.5, 1), (0, -60), (520, 36)), {"type": "Image", "color": [0, 0, 0, 0.55]},
                             {"type": "Slider", "minValue": 0.15, "maxValue": 0.9}],
                    [label("Zoom: drag here", 18)])
    panel = g["obj"]("ScopePanel", [rect((0, 0), (1, 1)), {"type": "HideTouchControls"}], [
        zoom,
        label("Drag the view to look around", 20, "Hint", r=rect((0.5, 1), (0.5, 1), (0, -105), (600, 30))),
        button("BackButton", "Back", rect((1, 1), (1, 1), (-100, -60), (160, 60)),
               [listener("LookOutTower/Zone", "LookOut", "Back")]),
    ], active=False)
    return [look, panel]


# The wide view's follow rates: the position closes 2 % of the way per step (the
# FrogCameraScript's own rate), the turn 5 %.
WIDE_TURN = 2.5


def views(scene, g):
    """The play camera's second, wide and slow view (a FrogCameraScript after the same
    rig, off until chosen) and the button and Tab key that switch views."""
    cam = find(scene["objects"], "MainCamera")
    cam["components"] += [
        {"type": "FrogCameraScript", "target": "Bird/CameraTarget", "turnSpeed": WIDE_TURN, "enabled": False},
        {"type": "FollowViewSwitch", "closeView": "MainCamera", "wideView": "MainCamera",
         "label": "Canvas/GameBtns/ViewBtn/Label"}]
    btns = find(scene["objects"], "Canvas/GameBtns")
    btns["children"].append(g["button"]("ViewBtn", "Wide view", g["rect"]((1, 0), (1, 0), (-209, 40), (110, 56)),
                                        [g["listener"]("MainCamera", "FollowViewSwitch", "Toggle")],
                                        color=(0.2, 0.35, 0.55, 0.95)))
    marker = next(c for c in find(scene["objects"], "Canvas/GoalMarker")["components"] if c["type"] == "GoalMarker")
    marker["keepClear"].append("Canvas/GameBtns/ViewBtn")


# The fly-out's path: from over the bird up into the coin counter, fading as it arrives.
FLY = {"name": "FlyOut", "length": 1.1, "curves": [
    {"property": "anchoredPosition", "times": [0, 0.2, 1.1], "values": [[0, 330, 0], [0, 300, 0], [0, 40, 0]]},
    {"property": "alpha", "times": [0, 0.15, 0.8, 1.1], "values": [[0, 0, 0], [1, 0, 0], [1, 0, 0], [0, 0, 0]]}],
    "events": [{"time": 1.1, "function": "FlyOutEnded"}]}
PULSE = {"name": "Pulse", "length": 0.35, "curves": [
    {"property": "sizeDelta", "times": [0, 0.12, 0.35], "values": [[220, 48, 0], [262, 62, 0], [220, 48, 0]]}]}


def coin_flyouts(scene, g):
    """Coins earned fly up into the counter as "+N" labels (SOMobileFXFlyOutGUI ends
    each one as its clip arrives and pulses the counter)."""
    obj, rect, label = g["obj"], g["rect"], g["label"]
    coins = find(scene["objects"], "Canvas/Hud/Coins")
    coins["components"] += [
        {"type": "ClipAnimation", "clip": "Pulse", "playAutomatically": False, "clips": [PULSE]},
        {"type": "CoinFlyOuts", "flyOut": {"object": "Prototypes/CoinFlyOut"}, "parent": "Canvas",
         "counter": "Canvas/Hud/Coins"}]
    find(scene["objects"], "Prototypes")["children"].append(obj("CoinFlyOut", [
        rect((0.5, 0), (0.5, 0), (0, 330), (240, 60)),
        {"type": "ClipAnimation", "clip": "FlyOut", "clips": [FLY]},
        {"type": "SOMobileFXFlyOutGUI", "animatedObject": "Canvas/Hud/Coins"},
    ], [label("+0", 38, "Shadow", color=(0.1, 0.07, 0.02, 0), r=rect((0, 0), (1, 1), (2, 2))),
        label("+0", 38, "Amount", color=(1, 0.85, 0.3, 0))]))


def add(scene, g):
    """The play scene's effects."""
    views(scene, g)
    coin_flyouts(scene, g)
    world = next(o for o in scene["objects"] if o["name"] == "World")
    b = barn(g)
    world["children"] += [b, windmill(g, b), clouds(g)]
    scene["objects"].append(lookout(g))
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    canvas["children"] += scope_ui(g)
    return sway(scene)
