#!/usr/bin/env python3
"""The four games played through the command line, from the count panel to game over and
back, on a 1080x1920 and a 1080x2400 screen.
Usage: games_cli.py PARTYGAME

Each game is run twice with one seed: the first run stops once play begins and tells where
the items lie and which are hazards; the second reveals them all (the safe ones, then the
hazards), waits for the game-over panel and leaves it (home on the shorter screen, again on
the taller one). Only the facts that matter are checked."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from hit_area import hit_area  # noqa: E402

EXE = sys.argv[1]
SEED = "11"
FRAME = 1 / 60
SAFE, HAZARDS = 3, 2

GAMES = {
    # class, card (0 egg .. 3 balloon), curtain, again, home, item tags from
    "egg": ("EggScene", 0, 34, 32, 33, 1),
    "radish": ("RadishScene", 1, 34, 37, 38, 2),
    "dog": ("DogScene", 2, 36, 37, 38, 1),
    "balloon": ("BalloonScene", 3, 62, 63, 64, 0),
}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def to_the_game(card, height):
    """Title -> game choice -> the game's card -> panel: 3 safe, 2 hazards -> OK."""
    w, h = 540, height
    upper, lower = ((h - 150) // 4) * 3 - 10, (h - 150) // 4 + 60
    cards = [(w // 4 + 20, upper), ((w // 4) * 3 - 20, upper), (w // 4 + 20, lower),
             ((w // 4) * 3 - 20, lower)]
    x, y = cards[card]
    cy = h // 2
    lines = ["wait 3", f"tap 270 {h // 3}", "wait 1.5", f"tap {x} {y}", "wait 1.5"]
    lines += [f"tap 290 {cy + 95}"] * SAFE + [f"tap 290 {cy - 65}"] * HAZARDS
    lines += [f"tap 210 {cy - 140}", "wait 0.1", "dump", "wait 3.4", "dump"]
    return "\n".join(lines) + "\n"


def run(script, screen):
    # The script goes in on standard input: no file is left behind.
    p = subprocess.run([EXE, "--headless", "--no-java", "--seed", SEED, "--screen", screen,
                        "--script", "-"], input=script.encode(), capture_output=True,
                       timeout=120)
    if p.returncode != 0:
        sys.exit(f"partygame exited {p.returncode}: {p.stderr.decode()[-2000:]}")
    return [json.loads(line) for line in p.stdout.decode().splitlines()]


def screen_of(dump):
    return next((c for c in dump["scene"]["children"] if c.get("class")), None)


def child(node, tag):
    return next((c for c in node["children"] if c.get("tag") == tag), None)


def menu_with(layer, tag):
    return next((c for c in layer["children"] if c["kind"] == "menu" and child(c, tag)), None)


def touch_point(areas, i):
    """A point in item i's area that no later (higher) item's area holds."""
    x0, y0, x1, y1 = areas[i]
    for fy in [k / 20 for k in range(1, 20)]:
        for fx in [k / 20 for k in range(1, 20)]:
            x, y = round(x0 + (x1 - x0) * fx, 2), round(y0 + (y1 - y0) * fy, 2)
            if all(not (a[0] <= x <= a[2] and a[1] <= y <= a[3]) for a in areas[i + 1:]):
                return x, y
    sys.exit(f"item {i} is wholly covered")


def play(game, screen):
    cls, card, curtain, again, home, first_tag = GAMES[game]
    height = int(screen.split("x")[1]) * 540 // int(screen.split("x")[0])
    where = f"{game} at {screen}"
    start = to_the_game(card, height)

    # First run: the field as play begins.
    first = run(start, screen)
    dumps = [l for l in first if l["type"] == "dump"]
    layer = screen_of(dumps[1])
    check(layer["class"] == cls, f"{where}: the panel's OK led to {layer['class']}")
    fields = layer["fields"]
    check((fields["winWidth"], fields["winHeight"]) == (540, height), f"{where}: window {fields}")
    check((fields["safeCount"], fields["hazardCount"]) == (SAFE, HAZARDS), f"{where}: counts")
    order = fields["drawOrder"]
    n = SAFE + HAZARDS
    check(sorted(order) == list(range(1, n + 1)), f"{where}: draw order {order}")
    check(screen_of(dumps[0])["fields"]["playState"] == 0, f"{where}: play during the banners")
    check(fields["playState"] == 1, f"{where}: play not enabled 3.5 s in")
    java = [l for l in first if l["type"] == "java"]
    check([(j["method"], j["ok"]) for j in java] == [("hideAd", False)],
          f"{where}: java calls up to play: {java}")
    items = [child(layer, first_tag + i) for i in range(n)]
    check(all(items), f"{where}: missing items")
    if not all(items):
        return
    areas = [hit_area(game, it) for it in items]
    if game == "egg":
        xs, ys = fields["placedX"], fields["placedY"]
        check([it["position"] for it in items] == [[x, y] for x, y in zip(xs, ys)],
              f"{where}: eggs not where placedX/placedY say")
        for i in range(n):
            for j in range(i):
                check(not (abs(xs[i] - xs[j]) <= 69 and abs(ys[i] - ys[j]) <= 59),
                      f"{where}: eggs {j} and {i} too close")
        check(sorted(fields["pinkEggs"] + fields["yellowEggs"]) == list(range(n)),
              f"{where}: colour lists {fields['pinkEggs']} {fields['yellowEggs']}")
        logs = [l["text"] for l in first if l["type"] == "log"]
        colours = [t for t in logs if t in ("pinkegg", "yellowegg")]
        check(colours == ["pinkegg" if i in fields["pinkEggs"] else "yellowegg" for i in range(n)],
              f"{where}: colour lines {colours}")
    if game == "radish":
        xs, ys = fields["placedX"], fields["placedY"]
        check([it["position"] for it in items] == [[x, y] for x, y in zip(xs, ys)],
              f"{where}: radishes not where placedX/placedY say")
        for i in range(n):
            for j in range(i):
                check(not (abs(xs[i] - xs[j]) <= 49 and abs(ys[i] - ys[j]) <= 79),
                      f"{where}: radishes {j} and {i} too close")
    if game == "balloon":
        slots = fields["slotOrder"]
        check(sorted(slots) == list(range(1, 21)), f"{where}: slot order {slots}")
        for i, it in enumerate(items):
            s = slots[i] - 1
            check(it["position"] == [fields["slotX"][s], fields["slotY"][s]],
                  f"{where}: balloon {i} off its slot")
        check(child(layer, 30)["position"] == [270, 200], f"{where}: dart")
        check(menu_with(layer, 65) is not None and
              child(menu_with(layer, 65), 65)["position"] == [495, 45], f"{where}: back button")

    # Second run: reveal everything, the safe items first, then game over and leave.
    safe = [i for i in range(n) if order[i] <= SAFE]
    hazards = [i for i in range(n) if order[i] > SAFE]
    script = start
    for i in safe + hazards:
        x, y = touch_point(areas, i)
        script += f"tap {x} {y}\nwait 0.8\n"
    script += "wait 3.2\ndump\nwait 1\ndump\n"
    leave = home if screen == "1080x1920" else again
    leave_x = 270 + (60 if leave == home else -60)
    script += f"tap {leave_x} {height // 2 - 130}\nwait 1.2\ndump\n"
    lines = run(script, screen)

    sounds = [(l["t"], l["path"]) for l in lines if l["type"] == "sound"]
    def times(path):
        return [t for t, p in sounds if p == path]
    expected = {
        "egg": [("music/eggbreak.wav", HAZARDS)],
        "radish": [("music/right.wav", SAFE), ("music/wrong.wav", HAZARDS)],
        "dog": [("music/cat.mov", SAFE), ("music/dogbark.wav", HAZARDS)],
        "balloon": [("music/dart.wav", n), ("music/balloon.wav", SAFE),
                    ("music/pop.wav", HAZARDS)],
    }[game]
    for path, count in expected:
        check(len(times(path)) == count, f"{where}: {path} at {times(path)}")
    if game == "egg":
        birds = times("music/bird_1.mp3") + times("music/bird_2.mp3")
        check(len(birds) == SAFE, f"{where}: bird sounds {birds}")
    vibrations = [(l["t"], l["seconds"]) for l in lines if l["type"] == "vibrate"]
    check([s for _, s in vibrations] == [1] * HAZARDS, f"{where}: vibrations {vibrations}")
    # gameOver comes in the touch that finds the last hazard; a balloon's burst, sound and
    # vibration follow half a second later.
    last_touch = times("music/dart.wav")[-1] if game == "balloon" else vibrations[-1][0]
    if game == "balloon":
        check(abs(vibrations[-1][0] - (last_touch + 0.5)) <= 1.5 * FRAME,
              f"{where}: last vibration at {vibrations[-1][0]}, throw at {last_touch}")
    over = times("music/gameover.mp3")
    check(len(over) == 1 and abs(over[0] - (last_touch + 2.6)) <= 1.5 * FRAME,
          f"{where}: game-over sound at {over}, last hazard at {last_touch}")
    java = [(l["method"], l["t"]) for l in lines if l["type"] == "java"]
    check([m for m, _ in java][:1] == ["hideAd"], f"{where}: java calls {java}")
    check([t for m, t in java if m == "showAd"] == over, f"{where}: showAd {java}")

    dumps = [l for l in lines if l["type"] == "dump"]
    ended, later, after = screen_of(dumps[2]), screen_of(dumps[3]), screen_of(dumps[4])
    f = ended["fields"]
    check(f["playState"] == 0 and f["hazardsFound"] == HAZARDS, f"{where}: fields at the end {f}")
    revealed = {"egg": "openedEggs", "radish": "pulledRadishes", "dog": "takenBones",
                "balloon": "poppedBalloons"}[game]
    check(f[revealed] == safe + hazards, f"{where}: {revealed} {f[revealed]}")
    panel = menu_with(ended, again)
    check(panel is not None and child(panel, home) is not None, f"{where}: no again and home")
    if panel:
        check(child(panel, again)["position"] == [210, height // 2 - 130],
              f"{where}: again at {child(panel, again)['position']}")
    check(child(ended, curtain)["opacity"] == 150, f"{where}: curtain {child(ended, curtain)}")
    check(ended["position"] == [0, 0], f"{where}: the screen rests at {ended['position']}")
    if game == "egg":
        for i in range(n):
            pink = i in fields["pinkEggs"]
            want = "egg/egg_2.png" if pink else "egg/egg_4.png"
            check(child(ended, i + 1)["texture"] == want, f"{where}: egg {i} shows {want}")
        fails = [c for c in ended["children"] if c.get("texture") == "egg/eggfail.png"]
        check(len(fails) == HAZARDS, f"{where}: {len(fails)} broken-egg pictures")
    if game == "radish":
        for i in range(n):
            r = child(ended, i + 2)
            want = "radish/whole.png" if order[i] <= SAFE else "radish/fish.png"
            check(r["texture"] == want and r["position"] == [xs[i], ys[i] + 40],
                  f"{where}: radish {i}: {r['texture']} at {r['position']}")
        # The front sky stops at game over; the rear one scrolls on.
        front = (child(ended, 32)["position"], child(later, 32)["position"])
        rear = (child(ended, 39)["position"], child(later, 39)["position"])
        check(front[0] == front[1], f"{where}: the front sky moved after game over: {front}")
        check(rear[1][0] < rear[0][0] - 50, f"{where}: the rear sky stopped: {rear}")
    if game == "dog":
        check(child(ended, 31)["texture"] == "dog/doghead.png" and child(ended, 31)["scale"] ==
              [1, 1], f"{where}: the dog is not at rest: {child(ended, 31)}")
        for i in safe:
            check(child(ended, i + 1)["position"][1] == -100, f"{where}: safe bone {i} stays")
        for i in hazards:
            check(child(ended, i + 1)["position"][1] == height + 100, f"{where}: bone {i} stays")
    if game == "balloon":
        check(child(ended, 30) is None, f"{where}: a dart after the last throw")
        for i in range(n):
            want = ("balloon/doll_1.png", "balloon/doll_2.png") if order[i] <= SAFE else (
                "balloon/trash.png", "balloon/banana_2.png")
            check(child(ended, i)["texture"] in want, f"{where}: balloon {i} shows "
                  f"{child(ended, i)['texture']}")

    scenes = [(l["screen"], l["transition"], l["duration"]) for l in lines if l["type"] == "scene"]
    if leave == home:
        check(after["class"] == "GameScene", f"{where}: home led to {after['class']}")
        check(scenes[-2:] == [(cls, "fade", 1), ("GameScene", "fade", 1)], f"{where}: {scenes}")
    else:
        check(after["class"] == cls, f"{where}: again led to {after['class']}")
        check(scenes[-2:] == [(cls, "fade", 1), (cls, "fade", 1)], f"{where}: {scenes}")
        g = after["fields"]
        check((g["safeCount"], g["hazardCount"], g["playState"], g["hazardsFound"]) ==
              (SAFE, HAZARDS, 0, 0), f"{where}: the new game's fields {g}")
        check([m for m, _ in java][-1] == "hideAd", f"{where}: again hides the advert: {java}")


for game in GAMES:
    for screen in ("1080x1920", "1080x2400"):
        play(game, screen)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the four games through the command line: 8 passed, 0 failed")
