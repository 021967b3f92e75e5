"""The bird shop panel of the menu scene ("InApp"). For now a stand-in: it says which
bird is ready and leads on to the loading screen before play (the scene at build
position 1) or back to the main menu. The shop proper replaces shop_panel()."""
from frontend_ui import at, button, full, label, listener, panel


def shop_panel():
    return panel("InApp", full(), [
        label("Bird shop", 40, "Title", r=at(0.5, 0, 0, 110, 700, 60), style="Bold"),
        label("Your bird is rested and ready. New birds come to the shop soon.", 24, "Message",
              r=at(0.5, 0.5, 0, -40, 900, 40)),
        button("PlayButton", "Play", at(0.5, 0.5, 0, 60, 280, 76), [listener("SceneButtons", "test", "Scene1")],
               size=32),
        button("HomeButton", "Home", at(0.5, 1, 0, -90, 200, 56),
               [listener("GameStartPoint", "gameStartPoint", "gotoMainMenu")], color=(0.12, 0.16, 0.2, 0.95)),
    ], color=(0.03, 0.05, 0.08, 0.6))
