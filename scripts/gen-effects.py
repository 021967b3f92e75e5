#!/usr/bin/env python3
"""Writes the effects scene content/scenes/Effects.json: a small stage to look at the
game's particle effects one at a time (D shows the next, A the previous; the label names
the one shown), on a slowly turning floor, with spinning and drifting props, trees in
the wind and the rex held in its standing pose. Open it with `talon --scene Effects` or from the F1 inspector's list of scenes.

    scripts/gen-effects.py            # writes into content/
    scripts/gen-effects.py --check    # fails if the committed file differs
"""
import copy
import json
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from frontend_ui import at, full, label, mesh, obj  # noqa: E402
import gameplay_effects  # noqa: E402
import gameplay_models  # noqa: E402
import generated  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "content/scenes/Effects.json"


def looping(name, e):
    """A play scene's one-shot effect, played over and over for the stage."""
    e = copy.deepcopy(e)
    e["loop"] = True
    e["duration"] = max(e.get("duration", 0.2), 1.2)
    e["rate"] = max(e.get("rate", 0), 8)
    return obj(name, [e], localPosition=[0, 1.0, 0], active=name == first_effect())


def first_effect():
    return next(iter(gameplay_models.EFFECTS))


def scene():
    effects = [looping(n, e) for n, e in gameplay_models.EFFECTS.items()]
    stage = obj("Stage", [{"type": "GroundRotate"}], [
        obj("Floor", [mesh("Cylinder", (0.45, 0.42, 0.38, 1))], localPosition=[0, -0.05, 0], localScale=[6, 0.1, 6]),
        # The stage's effects kept as one list of templates for whoever builds with them.
        obj("Effects", [{"type": "FXBlock", "particlePrefabs": [{"object": "Stage/Effects/" + n}
                                                                 for n in gameplay_models.EFFECTS]}],
            children=effects),
        # Spinning and drifting props around the effects.
        obj("Spinner", [mesh("Box", (0.3, 0.55, 0.8, 1)), {"type": "SOmobileFX_Rotate", "rotation": [0, 90, 45]}],
            localPosition=[-2.2, 1.2, 1.2], localScale=[0.5, 0.5, 0.5]),
        obj("Wheel", [mesh("Cylinder", (0.8, 0.6, 0.2, 1)), {"type": "SOmobileFX_Rotate", "rotation": [0, 0, 120]}],
            localPosition=[2.2, 1.0, 1.4], localRotation=[90, 0, 0], localScale=[0.8, 0.08, 0.8]),
    ])
    drift = obj("Cloud", [mesh("Sphere", (0.95, 0.96, 0.98, 1)), {"type": "SOmobileFX_MoveBy", "moveby": [0.6, 0, 0]}],
                localPosition=[-30, 14, 40], localScale=[9, 3, 5])
    rex = obj("Rex", [gameplay_models.model("Rex"), {"type": "Animator", "controller": "Rex"}, {"type": "playAnimation"}],
              localPosition=[-6.5, 0, 5], localRotation=[0, 150, 0])
    trees = [obj("Tree%d" % k, [gameplay_models.model(m)], localPosition=[round(12 * math.cos(a), 2), 0, round(12 * math.sin(a) + 8, 2)],
                 localScale=[1.6, 1.6, 1.6])
             for k, (m, a) in enumerate(zip(["TreePine", "TreeOak", "TreeBirch", "TreePine", "TreeOak"],
                                            [0.5, 1.1, 1.6, 2.1, 2.6]))]
    camera = obj("Main Camera", [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 400}, {"type": "AudioListener"}],
                 tag="MainCamera", localPosition=[0, 3.2, -9], localRotation=[12, 0, 0])
    sky = obj("RenderSettings", [{"type": "RenderSettings", "skyTopColor": [0.2, 0.3, 0.5],
                                  "skyHorizonColor": [0.62, 0.7, 0.8], "fogStartDistance": 60, "fogEndDistance": 300,
                                  "sunDirection": [-0.4, -0.75, 0.5]}])
    ground = obj("Ground", [mesh("Box", (0.3, 0.42, 0.26, 1))], localPosition=[0, -0.1, 0], localScale=[120, 0.2, 120])
    paths = ["Stage/Effects/" + n for n in gameplay_models.EFFECTS]
    demo = obj("ParticleDemo", [{"type": "ParticleDemoController", "_ParticleEffects": paths,
                                 "CurrentParticleEffectName": "Canvas/EffectName"}])
    ui = obj("Canvas", [{"type": "Canvas"}, full(), {"type": "HideTouchControls"}], [
        label("Current Particle Effect: " + first_effect(), 30, "EffectName", r=at(0.5, 0, 0, 40, 900, 50)),
        label("D: next effect    A: previous effect    F1: other scenes", 20, "Keys", r=at(0.5, 1, 0, -30, 800, 30),
              color=(0.9, 0.9, 0.9, 0.9)),
    ])
    return gameplay_effects.sway({"name": "Effects", "objects": [sky, ground, stage, drift, rex] + trees +
                                  [camera, demo, ui]})


def outputs():
    return {OUT: json.dumps(scene(), indent=1) + "\n"}


if __name__ == "__main__":
    sys.exit(generated.main(__doc__, outputs))
