#!/usr/bin/env python3
"""A radish game played through the command line, from the count panel to game over and home.
Usage: radish_cli.py PARTYGAME

The run is made twice with one seed: the first stops once play begins and tells where the
radishes were planted and which hide a fish; the second pulls them all (the safe ones, then the
fish) and goes on to game over and home. Only the facts that matter are checked."""

import json
import subprocess
import sys
import tempfile

EXE = sys.argv[1]
SEED = "5"
FRAME = 1 / 60

# Title -> game choice -> radish card -> panel: 3 safe, 2 hazards -> OK.
TO_THE_GAME = """wait 3
tap 270 320
wait 1.5
tap 385 596
wait 1.5
tap 290 575
tap 290 575
tap 290 575
tap 290 415
tap 290 415
tap 210 340
wait 0.1
dump
wait 3.4
dump
"""


def run(script):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(script)
    p = subprocess.run([EXE, "--headless", "--no-java", "--seed", SEED, "--screen", "1080x1920",
                        "--script", f.name], capture_output=True, timeout=120)
    if p.returncode != 0:
        sys.exit(f"partygame exited {p.returncode}: {p.stderr.decode()[-2000:]}")
    return [json.loads(line) for line in p.stdout.decode().splitlines()]


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def screen(dump):
    for child in dump["scene"]["children"]:
        if child.get("class"):
            return child
    return None


def child(layer, tag):
    return next((c for c in layer["children"] if c.get("tag") == tag), None)


def menu_with(layer, tag):
    return next((c for c in layer["children"] if c["kind"] == "menu" and child(c, tag)), None)


def pull_point(radishes, i):
    """A point in radish i's hit rectangle that no later (higher) radish's rectangle holds."""
    cx, cy = radishes[i]
    for dy in range(-100, 101, 5):
        for dx in range(-50, 51, 5):
            x, y = cx + dx, cy + dy
            if all(not (abs(x - ox) <= 50 and abs(y - oy) <= 100) for ox, oy in radishes[i + 1:]):
                return x, y
    sys.exit(f"radish {i} is wholly covered")


# --- First run: the planted field. -------------------------------------------------------
first = run(TO_THE_GAME)
dumps = [l for l in first if l["type"] == "dump"]
game = screen(dumps[0])
check(game["class"] == "RadishScene", f"the panel's OK led to {game['class']}")
fields = game["fields"]
check((fields["safeCount"], fields["hazardCount"]) == (3, 2), f"counts {fields}")
order = fields["drawOrder"]
check(sorted(order) == [1, 2, 3, 4, 5], f"draw order {order} is not a permutation of 1..5")
xs, ys = fields["placedX"], fields["placedY"]
check(len(xs) == len(ys) == 5, f"planted {len(xs)} radishes")
for i in range(len(xs)):
    for j in range(i):
        check(not (abs(xs[i] - xs[j]) <= 49 and abs(ys[i] - ys[j]) <= 79),
              f"radishes {j} and {i} too close")
check(fields["playState"] == 0, "play enabled during the banners")
check(screen(dumps[1])["fields"]["playState"] == 1, "play not enabled 3.4 s in")
java = [l for l in first if l["type"] == "java"]
check([(j["method"], j["ok"]) for j in java] == [("hideAd", False)],
      f"java calls up to play: {java}")

# --- Second run: pull everything, game over, home. ---------------------------------------
radishes = list(zip(xs, ys))
safe = [i for i in range(5) if order[i] <= 3]
fish = [i for i in range(5) if order[i] > 3]
script = TO_THE_GAME
for i in safe + fish:
    x, y = pull_point(radishes, i)
    script += f"tap {x} {y}\nwait 0.25\n"
script += "wait 2.3\ndump\nwait 0.1\ndump\nwait 1\ndump\ntap 330 350\nwait 1.2\ndump\n"
lines = run(script)

sounds = [(l["t"], l["path"]) for l in lines if l["type"] == "sound"]
right = [t for t, p in sounds if p == "music/right.wav"]
wrong = [t for t, p in sounds if p == "music/wrong.wav"]
check(len(right) == 3 and len(wrong) == 2, f"right {right}, wrong {wrong}")
vibrations = [l for l in lines if l["type"] == "vibrate"]
check([v["seconds"] for v in vibrations] == [1, 1], f"vibrations {vibrations}")
last_fish = wrong[-1] if wrong else 0
over = [t for t, p in sounds if p == "music/gameover.mp3"]
check(len(over) == 1 and abs(over[0] - (last_fish + 2.6)) <= 1.5 * FRAME,
      f"game-over sound at {over}, last fish at {last_fish}")
shows = [l["t"] for l in lines if l["type"] == "java" and l["method"] == "showAd"]
check(shows == over, f"showAd at {shows}, game-over sound at {over}")

dumps = [l for l in lines if l["type"] == "dump"]
before, after, later, home = (screen(d) for d in dumps[2:6])
check(menu_with(before, 37) is None, "again button before g + 2.6 s")
check(before["fields"]["playState"] == 0 and before["fields"]["hazardsFound"] == 2,
      f"fields at game over {before['fields']}")
check(sorted(before["fields"]["pulledRadishes"]) == [0, 1, 2, 3, 4], "not every radish pulled")
panel = menu_with(after, 37)
check(panel is not None and child(panel, 38) is not None, "no again and home buttons")
if panel:
    check(child(panel, 37)["position"] == [210, 350], f"again at {child(panel, 37)['position']}")
check(child(later, 34)["opacity"] == 150, f"curtain opacity {child(later, 34)['opacity']}")
front = (child(after, 32)["position"], child(later, 32)["position"])
rear = (child(after, 39)["position"], child(later, 39)["position"])
check(front[0] == front[1], f"the front sky moved after game over: {front}")
check(rear[1][0] < rear[0][0] - 50, f"the rear sky stopped: {rear}")
for i in range(5):
    r = child(later, i + 2)
    want = "radish/whole.png" if order[i] <= 3 else "radish/fish.png"
    check(r["texture"] == want and r["position"] == [xs[i], ys[i] + 40],
          f"radish {i}: {r['texture']} at {r['position']}")
check(later["position"] == [0, 0], f"the screen rests at {later['position']}")

check(home["class"] == "GameScene", f"home led to {home['class']}")
scenes = [(l["screen"], l["transition"], l["duration"]) for l in lines if l["type"] == "scene"]
check(scenes[-2:] == [("RadishScene", "fade", 1), ("GameScene", "fade", 1)], f"scenes {scenes}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("radish game through the command line: 1 passed, 0 failed")
