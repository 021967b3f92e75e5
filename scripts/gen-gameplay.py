#!/usr/bin/env python3
"""Writes the play scene content/scenes/GamePlay.json and the English texts of
content/localisation/en.json. The world, the quest tables and the texts live here;
run it again after editing and commit both outputs.

    scripts/gen-gameplay.py            # writes into content/
    scripts/gen-gameplay.py --check    # fails if the committed files differ
"""
import json
import math
import random
import sys
from pathlib import Path

import gameplay_ads
import gameplay_creatures
import gameplay_effects
import gameplay_flight
import gameplay_models
import gameplay_notice
import gameplay_hud
import gameplay_offers
import gameplay_tutorial
import gameplay_world
from scene_objects import mesh, obj, tree
import generated

ROOT = Path(__file__).resolve().parent.parent
SEED = 20240611

# ------------------------------------------------------------------ terrain

RES = 129            # samples per side
SIZE = 1024.0        # metres per side; the grid starts at the world origin
SPACING = SIZE / (RES - 1)
HOME = (548.0, 548.0)
# The saved-position default lands on the home plateau, standing 0.73 m above it.
SPAWN = (525.8, 523.0)
PLATEAU_HEIGHT = 19.9
LAKE = (300.0, 720.0, 95.0)  # x, z, radius
WATER_LEVEL = 6.0


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def value_noise(rng, cells):
    grid = [[rng.random() for _ in range(cells + 2)] for _ in range(cells + 2)]

    def sample(u, v):  # u, v in [0, 1]
        x, z = u * cells, v * cells
        ix, iz = int(x), int(z)
        fx, fz = x - ix, z - iz
        sx, sz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
        a = grid[iz][ix] + (grid[iz][ix + 1] - grid[iz][ix]) * sx
        b = grid[iz + 1][ix] + (grid[iz + 1][ix + 1] - grid[iz + 1][ix]) * sx
        return a + (b - a) * sz

    return sample


def make_heights():
    rng = random.Random(SEED)
    octaves = [(value_noise(rng, 4), 26.0), (value_noise(rng, 9), 9.0), (value_noise(rng, 23), 2.5)]
    heights = []
    for iz in range(RES):
        for ix in range(RES):
            x, z = ix * SPACING, iz * SPACING
            u, v = x / SIZE, z / SIZE
            h = 8.0 + sum(n(u, v) * a for n, a in octaves)
            # Mountains along the edges keep the valley closed. The sides blend as a
            # product, so where two meet the slope turns smoothly round the corner (the
            # nearest edge alone folds the hillside along the diagonal, a hard seam in
            # the light).
            flat = 1.0
            for edge in (x, z, SIZE - x, SIZE - z):
                flat *= smoothstep(0.0, 140.0, edge)
            h += 85.0 * (1.0 - flat)
            # The lake: a bowl below the water line.
            d = math.hypot(x - LAKE[0], z - LAKE[1])
            k = 1.0 - smoothstep(LAKE[2] * 0.55, LAKE[2] * 1.25, d)
            h = h * (1 - k) + 1.0 * k
            # The home plateau, flat where the bird starts.
            d = min(math.hypot(x - HOME[0], z - HOME[1]), math.hypot(x - SPAWN[0], z - SPAWN[1]))
            k = 1.0 - smoothstep(55.0, 110.0, d)
            h = h * (1 - k) + PLATEAU_HEIGHT * k
            heights.append(round(h, 2))
    return heights


HEIGHTS = make_heights()


def height_at(x, z):
    """The surface height on the same two triangles per cell that physics uses."""
    gx = min(max(x / SPACING, 0.0), RES - 1.0001)
    gz = min(max(z / SPACING, 0.0), RES - 1.0001)
    ix, iz = int(gx), int(gz)
    fx, fz = gx - ix, gz - iz
    h = lambda i, j: HEIGHTS[j * RES + i]
    h00, h10, h01, h11 = h(ix, iz), h(ix + 1, iz), h(ix, iz + 1), h(ix + 1, iz + 1)
    if fx + fz <= 1.0:
        return h00 + fx * (h10 - h00) + fz * (h01 - h00)
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11)


