#!/usr/bin/env python3
"""Checks that the benchmarks still measure what they claim, without judging any time.

  check.py benchmarks BENCHMARKS_EXE
      runs every benchmark briefly; fails if one could not set its scenario up (a screen
      changed under it) or if a steady-state frame allocates.
  check.py playthrough PLAYTHROUGH_SCRIPT_EXE PARTYGAME_EXE
      writes the play-through script and replays it on the command line, headless: it must
      reach a game over in each of the four games and the end of the app.
"""
import json
import subprocess
import sys
import tempfile


def check_benchmarks(exe):
    out = subprocess.run([exe, "--benchmark_min_time=0.01", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    failures, passed = [], 0
    for b in json.loads(out)["benchmarks"]:
        name = b["name"]
        if b.get("error_occurred"):
            failures.append(f"{name}: {b.get('error_message')}")
            continue
        allocs = b.get("allocations_per_frame")
        if allocs is not None and allocs > 0:
            failures.append(f"{name}: {allocs:g} allocations a steady-state frame")
            continue
        passed += 1
    return passed, failures


def check_playthrough(writer, game):
    with tempfile.NamedTemporaryFile("r", suffix=".txt") as script:
        seed = subprocess.run([writer, script.name], capture_output=True, text=True,
                              check=True).stdout.strip()
        run = subprocess.run([game, "--headless", "--no-java", "--seed", seed, "--script",
                              script.name], capture_output=True, text=True)
    lines = [json.loads(l) for l in run.stdout.splitlines() if l.startswith("{")]
    screens = [l["screen"] for l in lines if l["type"] == "scene"]
    overs = sum(1 for l in lines if l["type"] == "sound" and l["path"] == "music/gameover.mp3")
    failures = []
    if run.returncode != 0:
        failures.append(f"partygame exited with {run.returncode}")
    for game_screen in ("EggScene", "RadishScene", "DogScene", "BalloonScene"):
        if game_screen not in screens:
            failures.append(f"the replay never reached {game_screen} (screens: {screens})")
    if overs != 4:
        failures.append(f"{overs} game-overs in the replay, not 4")
    if not lines or lines[-1]["type"] != "end":
        failures.append("the replay did not end the app")
    return (0 if failures else 1), failures


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "benchmarks":
        passed, failures = check_benchmarks(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "playthrough":
        passed, failures = check_playthrough(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
    for f in failures:
        print("FAIL", f)
    print(f"{passed} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


main()
