"""Where a touch hits an item of a game screen, read from the item's node in a dump: the
command-line scripts (the screenshots, the games' command-line test) aim their touches
with it."""

import math


def hit_area(game, node):
    """The item's hit area as (minX, minY, maxX, maxY): the 100 x 200 rectangle around its
    centre, or for a bone the axis-aligned box around its rotated, scaled picture."""
    x, y = node["position"]
    if game != "dog":
        return x - 50, y - 100, x + 50, y + 100
    w, h = node["rect"][2] * node["scale"][0], node["rect"][3] * node["scale"][1]
    a = math.radians(node["rotation"])
    ex = (abs(w * math.cos(a)) + abs(h * math.sin(a))) / 2
    ey = (abs(w * math.sin(a)) + abs(h * math.cos(a))) / 2
    return x - ex, y - ey, x + ex, y + ey
