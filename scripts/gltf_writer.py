"""Low-poly figures for the generated cast: flat-shaded parts with vertex colours, each
part bound to one joint, a skeleton of joints with rest offsets and no rest rotation,
and clips of keyed joint rotations and translations, written as binary glTF (.glb).

Only the Python standard library; the output depends on nothing but the inputs, so
the models can be checked current byte for byte.
"""
import json
import math
import struct

# ------------------------------------------------------------------ small maths


def quat_euler(x, y, z):
    """Degrees; applied as yaw (Y), then pitch (X), then roll (Z), like Transform.euler."""
    def axis(a, deg):
        h = math.radians(deg) / 2
        s = math.sin(h)
        return (s if a == 0 else 0.0, s if a == 1 else 0.0, s if a == 2 else 0.0, math.cos(h))
    return qmul(qmul(axis(1, y), axis(0, x)), axis(2, z))


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def qrot(q, v):
    x, y, z, w = q
    vx, vy, vz = v
    # v + 2 w (q x v) + 2 q x (q x v)
    cx, cy, cz = y * vz - z * vy, z * vx - x * vz, x * vy - y * vx
    ccx, ccy, ccz = y * cz - z * cy, z * cx - x * cz, x * cy - y * cx
    return (vx + 2 * (w * cx + ccx), vy + 2 * (w * cy + ccy), vz + 2 * (w * cz + ccz))


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    n = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def shade(rgb, k):
    return tuple(min(max(c * k, 0.0), 1.0) for c in rgb)


# ------------------------------------------------------------------ figures


class Figure:
    """Triangles in model space, each vertex bound to one joint, plus the skeleton."""

    def __init__(self, name):
        self.name = name
        self.joints = []       # (name, parent index or -1, rest offset from the parent)
        self.tris = []         # (p0, p1, p2, rgb, joint)
        self.clips = []        # (name, length, {joint: [(t, quat)]}, {joint: [(t, xyz)]}, step joints)

    # skeleton
    def joint(self, name, parent=None, offset=(0.0, 0.0, 0.0)):
        p = -1 if parent is None else self.index(parent)
        self.joints.append((name, p, tuple(offset)))
        return name

    def index(self, name):
        for i, j in enumerate(self.joints):
            if j[0] == name:
                return i
        raise KeyError(name)

    def rest(self, name):
        """The joint's rest position in model space."""
        i = self.index(name)
        pos = (0.0, 0.0, 0.0)
        while i >= 0:
            pos = add(pos, self.joints[i][2])
            i = self.joints[i][1]
        return pos

    # parts (all take a centre, a size and a rotation in degrees)
    def tri(self, a, b, c, rgb, joint):
        self.tris.append((a, b, c, tuple(rgb), self.index(joint) if joint else 0))

    def quad(self, a, b, c, d, rgb, joint):
        self.tri(a, b, c, rgb, joint)
        self.tri(a, c, d, rgb, joint)

    def _place(self, centre, rot):
        q = quat_euler(*rot)
        return lambda p: add(centre, qrot(q, p))

    def box(self, joint, centre, size, rgb, rot=(0, 0, 0), taper=(1.0, 1.0)):
        """A box; taper scales the +Z end's width and height (beaks, tails, snouts)."""
        f = self._place(centre, rot)
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

        def corner(sx, sy, sz):
            k = (taper[0], taper[1]) if sz > 0 else (1.0, 1.0)
            return f((sx * hx * k[0], sy * hy * k[1], sz * hz))
        c = {(sx, sy, sz): corner(sx, sy, sz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)}
        faces = [((1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)),
                 ((-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (-1, -1, -1)),
                 ((-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)),
                 ((-1, -1, 1), (-1, -1, -1), (1, -1, -1), (1, -1, 1)),
                 ((-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)),
                 ((1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1))]
        for i, fc in enumerate(faces):
            k = (1.0, 0.9, 1.08, 0.8, 1.0, 0.94)[i]
            self.quad(*(c[v] for v in fc), shade(rgb, k), joint)

    def blob(self, joint, centre, radii, rgb, rot=(0, 0, 0), rings=4, segs=6, belly=None):
        """A faceted ellipsoid; belly paints the lower half another colour."""
        f = self._place(centre, rot)

        def p(i, j):
            th = math.pi * i / rings
            ph = 2 * math.pi * j / segs
            return f((radii[0] * math.sin(th) * math.cos(ph), radii[1] * math.cos(th),
                      radii[2] * math.sin(th) * math.sin(ph)))
        for i in range(rings):
            col = belly if belly and i >= rings // 2 + (rings % 2) else rgb
            for j in range(segs):
                a, b, c, d = p(i, j), p(i, j + 1), p(i + 1, j + 1), p(i + 1, j)
                if i == 0:
                    self.tri(a, c, d, col, joint)
                elif i == rings - 1:
                    self.tri(a, b, d, col, joint)
                else:
                    self.quad(a, b, c, d, col, joint)

    def cone(self, joint, base, top, r0, r1, rgb, segs=6):
        """A frustum from base (radius r0) to top (radius r1); r1 = 0 is a cone."""
        axis = norm(sub(top, base))
        side = norm(cross(axis, (0.0, 0.0, 1.0) if abs(axis[2]) < 0.9 else (1.0, 0.0, 0.0)))
        other = cross(axis, side)

        def ring(c, r, j):
            a = 2 * math.pi * j / segs
            return add(c, tuple(r * (math.cos(a) * side[k] + math.sin(a) * other[k]) for k in range(3)))
        for j in range(segs):
            b0, b1 = ring(base, r0, j), ring(base, r0, j + 1)
            t0, t1 = ring(top, r1, j), ring(top, r1, j + 1)
            if r1 > 0:
                self.quad(b0, t0, t1, b1, rgb, joint)
                self.tri(top, t1, t0, shade(rgb, 1.05), joint)
            else:
                self.tri(b0, top, b1, rgb, joint)
            self.tri(base, b0, b1, shade(rgb, 0.85), joint)

    def plate(self, joint, pts, rgb, thickness=0.02):
        """A flat polygon (convex, points in order) with a little thickness: wings, fins, leaves."""
        n = norm(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])))
        h = tuple(x * thickness / 2 for x in n)
        top = [add(p, h) for p in pts]
        bot = [sub(p, h) for p in pts]
        for i in range(1, len(pts) - 1):
            self.tri(top[0], top[i], top[i + 1], rgb, joint)
            self.tri(bot[0], bot[i + 1], bot[i], shade(rgb, 0.8), joint)
        for i in range(len(pts)):
            k = (i + 1) % len(pts)
            self.quad(top[i], bot[i], bot[k], top[k], shade(rgb, 0.9), joint)

    # clips
    def clip(self, name, length, rot=None, move=None, step=()):
        """rot: {joint: [(t, (x, y, z) degrees)]}; move: {joint: [(t, offset added to rest)]}.
        Joints named in step hold each key until the next."""
        r = {j: [(t, quat_euler(*e)) for t, e in keys] for j, keys in (rot or {}).items()}
        m = {j: [(t, add(self.joints[self.index(j)][2], o)) for t, o in keys]
             for j, keys in (move or {}).items()}
        self.clips.append((name, length, r, m, tuple(step)))

    def posed(self, name, length, frames, step=()):
        """Keyframes of whole poses: [(t, {joint: (x, y, z) degrees}, {joint: offset})].
        A joint a frame leaves out is at rest in that frame."""
        rj = sorted({j for f in frames for j in f[1]}, key=self.index)
        mj = sorted({j for f in frames if len(f) > 2 for j in f[2]}, key=self.index)
        rot = {j: [(f[0], f[1].get(j, (0, 0, 0))) for f in frames] for j in rj}
        move = {j: [(f[0], f[2].get(j, (0, 0, 0)) if len(f) > 2 else (0, 0, 0)) for f in frames] for j in mj}
        self.clip(name, length, rot, move, step)


