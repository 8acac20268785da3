#!/usr/bin/env bash
# Runs each fuzz target of a PARTYGAME_FUZZ build for a bounded time, seeded with the game's
# own built pictures and sounds. Usage: tests/fuzz/run.sh [BUILD_DIR] [SECONDS_PER_TARGET]
# Inputs the fuzzer finds worth keeping go to BUILD_DIR/fuzz-corpus/<target>, a crashing
# input to BUILD_DIR/fuzz-artifacts/; the exit status is the first failing target's.
set -euo pipefail
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-60}
res=$build/res

# Seeds: the built pictures up to 48 KiB (the large backgrounds only slow each run down
# without reaching other code) and every built sound.
seed_dir=$build/fuzz-seeds
rm -rf "$seed_dir"
mkdir -p "$seed_dir/fuzz_image" "$seed_dir/fuzz_sound"
[ -d "$res/music" ] || { echo "no built assets in $res (build game_assets)"; exit 1; }
find "$res" -name '*.png' -size -48k -exec cp {} "$seed_dir/fuzz_image/" \;
cp "$res"/music/* "$seed_dir/fuzz_sound/"
# Inputs that once stopped a target are seeds too, so a run always retries them.
cp "$(dirname "$0")"/regressions/* "$seed_dir/fuzz_image/"
declare -A seeds=([fuzz_image]="$seed_dir/fuzz_image" [fuzz_sound]="$seed_dir/fuzz_sound")

status=0
passed=0
failed=0
for target in fuzz_image fuzz_sound; do
  exe=$build/tests/fuzz/$target
  corpus=$build/fuzz-corpus/$target
  mkdir -p "$corpus" "$build/fuzz-artifacts"
  echo "== $target: ${seconds}s"
  # The first folder collects new inputs; the seed folder is only read. Inputs are capped
  # at 64 KiB so that one slow input cannot eat the run. A single allocation may reach
  # 3 GiB: the picture decoder asks for up to 2 GiB, and lets it go at once, when a PNG's
  # data chunk claims that much (regressions/png-idat-claims-1.7-gb.png, an 8 KiB file);
  # the memory actually used stays under the 2 GiB bound.
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$exe" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
      "$corpus" "${seeds[$target]}" 2>"$build/fuzz-$target.log"; then
    tail -n 60 "$build/fuzz-$target.log"
    echo "$target: FAILED (log: $build/fuzz-$target.log)"
    status=1
    failed=$((failed + 1))
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' \
      "$build/fuzz-$target.log" || true
    echo "$target: ok"
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
