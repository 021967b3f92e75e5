"""The play scene's flight set-up: the bounds of the world the bird flies in and its
follow camera. gen-gameplay.py places these on the bird and in the scene.

The main camera is an object of its own that eases after a rig riding behind and above
the bird (Bird/CameraTarget): the rig keeps clear of the ground and of what stands
between it and the bird, and the camera follows it with a little lag, so turns and
speed read as flight rather than a camera nailed to the bird."""

# The rig's pose behind and above the bird, in the bird's frame.
CAMERA_OFFSET = [0, 2.6, -7.5]
CAMERA_LOOK = [0, 1.0, 0]
# How fast the camera turns after the rig (per second; a tenth of it per physics step
# at 50 steps a second, as its position does).
CAMERA_TURN = 5.0


def bird_components():
    """Components of the bird beyond its template: the world's edges and height."""
    return [{"type": "WorldBounds", "terrain": "Terrain", "edgeMargin": 12, "wallWidth": 80,
             "turnRate": 90, "ceiling": 260, "floorClearance": 0.1}]


def camera_target(obj):
    """The rig the main camera follows, a child of the bird."""
    return obj("CameraTarget", [{"type": "CameraClearance", "target": "Bird", "offset": CAMERA_OFFSET,
                                 "lookOffset": CAMERA_LOOK, "clearance": 1.2, "margin": 0.4,
                                 "follower": "MainCamera", "snapDistance": 40}],
               localPosition=CAMERA_OFFSET, localRotation=[12, 0, 0])


def main_camera(obj, position, yaw):
    """The follow camera, at the scene's top level; drawn blended between its steps."""
    return obj("MainCamera", [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 1500}, {"type": "AudioListener"},
                              {"type": "PoseInterpolation", "blendRotation": True},
                              {"type": "DunkleosteusCameraScript", "target": "Bird/CameraTarget",
                               "turnSpeed": CAMERA_TURN}],
               tag="MainCamera", localPosition=position, localRotation=[12, yaw, 0])
