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
# Nor may script calls through the type registry, warm frames of 8 fighters, the steps of 200
# bullets in flight, nor a seated room's received messages, nor scrolling a long reusable list (the
# benchmarks fail when they allocate).
# A counter of exactly 0 (a bare substring match would take 0.05 for 0).
has_zero() { grep -Eq "(^|[[:space:]])$1([[:space:]]|\$)"; }
for check in "lua_bench|Registry|ours_allocs_per_op=0" "lua_bench|Facade|ours_allocs_per_op=0" "characters_bench|EightFightersFrame|allocs_per_frame=0" \
  "ballistics_bench|BallisticsAgainstPhysics|allocs_per_step=0" "msg_stream_bench|SeatedRoomDrain|allocs_per_frame=0" \
  "reuse_scroll_view_bench|ScrollTenThousandItems|allocs_per_frame=0"; do
  IFS='|' read -r bench filter counter <<<"$check"
  bench_out="$("$ROOT/build/default/bin/$bench" --benchmark_filter="$filter" 2>&1)" || true
  printf '%s\n' "$bench_out"
  if grep -q "ERROR OCCURRED" <<<"$bench_out" || ! has_zero "$counter" <<<"$bench_out"; then
    echo "test.sh: $bench $filter allocated" >&2
    exit 1
  fi
done
# Four bots' steady fight allocates nothing, on one physics thread and on four; nor do the client's
# offline fights of four after their first 2 s (eight seeds on each, a few seconds in all).
for bench in bots_bench road_bench; do
  bench_out="$("$ROOT/build/default/bin/$bench" 2>&1)" || true
  printf '%s\n' "$bench_out"
  runs="$(grep -c '^BM_' <<<"$bench_out" || true)"
  quiet="$(grep '^BM_' <<<"$bench_out" | grep -Ec '(^|[[:space:]])allocs_per_frame=0([[:space:]]|$)' || true)"
  if grep -q "ERROR OCCURRED" <<<"$bench_out" || [ "$runs" -eq 0 ] || [ "$runs" != "$quiet" ]; then
    echo "test.sh: $bench allocated in its steady frames" >&2
    exit 1
  fi
done
# Nor does the client hosting a networked battle against the relay, in its steady frames (the
# messages encoded, sent, answered and decoded, the knock-outs), over six seeds.
bench_out="$("$ROOT/build/default/bin/net_battle_bench" --benchmark_filter=BM_HostRoadWithThreeBots 2>&1)" || true
printf '%s\n' "$bench_out"
if grep -q "ERROR OCCURRED" <<<"$bench_out" || ! has_zero allocs_per_frame=0 <<<"$bench_out"; then
  echo "test.sh: net_battle_bench allocated in the host's steady frames" >&2
  exit 1
fi
# Nor does the host of wild melee in its steady frames (revivals included), nor the race's host
# (finishes, pins and the final count included); the check also needs steady frames to have been
# counted at all.
for bench in melee_road_bench race_road_bench; do
  bench_out="$("$ROOT/build/default/bin/$bench" 2>&1)" || true
  printf '%s\n' "$bench_out"
  if grep -q "ERROR OCCURRED" <<<"$bench_out" || ! has_zero allocs_per_frame=0 <<<"$bench_out" ||
    ! grep -Eq "steady_frames=0*[1-9]|steady_frames=0\.[0-9]*[1-9]" <<<"$bench_out"; then
    echo "test.sh: $bench allocated in its steady frames (or counted none)" >&2
    exit 1
  fi
done
# Nor does a client that is not host, beside a host client process, in its steady frames (the
# share of them may not be 0: a run that never reached play would count nothing).
bench_out="$("$ROOT/build/default/bin/net_battle_bench" --benchmark_filter=BM_NonHostRoadWithAHostProcess 2>&1)" || true
printf '%s\n' "$bench_out"
if grep -q "ERROR OCCURRED" <<<"$bench_out" || ! has_zero allocs_per_frame=0 <<<"$bench_out" ||
  ! grep -Eq "steady_frames=0*[1-9]|steady_frames=0\.[0-9]*[1-9]" <<<"$bench_out"; then
  echo "test.sh: net_battle_bench allocated in the steady frames of the client that is not host" >&2
  exit 1
fi
if [ "$SANITIZE" -eq 1 ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
  run_suite asan
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan.supp"
  run_suite tsan
  configure_and_build fuzz
  FUZZ_SECONDS="${FUZZ_SECONDS:-8}"
  # Each target fuzzes for its seconds on a core of its own, JOBS at once; the reports follow the
  # list's order.
  fuzz_out="$(mktemp -d)"
  run_fuzz() { # index target corpus maxlen
    local work rc=0
    work="$(mktemp -d)"
    cp -r "$3"/. "$work"/ 2>/dev/null || true
    "$ROOT/build/fuzz/bin/$2" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 \
      ${4:+-max_len="$4"} "$work" >"$fuzz_out/$1.log" 2>&1 || rc=$?
    rm -rf "$work"
    echo "$rc" >"$fuzz_out/$1.rc"
  }
  count=0
  while IFS='|' read -r target corpus maxlen; do
    [ -n "$target" ] || continue
    count=$((count + 1))
    printf '%s|%s|%s\n' "$target" "$corpus" "$maxlen" >"$fuzz_out/$count.name"
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
    run_fuzz "$count" "$target" "$corpus" "$maxlen" </dev/null &
  done < "$ROOT/build/fuzz/fuzz_targets.txt"
  wait
  failed=0
  for i in $(seq 1 "$count"); do
    IFS='|' read -r target corpus maxlen <"$fuzz_out/$i.name"
    echo "fuzz: $target (${FUZZ_SECONDS}s on $corpus${maxlen:+, inputs up to $maxlen bytes})"
    rc="$(cat "$fuzz_out/$i.rc" 2>/dev/null || echo 1)"
    if [ "$rc" = "0" ]; then
      tail -n 3 "$fuzz_out/$i.log"
    else
      tail -n 60 "$fuzz_out/$i.log"
      echo "test.sh: fuzz target $target failed (exit $rc)" >&2
      failed=1
    fi
  done
  rm -rf "$fuzz_out"
  [ "$failed" -eq 0 ] || exit 1
fi
echo "test.sh: all suites passed"
