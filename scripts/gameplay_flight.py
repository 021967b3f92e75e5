"""The play scene's flight set-up: the bounds of the world the bird flies in and its
follow camera. gen-gameplay.py places these on the bird and on its main camera."""

# The follow camera's pose behind and above the bird, in the bird's frame.
CAMERA_OFFSET = [0, 2.6, -7.5]
CAMERA_LOOK = [0, 1.0, 0]


def bird_components():
    """Components of the bird beyond its template: the world's edges and height."""
    return [{"type": "WorldBounds", "terrain": "Terrain", "edgeMargin": 12, "wallWidth": 80,
             "turnRate": 90, "ceiling": 260, "floorClearance": 0.1}]


def main_camera_components():
    """The follow camera keeps the bird in view and stays clear of the ground."""
    return [{"type": "CameraClearance", "target": "Bird", "offset": CAMERA_OFFSET,
             "lookOffset": CAMERA_LOOK, "clearance": 1.2, "margin": 0.4}]
