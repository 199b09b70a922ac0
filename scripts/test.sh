#!/usr/bin/env bash
# Builds and runs the test suite. With --sanitize also runs it under ASan/UBSan and TSan (threaded
# tests) and runs every fuzz target on its seed corpus for a few seconds.
set -euo pipefail
source "$(dirname "$0")/env.sh"
SANITIZE=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) SANITIZE=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
  esac
done
"$ROOT/scripts/setup-deps.sh"

run_suite() { # preset
  configure_and_build "$1"
  ctest --preset "$1" -j "$JOBS" --test-dir "$ROOT/build/$1" --timeout 300
}

run_suite default
# The frame loop's steady state must not allocate: a cheap check the benchmark makes.
bench_out="$("$ROOT/build/default/bin/frame_bench" --benchmark_filter=SteadyState 2>&1)" || {
  printf '%s\n' "$bench_out"
  echo "test.sh: the frame benchmark failed" >&2
  exit 1
}
printf '%s\n' "$bench_out"
if ! grep -q "news_frames_100_1100=0" <<<"$bench_out"; then
  echo "test.sh: frames 100-1100 of the frame benchmark allocated" >&2
  exit 1
fi
# Nor may script calls through the type registry, warm frames of 8 fighters, nor the steps of 200
# bullets in flight (the benchmarks fail when they allocate).
for check in "lua_bench|Registry|ours_allocs_per_op=0" "characters_bench|EightFightersFrame|allocs_per_frame=0" \
  "ballistics_bench|BallisticsAgainstPhysics|allocs_per_step=0"; do
  IFS='|' read -r bench filter counter <<<"$check"
  bench_out="$("$ROOT/build/default/bin/$bench" --benchmark_filter="$filter" 2>&1)" || true
  printf '%s\n' "$bench_out"
  if grep -q "ERROR OCCURRED" <<<"$bench_out" || ! grep -q "$counter" <<<"$bench_out"; then
    echo "test.sh: $bench $filter allocated" >&2
    exit 1
  fi
done
# Four bots' steady fight allocates nothing, on one physics thread and on four.
bench_out="$("$ROOT/build/default/bin/bots_bench" 2>&1)" || true
printf '%s\n' "$bench_out"
runs="$(grep -c '^BM_' <<<"$bench_out" || true)"
quiet="$(grep '^BM_' <<<"$bench_out" | grep -c ' allocs_per_frame=0 ' || true)"
if grep -q "ERROR OCCURRED" <<<"$bench_out" || [ "$runs" -eq 0 ] || [ "$runs" != "$quiet" ]; then
  echo "test.sh: bots_bench allocated in its steady frames" >&2
  exit 1
fi
if [ "$SANITIZE" -eq 1 ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_suite asan
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  run_suite tsan
  configure_and_build fuzz
  FUZZ_SECONDS="${FUZZ_SECONDS:-8}"
  while IFS='|' read -r target corpus maxlen; do
    [ -n "$target" ] || continue
    echo "fuzz: $target (${FUZZ_SECONDS}s on $corpus${maxlen:+, inputs up to $maxlen bytes})"
    work="$(mktemp -d)"
    cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    "$ROOT/build/fuzz/bin/$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 \
      ${maxlen:+-max_len="$maxlen"} "$work" 2>&1 | tail -n 3
    rm -rf "$work"
  done < "$ROOT/build/fuzz/fuzz_targets.txt"
fi
echo "test.sh: all suites passed"
