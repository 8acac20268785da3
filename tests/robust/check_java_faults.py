#!/usr/bin/env python3
"""The app's Java part missing or broken: the game plays on.

usage: check_java_faults.py PARTYGAME RES_DIR FAULT [VARIANT_CLASS_DIR]

FAULT is one of
  nojava      --no-java: no JVM at all
  noclassdir  a JVM, but no Java folder beside the executable
  noclass     a Java folder without the activity class
  nomethod    an activity class without hideAd (VARIANT_CLASS_DIR holds it)
  throws      an activity class whose hideAd throws (VARIANT_CLASS_DIR holds it)

The executable is copied to a temporary folder with the resources beside it and the Java
folder the fault asks for (the host finds both beside the executable). A script then goes
from the title into the radish game (which hides the advert banner) and back out with its
back button (which shows it). Each failed Java call must do nothing but write one log line,
the game must play (the radish screen reaches play, then the game choice screen comes back),
and a call after a failed one must still work: no exception stays pending.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Design window 540 x 960 (the default 1080 x 1920 screen): start, the radish card, the
# panel's hazard plus and OK (the panel stands at 1.05 about the centre once grown), the
# banners, then the back button at (W - 45, H - 45).
SCRIPT = """tap 270 320
wait 1.5
tap 385 596
wait 1.5
tap 291 412
tap 207 333
wait 4
dump
tap 495 915
wait 1.5
dump
"""


def main():
    exe, res, fault = sys.argv[1:4]
    variant = sys.argv[4] if len(sys.argv) > 4 else None
    work = tempfile.mkdtemp(prefix=f"java-{fault}-")
    problems = []
    try:
        copy = os.path.join(work, "partygame")
        shutil.copy2(exe, copy)
        os.symlink(res, os.path.join(work, "res"))
        if fault == "noclass":
            os.mkdir(os.path.join(work, "java"))
        elif fault in ("nomethod", "throws"):
            os.symlink(variant, os.path.join(work, "java"))
        args = [copy, "--headless", "--seed", "3"] + (["--no-java"] if fault == "nojava" else [])
        p = subprocess.run(args, input=SCRIPT, capture_output=True, text=True, timeout=600)
        lines = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
        if p.returncode != 0:
            problems.append(f"exit {p.returncode}: {p.stderr[-3000:]}")
        calls = [(l["method"], l["ok"]) for l in lines if l.get("type") == "java"]
        bridge_logs = [l for l in lines if l.get("type") == "log" and l.get("tag") == "JavaBridge"]
        want_show_ok = fault in ("nomethod", "throws")
        expected = [("hideAd", False), ("showAd", want_show_ok)]
        if calls != expected:
            problems.append(f"Java calls {calls}, expected {expected}")
        failed = sum(1 for _, ok in calls if not ok)
        if len(bridge_logs) != failed:
            problems.append(f"{failed} failed calls but {len(bridge_logs)} bridge log lines: "
                            + json.dumps(bridge_logs))
        if fault == "throws" and not any("threw" in l["text"] and "the banner is gone" in l["text"]
                                         for l in bridge_logs):
            problems.append("the exception is not described: " + json.dumps(bridge_logs))
        dumps = [l for l in lines if l.get("type") == "dump"]
        layers = [d["scene"]["children"][0] for d in dumps]
        classes = [l.get("class") for l in layers]
        if classes != ["RadishScene", "GameScene"]:
            problems.append(f"screens {classes}, expected RadishScene then GameScene")
        elif layers[0]["fields"].get("playState") != 1:
            problems.append("the radish game did not reach play: " + json.dumps(layers[0]["fields"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        print("FAILED " + fault + ":\n" + "\n".join(problems))
        return 1
    print(f"passed: {fault}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
