#!/usr/bin/env python3
"""Runs the monkey once and checks its summary line.

usage: check_monkey.py PARTYGAME_DEV EVENTS SEED [--screen WxH] [--java] [--assets DIR]
                       [--screens A,B,...] [--games all|A,B,...]

Every run must end with the summary as its last line, with "events" as asked and no
violation (exit status 0), having reached the screens named by --screens (default: every
screen) and played the games named by --games to game over at least once (default: none).
A window can be too short for some screens' buttons to be on it at all; the caller then
names the screens that can be reached.
"""
import argparse
import json
import subprocess
import sys

SCREENS = {"HelloWorld", "GameScene", "GameLayer", "RadishScene", "EggScene", "DogScene",
           "BalloonScene"}
GAMES = {"RadishScene", "EggScene", "DogScene", "BalloonScene"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("events", type=int)
    ap.add_argument("seed")
    ap.add_argument("--screen")
    ap.add_argument("--java", action="store_true")
    ap.add_argument("--assets")
    ap.add_argument("--screens", default=",".join(sorted(SCREENS)))
    ap.add_argument("--games", default="")
    a = ap.parse_args()

    cmd = [a.exe, "--headless", "--monkey", str(a.events), "--seed", a.seed]
    if a.screen:
        cmd += ["--screen", a.screen]
    if not a.java:
        cmd.append("--no-java")
    if a.assets:
        cmd += ["--assets", a.assets]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=1800)
    lines = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
    summary = lines[-1] if lines else {}
    problems = []

    def need(ok, what):
        if not ok:
            problems.append(what)

    need(summary.get("type") == "monkey", "the last line is not the monkey's summary")
    need(p.returncode == 0, f"exit status {p.returncode}")
    need(summary.get("violations") == 0, "violations reported")
    need(summary.get("events") == a.events, f"ran {summary.get('events')} events")
    need(summary.get("checks", 0) > a.events, "fewer checks than events")
    slowest = summary.get("slowestFrames") or [{}]
    need(all(f.get("ms", -1) >= 0 and f.get("screen") for f in slowest),
         f"the slowest frames are not reported: {slowest}")
    wanted = set(a.screens.split(","))
    missing = wanted - set(summary.get("screens", []))
    need(not missing, f"screens never reached: {sorted(missing)}")
    games = GAMES if a.games == "all" else set(filter(None, a.games.split(",")))
    overs = summary.get("gameOvers", {})
    unfinished = sorted(g for g in games if overs.get(g, 0) < 1)
    need(not unfinished, f"games never played to game over: {unfinished}")
    if problems:
        print("FAILED: " + "; ".join(problems))
        print("command: " + " ".join(cmd))
        print("stderr (last 40 lines):\n" + "\n".join(p.stderr.splitlines()[-40:]))
        print("summary: " + json.dumps(summary))
        return 1
    print("passed: " + json.dumps(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
