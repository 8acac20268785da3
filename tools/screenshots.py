#!/usr/bin/env python3
"""Plays every screen of the game in the desktop window under Xvfb and writes a screenshot of
each into a folder (docs/screenshots by default).

Usage: tools/screenshots.py [PARTYGAME] [OUTDIR] [--screen WxH]

For each game the run is made twice with one seed: the first stops once play begins and
tells where the items lie and which are hazards; the second reveals them, taking a picture
of play, of a hazard and of the game-over panel. Each item is touched at a point that no
other item's hit area covers, so every touch reveals the item it aims at."""

import json
import math
import os
import subprocess
import sys
import tempfile

from hit_area import hit_area

args = [a for a in sys.argv[1:] if not a.startswith("--screen")]
EXE = os.path.abspath(args[0] if args else "build/partygame")
OUT = os.path.abspath(args[1] if len(args) > 1 else "docs/screenshots")
SCREEN = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--screen=")),
              "1080x1920")
SAFE, HAZARDS = 3, 2

W = 540
SW, SH = (int(v) for v in SCREEN.split("x"))
H = math.ceil(SH / (SW / W))

# name: (card index, first item tag, class)
GAMES = {"egg": (0, 1, "EggScene"), "radish": (1, 2, "RadishScene"),
         "dog": (2, 1, "DogScene"), "balloon": (3, 0, "BalloonScene")}


def run(script, window):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(script) + "\n")
    cmd = [EXE, "--seed", "4", "--screen", SCREEN, "--script", f.name]
    env = dict(os.environ)
    if window:
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + cmd
        env.update(LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    else:
        cmd.insert(1, "--headless")
    p = subprocess.run(cmd, capture_output=True, env=env, timeout=300)
    os.unlink(f.name)
    if p.returncode != 0:
        sys.exit(f"partygame exited {p.returncode}: {p.stderr.decode()[-2000:]}")
    return [json.loads(line) for line in p.stdout.decode().splitlines()]


def to_game(card, shots):
    upper, lower = ((H - 150) // 4) * 3 - 10, (H - 150) // 4 + 60
    cards = [(W // 4 + 20, upper), ((W // 4) * 3 - 20, upper), (W // 4 + 20, lower),
             ((W // 4) * 3 - 20, lower)]
    x, y = cards[card]
    cy = H // 2
    s = ["wait 2.3"]
    if shots:
        s += [f"shot {OUT}/title.png"]
    s += [f"tap 270 {H // 3}", "wait 1.5"]
    if shots:
        s += [f"shot {OUT}/choice.png"]
    s += [f"tap {x} {y}", "wait 1.2"]
    s += [f"tap 290 {cy + 95}"] * SAFE + [f"tap 290 {cy - 65}"] * HAZARDS
    if shots:
        s += [f"shot {OUT}/panel.png"]
    s += [f"tap 210 {cy - 140}", "wait 4.4"]
    return s


def inside(r, p):
    return r[0] <= p[0] <= r[2] and r[1] <= p[1] <= r[3]


def own_point(areas, i):
    """A point of area i that no other area holds (on the visible screen), or None."""
    x0, y0, x1, y1 = areas[i]
    steps = 12
    # Inner points only: the engine's box may differ from this one in the last float bits.
    for sy in range(1, steps):
        for sx in range(1, steps):
            p = (x0 + (x1 - x0) * sx / steps, y0 + (y1 - y0) * sy / steps)
            if not (0 <= p[0] <= W and 0 <= p[1] <= H):
                continue
            if not any(inside(a, p) for j, a in enumerate(areas) if j != i):
                return p
    return None


def main():
    os.makedirs(OUT, exist_ok=True)
    first = True
    for game, (card, tag0, cls) in GAMES.items():
        lines = run(to_game(card, False) + ["dump"], window=False)
        dump = [l for l in lines if l["type"] == "dump"][-1]
        layer = next(c for c in dump["scene"]["children"] if c.get("class") == cls)
        fields = layer["fields"]
        n = SAFE + HAZARDS
        items = {c["tag"]: c for c in layer["children"] if "tag" in c}
        areas = [hit_area(game, items[tag0 + i]) for i in range(n)]
        safe = [i for i in range(n) if fields["drawOrder"][i] <= SAFE]
        bad = [i for i in range(n) if fields["drawOrder"][i] > SAFE]
        points = {i: own_point(areas, i) for i in range(n)}
        if any(p is None for p in points.values()):
            print(f"{game}: items overlap too much for a clean run; skipped", file=sys.stderr)
            continue
        gap = "wait 0.8" if game == "balloon" else "wait 0.4"
        s = to_game(card, first)
        for i in safe:
            s += [f"tap {points[i][0]:.1f} {points[i][1]:.1f}", gap]
        s += [f"shot {OUT}/{game}_play.png"]
        s += [f"tap {points[bad[0]][0]:.1f} {points[bad[0]][1]:.1f}", "wait 0.6",
              f"shot {OUT}/{game}_hazard.png", "wait 1.2"]
        s += [f"tap {points[bad[1]][0]:.1f} {points[bad[1]][1]:.1f}", "wait 3.8",
              f"shot {OUT}/{game}_gameover.png"]
        run(s, window=True)
        first = False
        print(f"{game}: done")


main()
