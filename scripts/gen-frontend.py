#!/usr/bin/env python3
"""Writes the front end's scenes (content/scenes/MainMenu.json, Loading.json,
LoadingBeforeMenu.json, Tutorial.json) and their sprites (content/sprites/ui/).
Run it again after editing and commit the outputs.

    scripts/gen-frontend.py            # writes into content/
    scripts/gen-frontend.py --check    # fails if the committed files differ
"""
import json
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from frontend_ui import (at, button, draw, full, image, label, listener, mesh, obj, panel, rect,  # noqa: E402
                         sd_arc, sd_box, sd_circle, sd_polygon, sd_segment, switch, union)
import gameplay_tutorial  # noqa: E402
import gameplay_effects  # noqa: E402
import gameplay_models  # noqa: E402
import menu_shop  # noqa: E402
import generated  # noqa: E402
from scene_objects import tree  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent

GOLD = (0.96, 0.74, 0.26, 1)
INK = (0.06, 0.08, 0.1, 1)
GREEN = (0.16, 0.45, 0.3, 0.95)
DARK = (0.12, 0.16, 0.2, 0.95)
RED = (0.62, 0.2, 0.16, 0.95)

# ------------------------------------------------------------------ sprites

WHITE = (1, 1, 1, 1)


def hand_sprite(up):
    """A hand pointing down (or up) with its index finger."""
    down = union(
        sd_box(64, 84, 10, 34, 10),     # index finger, tip at the bottom
        sd_box(66, 34, 27, 22, 12),     # palm and folded fingers
        sd_segment(40, 26, 30, 50, 8),  # thumb
    )
    shape = (lambda x, y: down(x, 128 - y)) if up else down
    return draw((128, 128), [(shape, (1.0, 0.88, 0.74, 1), 0), (shape, INK, 4)])


def speaker(muted):
    body = sd_polygon([(18, 38), (34, 38), (56, 18), (56, 78), (34, 58), (18, 58)])
    layers = [(body, WHITE, 0)]
    if muted:
        layers.append((union(sd_segment(66, 36, 86, 60, 4), sd_segment(66, 60, 86, 36, 4)), WHITE, 0))
    else:
        layers.append((union(sd_arc(56, 48, 14, 3.5, 0.8), sd_arc(56, 48, 27, 3.5, 0.8)), WHITE, 0))
    return draw((96, 96), layers)


def bird_outline():
    right = [(0, -34), (5, -30), (8, -20), (12, -13), (30, -16), (46, -16), (58, -12), (62, -8),
             (59, -4), (61, -1), (56, 1), (57, 4), (50, 5), (36, 4), (22, 6), (12, 9), (9, 18),
             (14, 30), (6, 33)]
    left = [(-x, y) for x, y in reversed(right[1:-1])]
    pts = right + [(0, 31)] + left
    return [(64 + x, 66 + y) for x, y in pts]


def bird_sprite(badge, body):
    return draw((128, 128), [(sd_circle(64, 64, 60), badge, 0), (sd_circle(64, 64, 60), (1, 1, 1, 0.85), 3),
                             (sd_polygon(bird_outline()), body, 0)])


BIRDS = [  # (name in the chooser, badge colour, body colour)
    ("Golden eagle", (0.42, 0.62, 0.85, 1), (0.36, 0.24, 0.14, 1)),
    ("Red kite", (0.5, 0.68, 0.8, 1), (0.68, 0.3, 0.14, 1)),
    ("Snow hawk", (0.3, 0.4, 0.55, 1), (0.92, 0.93, 0.95, 1)),
]


GOAL = (1.0, 0.78, 0.2, 1)


def goal_arrow(k):
    """An arrow for the screen's edge pointing k * 45 degrees clockwise from the right."""
    a = math.radians(45 * k)
    c, s = math.cos(a), math.sin(a)
    turn = lambda x, y: (32 + x * c - y * s, 32 + x * s + y * c)
    shape = sd_polygon([turn(26, 0), turn(-18, 20), turn(-8, 0), turn(-18, -20)])
    return draw((64, 64), [(shape, GOAL, 0), (shape, INK, 2.5)])


def goal_pin():
    """A marker over the goal: a ring with a point towards the ground."""
    shape = union(sd_circle(32, 24, 18), sd_polygon([(18, 34), (46, 34), (32, 60)]))
    return draw((64, 64), [(shape, GOAL, 0), (shape, INK, 2.5), (sd_circle(32, 24, 7), INK, 0)])


