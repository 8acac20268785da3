#!/usr/bin/env bash
# The whole-process figures of docs/PERFORMANCE.md, taken in a real window under Xvfb with the
# software renderer:
#   - time from process start to the first frame on screen (with the JVM, the title's pictures);
#   - peak resident memory over a scripted play through all four games (and, to tell its parts
#     apart, the same run without the JVM and headless);
#   - texture memory of that play (TextureCache::byteSize, from the play-through benchmark);
#   - frame times at 540x960 on the busiest moments of each screen (median, 99th percentile);
#   - what drawing costs: each moment against the background-only frame, with the software
#     renderer on the main thread alone (LP_NUM_THREADS=0), at 540x960 and 1080x1920.
#
#   bench/desktop_figures.sh [BUILD_DIR]      (default: build)
#
# Needs the default build (partygame, bench/benchmarks, bench/playthrough_script and
# bench/desktop_frames), Xvfb, xdotool and python3. Starts its own Xvfb and stops it.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
game="$build/partygame"
for exe in "$game" "$build/bench/benchmarks" "$build/bench/playthrough_script" \
  "$build/bench/desktop_frames"; do
  [ -x "$exe" ] || { echo "missing $exe: build the default preset first (make build)" >&2; exit 2; }
done
command -v Xvfb > /dev/null || { echo "Xvfb is missing (apt-get install xvfb xauth)" >&2; exit 2; }
command -v xdotool > /dev/null || { echo "xdotool is missing (apt-get install xdotool)" >&2; exit 2; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to the descriptor given.
# Tall enough for a 1080x1920 window with the margin the desktop keeps.
Xvfb -displayfd 3 -screen 0 1280x2100x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(free -g | awk '/^Mem:/{print $2}') GiB"
echo "load average when started: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- Start-up: process start to the first frame ------------------------------------------------
# The desktop backend prints the wall clock once its first frame is swapped to the window
# (ENGINE_FIRST_FRAME_STAMP); the clock is read here just before the process is made.
printf 'wait 0.5\nkey back\n' > "$work/startup.txt"
python3 - "$game" "$work/startup.txt" << 'EOF'
import statistics, subprocess, sys, time, os
game, script = sys.argv[1], sys.argv[2]
env = dict(os.environ, ENGINE_FIRST_FRAME_STAMP="1")
last = None
def once():
    global last
    t0 = time.time_ns()
    p = last = subprocess.run([game, "--screen", "540x960", "--seed", "1", "--script", script],
                       capture_output=True, text=True, env=env)
    for line in p.stderr.splitlines():
        if line.startswith("first-frame-stamp "):
            sec, ns = line.split()[1].split(".")
            return (int(sec) * 10**9 + int(ns) - t0) / 1e6, "JVM did not start" not in p.stdout + p.stderr
    sys.exit("no first-frame stamp; stderr:\n" + p.stderr)
once()  # the first run fills the page cache; the figure is of a warm start, as a relaunch
runs = [once() for _ in range(10)]
times = [t for t, _ in runs]
renderer = [l.split("renderer: ", 1)[1] for l in last.stderr.splitlines() if "renderer: " in l]
print("renderer:", renderer[0] if renderer else "unknown")
print(f"first frame: median {statistics.median(times):.1f} ms, max {max(times):.1f} ms "
      f"over {len(times)} runs (budget 250 ms); JVM started: {all(j for _, j in runs)}")
EOF

# --- Peak memory over a play through all four games --------------------------------------------
seed="$("$build/bench/playthrough_script" "$work/play.txt")"
peak() {  # peak resident memory in MiB of partygame with the given options, and a check
  python3 - "$work" "$game" --screen 540x960 --seed "$seed" --script "$work/play.txt" "$@" << 'EOF'
import os, subprocess, sys
work, cmd = sys.argv[1], sys.argv[2:]
with open(f"{work}/out.jsonl", "w") as out, open(f"{work}/err.txt", "w") as err:
    p = subprocess.Popen(cmd, stdout=out, stderr=err)
    # wait4 gives this child's own peak resident set size (kilobytes on Linux).
    _, status, usage = os.wait4(p.pid, 0)
lines = open(f"{work}/out.jsonl").read().splitlines()
overs = sum('"path":"music/gameover.mp3"' in l for l in lines)
# The end of the app, then at most the log lines the backend writes as it closes.
if status != 0 or overs != 4 or not any('"type":"end"' in l for l in lines):
    sys.exit(f"the play-through did not reach four game-overs and the end (status {status})")
print(f"{usage.ru_maxrss / 1024:.1f}")
EOF
}
echo "peak resident memory over the play through all four games (seed $seed," \
  "$(grep -c '^tap' "$work/play.txt") taps, 4 game-overs):"
# Each assignment stops the script if its run failed.
window_java="$(peak)"
window_nojava="$(peak --no-java)"
headless_java="$(peak --headless)"
headless_nojava="$(peak --headless --no-java)"
echo "  window, software renderer, JVM: $window_java MiB (budget 150 MB)"
echo "  window, software renderer, no JVM: $window_nojava MiB"
echo "  headless, JVM: $headless_java MiB"
echo "  headless, no JVM: $headless_nojava MiB"

# --- Texture memory ------------------------------------------------------------------------------
"$build/bench/benchmarks" --benchmark_filter='BM_PlayThroughAllGames' --benchmark_format=json \
  2> /dev/null > "$work/play.json"
python3 - "$work/play.json" << 'EOF'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
print(f"texture memory after the play through: {b['texture_bytes'] / 2**20:.1f} MiB "
      f"in {int(b['textures'])} pictures (TextureCache::byteSize)")
EOF

# --- Frame times -----------------------------------------------------------------------------
echo "frame times at 540x960 (update, draw list, draw and swap), 1200 frames each:"
"$build/bench/desktop_frames" --frames 1200 --screen 540x960 2> /dev/null | sed 's/^/  /'

# --- What drawing costs ----------------------------------------------------------------------
# All of the software renderer's work on the main thread, so its CPU time is the frame's;
# every moment in turn, twice over, so that a drift of the machine's speed touches them alike.
for screen in 540x960 1080x1920; do
  echo "drawing cost at $screen, LP_NUM_THREADS=0, 2 rounds of 300 frames (x_bg, cpu_x: the median over the background-only frame's):"
  LP_NUM_THREADS=0 "$build/bench/desktop_frames" --frames 300 --rounds 2 --screen "$screen" \
    2> /dev/null | sed 's/^/  /'
done

# --- Still screens -----------------------------------------------------------------------------
# Each against the same screen drawn every frame, in one run; the software renderer on the
# main thread, as above.
echo "still screens in real time, played by hand (bench/still_screens.py):"
LP_NUM_THREADS=0 python3 "$here/bench/still_screens.py" "$game" --screen 540x960 | sed 's/^/  /'
echo "each moment drawn only when it changes against drawn every frame, 540x960, 2 rounds of 300 frames (mean CPU ms a frame):"
LP_NUM_THREADS=0 "$build/bench/desktop_frames" --still --frames 300 --rounds 2 --screen 540x960 \
  2> /dev/null | sed 's/^/  /'
