#!/usr/bin/env python3
"""Every screen's dump is the same with the pictures at 1x, 2x and 3x, but for the one field
that names the density: the title, the count panel, and each game as it is built and at game
over. A game is played with no safe item and one hazard, so its one item is the hazard.

usage: check_densities.py PARTYGAME
"""
import copy
import json
import subprocess
import sys

EXE = sys.argv[1]
SEED = "5"
# name: (card on the choice screen, tag of its first item); the design window is 540 x 960.
GAMES = {"egg": ((155, 596), 1), "radish": ((385, 596), 2), "dog": ((155, 262), 1),
         "balloon": ((385, 262), 0)}
failures = []


def run(script, density):
    p = subprocess.run([EXE, "--headless", "--no-java", "--seed", SEED, "--density", str(density)],
                       input="\n".join(script) + "\n", capture_output=True, text=True,
                       timeout=120)
    if p.returncode != 0:
        sys.exit(f"partygame --density {density} exited {p.returncode}: {p.stderr[-2000:]}")
    return [json.loads(l) for l in p.stdout.splitlines() if '"type":"dump"' in l[:40]]


def to_game(card):
    # Start, the game's card, the panel's hazard plus and OK; the fade, then the banners.
    return ["wait 2.5", "dump", "tap 270 320", "wait 1.5", f"tap {card[0]} {card[1]}",
            "wait 1.5", "dump", "tap 290 415", "tap 210 340", "wait 0.6", "dump", "wait 4"]


def layer(dump):
    return dump["scene"]["children"][0]


def without_density(dump):
    d = copy.deepcopy(dump)
    del d["engine"]["density"]
    return d


def textures(node):
    out = {node.get("texture"), node.get("image")}
    for c in node["children"]:
        out |= textures(c)
    return out - {None}


for game, (card, tag) in GAMES.items():
    # Where the one item lies is the same at every density (which is what is checked).
    first = run(to_game(card) + ["dump"], 1)[-1]
    item = next(c for c in layer(first)["children"] if c.get("tag") == tag)
    x, y = item["position"]
    script = to_game(card) + [f"tap {x} {y}", "wait 3", "dump"]
    runs = {d: run(script, d) for d in (1, 2, 3)}
    names = ["title", "panel", "build", "game over"]
    for d, dumps in runs.items():
        if [u["engine"]["density"] for u in dumps] != [d] * 4:
            failures.append(f"{game} at {d}x: the dumps name densities "
                            f"{[u['engine']['density'] for u in dumps]}")
    over = runs[1][3]
    if "common/gameover.png" not in textures(over["scene"]):
        failures.append(f"{game}: the hazard did not end the game: {layer(over).get('fields')}")
    classes = [layer(u).get("class") for u in runs[1]]
    if classes[0] != "HelloWorld" or classes[1] != "GameScene" or classes[2] != classes[3]:
        failures.append(f"{game}: the path went through {classes}")
    for i, name in enumerate(names):
        for d in (2, 3):
            if without_density(runs[d][i]) != without_density(runs[1][i]):
                failures.append(f"{game}, {name}: the dump at {d}x differs from 1x")
    print(f"{game}: {', '.join(names)} the same at 1x, 2x and 3x")

if failures:
    print("FAILED:\n" + "\n".join(failures))
    sys.exit(1)
print("passed")
