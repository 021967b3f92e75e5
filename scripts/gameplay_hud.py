"""The play screen's guidance and its notice for a portrait screen. The goal marker
sits over the current goal or at the screen's edge towards it, under the panels. The
game is played in landscape, so on a screen taller than wide a panel over everything
asks to turn the device (and the touch controls hide under it). gen-gameplay.py passes
its scene through add()."""


# The HUD's widgets the edge arrow keeps off (it keeps off the touch controls too).
KEEP_CLEAR = ["Canvas/Hud/Coins", "Canvas/Hud/HealthBar", "Canvas/Hud/EatStatusBar", "Canvas/Hud/DrinkStatusBar",
              "Canvas/Hud/ActionBar", "Canvas/QuestPanel", "Canvas/QuestPanel/OpenCloseButton",
              "Canvas/GameBtns/PauseBtn", "Canvas/GameBtns/NestBtn",
              "Canvas/MiniMap", "Canvas/AttackBtn", "Canvas/AttackBtn/BuyAttacksButton", "Canvas/ActionBtns/Eat",
              "Canvas/ActionBtns/Drink", "Canvas/ActionBtns/Pick", "Canvas/ActionBtns/Drop",
              "Canvas/ActionBtns/TalkButton"]


def goal_marker():
    base = "Canvas/GoalMarker"
    return {"name": "GoalMarker", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [56, 56]},
        {"type": "Image", "sprite": "ui/GoalPin", "preserveAspect": True, "raycastTarget": False, "enabled": False},
        {"type": "GoalMarker", "icon": base, "distance": base + "/Distance", "beacon": "GoalBeacon",
         "keepClear": KEEP_CLEAR}], "children": [
        {"name": "Distance", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, 14],
             "sizeDelta": [120, 26]},
            {"type": "Text", "text": "", "fontSize": 18, "alignment": "MiddleCenter", "color": [1, 0.9, 0.5, 1],
             "raycastTarget": False, "enabled": False}]}]}


def add(scene):
    canvas = next(o for o in scene["objects"] if o["name"] == "Canvas")
    canvas["children"].insert(1, goal_marker())
    # The goal's dot on the minimap (on its edge while the goal is further); the marker
    # keeps it on the goal.
    scene["objects"].append({"name": "GoalBeacon", "active": False, "components": [
        {"type": "MinimapIcon", "color": [1, 0.78, 0.2, 1], "size": 12, "keepOnEdge": True}]})
    full = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    canvas.setdefault("children", []).append({"name": "TurnDevice", "components": [
        dict(full), {"type": "Canvas", "sortingOrder": 10}, {"type": "TurnDeviceNotice"}], "children": [
        {"name": "Panel", "active": False, "components": [
            dict(full), {"type": "Image", "color": [0.03, 0.05, 0.08, 0.97]}, {"type": "HideTouchControls"}],
         "children": [{"name": "Message", "components": [
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]},
             {"type": "Text", "text": "Turn your device sideways to play.", "fontSize": 28,
              "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}]}]}]})
    return scene