# ------------------------------------------------------------------ quests

# (title, checkpoints, kills, eats, drops, instruction)
QUESTS = [
    ("First meal", 0, 0, 1, 0,
     "You are hungry. Find a fallen rabbit in the meadow, land next to it and eat."),
    ("Carry the catch", 0, 1, 0, 1,
     "Catch a rabbit and carry its body to the drop point by the old oak."),
    ("Nest material", 0, 0, 0, 1,
     "A nest needs sticks. Pick up a dry branch in flight and drop it at the nest site."),
    ("Two hares", 0, 2, 1, 0,
     "Hunt two hares on the hillside and eat one of them."),
    ("An old friend", 1, 0, 0, 0,
     "An eagle from the north ridge wants to meet you. Fly to your ally. Your home and nest are ready now."),
    ("Hunting for two", 0, 2, 2, 0,
     "Your mate has arrived. Hunt two rabbits and share two meals."),
    ("Fresh supplies", 0, 2, 0, 1,
     "Hunt two rabbits and carry one of them to the drop point near the nest."),
    ("Stronger walls", 0, 0, 0, 2,
     "Gather two branches and drop them at the nest to make it stronger."),
    ("Foxes at the door", 0, 3, 0, 0,
     "Foxes are prowling below the nest. Drive off three of them."),
    ("The larder", 0, 2, 0, 2,
     "Winter is coming. Carry two bodies to the drop point to fill the larder."),
    ("Open country", 0, 3, 2, 0,
     "Hunt three creatures on the open plain and eat twice to keep your strength."),
    ("The trader", 1, 2, 0, 0,
     "Visit the trader on the riverbank and pay for supplies, then hunt two creatures."),
    ("Heavy loads", 0, 3, 0, 2,
     "Hunt three creatures and deliver two of them to the drop point."),
    ("Lean times", 0, 4, 2, 0,
     "Prey is scarce. Hunt four creatures and eat twice."),
    ("Gathering allies", 2, 0, 0, 0,
     "Two eagles are waiting on the cliffs. Meet both of your allies."),
    ("The pack", 0, 4, 2, 0,
     "Your pack has gathered at home. Hunt four deer in the meadow and eat twice."),
    ("Rebuilding", 0, 0, 0, 3,
     "The wind broke the nest. Carry three branches back to rebuild it."),
    ("Far valley", 0, 5, 3, 0,
     "Fly to the far valley. Hunt five creatures and eat three times."),
    ("Before the storm", 1, 0, 0, 0,
     "A storm is coming. Return to the nest before it breaks."),
    ("After the storm", 0, 5, 3, 0,
     "The storm has passed and everyone is hungry. Hunt five creatures and eat three times."),
    ("The swarm", 2, 6, 0, 0,
     "Beetles plague the forest. Meet two allies, then clear six of the giant insects."),
    ("The swarm returns", 0, 8, 0, 0,
     "The swarm is back and larger. Destroy eight giant insects."),
    ("Mountain wolves", 0, 6, 4, 0,
     "Wolves came down from the mountains. Defeat six of them and eat four times."),
    ("Feeding the young", 0, 4, 0, 3,
     "Your chicks are growing. Hunt four creatures and carry three of them home."),
    ("Pack hunt", 0, 6, 3, 0,
     "Your pack watches from home. Hunt six creatures and eat three times."),
    ("Wild boars", 0, 7, 4, 0,
     "Wild boars threaten the valley. Bring down seven creatures and eat four times. Boars charge together: strike from the air."),
    ("The last trader", 1, 7, 4, 0,
     "Pay the trader at the lake, then hunt seven creatures and eat four times."),
    ("Bears at the lake", 0, 8, 4, 0,
     "Bears have come to the valley. Defeat eight creatures and eat four times. Strike bears from the air."),
    ("The long night", 0, 9, 5, 0,
     "Night falls over the valley. Hunt nine creatures and eat five times."),
    ("King of the valley", 0, 10, 5, 0,
     "The wolf king's pack rules the valley. Win ten fights, eat five times and rule the valley."),
]

