#!/usr/bin/env python3
"""What a still screen costs in the desktop window: the whole process's CPU over a stretch of
real time at each still screen, played by hand (the mouse, through xdotool) as a player
reaches it, beside the same screen with every frame drawn (--draw-all); and the same for a
screen that moves, which must cost what it did.

usage: bench/still_screens.py PARTYGAME [--seconds S] [--rounds R] [--screen WxH]

Needs a display (bench/desktop_figures.sh starts Xvfb, with the software renderer) and
xdotool. Each screen is measured in each round drawn every frame and drawn only when it
changes, in alternating order, each in a process of its own; the figure is the median over
the rounds of the CPU seconds per second of real time (cores), for the whole process and
for its main thread, and the ratio of the two modes. The frames presented and skipped are
the whole run's, as the process prints them when it ends (PARTYGAME_FRAME_COUNTS).
"""
import argparse
import json
import os
import queue
import signal
import statistics
import subprocess
import sys
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid, task=None):
    path = f"/proc/{pid}/task/{task}/stat" if task else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


class Game:
    def __init__(self, exe, screen, forced):
        cmd = [exe, "--screen", screen, "--seed", "1", "--no-java"]
        if forced:
            cmd.append("--draw-all")
        env = dict(os.environ, PARTYGAME_FRAME_COUNTS="1")
        self.p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  env=env)
        self.scenes = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=lambda: self.stderr.extend(self.p.stderr), daemon=True).start()
        self.window = None
        self.height = int(screen.split("x")[1]) * 540 // int(screen.split("x")[0])

    def _read(self):
        for line in self.p.stdout:
            if line.startswith("{"):
                event = json.loads(line)
                if event.get("type") == "scene":
                    self.scenes.put(event["screen"])

    def until_scene(self, name, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            try:
                if self.scenes.get(timeout=0.2) == name:
                    return
            except queue.Empty:
                pass
        sys.exit(f"still_screens: {name} never came; stderr:\n{''.join(self.stderr)}")

    def find_window(self):
        for _ in range(200):
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.p.pid)],
                               capture_output=True, text=True)
            if r.stdout.split():
                self.window = r.stdout.split()[0]
                return
            time.sleep(0.05)
        sys.exit("still_screens: the game's window never showed")

    def tap(self, x, y):
        # Design pixels from the bottom-left; the window is the design size.
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(int(x)),
                        str(int(self.height - y)), "click", "1"], check=True)
        time.sleep(0.1)

    def measure(self, seconds):
        pid = self.p.pid
        c0, m0, t0 = cpu_seconds(pid), cpu_seconds(pid, pid), time.monotonic()
        time.sleep(seconds)
        c1, m1, t1 = cpu_seconds(pid), cpu_seconds(pid, pid), time.monotonic()
        return (c1 - c0) / (t1 - t0), (m1 - m0) / (t1 - t0)

    def end(self):
        # SDL turns the signal into a quit, so the run ends as a closed window does.
        self.p.send_signal(signal.SIGTERM)
        self.p.wait(timeout=30)
        time.sleep(0.2)
        for line in self.stderr:
            if line.startswith("frames presented "):
                words = line.split()
                return int(words[2]), int(words[4])
        return None, None


# Each screen: how to reach it from the launch, and how long it takes to come to rest.
def title(g):
    g.until_scene("HelloWorld")
    return 6.0


def choice(g):
    title(g)
    time.sleep(1.0)
    g.tap(270, g.height // 3)
    g.until_scene("GameScene")
    return 3.0


def panel(g):
    choice(g)
    time.sleep(1.5)  # the choice screen's fade
    g.tap(155, (g.height - 150) // 4 * 3 - 10)  # the egg game's card: the panel zooms in
    return 3.0


def play_with_counts(g, scene):
    """Sets three safe items and two hazards on the open panel and starts the game."""
    time.sleep(1.5)
    cy = g.height // 2
    for _ in range(3):
        g.tap(290, cy + 95)
    for _ in range(2):
        g.tap(290, cy - 65)
    g.tap(210, cy - 140)
    g.until_scene(scene)


def egg_field(g):
    panel(g)
    play_with_counts(g, "EggScene")
    return 4.0


def radish_sky(g):
    choice(g)
    time.sleep(1.5)
    g.tap(405 - 20, (g.height - 150) // 4 * 3 - 10)  # the radish game's card
    play_with_counts(g, "RadishScene")
    return 3.0


# The still screens, then one that moves on its own (the radish game's sky), which must cost
# what it costs drawn every frame.
SCREENS = [("title at rest", title), ("choice screen", choice), ("panel after its zoom", panel),
           ("egg field before a touch", egg_field), ("radish sky (moving)", radish_sky)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("exe")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--rounds", type=int, default=2)
    ap.add_argument("--screen", default="540x960")
    a = ap.parse_args()
    results = {name: {True: [], False: []} for name, _ in SCREENS}
    counts = {name: None for name, _ in SCREENS}
    for r in range(a.rounds):
        for name, reach in SCREENS:
            for forced in ((True, False) if r % 2 == 0 else (False, True)):
                g = Game(a.exe, a.screen, forced)
                g.find_window()
                rest = reach(g)
                time.sleep(rest)
                results[name][forced].append(g.measure(a.seconds))
                presented, skipped = g.end()
                if not forced:
                    counts[name] = (presented, skipped)
    print(f"still screens at {a.screen}, {a.rounds} rounds of {a.seconds:g} s each "
          "(cores: CPU seconds per second, median over the rounds):")
    print(f"  {'screen':26} {'forced':>8} {'still':>8} {'ratio':>7} {'main forced':>12} "
          f"{'main still':>11} {'ratio':>7} {'presented':>10} {'skipped':>8}")
    for name, _ in SCREENS:
        f = [x[0] for x in results[name][True]]
        s = [x[0] for x in results[name][False]]
        fm = [x[1] for x in results[name][True]]
        sm = [x[1] for x in results[name][False]]
        F, S, FM, SM = (statistics.median(v) for v in (f, s, fm, sm))
        presented, skipped = counts[name] or (None, None)
        print(f"  {name:26} {F:8.3f} {S:8.3f} {S / F if F else 0:7.3f} {FM:12.3f} {SM:11.3f} "
              f"{SM / FM if FM else 0:7.3f} {presented!s:>10} {skipped!s:>8}")


if __name__ == "__main__":
    main()