def sprites():
    out = {"ui/HandDown": hand_sprite(False), "ui/HandUp": hand_sprite(True), "ui/SoundOn": speaker(False), "ui/SoundOff": speaker(True)}
    out["ui/GoalPin"] = goal_pin()
    for k in range(8):
        out["ui/GoalArrow%d" % k] = goal_arrow(k)
    for k, (_, badge, body) in enumerate(BIRDS):
        out["ui/Bird%d" % k] = bird_sprite(badge, body)
    return out


# ------------------------------------------------------------------ shared pieces

def sky(top=(0.27, 0.48, 0.82), horizon=(0.8, 0.86, 0.92)):
    return obj("RenderSettings", [{"type": "RenderSettings", "skyTopColor": list(top),
                                   "skyHorizonColor": list(horizon), "fogStartDistance": 150,
                                   "fogEndDistance": 900, "sunDirection": [-0.4, -0.75, 0.5]}])


def canvas(children, extra=()):
    return obj("Canvas", [{"type": "Canvas"}, full()] + list(extra), children)


def no_touch_controls():
    return obj("Screen", [{"type": "HideTouchControls"}])


# ------------------------------------------------------------------ the menu

MM = "Canvas/MainMenu"


def menu_call(method):
    return listener(MM, "MainMenu", method)


def rewards_call(method):
    return listener(MM + "/Rewards", "DailyRewards", method)


DAILY = [("Coins", 100), ("Coins", 150), ("Attack", 1), ("Coins", 250), ("Coins", 300), ("Attack", 2),
         ("Coins", 500)]
TIMED = [("Coins", 75), ("Attack", 1)]


def main_panel():
    column = [  # the right-hand column of big buttons
        button("PlayButton", "Play", at(1, 0.5, -170, -90, 280, 76), [switch(MM + "/ChoosePlayerPnl", "Show"),
                                                                       switch(MM + "/MainPanel", "Hide")],
               size=32, extra=[{"type": "PanelSwitch"}]),
        button("DemoButton", "Quick flight", at(1, 0.5, -170, 0, 280, 60), [menu_call("playDemo")], color=DARK),
        button("RewardsButton", "Daily rewards", at(1, 0.5, -170, 76, 280, 60), [rewards_call("OpenCalendar")],
               color=DARK, children=[image("Notice", at(1, 0, -8, 8, 22, 22), color=GOLD, active=False)]),
    ]
    corner = [
        button("SoundButton", "", at(0, 1, 60, -56, 64, 64), [menu_call("triggerAudio")], color=WHITE,
               sprite="ui/SoundOn"),
        button("RateButton", "Rate us", at(0, 1, 200, -56, 170, 52), [menu_call("rateUrl")], color=DARK, size=20),
        button("MoreButton", "More games", at(0, 1, 384, -56, 170, 52), [menu_call("moregames")], color=DARK,
               size=20),
        button("ExitButton", "Exit", at(1, 0, -76, 46, 120, 52), [menu_call("ExitWindow")], color=RED, size=20),
    ]
    title = [
        label("TALON", 64, "Title", r=at(0.5, 0, 0, 84, 700, 90), style="Bold", color=(1, 0.95, 0.85, 1)),
        label("Rule the valley from the sky", 24, "Subtitle", r=at(0.5, 0, 0, 146, 700, 36),
              color=(1, 1, 1, 0.9)),
    ]
    return obj("MainPanel", [full(), {"type": "PanelSwitch"}], title + column + corner)


def chooser():
    cards = []
    for k, (name, _, _) in enumerate(BIRDS):
        x = (k - 1) * 230
        cards.append(button("Player%dBtn" % (k + 1), "", at(0.5, 0.5, x, -10, 180, 180),
                            [menu_call("ChoosePlayer%d" % (k + 1))], color=WHITE, sprite="ui/Bird%d" % k,
                            children=[label(name, 22, "Name", r=at(0.5, 1, 0, 26, 220, 30))]))
    return panel("ChoosePlayerPnl", full(), [
        label("Choose your bird", 40, "Title", r=at(0.5, 0, 0, 110, 700, 60), style="Bold"),
        *cards,
        button("BackButton", "Back", at(0.5, 1, 0, -90, 200, 56), [switch(MM + "/MainPanel", "Show"),
                                                                     switch(MM + "/ChoosePlayerPnl", "Hide")],
               color=DARK),
    ], color=(0.03, 0.05, 0.08, 0.55), extra=[{"type": "PanelSwitch"}])


