"""The write-or-check step every content generator ends with.

    sys.exit(generated.main(__doc__, outputs))

writes each file outputs() returns (path -> bytes or text), or with --check fails,
naming them, when the committed files differ. With prune=(folder, pattern), files of
the folder that match the pattern and are no longer generated are removed (and count
as differing under --check)."""
import argparse
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def _bytes(body):
    return body.encode("utf-8") if isinstance(body, str) else body


def main(doc, outputs, prune=None, summary=None):
    script = Path(sys.argv[0]).name
    ap = argparse.ArgumentParser(description=(doc or script).splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    args = ap.parse_args()
    wanted = {Path(p): _bytes(b) for p, b in outputs().items()}
    extra = []
    if prune:
        folder, pattern = prune
        if folder.is_dir():
            extra = sorted(p for p in folder.glob(pattern) if p not in wanted)
    if args.check:
        stale = [p for p, body in wanted.items() if not p.is_file() or p.read_bytes() != body] + extra
        if stale:
            print("out of date (run scripts/%s):" % script, ", ".join(str(p.relative_to(ROOT)) for p in stale),
                  file=sys.stderr)
            return 1
        return 0
    for p in extra:
        p.unlink()
    for p, body in wanted.items():
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(body)
    if summary:
        print("%s: %s" % (Path(script).stem, summary(wanted)))
    return 0
