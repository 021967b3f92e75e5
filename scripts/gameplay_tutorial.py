"""The tutorial panel over the play controls: one step per control with a pointing
hand and an explanation, a next and a skip button. gen-gameplay.py puts it into the
play scene's canvas (attach); gen-frontend.py builds the tutorial scene from the same
steps over a practice copy of the controls."""
from frontend_ui import at, button, full, image, label, listener, obj, panel, rect

# (control name, child pointed at or None, explanation), in the order they are shown.
STEPS = [
    ("Hud", "HealthBar",
     "Health, hunger, thirst: eat and drink in time. Fly with the stick (W S, arrows), Jump "
     "(Space) takes off, drag on the right to look."),
    ("QuestPanel", None, "Your quest and what is left to do. The arrow slides the panel in and out."),
    ("MiniMap", None, "The map of the valley around you, with your goal on it."),
    ("AttackBtn", None, "Strike: your special attack. Arm it in flight, then touch a marked creature."),
    ("GameBtns", "PauseBtn", "Pause the game here. The nest button lets you choose your nest."),
]
FINAL_STEP = ("StartQuestButton", None, "That is all you need. Start your first quest!")

PANEL = "TutorialPanel"
HAND_GAP = 70


def find(objects, name):
    for o in objects:
        if o["name"] == name:
            return o
    return None


def rect_of(o):
    for c in o.get("components", []):
        if c["type"] == "RectTransform":
            return c
    return None


def hand_for(control, pointed):
    """A hand beside the control, pointing at it: below controls in the upper half of
    the screen (pointing up), above the others (pointing down)."""
    r = rect_of(pointed or control)
    if not r or r["anchorMin"] != r["anchorMax"]:
        return at(0.5, 0.5, 0, -120, 96, 96), "ui/HandDown", [0, 1]
    ax, ay = r["anchorMin"]
    x, y = r["anchoredPosition"]
    w, h = r["sizeDelta"]
    if ay < 0.5 or (ay == 0.5 and y < 0):
        return at(ax, ay, x, y + h / 2 + HAND_GAP - 20, 96, 96), "ui/HandUp", [0, -1]
    return at(ax, ay, x, y - h / 2 - HAND_GAP + 20, 96, 96), "ui/HandDown", [0, 1]


def steps_for(controls, final=None):
    """The steps whose controls are among the given objects."""
    table = STEPS + ([final] if final else [])
    out = []
    for name, child, text in table:
        control = find(controls, name)
        if control is None:
            continue
        pointed = find(control.get("children", []), child) if child else None
        out.append((name, control, pointed, text))
    return out


def tutorial_panel(canvas_path, steps, skip_after=()):
    """The panel with the Tutorial component; skip_after are listeners that run after
    SkipTutorial (a scene without a quest manager moves on with them)."""
    base = canvas_path + "/" + PANEL
    hands, texts, records = [], [], []
    for k, (name, control, pointed, text) in enumerate(steps):
        r, sprite, direction = hand_for(control, pointed)
        hands.append(obj("Hand%d" % k, [r, {"type": "Image", "color": [1, 1, 1, 1], "sprite": sprite,
                                              "preserveAspect": True, "raycastTarget": False},
                                         {"type": "PointingHand", "direction": direction}], active=False))
        texts.append(label(text, 22, "Info%d" % k, r=rect((0, 0), (1, 1), (0, -16), (-48, -60)), active=False))
        records.append({"Obj": canvas_path + "/" + name, "animatedHand": base + "/Hand%d" % k,
                        "InfoTxt": base + "/InfoPnl/Info%d" % k, "info": text})
    info = panel("InfoPnl", at(0.5, 0, 0, 190, 620, 150), texts + [
        label("Tutorial", 18, "Caption", r=at(0.5, 1, 0, -18, 300, 24), color=(0.96, 0.74, 0.26, 1)),
    ], color=(0.05, 0.07, 0.1, 0.9))
    nxt = button("Nextbtn", "Next", at(0.5, 0, 0, 305, 200, 56), [listener(base, "Tutorial", "Next")],
                 active=False)
    skip = button("SkipButton", "Skip tutorial", at(0.5, 0, -230, 305, 180, 48),
                  [listener(base, "Tutorial", "SkipTutorial")] + list(skip_after), color=(0.12, 0.16, 0.2, 0.95),
                  size=20)
    return obj(PANEL, [full(), {"type": "Image", "color": [0, 0, 0, 0.25]}, {"type": "HideTouchControls"}, {
        "type": "Tutorial", "InfoPnl": base + "/InfoPnl", "Nextbtn": base + "/Nextbtn", "ins": records,
    }], [info, nxt, skip] + hands, active=False)


def attach(canvas):
    """Puts the tutorial panel into the play scene's canvas, in place of any there."""
    kids = [c for c in canvas.get("children", []) if c["name"] != PANEL]
    canvas["children"] = kids + [tutorial_panel(canvas["name"], steps_for(kids))]
    return canvas


def practice_controls():
    """A still copy of the play screen's controls for the tutorial scene."""
    bar = lambda name, y, h, color: obj(name, [rect((0, 0), (0, 0), (170, y), (300, h)),
                                               {"type": "Image", "color": color}])
    hud = obj("Hud", [full()], [
        obj("Coins", [rect((0.5, 0), (0.5, 0), (0, 36), (220, 48)), {"type": "Image", "color": [0, 0, 0, 0.5]}],
            [label("0", 28, "CurrentScore", color=(1, 0.85, 0.3, 1))]),
        bar("HealthBar", 24, 22, [0.8, 0.15, 0.15, 1]),
        bar("EatStatusBar", 52, 16, [0.9, 0.6, 0.2, 1]),
        bar("DrinkStatusBar", 74, 16, [0.2, 0.6, 0.9, 1]),
    ])
    quest = panel("QuestPanel", rect((0, 0), (0, 0), (170, 175), (320, 150)), [
        label("Practice: learn the controls, then start your first quest.", 20, "QuestPnlInfo",
              align="UpperLeft", r=rect((0, 0), (1, 1), (0, 0), (-24, -24))),
    ], active=True)
    minimap = obj("MiniMap", [rect((1, 0), (1, 0), (-100, 170), (180, 180)), {"type": "Canvas", "sortingOrder": 1},
                              {"type": "Image", "color": [0.1, 0.2, 0.15, 0.7]}, {"type": "Minimap", "radius": 60}])
    attack = obj("AttackBtn", [rect((1, 1), (1, 1), (-55, -155), (90, 90)),
                               {"type": "Image", "color": [0.75, 0.2, 0.15, 0.95]}, {"type": "Button"}],
                 [label("Strike", 20)])
    game_btns = obj("GameBtns", [full()], [
        button("PauseBtn", "II", rect((1, 0), (1, 0), (-40, 40), (56, 56))),
        button("NestBtn", "Nest", rect((1, 0), (1, 0), (-110, 40), (72, 56))),
    ])
    return [hud, quest, minimap, attack, game_btns]
