"""The play canvas's save notice: a line under the coins that tells the player when
progress cannot be saved, empty and hidden while it can. gen-gameplay.py passes its scene through
add()."""


def add(scene):
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    canvas.setdefault("children", []).append({"name": "SaveNotice", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0.5],
         "anchoredPosition": [0, 84], "sizeDelta": [600, 30]},
        {"type": "Image", "color": [0, 0, 0, 0.6], "raycastTarget": False, "enabled": False},
        {"type": "SaveNotice"}], "children": [{"name": "Label", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
            {"type": "Text", "text": "", "fontSize": 18, "alignment": "MiddleCenter", "color": [1, 0.82, 0.3, 1],
             "raycastTarget": False, "enabled": False}]}]})
    return scene