def choose_game():
    return panel("chooseGame", full(), [
        label("Ready to fly", 40, "Title", r=at(0.5, 0, 0, 110, 700, 60), style="Bold"),
        button("SelectGameBtn", "", at(0.5, 0.5, -200, 0, 200, 200), [switch(MM + "/ChoosePlayerPnl", "Show"),
                                                                       switch(MM + "/chooseGame", "Hide")],
               color=WHITE, sprite="ui/Bird0"),
        button("PlayButton", "Start the quests", at(0.5, 0.5, 130, -50, 320, 72), [menu_call("PlayGame")], size=28),
        button("FreeModeButton", "Free flight", at(0.5, 0.5, 130, 40, 320, 60), [menu_call("PlayFreeMode")],
               color=DARK),
        button("BackButton", "Back", at(0.5, 1, 0, -90, 200, 56), [switch(MM + "/ChoosePlayerPnl", "Show"),
                                                                     switch(MM + "/chooseGame", "Hide")],
               color=DARK),
    ], color=(0.03, 0.05, 0.08, 0.55), extra=[{"type": "PanelSwitch"}])


def exit_dialog():
    return panel("Exit", full(), [panel("Box", at(0.5, 0.5, 0, 0, 520, 260), [
        label("Leave the valley?", 32, "Question", r=at(0.5, 0, 0, 70, 480, 50)),
        button("YesButton", "Yes", at(0.5, 1, -110, -60, 180, 60), [menu_call("Exityes")], color=RED),
        button("NoButton", "No", at(0.5, 1, 110, -60, 180, 60), [menu_call("ExitNo")]),
    ], active=True)], color=(0, 0, 0, 0.55))


def calendar():
    tiles = []
    for k in range(len(DAILY)):
        x = (k - 3) * 104
        tiles.append(image("Day%d" % (k + 1), at(0.5, 0, x, 150, 96, 110), color=DARK,
                           children=[label("", 18, "Text")]))
    box = panel("Box", at(0.5, 0.5, 0, 0, 800, 470), tiles + [
        label("Daily rewards", 34, "Title", r=at(0.5, 0, 0, 44, 700, 50), style="Bold"),
        label("", 22, "Status", r=at(0.5, 0, 0, 236, 760, 34), color=(1, 0.92, 0.7, 1)),
        button("ClaimButton", "Collect", at(0.5, 0, -150, 300, 240, 62), [rewards_call("ClaimDaily")]),
        button("GiftButton", "Open gift", at(0.5, 0, 150, 300, 240, 62), [rewards_call("ClaimGift")], color=DARK),
        label("", 18, "GiftTime", r=at(0.5, 0, 150, 350, 240, 28)),
        label("Come back every day: a missed day starts the week over.", 18, "Hint",
              r=at(0.5, 1, 0, -70, 760, 28), color=(1, 1, 1, 0.75)),
        button("CloseButton", "Close", at(0.5, 1, 0, -30, 180, 48), [rewards_call("CloseCalendar")], color=DARK,
               size=20),
    ], color=(0.05, 0.07, 0.1, 0.97), active=True)
    # A dim backdrop over the whole menu, so nothing behind the calendar takes a touch.
    pnl = panel("CalendarPnl", full(), [box], color=(0, 0, 0, 0.55))
    path = MM + "/Rewards/CalendarPnl/Box"
    return obj("Rewards", [full(), {
        "type": "DailyRewards",
        "rewards": [{"unit": u, "amount": a} for u, a in DAILY],
        "timedRewards": [{"unit": u, "amount": a} for u, a in TIMED],
        "giftHours": 4,
        "CalendarPnl": MM + "/Rewards/CalendarPnl",
        "dayTiles": [path + "/Day%d" % (k + 1) for k in range(len(DAILY))],
        "claimBtn": path + "/ClaimButton",
        "statusTxt": path + "/Status",
        "giftBtn": path + "/GiftButton",
        "giftTxt": path + "/GiftTime",
        "notice": MM + "/MainPanel/RewardsButton/Notice",
    }], [pnl])


