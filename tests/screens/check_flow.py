#!/usr/bin/env python3
"""A player's way from the title to a game, scripted through the command line.
Usage: check_flow.py PARTYGAME WxH GAME_TAG. Runs the app headless on that screen, goes title
-> game choice -> count panel -> OK, and checks the positions, pictures, tags, button states,
sounds and scene changes on the way in the JSON Lines it prints."""

import json
import subprocess
import sys

EXE, SCREEN, GAME_TAG = sys.argv[1], sys.argv[2], int(sys.argv[3])
W = 540
H = -(-int(SCREEN.split("x")[1]) * W // int(SCREEN.split("x")[0]))  # ceil, as fixed width does
X, Y = W // 2, H // 2
GAMES = ["EggScene", "RadishScene", "DogScene", "BalloonScene"]
PANEL_BACKGROUNDS = ["number/background.png", "number/background_2.png",
                     "number/background_3.png", "number/background_4.png"]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def panel_world(p):
    # The settled panel is scaled 1.05 about the window's centre.
    return (X + 1.05 * (p[0] - X), Y + 1.05 * (p[1] - Y))


upper = ((H - 150) // 4) * 3 - 10
lower = (H - 150) // 4 + 60
GAME_BUTTONS = [(W // 4 + 20, upper), ((W // 4) * 3 - 20, upper), (W // 4 + 20, lower),
                ((W // 4) * 3 - 20, lower)]
SAFE_PLUS, HAZARD_PLUS = panel_world((X + 20, Y + 95)), panel_world((X + 20, Y - 65))
SAFE_MINUS = panel_world((X - 130, Y + 95))
OK = panel_world((X - 60, Y - 140))

script = ["dump", "wait 1", "dump", "wait 1", "dump",
          f"tap {W / 2} {H / 3}", "wait 1.1", "dump",
          "tap %s %s" % GAME_BUTTONS[GAME_TAG], "dump", "wait 1", "dump"]
script += ["tap %s %s" % SAFE_PLUS] * 12 + ["tap %s %s" % HAZARD_PLUS] * 8
script += ["dump", "tap %s %s" % HAZARD_PLUS, "tap %s %s" % SAFE_MINUS, "dump",
           "tap %s %s" % OK, "wait 1.1", "dump"]
# The script goes in on standard input: no file is left behind.
run = subprocess.run([EXE, "--headless", "--no-java", "--seed", "7", "--screen", SCREEN,
                      "--script", "-"], input="\n".join(script) + "\n", capture_output=True,
                     text=True, timeout=100)
if run.returncode != 0:
    sys.exit(f"exit {run.returncode}\n{run.stderr}")
lines = [json.loads(l) for l in run.stdout.splitlines()]
dumps = [l for l in lines if l["type"] == "dump"]
(title0, title1, title2, choice, chosen, settled, full, stepped, game) = dumps


def screen_of(d):
    return d["scene"]["children"][0]


def kids(node, kind=None):
    return [c for c in node["children"] if kind is None or c["kind"] == kind]


def by_tag(node, tag):
    for c in node["children"]:
        if c.get("tag") == tag:
            return c
        if c["kind"] == "menu":
            found = by_tag(c, tag)
            if found:
                return found
    return None


# Title screen.
t = screen_of(title0)
check(t["class"] == "HelloWorld" and t["fields"] == {"winWidth": W, "winHeight": H},
      f"title fields {t.get('fields')}")
check(title0["shared"]["winSize"] == [W, H], f"shared winSize {title0['shared']['winSize']}")
bg, word1, word2, menu = t["children"]
check(bg["texture"] == "main/main.png" and bg["anchor"] == [0, 0] and bg["scale"] == [0.85, 0.85],
      "title background")
for word, pic in ((word1, "main/title.png"), (word2, "main/game.png")):
    check(word["texture"] == pic and word["position"] == [W // 2, H + 100],
          f"{pic} starts at {word['position']}")
start_y = round(H / 3.0, 3)
check(menu["position"][0] == W / 2 and abs(menu["position"][1] - start_y) < 1e-3,
      f"start menu at {menu['position']}")
check(menu["children"][0]["image"] == "main/start_1.png", "start button picture")
check(screen_of(title1)["children"][1]["position"] == [W // 2, (H // 3 + 15) * 2],
      "first word lands at 1 s")
check(screen_of(title1)["children"][2]["position"] == [W // 2, H + 100],
      "second word still waits at 1 s")
check(screen_of(title2)["children"][2]["position"] == [W // 2, (H // 3 - 40) * 2],
      "second word lands at 2 s")

# Game choice screen.
g = screen_of(choice)
check(g["class"] == "GameScene", "choice screen after start")
grid = by_tag(g, 19)
check(grid and grid["enabled"], "game menu enabled")
for tag, pos in enumerate(GAME_BUTTONS):
    b = by_tag(grid, tag)
    check(b["position"] == list(pos) and b["scale"] == [0.8, 0.8] and b["enabled"],
          f"game button {tag}: {b['position']}")

# The choice: overlay, locked grid, the panel zooming from 0.3 to 1.05.
g = screen_of(chosen)
check(not by_tag(g, 19)["enabled"], "game menu locked after a choice")
overlay, panel = g["children"][2], g["children"][3]
check(overlay["texture"] == "common/stop.png" and overlay["opacity"] == 150
      and overlay["position"] == [X, Y], "dimming overlay")
check(panel["class"] == "GameLayer" and panel["fields"] == {"centerX": X, "centerY": Y},
      f"panel fields {panel.get('fields')}")
check(panel["scale"] == [0.3, 0.3], f"panel starts at {panel['scale']}")
check(panel["children"][0]["texture"] == PANEL_BACKGROUNDS[GAME_TAG], "panel background")
check(chosen["shared"]["gameType"] == GAME_TAG + 1, "gameType recorded")
check(abs(screen_of(settled)["children"][3]["scale"][0] - 1.05) < 1e-4, "panel settles at 1.05")


def count_nodes(node):
    return 1 + sum(count_nodes(c) for c in node["children"])


def panel_state(d):
    p = screen_of(d)["children"][3]
    state = {tag: (by_tag(p, tag)["image"], by_tag(p, tag)["enabled"]) for tag in (12, 13, 14, 15)}
    return state, by_tag(p, 16)["texture"], by_tag(p, 17)["texture"], count_nodes(p)


fresh = panel_state(settled)
check(fresh[0] == {12: ("number/plus.png", True), 13: ("number/minus_2.png", False),
                   14: ("number/plus.png", True), 15: ("number/minus_2.png", False)},
      f"fresh panel buttons {fresh[0]}")
check(fresh[1:3] == ("number/number_0.png", "number/number_0.png"), "fresh panel shows 0 and 0")
at20 = panel_state(full)
check(at20[0] == {12: ("number/plus_2.png", False), 13: ("number/minus.png", True),
                  14: ("number/plus_2.png", False), 15: ("number/minus.png", True)},
      f"12 and 8 buttons {at20[0]}")
check(at20[1:3] == ("number/number_12.png", "number/number_8.png"), "12 and 8 pictures")
check((full["shared"]["safeCount"], full["shared"]["hazardCount"]) == (12, 8), "counts 12 and 8")
after = panel_state(stepped)
check((stepped["shared"]["safeCount"], stepped["shared"]["hazardCount"]) == (11, 8),
      "a plus at 20 is not taken, a minus is")
check(after[0][12] == ("number/plus.png", True) and after[0][14] == ("number/plus.png", True),
      "one minus from 20 enables both plus again")
check(after[3] == fresh[3], "the panel holds as many nodes after 22 presses as when built: no rows pile up")

# Sounds and scene changes.
sounds = [(l["t"], l["path"]) for l in lines if l["type"] == "sound"]
check(sounds[:2] == [(0, "music/text.mp3"), (1, "music/text.mp3")], f"title sounds {sounds[:2]}")
clicks = [t for t, p in sounds if p == "music/click.wav"]
check(len(clicks) == 1 + 1 + 20 + 1 + 1, f"{len(clicks)} clicks")
music = [l for l in lines if l["type"] in ("music", "music-stop")]
check([(m["type"], m.get("loop")) for m in music] == [("music", False), ("music-stop", None)]
      and music[0]["t"] == 0 and music[1]["t"] == 2, f"music {music}")
scenes = [(l["screen"], l["transition"], l["duration"]) for l in lines if l["type"] == "scene"]
check(scenes == [("HelloWorld", "none", 0), ("GameScene", "fade", 1), (GAMES[GAME_TAG], "fade", 1)],
      f"scenes {scenes}")
check(screen_of(game)["class"] == GAMES[GAME_TAG], "the chosen game runs")
check((game["shared"]["safeCount"], game["shared"]["hazardCount"]) == (11, 8), "counts handed on")
check([l["text"] for l in lines if l["type"] == "log" and l["tag"] == "main"] == ["engineAppMain"],
      "one start-up line")

if failures:
    sys.exit(f"{SCREEN}, game {GAME_TAG}:\n  " + "\n  ".join(failures))
print(f"{SCREEN}, game {GAMES[GAME_TAG]}: {len(lines)} lines checked")