ALLY_QUESTS = {4: 1, 14: 2, 20: 2}
NEST_QUEST = 18
BODY_CARRY = {1, 6, 9, 12, 23}
ITEM_CARRY = {2, 7, 16}
SELLER_QUESTS = {11, 26}


def quest_start(q):
    """Quest 0 starts at home; later quests spiral outwards, farther as they get harder."""
    if q == 0:
        x, z = SPAWN
    else:
        r = 60.0 + q * 13.5
        a = q * 2.39996  # golden angle: starts spread evenly around the valley
        x = min(max(HOME[0] + r * math.cos(a), 150.0), SIZE - 150.0)
        z = min(max(HOME[1] + r * math.sin(a), 150.0), SIZE - 150.0)
        # Out of the lake.
        d = math.hypot(x - LAKE[0], z - LAKE[1])
        if d < LAKE[2] * 1.3:
            k = LAKE[2] * 1.3 / max(d, 1e-3)
            x, z = LAKE[0] + (x - LAKE[0]) * k, LAKE[1] + (z - LAKE[1]) * k
    yaw = math.degrees(math.atan2(HOME[0] - x, HOME[1] - z)) if q else 35.0
    return x, z, round(yaw, 2)


def r3(v):
    return [round(c, 3) for c in v]


def ground(x, z, above=0.0):
    return round(height_at(x, z) + above, 3)


# ------------------------------------------------------------------ objects


def local_child(start, world_x, world_z, above):
    """A child of a quest object (yaw only) placed at a world spot on the ground."""
    sx, sz, yaw = start
    sy = ground(sx, sz, 0.6)
    dx, dz = world_x - sx, world_z - sz
    a = math.radians(-yaw)
    lx = dx * math.cos(a) + dz * math.sin(a)
    lz = -dx * math.sin(a) + dz * math.cos(a)
    return r3([lx, ground(world_x, world_z, above) - sy, lz])