def mirror(pose):
    """A right-side pose (joints ending in R, on +X) copied to the left side (ending in L)."""
    out = dict(pose)
    for j, (x, y, z) in pose.items():
        if j.endswith("R"):
            out.setdefault(j[:-1] + "L", (x, -y, -z))
    return out


def cycle(length, values):
    """Evenly spaced keys over a loop, the first repeated at the end."""
    n = len(values)
    return [(i * length / n, values[i % n]) for i in range(n + 1)]


def once(length, values):
    """Evenly spaced keys from 0 to length."""
    n = len(values) - 1
    return [(i * length / n, v) for i, v in enumerate(values)]


# ------------------------------------------------------------------ glTF binary


class _Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []
        self.shared = {}

    def add(self, fmt, rows, ctype, gtype, target=None, normalized=False, minmax=False):
        key = (fmt, tuple(rows), ctype, gtype, target, normalized, minmax)
        if key not in self.shared:
            self.shared[key] = self._add(fmt, rows, ctype, gtype, target, normalized, minmax)
        return self.shared[key]

    def _add(self, fmt, rows, ctype, gtype, target, normalized, minmax):
        while len(self.data) % 4:
            self.data.append(0)
        start = len(self.data)
        for row in rows:
            self.data += struct.pack("<" + fmt, *row)
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.data) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": ctype, "count": len(rows), "type": gtype}
        if normalized:
            acc["normalized"] = True
        if minmax:
            cols = list(zip(*rows))
            acc["min"] = [round(min(c), 5) for c in cols]
            acc["max"] = [round(max(c), 5) for c in cols]
        self.accessors.append(acc)
        return len(self.accessors) - 1


