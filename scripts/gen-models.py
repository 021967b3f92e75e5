#!/usr/bin/env python3
"""Writes the generated cast into content/models/*.glb: the birds, the creatures and
the world's props, each a low-poly flat-shaded figure with vertex colours, and the
animals with their skeleton and clips. Run it again after editing and commit the
output.

    scripts/gen-models.py            # writes into content/models/
    scripts/gen-models.py --check    # fails if the committed files differ
"""
import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gltf_writer import Figure, glb  # noqa: E402
import cast_birds  # noqa: E402
import cast_creatures  # noqa: E402
import cast_props  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "content" / "models"


def figures():
    for module in (cast_birds, cast_creatures, cast_props):
        for fig in module.figures():
            assert isinstance(fig, Figure)
            yield fig


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    wanted = {f"{fig.name}.glb": glb(fig) for fig in figures()}
    if args.check:
        stale = [n for n, data in wanted.items() if not (OUT / n).is_file() or (OUT / n).read_bytes() != data]
        extra = sorted(p.name for p in OUT.glob("*.glb") if p.name not in wanted) if OUT.is_dir() else []
        if stale or extra:
            print("gen-models: content/models is not current; run scripts/gen-models.py "
                  f"(differs: {', '.join(stale + extra)})", file=sys.stderr)
            return 1
        return 0
    OUT.mkdir(parents=True, exist_ok=True)
    for p in OUT.glob("*.glb"):
        if p.name not in wanted:
            p.unlink()
    for n, data in wanted.items():
        (OUT / n).write_bytes(data)
    print(f"gen-models: wrote {len(wanted)} models, {sum(len(d) for d in wanted.values()) // 1024} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
