"""The creatures."""


def figures():
    return []