def quest_objects():
    out = []
    for q in range(len(QUESTS)):
        start = quest_start(q)
        sx, sz, yaw = start
        children = []
        for k in range(ALLY_QUESTS.get(q, 0)):
            a = math.radians(yaw + (40 if k == 0 else -40))
            wx, wz = sx + 70 * math.sin(a), sz + 70 * math.cos(a)
            children.append(obj("Ally" if k == 0 else "Ally" + str(k + 1), [
                {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                {"type": "BoxCollider", "isTrigger": True, "size": [3, 3, 3]},
                mesh("Bird", [0.55, 0.45, 0.35, 1]),
            ], tag="Ally", localPosition=local_child(start, wx, wz, 1.0), localRotation=[0, 180, 0]))
        if q == NEST_QUEST:
            children.append(obj("Nest", [
                {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                {"type": "BoxCollider", "isTrigger": True, "size": [4, 3, 4]},
                mesh("Cylinder", [0.42, 0.3, 0.16, 1]),
            ], localPosition=local_child(start, HOME[0] - 6, HOME[1] + 4, 0.5), localScale=[3, 0.4, 3]))
        out.append(obj("Quest" + str(q), children=children, active=False,
                       localPosition=[round(sx, 3), ground(sx, sz, 0.6), round(sz, 3)], localRotation=[0, yaw, 0]))
    return out


def world_objects():
    rng = random.Random(SEED + 1)
    hx, hz = HOME
    nests = [
        # On the ground beside the home tree, clear of its crown.
        obj("NestTwigs", [mesh("Cylinder", [0.45, 0.32, 0.18, 1])], active=False,
            localPosition=[hx + 4, ground(hx + 4, hz + 8, 0.2), hz + 8], localScale=[3.2, 0.35, 3.2]),
        obj("NestStones", [mesh("Cylinder", [0.55, 0.55, 0.55, 1])], active=False,
            localPosition=[hx + 9, ground(hx + 9, hz - 4, 3.2), hz - 4], localScale=[3, 0.4, 3]),
        obj("NestReeds", [mesh("Cylinder", [0.62, 0.58, 0.3, 1])], active=False,
            localPosition=[hx - 12, ground(hx - 12, hz + 10, 0.2), hz + 10], localScale=[3.4, 0.3, 3.4]),
    ]
    # The nests sit in the home, so a nest chosen before the home is shown appears with it.
    home = obj("Home", children=[
        tree("HomeTree", [round(hx, 2), ground(hx, hz), round(hz, 2)], 2.2),
        obj("Rock", [mesh("Sphere", [0.5, 0.5, 0.52, 1]), {"type": "BoxCollider", "size": [1, 1, 1]}],
            localPosition=[hx + 9, ground(hx + 9, hz - 4, 1.2), hz - 4], localScale=[6, 3, 5]),
    ] + nests, active=False)
    mate = obj("Mate", [mesh("Bird", [0.42, 0.3, 0.2, 1])], active=False,
               localPosition=[hx + 2, ground(hx + 2, hz + 3, 0.5), hz + 3], localRotation=[0, 200, 0])
    pack = obj("Pack", children=[
        obj("Packmate" + str(k), [mesh("Bird", [0.3 + 0.05 * k, 0.26, 0.2, 1])],
            localPosition=[round(hx - 16 + 8 * k, 2), ground(hx - 16 + 8 * k, hz - 14, 0.5), hz - 14],
            localRotation=[0, 160 + 10 * k, 0])
        for k in range(3)], active=False)

    trees = []
    while len(trees) < 60:
        x, z = rng.uniform(170, SIZE - 170), rng.uniform(170, SIZE - 170)
        if math.hypot(x - LAKE[0], z - LAKE[1]) < LAKE[2] * 1.3 or math.hypot(x - hx, z - hz) < 40:
            continue
        trees.append(tree("Tree" + str(len(trees)), [round(x, 2), ground(x, z), round(z, 2)], rng.uniform(0.8, 1.6)))

    terrain = obj("Terrain", [
        {"type": "TerrainCollider", "resolution": RES, "size": [SIZE, SIZE], "heights": HEIGHTS, "seed": SEED},
        mesh("Terrain", [0.36, 0.5, 0.27, 1]),
    ], tag="Terrain")
    # A thin slab rather than a plane: it shows from above, from below and from inside.
    water = obj("Water", [mesh("Box", [0.2, 0.42, 0.62, 0.8], emission=[0.02, 0.05, 0.08])],
                localPosition=[LAKE[0], WATER_LEVEL - 0.1, LAKE[1]], localScale=[LAKE[2] * 2.4, 0.2, LAKE[2] * 2.4])
    sky = obj("RenderSettings", [{"type": "RenderSettings", "skyTopColor": [0.27, 0.48, 0.82],
                                  "skyHorizonColor": [0.76, 0.84, 0.92], "fogStartDistance": 150,
                                  "fogEndDistance": 900, "sunDirection": [-0.4, -0.75, 0.5]}])
    return sky, terrain, water, obj("World", children=[home, mate, pack, obj("Trees", children=trees)])


# ------------------------------------------------------------------ UI

def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def full():
    return rect((0, 0), (1, 1))


def label(text, size=22, name="Label", align="MiddleCenter", color=(1, 1, 1, 1), term=None, r=None):
    comps = [r or full(), {"type": "Text", "text": text, "fontSize": size, "alignment": align, "color": list(color)}]
    if term:
        comps.append({"type": "Localize", "term": term})
    return obj(name, comps)


def listener(target, component, method, args=None):
    d = {"target": target, "component": component, "method": method}
    if args is not None:
        d["args"] = args
    return d


def button(name, text, r, on_click=(), color=(0.16, 0.45, 0.3, 0.95), active=True, children=()):
    return obj(name, [r, {"type": "Image", "color": list(color)},
                      {"type": "Button", "onClick": list(on_click)}],
               [label(text)] + list(children), active=active)


def panel(name, r, children, color=(0.05, 0.07, 0.1, 0.85), active=False, extra=()):
    return obj(name, [r, {"type": "Image", "color": list(color)}] + list(extra), children, active=active)


QM = "QuestManager"


def qm_call(method, args=None):
    return listener(QM, "QuestManager", method, args)


def centre(w, h, y=0):
    return rect((0.5, 0.5), (0.5, 0.5), (0, y), (w, h))


# The touch controls (stick, climb, descend, jump, attacks) hide while one of these
# panels shows. The action buttons take the row above the bottom-right controls, left
# of the special attack, which takes the corner above jump.
HIDE_CONTROLS = [{"type": "HideTouchControls"}]


def action_slot(k):
    return rect((1, 1), (1, 1), (-175 - 120 * k, -240), (110, 60))


def canvas():
    game_btns = obj("GameBtns", [full()], [
        button("PauseBtn", "II", rect((1, 0), (1, 0), (-40, 40), (56, 56))),
        button("NestBtn", "Nest", rect((1, 0), (1, 0), (-110, 40), (72, 56)),
               [listener("Canvas/NestPanel", "PanelSwitch", "Show")]),
    ], active=False)
    action_btns = obj("ActionBtns", [full()], [
        button("Eat", "Eat", action_slot(0), active=False),
        button("Drink", "Drink", action_slot(1), active=False),
        button("Pick", "Pick", action_slot(2), active=False),
        obj("Drop", [action_slot(3), {"type": "Image", "color": [0.5, 0.3, 0.1, 0.95]},
                     {"type": "Button"}, {"type": "Animator", "enabled": False}],
            [label("Drop"), label("Drop it here!", 18, "Hint", r=rect((0.5, 0), (0.5, 0), (0, -24), (200, 30)))],
            active=False),
    ])
    action_btns["children"][3]["children"][1]["active"] = False

    instruction = panel("InstructionPanel", centre(760, 440), extra=HIDE_CONTROLS, children=[
        label("Quest", 34, "Title", r=rect((0, 0), (1, 0), (0, 50), (0, 60))),
        label("", 24, "Description", term="Level 0 Ins", r=rect((0, 0), (1, 1), (0, -10), (-80, -200))),
        button("ConfirmButton", "Start", rect((0.5, 1), (0.5, 1), (0, -60), (220, 64)), [qm_call("StartGame")]),
    ])
    success = panel("SuccessPanel", centre(700, 400), extra=HIDE_CONTROLS, children=[
        label("Quest complete!", 36, "Title", r=rect((0, 0), (1, 0), (0, 60), (0, 60))),
        label("Coins earned", 22, "ScoreCaption", r=rect((0, 0.5), (1, 0.5), (0, -40), (0, 40))),
        button("NextButton", "Next quest", rect((0.5, 1), (0.5, 1), (0, -60), (240, 64)), [qm_call("NextQuest")]),
    ])
    end = panel("QuestEndPanel", centre(760, 440), extra=HIDE_CONTROLS, children=[
        label("You rule the valley!", 36, "Title", r=rect((0, 0), (1, 0), (0, 60), (0, 60))),
        label("Every quest is done. Your family is safe.", 22, "Message", r=rect((0, 0.5), (1, 0.5), (0, -60), (0, 40))),
        button("PlayAgainButton", "Play again", rect((0.5, 1), (0.5, 1), (-140, -60), (240, 64)), [qm_call("RetryQuest")]),
        button("MenuButton", "Menu", rect((0.5, 1), (0.5, 1), (140, -60), (240, 64)), [qm_call("GotoHome")]),
    ])
    results = obj("Results", [full()], [
        success, end,
        label("", 40, "ScoreOnSuccess", r=centre(400, 60, 20), color=(1, 0.85, 0.3, 1)),
    ])
    failure = panel("FailurePanel", centre(700, 400), extra=HIDE_CONTROLS, children=[
        label("Quest failed", 36, "Title", r=rect((0, 0), (1, 0), (0, 60), (0, 60))),
        button("RetryButton", "Retry", rect((0.5, 1), (0.5, 1), (-140, -60), (240, 64)), [qm_call("RetryQuest")]),
        button("HomeButton", "Home", rect((0.5, 1), (0.5, 1), (140, -60), (240, 64)), [qm_call("GotoHome")]),
    ])
    revive = panel("RevivePnl", centre(700, 400), [
        label("You are down!", 36, "Title", r=rect((0, 0), (1, 0), (0, 60), (0, 60))),
        label("Revive for 500 coins or watch a video.", 22, "Message", r=rect((0, 0.5), (1, 0.5), (0, -40), (0, 40))),
        button("ReviveCoinsButton", "500 coins", rect((0.5, 1), (0.5, 1), (-140, -60), (240, 64))),
        button("ReviveVideoButton", "Watch video", rect((0.5, 1), (0.5, 1), (140, -60), (240, 64))),
        # Without the coins or a video the player must still have a way on: the quest fails.
        button("GiveUpButton", "Give up", rect((0.5, 1), (0.5, 1), (0, -140), (200, 52)),
               [listener("Canvas/RevivePnl", "PanelSwitch", "Hide"), qm_call("QuestFail")],
               color=(0.12, 0.16, 0.2, 0.95)),
    ], extra=[{"type": "PanelSwitch"}] + HIDE_CONTROLS)
    coin_shop = panel("CoinShopPanel", centre(700, 400), [
        label("Not enough coins", 34, "Title", r=rect((0, 0), (1, 0), (0, 60), (0, 60))),
        label("Earn coins by hunting, or watch a video.", 22, "Message", r=rect((0, 0.5), (1, 0.5), (0, -40), (0, 40))),
        button("CloseButton", "Close", rect((0.5, 1), (0.5, 1), (0, -60), (240, 64)),
               [listener("Canvas/CoinShopPanel", "PanelSwitch", "Hide")]),
    ], extra=[{"type": "PanelSwitch"}] + HIDE_CONTROLS)
    pause = panel("PausePanel", centre(600, 360), extra=HIDE_CONTROLS, children=[
        label("Paused", 36, "Title", r=rect((0, 0), (1, 0), (0, 60), (0, 60))),
        button("ResumeButton", "Resume", rect((0.5, 1), (0.5, 1), (0, -60), (240, 64))),
    ])
    quest_tray = panel("QuestPanel", rect((0, 0), (0, 0), (170, 175), (320, 150)), [
        label("", 20, "QuestPnlInfo", align="UpperLeft", r=rect((0, 0), (1, 1), (0, 0), (-24, -24))),
        button("OpenCloseButton", ">", rect((1, 0.5), (1, 0.5), (24, 0), (40, 60))),
    ], active=True)
    nest_panel = panel("NestPanel", centre(640, 300), [
        label("Choose your nest", 30, "Title", r=rect((0, 0), (1, 0), (0, 40), (0, 50))),
        obj("Items", [centre(600, 120), {"type": "ToggleGroup"}]),
        button("CloseButton", "Done", rect((0.5, 1), (0.5, 1), (0, -50), (200, 56)),
               [listener("Canvas/NestPanel", "PanelSwitch", "Hide")]),
    ], extra=HIDE_CONTROLS + [{"type": "PanelSwitch"},
              {"type": "NestChooser", "itemGroup": "nests", "items": ["Twig nest", "Stone nest", "Reed nest"],
               "itemTemplate": {"object": "Prototypes/NestItem"}, "group": "Canvas/NestPanel/Items", "spacing": 196}])
    hud = obj("Hud", [full()], [
        obj("Coins", [rect((0.5, 0), (0.5, 0), (0, 36), (220, 48)), {"type": "Image", "color": [0, 0, 0, 0.5]}],
            [label("0", 28, "CurrentScore", color=(1, 0.85, 0.3, 1))]),
        obj("HealthBar", [rect((0, 0), (0, 0), (170, 24), (300, 22)),
                          {"type": "Image", "color": [0.8, 0.15, 0.15, 1]}]),
        obj("EatStatusBar", [rect((0, 0), (0, 0), (170, 52), (300, 16)), {"type": "Image", "color": [0.9, 0.6, 0.2, 1]}]),
        obj("DrinkStatusBar", [rect((0, 0), (0, 0), (170, 74), (300, 16)), {"type": "Image", "color": [0.2, 0.6, 0.9, 1]}]),
        obj("ActionBar", [rect((0.5, 1), (0.5, 1), (0, -290), (280, 24)), {"type": "Image", "color": [0.95, 0.9, 0.4, 1]}],
            active=False),
    ])
    attack = obj("AttackBtn", [rect((1, 1), (1, 1), (-55, -155), (90, 90)),
                               {"type": "Image", "color": [0.75, 0.2, 0.15, 0.95]}, {"type": "Button"}],
                 [label("Strike", 20)], active=False)
    minimap = obj("MiniMap", [rect((1, 0), (1, 0), (-100, 170), (180, 180)), {"type": "Canvas", "sortingOrder": 1},
                              {"type": "Image", "color": [0.1, 0.2, 0.15, 0.7]}, {"type": "Minimap", "radius": 150}])
    return obj("Canvas", [{"type": "Canvas"}, full()], [
        hud, quest_tray, game_btns, action_btns, attack, minimap, instruction, results, failure, revive, coin_shop,
        pause, nest_panel,
    ])


def prototypes():
    sparks = [obj("Spark" + str(k), [mesh("Sphere", [1, 0.85, 0.3, 1], emission=[1, 0.7, 0.2], unlit=True)],
                  localPosition=r3([1.2 * math.cos(k * 1.2566), 1.0 + 0.3 * (k % 2), 1.2 * math.sin(k * 1.2566)]),
                  localScale=[0.3, 0.3, 0.3]) for k in range(5)]
    nest_item = obj("NestItem", [rect((0.5, 0.5), (0.5, 0.5), (0, 0), (180, 100)),
                                 {"type": "Image", "color": [0.3, 0.25, 0.15, 0.95]}, {"type": "Toggle"},
                                 {"type": "NestShopItem"}], [label("", 20)])
    return obj("Prototypes", children=[obj("WinParticles", children=sparks), nest_item], active=False)


# ------------------------------------------------------------------ the scene

def camera_start(start):
    """Where the follow camera's rig stands behind a bird at a quest's start pose."""
    x, z, yaw = start
    ox, oy, oz = gameplay_flight.CAMERA_OFFSET
    a = math.radians(yaw)
    wx, wz = x + ox * math.cos(a) + oz * math.sin(a), z - ox * math.sin(a) + oz * math.cos(a)
    return r3([wx, ground(x, z, 0.6) + oy, wz])


def scene():
    sky, terrain, water, world = world_objects()
    q0 = quest_start(0)
    bird = obj("Bird", [
        {"type": "GamePlay", "mainCam": "MainCamera", "EatCam": "Bird/EatCam", "eatCamInitialPos": "Bird/EatCamRest",
         "eat": "Canvas/ActionBtns/Eat", "pickBtn": "Canvas/ActionBtns/Pick", "dropBtn": "Canvas/ActionBtns/Drop",
         "ActionBar": "Canvas/Hud/ActionBar"},
        {"type": "PlayerHealth", "startingHealth": 100, "currentHealth": 100},
        {"type": "PlayerSpecialAttack", "AttackBtn": "Canvas/AttackBtn"},
    ] + gameplay_flight.bird_components(), [
        # The rig the follow camera eases after rides behind and above the bird.
        gameplay_flight.camera_target(obj),
        # The eat camera looks at the bird from the front; EatCamRest keeps its rest pose.
        obj("EatCam", [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 1500}], active=False,
            localPosition=[0.8, 1.1, 2.6], localRotation=[14, 195, 0]),
        obj("EatCamRest", localPosition=[0.8, 1.1, 2.6], localRotation=[14, 195, 0]),
    ], template="Bird", localPosition=[q0[0], ground(q0[0], q0[1], 0.6), q0[1]], localRotation=[0, q0[2], 0])

    n = len(QUESTS)
    manager = obj(QM, [
        {"type": "AudioSource", "playOnAwake": False},
        {"type": "QuestManager",
         "Player": "Bird",
         "Quest": ["Quests/Quest%d" % q for q in range(n)],
         "QuestObjective": [t[0] + ": " + t[5] for t in QUESTS],
         "EnemyInLevel": [{"Enemies": []} for _ in range(n)],
         "CheckPointsInLevel": [t[1] for t in QUESTS],
         "KillsInLevel": [t[2] for t in QUESTS],
         "EatsInLevel": [t[3] for t in QUESTS],
         "DropsInLevel": [t[4] for t in QUESTS],
         "Home": "World/Home",
         "Nests": ["World/Home/NestTwigs", "World/Home/NestStones", "World/Home/NestReeds"],
         "Mate": "World/Mate",
         "Pack": "World/Pack",
         "SuccessPanel": "Canvas/Results/SuccessPanel",
         "QuestEndPanel": "Canvas/Results/QuestEndPanel",
         "RevivePnl": "Canvas/RevivePnl",
         "InstructionPanel": "Canvas/InstructionPanel",
         "QuestPanel": "Canvas/QuestPanel",
         "tutorial_Pnl": "Canvas/TutorialPanel",
         "pausePanel": "Canvas/PausePanel",
         "FailurePanel": "Canvas/FailurePanel",
         "GameBtns": "Canvas/GameBtns",
         "WinParticles": {"object": "Prototypes/WinParticles"},
         "mapPnl": "Canvas/MiniMap",
         "InstructionalDiscription": "Canvas/InstructionPanel/Description",
         "score": "Canvas/Results/SuccessPanel/ScoreCaption",
         "scoreOnSuccess": "Canvas/Results/ScoreOnSuccess",
         "CurrentScore": "Canvas/Hud/Coins/CurrentScore",
         "QuestPnlInfo": "Canvas/QuestPanel/QuestPnlInfo",
         "pauseBtn": "Canvas/GameBtns/PauseBtn",
         "resumeBtn": "Canvas/PausePanel/ResumeButton",
         "nextLevelBtn": "Canvas/Results/SuccessPanel/NextButton",
         "EventOpenRevive": [listener("Canvas/RevivePnl", "PanelSwitch", "Show")],
         "EventGoToShop": [listener("Canvas/CoinShopPanel", "PanelSwitch", "Show")]},
    ])
    return gameplay_offers.add(gameplay_creatures.populate(gameplay_world.extend({"name": "GamePlay", "objects": [
        sky, terrain, water, world, bird, gameplay_flight.main_camera(obj, camera_start(q0), q0[2]),
        obj("Quests", children=quest_objects()), obj("Creatures"),
        gameplay_tutorial.attach(canvas()), manager, prototypes(),
    ]}, globals()), sys.modules[__name__]), globals())


def texts():
    terms = {"Level %d Ins" % q: t[5] for q, t in enumerate(QUESTS)}
    return {"language": "en", "terms": terms}


def outputs():
    assert len(QUESTS) == 30
    return {
        ROOT / "content/scenes/GamePlay.json": json.dumps(gameplay_effects.add(gameplay_hud.add(gameplay_notice.add(gameplay_ads.add(gameplay_models.dress(scene(), ground, HOME, LAKE, SIZE)))), globals()),
                                                          separators=(",", ":")) + "\n",
        ROOT / "content/localisation/en.json": json.dumps(texts(), indent=2, ensure_ascii=False) + "\n",
    }


if __name__ == "__main__":
    sys.exit(generated.main(__doc__, outputs))
