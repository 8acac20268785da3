#!/usr/bin/env python3
"""Runs the monkey once and checks its summary line.

usage: check_monkey.py PARTYGAME EVENTS SEED [--screen WxH] [--java] [--assets DIR]
                       [--all-games]

Every run must end with the summary as its last line, with "events" as asked, no violation
(exit status 0) and every screen reached. --all-games also asks for at least one game over in
each of the four games.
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
    ap.add_argument("--all-games", action="store_true")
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
    missing = SCREENS - set(summary.get("screens", []))
    need(not missing, f"screens never reached: {sorted(missing)}")
    if a.all_games:
        overs = summary.get("gameOvers", {})
        unfinished = sorted(g for g in GAMES if overs.get(g, 0) < 1)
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