def menu_scene():
    perch_at = [0, 0, 0]
    bird_y = 2.35
    perch = obj("Perch", [{"type": "RotateCameraAround", "cam": "MenuCamera", "ObjectLookAt": "Perch/LookAt",
                           "speed": 6}], [
        obj("Stump", [mesh("Cylinder", (0.4, 0.3, 0.2, 1))], localPosition=[0, 1.0, 0], localScale=[0.5, 1.0, 0.5]),
        obj("Branch", [mesh("Cylinder", (0.45, 0.33, 0.22, 1))], localPosition=[0, 2.0, 0], localRotation=[0, 0, 90],
            localScale=[0.16, 0.9, 0.16]),
        obj("MenuBird", [mesh("Bird", (0.42, 0.3, 0.2, 1))], localPosition=[0, bird_y, 0], localRotation=[0, 200, 0]),
        obj("LookAt", localPosition=[0, bird_y + 0.35, 0]),
    ], localPosition=perch_at)
    camera = obj("MenuCamera", [{"type": "Camera", "fieldOfView": 40, "farClipPlane": 600}, {"type": "AudioListener"}],
                 tag="MainCamera", localPosition=[3.2, 3.4, -4.6])
    ground = obj("Ground", [mesh("Plane", (0.34, 0.5, 0.27, 1))], localScale=[40, 1, 40])
    trees = [tree("Tree%d" % k, [round(18 * math.cos(k * 0.9), 2), 0, round(18 * math.sin(k * 0.9) + 6, 2)],
                  1.0 + 0.2 * (k % 3)) for k in range(7)]
    rocks = [obj("Rock", [mesh("Sphere", (0.5, 0.5, 0.52, 1))], localPosition=[-1.6, 0.3, 0.8], localScale=[1.6, 0.8, 1.2])]
    menu = obj("MainMenu", [full(), {"type": "AudioSource", "playOnAwake": False}, {
        "type": "MainMenu",
        "MainPanel": MM + "/MainPanel",
        "Exit": MM + "/Exit",
        "ChoosePlayerPnl": MM + "/ChoosePlayerPnl",
        "chooseGame": MM + "/chooseGame",
        "volumeBtn": MM + "/MainPanel/SoundButton",
        "Player2Btn": MM + "/ChoosePlayerPnl/Player2Btn",
        "Player3Btn": MM + "/ChoosePlayerPnl/Player3Btn",
        "playerImage": ["ui/Bird%d" % k for k in range(len(BIRDS))],
        "SelectGameBtn": MM + "/chooseGame/SelectGameBtn",
        "volImg": ["ui/SoundOff", "ui/SoundOn"],
    }], [main_panel(), chooser(), choose_game(), exit_dialog(), calendar()])
    welcome = obj("Welcome", [at(0.5, 0, 0, 206, 420, 44), {"type": "Image", "color": [0, 0, 0, 0.45],
                                                                "raycastTarget": False},
                              {"type": "loadingPanel"}],
                  [label("Welcome to the valley", 22)])
    shop = menu_shop.shop_panel()
    return menu_shop.attach({"name": "MainMenu", "objects": [
        sky(), ground, perch, *trees, *rocks, camera, no_touch_controls(),
        obj("GameStartPoint", [{"type": "gameStartPoint", "MainMenu": MM, "InApp": "Canvas/" + shop["name"]}]),
        obj("SceneButtons", [{"type": "test"}]),
        canvas([welcome, menu, shop]),
    ]})


# ------------------------------------------------------------------ loading screens

TIPS_PLAY = [
    "Land next to a body and press Eat to fill your hunger bar.",
    "Water refills your thirst: land by the lake and press Drink.",
    "Carry bodies and branches to the glowing drop points.",
    "Your special attack strikes a marked creature from the air.",
    "Every quest you finish pays coins for new birds and revives.",
    "Climb high to see the whole valley on your map.",
]
TIPS_MENU = [
    "Your quest is saved: you go on where you left off.",
    "Come back every day for the reward calendar.",
    "Coins from quests buy new birds in the shop.",
]


