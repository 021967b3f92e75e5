"""Scene objects in the scene file's shape, shared by the content generators.

An object's pose is written as localPosition, localRotation (Euler degrees) and
localScale: relative to its parent, which for a root object is the world."""


def obj(name, components=None, children=None, **kw):
    o = {"name": name}
    o.update(kw)
    o["components"] = components or []
    if children:
        o["children"] = children
    return o


def mesh(kind, color, **kw):
    m = {"type": "MeshRenderer", "mesh": kind, "material": {"color": list(color)}}
    m["material"].update(kw)
    return m


def tree(name, at, s):
    """A stand-in tree of size s standing at a point: a trunk and a cone of a crown
    (gameplay_models.py swaps them for a tree model)."""
    return obj(name, children=[
        obj("Trunk", [mesh("Cylinder", (0.36, 0.25, 0.15, 1))], localPosition=[0, 3 * s, 0],
            localScale=[0.6 * s, 3 * s, 0.6 * s]),
        obj("Crown", [mesh("Cone", (0.16, 0.38, 0.18, 1))], localPosition=[0, 6 * s, 0],
            localScale=[4 * s, 7 * s, 4 * s]),
    ], localPosition=list(at))


def find(objects, path):
    """The object at a path of names ("Canvas/Hud/Health") below a list of objects."""
    name, _, rest = path.partition("/")
    for o in objects:
        if o["name"] == name:
            return find(o.get("children", []), rest) if rest else o
    raise KeyError(path)


def walk(objects):
    """Every object of the list and below it, each before its children (read after the
    caller has seen the object, so children it adds are visited too)."""
    for o in objects:
        yield o
        yield from walk(o.get("children", []))

