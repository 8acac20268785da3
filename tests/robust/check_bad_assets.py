#!/usr/bin/env python3
"""Damaged pictures and sounds: the game must still run through every screen.

usage: check_bad_assets.py PARTYGAME_DEV RES_DIR all|sample DAMAGE DENSITY

DAMAGE is missing, empty, truncated (the first third kept) or garbage (the same number of
bytes of noise). The sounds and the pictures made at DENSITY (1 or 2) are copied to a
temporary folder, damaged there and given to the game with --assets and --density, so every
picture the game loads is one of the damaged copies (no lower density is there to fall back
on).

all: every picture and sound is damaged at once. The monkey (fixed seed) must reach every
  screen and play each game to game over without a broken invariant or a sanitizer report,
  and every warning it prints must name one of the damaged files, each at most once. A short
  scripted run through the front screens and one game then checks the raw log: each file is
  reported by exactly one line when it is first used, and a missing picture is drawn as the
  100 x 100 placeholder.
sample: one file at a time, a representative of each folder: the run must go on as above
  and the file must be named by exactly one error line, and no other file by any.

Every file one at a time with every damage would be 4 x 116 full runs; each damage on all
files at once plus one file of each folder one at a time finds the same faults, since the
engine loads every picture through one path and every sound through another.
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SCREENS = {"HelloWorld", "GameScene", "GameLayer", "RadishScene", "EggScene", "DogScene",
           "BalloonScene"}
GAMES = {"RadishScene", "EggScene", "DogScene", "BalloonScene"}
SAMPLE = ["main/main.png", "game/egg_1.png", "number/plus.png", "common/back.png",
          "radish/cut.png", "egg/egg_1.png", "dog/bone_1.png", "balloon/dart.png",
          "music/click.wav", "music/readystart.mp3"]
SEED = "7"
# Design window 540 x 960 on the default 1080 x 1920 screen: start, the radish game's card,
# the panel's hazard plus and OK (the panel stands at 1.05 about the centre once grown), a
# wait through the banners, a few taps on the field, then the back button (W - 45, H - 45).
PATH_SCRIPT = """wait 2.5
dump
tap 270 320
wait 1.5
tap 385 596
wait 1.5
tap 291 412
tap 291 412
tap 207 333
wait 5
tap 100 200
tap 200 300
tap 300 400
wait 2
dump
tap 495 915
wait 1.5
dump
"""


def damage(path, kind, rng):
    if kind == "missing":
        os.remove(path)
        return
    data = open(path, "rb").read()
    if kind == "empty":
        data = b""
    elif kind == "truncated":
        data = data[: len(data) // 3]
    elif kind == "garbage":
        data = bytes(rng.getrandbits(8) for _ in range(len(data)))
    else:
        raise SystemExit(f"unknown damage {kind}")
    open(path, "wb").write(data)


DENSITY = "1"


def on_disk(name):
    """The file of a picture or sound as the game names it ("main/main.png")."""
    return name if name.startswith("music/") else f"{DENSITY}x/{name}"


def copy_res(res, to):
    """The sounds and the pictures at DENSITY; returns the names the game knows them by."""
    for d in ("music", f"{DENSITY}x"):
        shutil.copytree(os.path.join(res, d), os.path.join(to, d))
    out = []
    for d, _, files in os.walk(to):
        for f in files:
            rel = os.path.relpath(os.path.join(d, f), to)
            out.append(rel if rel.startswith("music/") else rel.split("/", 1)[1])
    return sorted(out)


def run_monkey(exe, assets, events):
    cmd = [exe, "--headless", "--no-java", "--seed", SEED, "--monkey", str(events),
           "--assets", assets, "--density", DENSITY]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=1800)
    lines = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
    return p, lines


def named_files(text, damaged):
    return [f for f in damaged if re.search(r"\b" + re.escape(f) + r"\b", text)]


def check_monkey_run(exe, assets, damaged, events, all_games, problems):
    p, lines = run_monkey(exe, assets, events)
    summary = lines[-1] if lines else {}
    if p.returncode != 0 or summary.get("type") != "monkey" or summary.get("violations"):
        problems.append(f"monkey run failed (exit {p.returncode}): "
                        + "\n".join(p.stderr.splitlines()[-30:]))
        return {}
    missing = SCREENS - set(summary.get("screens", []))
    if missing:
        problems.append(f"screens never reached: {sorted(missing)}")
    if all_games:
        unfinished = [g for g in sorted(GAMES) if summary.get("gameOvers", {}).get(g, 0) < 1]
        if unfinished:
            problems.append(f"games never played to game over: {unfinished}")
    # Warnings and errors, each distinct text once (the launch's own lines come from the
    # command line's event stream, the rest from the monkey).
    reports = {}
    texts = []
    for l in lines:
        if l.get("type") != "log" or l.get("tag") == "JavaBridge" or l.get("priority", 0) < 5:
            continue
        if l["text"] in texts:
            continue
        texts.append(l["text"])
        files = named_files(l["text"], damaged)
        if len(files) != 1:
            problems.append(f"a warning that names no damaged file, or several: {l['text']}")
            continue
        reports.setdefault(files[0], []).append(l["text"])
    for f, texts in reports.items():
        if len(texts) > 1:
            problems.append(f"{f} is reported in {len(texts)} different ways: {texts}")
    return reports


def check_path(exe, assets, damaged, kind, problems):
    p = subprocess.run([exe, "--headless", "--no-java", "--seed", SEED, "--assets", assets,
                        "--density", DENSITY],
                       input=PATH_SCRIPT, capture_output=True, text=True, timeout=600)
    if p.returncode != 0:
        problems.append(f"scripted run failed (exit {p.returncode}): {p.stderr[-2000:]}")
        return
    lines = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
    counts = {}
    for l in lines:
        if l.get("type") == "log" and l.get("tag") != "JavaBridge" and l.get("priority", 0) >= 5:
            for f in named_files(l["text"], damaged):
                counts[f] = counts.get(f, 0) + 1
    twice = {f: n for f, n in counts.items() if n > 1}
    if twice:
        problems.append(f"files reported more than once in one launch: {twice}")
    for f in ("main/main.png", "common/back.png", "music/click.wav"):
        if counts.get(f) != 1:
            problems.append(f"{f} was used on the path but not reported by one line")
    densities = {d["engine"]["density"] for d in lines if d.get("type") == "dump"}
    if densities != {int(DENSITY)}:
        problems.append(f"the dumps name densities {densities}, not {DENSITY}")
    screens = [d["scene"]["children"][0].get("class") for d in lines if d.get("type") == "dump"]
    if screens != ["HelloWorld", "RadishScene", "GameScene"]:
        problems.append(f"the path went through {screens}")
    # The title's background, missing or undecodable, is drawn as the placeholder.
    title = next(d for d in lines if d.get("type") == "dump")
    bg = title["scene"]["children"][0]["children"][0]
    if bg.get("texture") != "main/main.png" or bg.get("rect") != [0, 0, 100, 100]:
        problems.append(f"the title's background is not the placeholder: {bg}")


def main():
    global DENSITY
    exe, res, mode, kind, DENSITY = sys.argv[1:6]
    rng = random.Random(1)
    problems = []
    work = tempfile.mkdtemp(prefix=f"bad-assets-{mode}-{kind}-")
    try:
        if mode == "all":
            assets = os.path.join(work, "res")
            damaged = copy_res(res, assets)
            for f in damaged:
                damage(os.path.join(assets, on_disk(f)), kind, rng)
            reports = check_monkey_run(exe, assets, damaged, 20000, True, problems)
            if len(reports) < len(damaged) * 3 // 4:
                problems.append(f"only {len(reports)} of {len(damaged)} damaged files reported")
            check_path(exe, assets, damaged, kind, problems)
        else:
            for f in SAMPLE:
                assets = os.path.join(work, f.replace("/", "_"))
                copy_res(res, assets)
                damage(os.path.join(assets, on_disk(f)), kind, rng)
                before = len(problems)
                reports = check_monkey_run(exe, assets, [f], 6000, False, problems)
                if len(reports.get(f, [])) != 1:
                    problems.append(f"{f} ({kind}) is not named by exactly one line: {reports}")
                if len(problems) > before:
                    problems.insert(before, f"-- with only {f} {kind}:")
                shutil.rmtree(assets)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        print("FAILED:\n" + "\n".join(problems))
        return 1
    print(f"passed: {mode} {kind}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
