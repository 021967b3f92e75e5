"""The bird shop of the menu scene: the panel "InApp" with its inappurchase component,
the birds on show on the menu's perch (the orbiting menu camera circles them), and the
ad sequencer with its feed reader, so that the shop's video offer can be asked for.

gen-frontend.py takes shop_panel() into the canvas and passes the finished menu scene
through attach().
"""
from frontend_ui import at, button, full, label, listener, obj, panel
from scene_objects import find

SHOP = "Canvas/InApp"
GOLD = (0.96, 0.74, 0.26, 1)
DARK = (0.12, 0.16, 0.2, 0.95)
# (display object = ownership key, name shown, model, price). Bird 0 is the player's own
# bird and always owned; its index is the skin number play reads from "setTexture".
BIRDS = [
    ("StarterBird", "Valley eagle", "Bird", 0),
    ("AmberHawk", "Amber hawk", "ShopBird1", 1500),
    ("FrostHawk", "Frost hawk", "ShopBird2", 3000),
    ("EmberHawk", "Ember hawk", "ShopBird3", 5000),
]
BIRD_Y = 2.35


def shop(method, args=None):
    return listener(SHOP, "inappurchase", method, args)


def shop_panel():
    cards = []
    for k, (_, name, _, _) in enumerate(BIRDS):
        x = (k - (len(BIRDS) - 1) / 2) * 200 - 110
        cards.append(button("Bird%dBtn" % k, name, at(0.5, 1, x, -150, 180, 56), [shop("ChooseTexture", [k])],
                            color=DARK, size=20))
    buy_pnl = panel("BuyPnl", at(0.5, 0.5, 0, 0, 560, 240), [
        label("Buy this bird?", 30, "Question", r=at(0.5, 0, 0, 60, 520, 50)),
        button("YesButton", "Buy", at(0.5, 1, -110, -56, 180, 60), [shop("openbuyy")]),
        button("LaterButton", "Later", at(0.5, 1, 110, -56, 180, 60), [shop("BuyLater")], color=DARK),
    ])
    video_pnl = panel("WatchVideoPnl", at(0.5, 0.5, 0, 0, 620, 260), [
        label("Not enough coins", 30, "Title", r=at(0.5, 0, 0, 50, 580, 44), style="Bold"),
        label("Watch a video and get 250 coins.", 22, "Message", r=at(0.5, 0, 0, 104, 580, 36)),
        button("WatchButton", "Watch video", at(0.5, 1, -130, -56, 220, 60), [shop("watchVideo")]),
        button("NoThanksButton", "No thanks", at(0.5, 1, 130, -56, 220, 60), [shop("NowatchVideo")], color=DARK),
    ])
    return panel("InApp", full(), [
        label("Bird shop", 40, "Title", r=at(0.5, 0, 0, 56, 600, 56), style="Bold"),
        label("", 22, "PlayerName", r=at(0, 0, 170, 56, 300, 36), align="MiddleLeft"),
        obj("Coins", [at(1, 0, -150, 56, 240, 50), {"type": "Image", "color": [0, 0, 0, 0.5]}], [
            label("0", 28, "Balance", color=GOLD, style="Bold"),
        ]),
        button("GetCoinsButton", "+250", at(1, 0, -150, 112, 120, 44), [shop("getCoins")], color=DARK, size=20),
        obj("Price", [at(1, 1, -170, -146, 260, 48), {"type": "Image", "color": [0, 0, 0, 0.5]}], [
            label("Price", 20, "Caption", r=at(0, 0.5, 50, 0, 90, 40)),
            label("0", 26, "Value", color=GOLD, r=at(0.5, 0.5, 40, 0, 160, 40), style="Bold"),
        ]),
        *cards,
        button("BuyButton", "Buy", at(1, 1, -170, -70, 260, 76), [shop("openBuyPnl")], size=30, active=False),
        # The bot and the first-minute script play through this name.
        button("PlayButton", "Play", at(1, 1, -170, -70, 260, 76), [shop("play")], size=32),
        button("HomeButton", "Home", at(0, 1, 130, -70, 200, 56), [shop("GotoHome")], color=DARK),
        buy_pnl, video_pnl,
    ], color=(0.03, 0.05, 0.08, 0.0), extra=[{
        "type": "inappurchase",
        "buyy": SHOP + "/BuyButton",
        "BuyPnl": SHOP + "/BuyPnl",
        "playbtn": SHOP + "/PlayButton",
        "InAppCamera": "MenuCamera",
        "scoretxt": SHOP + "/Coins/Balance",
        "Playerprice": SHOP + "/Price/Value",
        "nameInInApp": SHOP + "/PlayerName",
        "watchVideoPanel": SHOP + "/WatchVideoPnl",
        "playerData": [{"Player": ["Perch/" + b[0] for b in BIRDS], "prices": [b[3] for b in BIRDS]},
                       {"Player": [], "prices": []}, {"Player": [], "prices": []}],
    }])


def attach(scene):
    objects = scene["objects"]
    perch = find(objects, "Perch")
    for name, _, model, _ in BIRDS:
        perch["children"].append(obj(name, [
            {"type": "ModelRenderer", "model": model},
            {"type": "ClipAnimation", "clip": "Idle", "clips": [{"name": "Idle", "length": 2.0, "loop": True}]},
        ], active=False, localPosition=[0, BIRD_Y + 0.22, 0], localRotation=[0, 200, 0], localScale=[1.3, 1.3, 1.3]))
    # The menu's own bird steps aside while the shop shows its birds.
    bird = find(objects, "Perch/MenuBird")
    bird["components"].append({"type": "PanelSwitch"})
    for path in ("Canvas/MainMenu/chooseGame/PlayButton", "Canvas/MainMenu/chooseGame/FreeModeButton"):
        find(objects, path)["components"][2]["onClick"].append(listener("Perch/MenuBird", "PanelSwitch", "Hide"))
    # The shop's video offer asks the sequencer, which outlives the menu once created.
    objects.append({"name": "AdsSequence", "components": [{"type": "AdsSequence", "Test_Ads": True}]})
    objects.append({"name": "AdsConfig", "components": [{"type": "Reader"}, {"type": "LoadRewarded"}]})
    return scene
