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