def loading_scene(name, target, tips, speed, use_tutorial, heading):
    tip_objs = [label(t, 26, "Tip%d" % k, r=at(0.5, 0.5, 0, 40, 900, 80), active=False) for k, t in enumerate(tips)]
    bar = image("Bar", at(0.5, 1, -30, -120, 720, 36), color=(0.1, 0.12, 0.15, 0.95), children=[
        image("Fill", full(4), color=GOLD, imageType="Filled", fillMethod="Horizontal", fillOrigin=0, fillAmount=0,
              children=[label("0%", 24, "Percent", r=at(1, 0.5, 56, 0, 90, 36), style="Bold")]),
    ])
    loader = obj("Loader", [{
        "type": "Loader",
        "txtTip": "Canvas/Tips/Tip0",
        "UseTutorial": use_tutorial,
        "tips": tips,
        "TipsTxt": ["Canvas/Tips/Tip%d" % k for k in range(len(tips))],
        "levelToLoad": target,
        "Tutorial": "Tutorial",
        "fillImage": "Canvas/Bar/Fill",
        "speed": speed,
    }])
    return {"name": name, "objects": [
        no_touch_controls(), loader,
        canvas([
            image("Background", full(), color=(0.09, 0.14, 0.2, 1)),
            label("TALON", 48, "Title", r=at(0.5, 0, 0, 90, 600, 70), style="Bold", color=(1, 0.95, 0.85, 1)),
            label(heading, 24, "Heading", r=at(0.5, 0, 0, 150, 600, 40), color=(1, 1, 1, 0.8)),
            image("Emblem", at(0.5, 0.5, 0, -110, 110, 110), sprite="ui/Bird0"),
            label("Tip", 22, "TipCaption", r=at(0.5, 0.5, 0, -20, 300, 30), color=GOLD),
            obj("Tips", [full()], tip_objs),
            bar,
        ]),
    ]}


# ------------------------------------------------------------------ the tutorial scene

def tutorial_scene():
    bird = obj("TutorialBird", [mesh("Bird", (0.42, 0.3, 0.2, 1))], tag="Player", localPosition=[0, 0.6, 0],
               localRotation=[0, 160, 0])
    camera = obj("TutorialCamera", [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 600},
                                    {"type": "AudioListener"}], tag="MainCamera", localPosition=[0, 2.2, -5.5],
                 localRotation=[8, 0, 0])
    ground = obj("Ground", [mesh("Plane", (0.34, 0.5, 0.27, 1))], localScale=[60, 1, 60])
    trees = [tree("Tree%d" % k, [round(16 * math.cos(k * 1.1) + 2, 2), 0, round(14 * math.sin(k * 1.1) + 20, 2)], 1.2)
             for k in range(6)]
    controls = gameplay_tutorial.practice_controls()
    start = button("StartQuestButton", "Start your first quest", at(0.5, 0.5, 0, 150, 380, 76),
                   [listener("SceneButtons", "test", "Scene1")], size=28, active=True)
    steps = gameplay_tutorial.steps_for(controls + [start], final=gameplay_tutorial.FINAL_STEP)
    tutorial = gameplay_tutorial.tutorial_panel(
        "Canvas", steps, skip_after=[listener("SceneButtons", "test", "Scene1")])
    tutorial.pop("active")  # this scene opens on the tutorial
    return {"name": "Tutorial", "objects": [
        sky(), ground, *trees, bird, camera, obj("SceneButtons", [{"type": "test"}]),
        # The start button lies over the tutorial's backdrop: its step points at it.
        canvas(controls + [tutorial, start]),
    ]}


# ------------------------------------------------------------------ output

def outputs():
    scenes = {
        "MainMenu": gameplay_effects.sway(gameplay_models.dress_menu(menu_scene())),
        "Loading": loading_scene("Loading", "GamePlay", TIPS_PLAY, 0.34, True, "Flying out to the valley"),
        "LoadingBeforeMenu": loading_scene("LoadingBeforeMenu", "MainMenu", TIPS_MENU, 0.5, False,
                                           "Flying home"),
        "Tutorial": gameplay_effects.sway(gameplay_models.dress_menu(tutorial_scene())),
    }
    out = {ROOT / "content/scenes" / (n + ".json"): (json.dumps(s, indent=1) + "\n").encode()
           for n, s in scenes.items()}
    for name, data in sprites().items():
        out[ROOT / "content/sprites" / (name + ".png")] = data
    return out


if __name__ == "__main__":
    sys.exit(generated.main(__doc__, outputs))
