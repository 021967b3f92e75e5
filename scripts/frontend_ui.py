"""Building blocks of the front end's generated content: scene objects and widgets in
the scene file's shape, and small PNG sprites drawn from signed distance fields.
Used by gen-frontend.py and gameplay_tutorial.py."""
import math

import png_file

from scene_objects import mesh, obj  # noqa: F401  (re-exported for the front end's generators)

# ------------------------------------------------------------------ scene objects


def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    """Layout in pixels; anchors and pivot run from the top left (y down)."""
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def full(inset=0):
    return rect((0, 0), (1, 1), (0, 0), (-2 * inset, -2 * inset))


def at(ax, ay, x, y, w, h):
    """A box of w x h whose centre sits (x, y) pixels from the anchor point (ax, ay)."""
    return rect((ax, ay), (ax, ay), (x, y), (w, h))


def listener(target, component, method, args=None):
    d = {"target": target, "component": component, "method": method}
    if args is not None:
        d["args"] = args
    return d


def label(text, size=22, name="Label", align="MiddleCenter", color=(1, 1, 1, 1), r=None, style=None,
          active=True, touches=False):
    t = {"type": "Text", "text": text, "fontSize": size, "alignment": align, "color": list(color),
         "raycastTarget": touches}
    if style:
        t["fontStyle"] = style
    o = obj(name, [r or full(), t])
    if not active:
        o["active"] = False
    return o


def image(name, r, color=(1, 1, 1, 1), sprite=None, children=None, active=True, touches=False, **kw):
    i = {"type": "Image", "color": list(color), "raycastTarget": touches}
    if sprite:
        i["sprite"] = sprite
        i["preserveAspect"] = True
    i.update(kw)
    o = obj(name, [r, i], children)
    if not active:
        o["active"] = False
    return o


def button(name, text, r, on_click=(), color=(0.16, 0.45, 0.3, 0.95), size=24, active=True, children=(),
           sprite=None, extra=()):
    img = {"type": "Image", "color": list(color)}
    if sprite:
        img["sprite"] = sprite
        img["preserveAspect"] = True
    kids = ([label(text, size)] if text else []) + list(children)
    o = obj(name, [r, img, {"type": "Button", "onClick": list(on_click)}] + list(extra), kids)
    if not active:
        o["active"] = False
    return o


def panel(name, r, children, color=(0.05, 0.07, 0.1, 0.88), active=False, extra=()):
    o = obj(name, [r, {"type": "Image", "color": list(color)}] + list(extra), children)
    if not active:
        o["active"] = False
    return o


def switch(path, method):
    """A listener on a panel's PanelSwitch: "Show" or "Hide"."""
    return listener(path, "PanelSwitch", method)


# ------------------------------------------------------------------ sprites


def png(width, height, pixels):
    """pixels: rows of (r, g, b, a) floats 0..1, top row first."""
    return png_file.png(width, height, (bytes(max(0, min(255, int(round(c * 255)))) for px in row for c in px)
                                        for row in pixels))


def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_box(cx, cy, hx, hy, radius=0.0):
    def d(x, y):
        qx, qy = abs(x - cx) - hx + radius, abs(y - cy) - hy + radius
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return d


def sd_segment(ax, ay, bx, by, r):
    def d(x, y):
        px, py, ex, ey = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * ex + py * ey) / (ex * ex + ey * ey)))
        return math.hypot(px - ex * t, py - ey * t) - r
    return d


def sd_polygon(points):
    def d(x, y):
        best = float("inf")
        inside = False
        n = len(points)
        for k in range(n):
            (ax, ay), (bx, by) = points[k], points[(k + 1) % n]
            ex, ey, px, py = bx - ax, by - ay, x - ax, y - ay
            t = max(0.0, min(1.0, (px * ex + py * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(px - ex * t, py - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best
    return d


def sd_arc(cx, cy, radius, width, half_angle):
    """A ring segment opening to the right (+x), half_angle radians each side."""
    def d(x, y):
        ring = abs(math.hypot(x - cx, y - cy) - radius) - width
        a = abs(math.atan2(y - cy, x - cx))
        if a <= half_angle:
            return ring
        ends = [(cx + radius * math.cos(s * half_angle), cy + radius * math.sin(s * half_angle)) for s in (-1, 1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width
    return d


def union(*fns):
    return lambda x, y: min(f(x, y) for f in fns)


def draw(size, layers):
    """layers: (distance function, colour, outline width) drawn back to front; an
    outline of width w draws the colour for distances 0..w, the fill below 0."""
    w, h = size
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            x, y = px + 0.5, py + 0.5
            r = g = b = a = 0.0
            for fn, col, outline in layers:
                d = fn(x, y)
                if outline:
                    cover = max(0.0, min(1.0, 0.5 - (abs(d - outline / 2) - outline / 2)))
                else:
                    cover = max(0.0, min(1.0, 0.5 - d))
                ca = col[3] * cover
                if ca <= 0:
                    continue
                na = ca + a * (1 - ca)
                r = (col[0] * ca + r * a * (1 - ca)) / na
                g = (col[1] * ca + g * a * (1 - ca)) / na
                b = (col[2] * ca + b * a * (1 - ca)) / na
                a = na
            row.append((r, g, b, a))
        rows.append(row)
    return png(w, h, rows)
