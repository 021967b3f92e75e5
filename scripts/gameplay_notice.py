"""The play canvas's save notice: a line at the top that tells the player when progress
cannot be saved, empty and hidden while it can. gen-gameplay.py passes its scene through
add()."""


def add(scene):
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    canvas.setdefault("children", []).append({"name": "SaveNotice", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
         "anchoredPosition": [0, -8], "sizeDelta": [760, 30]},
        {"type": "Text", "text": "", "fontSize": 20, "alignment": "MiddleCenter", "color": [1, 0.82, 0.3, 1],
         "raycastTarget": False, "enabled": False},
        {"type": "SaveNotice"}]})
    return scene
