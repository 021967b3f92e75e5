"""The play scene's advertising: the sequencer (it outlives the scene), the feed reader,
the analytics wrapper and the rewarded preloading timer, the promotion pop-up, and the
trigger components on the panels and buttons. gen-gameplay.py passes its scene through
add()."""
from scene_objects import find

POPUP = "Canvas/PromoPopup"


def _popup():
    rect = {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
            "anchoredPosition": [24, -24], "sizeDelta": [200, 200]}
    close_rect = {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [0.5, 0.5],
                  "anchoredPosition": [-6, 6], "sizeDelta": [36, 36]}
    close = {"name": "Close", "components": [
        close_rect, {"type": "Image", "color": [0, 0, 0, 0.7]},
        {"type": "Button", "onClick": [{"target": POPUP, "component": "Promo_Image", "method": "destroyPopUp"}]}],
        "children": [{"name": "Label", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
            {"type": "Text", "text": "x", "fontSize": 22, "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}]}]}
    image = {"name": "Image", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "Image", "color": [1, 1, 1, 1], "preserveAspect": True},
        {"type": "Button", "onClick": [{"target": POPUP, "component": "Promo_Image", "method": "playLink",
                                        "args": [""]}]}], "children": [close]}
    return {"name": "PromoPopup", "components": [rect, {"type": "Promo_Image", "promoImage": POPUP + "/Image"}],
            "children": [image]}


# (object path, components the trigger adds)
TRIGGERS = [
    ("Canvas/Results/SuccessPanel", [{"type": "ShowNativeBanner", "BanerArgue": 1}]),
    ("Canvas/Results/SuccessPanel/NextButton", [{"type": "Ad", "argu": 1}]),
    ("Canvas/FailurePanel", [{"type": "ShowNativeBanner", "BanerArgue": 0}]),
    ("Canvas/FailurePanel/RetryButton", [{"type": "Ad", "argu": 2}]),
    ("Canvas/FailurePanel/HomeButton", [{"type": "Ad", "argu": 2}]),
    ("Canvas/RevivePnl", [{"type": "ShowNativeBanner", "BanerArgue": 0}]),
    ("Canvas/RevivePnl/ReviveVideoButton", [{"type": "adAvailable"}]),
    ("Canvas/PausePanel", [{"type": "ShowNativeBanner", "BanerArgue": 0}]),
    ("Canvas/PausePanel/ResumeButton", [{"type": "DestroyNativeBanner"}]),
]


def add(scene):
    objects = scene["objects"]
    for path, components in TRIGGERS:
        find(objects, path)["components"].extend(components)
    find(objects, "Canvas")["children"].append(_popup())
    objects.append({"name": "AdsSequence", "components": [{"type": "AdsSequence", "Test_Ads": True}]})
    objects.append({"name": "AdsConfig", "components": [
        {"type": "Reader"}, {"type": "FbAnalytics"}, {"type": "LoadRewarded"}]})
    return scene
