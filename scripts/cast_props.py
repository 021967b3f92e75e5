"""The props."""


def figures():
    return []
