#!/usr/bin/env python3
"""Sets up the render benchmark's play scene with the cast in view: writes a content
folder (links to content/, with a GamePlay scene that adds 30 creatures of six kinds
ahead of the first quest's start, going about their business) and the driver commands
that start the quest. scripts/bench-render runs talon on them.

    scripts/bench_cast.py OUT [COUNT]   # writes OUT/content/ and OUT/setup.jsonl
"""
import importlib.util
import json
import math
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KINDS = ["Wolf", "Deer", "Rabbit", "Fox", "Boar", "Bear"]
COUNT = 30


def gameplay():
    loader_spec = importlib.util.spec_from_file_location("gen_gameplay", ROOT / "scripts" / "gen-gameplay.py")
    g = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(g)
    return g


def cast(g, start, yaw, count):
    """Rows ahead of the bird, between 9 and 30 m, inside the camera's view."""
    out = []
    fx, fz = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
    rx, rz = fz, -fx
    for i in range(count):
        row, col = divmod(i, 6)
        d = 9.0 + row * 5.0
        side = (col - 2.5) * (1.2 + d * 0.17)
        x, z = start[0] + fx * d + rx * side, start[1] + fz * d + rz * side
        kind = KINDS[(i + row) % len(KINDS)]
        out.append({"name": "%s%d" % (kind, i), "template": kind,
                    "localPosition": [round(x, 2), round(g.height_at(x, z), 2), round(z, 2)],
                    "localRotation": [0, round((yaw + 180 + i * 47) % 360, 1), 0]})
    return {"name": "BenchCast", "children": out}


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(sys.argv[1])
    content = out / "content"
    (content / "scenes").mkdir(parents=True, exist_ok=True)
    for p in (ROOT / "content").iterdir():
        if p.name != "scenes" and not (content / p.name).exists():
            (content / p.name).symlink_to(p)
    for p in (ROOT / "content" / "scenes").iterdir():
        if p.name != "GamePlay.json" and not (content / "scenes" / p.name).exists():
            (content / "scenes" / p.name).symlink_to(p)
    scene = json.loads((ROOT / "content" / "scenes" / "GamePlay.json").read_text())
    quest0 = next(c for o in scene["objects"] if o["name"] == "Quests" for c in o["children"] if c["name"] == "Quest0")
    g = gameplay()
    count = int(sys.argv[2]) if len(sys.argv) > 2 else COUNT
    # Scene files may name the local pose either way.
    at = quest0.get("localPosition", quest0.get("position"))
    yaw = quest0.get("localRotation", quest0.get("rotation"))[1]
    group = cast(g, (at[0], at[2]), yaw, count)
    for o in scene["objects"]:
        if o["name"] == "Creatures":
            o.setdefault("children", []).append(group)
    (content / "scenes" / "GamePlay.json").write_text(json.dumps(scene, separators=(",", ":")))
    setup = [{"cmd": "prefs", "op": "set", "key": "Tutorial", "type": "int", "value": 1},
             {"cmd": "step", "frames": 2},
             {"cmd": "click", "path": "Canvas/InstructionPanel/ConfirmButton"},
             {"cmd": "step", "frames": 60}]
    (out / "setup.jsonl").write_text("".join(json.dumps(c) + "\n" for c in setup))
    return 0


if __name__ == "__main__":
    sys.exit(main())
