#!/usr/bin/env python3
"""Writes the generated cast into content/models/*.glb: the birds, the creatures and
the world's props, each a low-poly flat-shaded figure with vertex colours, and the
animals with their skeleton and clips. Run it again after editing and commit the
output.

    scripts/gen-models.py            # writes into content/models/
    scripts/gen-models.py --check    # fails if the committed files differ
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gltf_writer import Figure, glb  # noqa: E402
import cast_birds  # noqa: E402
import cast_creatures  # noqa: E402
import cast_props  # noqa: E402
import generated  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "content" / "models"


def figures():
    for module in (cast_birds, cast_creatures, cast_props):
        for fig in module.figures():
            assert isinstance(fig, Figure)
            yield fig


def outputs():
    return {OUT / f"{fig.name}.glb": glb(fig) for fig in figures()}


if __name__ == "__main__":
    sys.exit(generated.main(__doc__, outputs, prune=(OUT, "*.glb"),
                            summary=lambda w: f"wrote {len(w)} models, {sum(len(d) for d in w.values()) // 1024} KiB"))