FLOAT, UBYTE, USHORT = 5126, 5121, 5123


def glb(fig):
    """The figure as .glb bytes: one skinned mesh (or a plain one without clips)."""
    buf = _Buffer()
    skinned = len(fig.joints) > 1 or fig.clips
    pos, nrm, col, jnt, wgt, idx = [], [], [], [], [], []
    for a, b, c, rgb, j in fig.tris:
        n = norm(cross(sub(b, a), sub(c, a)))
        for p in (a, b, c):
            idx.append((len(pos),))
            pos.append(tuple(round(x, 5) for x in p))
            nrm.append(tuple(round(x, 5) for x in n))
            col.append(tuple(int(round(min(max(x, 0.0), 1.0) * 255)) for x in rgb) + (255,))
            jnt.append((j, 0, 0, 0))
            wgt.append((255, 0, 0, 0))
    attrs = {
        "POSITION": buf.add("3f", pos, FLOAT, "VEC3", 34962, minmax=True),
        "NORMAL": buf.add("3f", nrm, FLOAT, "VEC3", 34962),
        "COLOR_0": buf.add("4B", col, UBYTE, "VEC4", 34962, normalized=True),
    }
    if skinned:
        attrs["JOINTS_0"] = buf.add("4B", jnt, UBYTE, "VEC4", 34962)
        attrs["WEIGHTS_0"] = buf.add("4B", wgt, UBYTE, "VEC4", 34962, normalized=True)
    big = len(pos) > 65535
    indices = buf.add("I" if big else "H", idx, 5125 if big else USHORT, "SCALAR", 34963)
    doc = {
        "asset": {"version": "2.0", "generator": "talon gen-models.py"},
        "scene": 0,
        "materials": [{"name": fig.name, "pbrMetallicRoughness": {
            "baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0, "roughnessFactor": 1}}],
        "meshes": [{"name": fig.name, "primitives": [
            {"attributes": attrs, "indices": indices, "material": 0, "mode": 4}]}],
    }
    if not skinned:
        doc["nodes"] = [{"name": fig.name, "mesh": 0}]
        doc["scenes"] = [{"nodes": [0]}]
    else:
        # Node 0 carries the mesh; joints follow in skeleton order.
        nodes = [{"name": fig.name, "mesh": 0, "skin": 0}]
        for i, (name, parent, offset) in enumerate(fig.joints):
            node = {"name": name}
            if any(offset):
                node["translation"] = [round(x, 5) for x in offset]
            kids = [k + 1 for k, jj in enumerate(fig.joints) if jj[1] == i]
            if kids:
                node["children"] = kids
            nodes.append(node)
        doc["nodes"] = nodes
        roots = [i + 1 for i, jj in enumerate(fig.joints) if jj[1] < 0]
        doc["scenes"] = [{"nodes": [0] + roots}]
        ibm = []
        for name, _, _ in fig.joints:
            x, y, z = fig.rest(name)
            ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, round(-x, 5), round(-y, 5), round(-z, 5), 1))
        doc["skins"] = [{"name": fig.name, "joints": [i + 1 for i in range(len(fig.joints))],
                         "skeleton": roots[0], "inverseBindMatrices": buf.add("16f", ibm, FLOAT, "MAT4")}]
        anims = []
        for name, length, rot, move, step in fig.clips:
            samplers, channels = [], []
            for path, table, fmt, gtype in (("rotation", rot, "4f", "VEC4"), ("translation", move, "3f", "VEC3")):
                for jname in sorted(table, key=fig.index):
                    keys = table[jname]
                    times = buf.add("f", [(round(t, 5),) for t, _ in keys], FLOAT, "SCALAR", minmax=True)
                    values = buf.add(fmt, [tuple(round(x, 6) for x in v) for _, v in keys], FLOAT, gtype)
                    samplers.append({"input": times, "output": values,
                                     "interpolation": "STEP" if jname in step else "LINEAR"})
                    channels.append({"sampler": len(samplers) - 1,
                                     "target": {"node": fig.index(jname) + 1, "path": path}})
            # A clip keeps its full length even where its last key comes earlier.
            anims.append({"name": name, "samplers": samplers, "channels": channels,
                          "extras": {"length": round(length, 5)}})
        doc["animations"] = anims
    doc["accessors"] = buf.accessors
    doc["bufferViews"] = buf.views
    while len(buf.data) % 4:
        buf.data.append(0)
    doc["buffers"] = [{"byteLength": len(buf.data)}]
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + 8 + len(buf.data)
    out = struct.pack("<III", 0x46546C67, 2, total)
    out += struct.pack("<II", len(text), 0x4E4F534A) + text
    out += struct.pack("<II", len(buf.data), 0x004E4942) + bytes(buf.data)
    return out
