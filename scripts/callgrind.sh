#!/usr/bin/env bash
# Instruction counts of the benchmark pairs under callgrind: per operation, our path and the bare
# library path, and their ratio. Each pair's measured chunks are callgrind sections (see
# bench/support/pairs.h); everything else runs with collection off.
#   scripts/callgrind.sh [benchmark ...]        default: physics_bench lua_bench
#   FILTER=regex scripts/callgrind.sh lua_bench  only the benchmarks whose names match
set -euo pipefail
source "$(dirname "$0")/env.sh"
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(physics_bench lua_bench)
"$ROOT/scripts/setup-deps.sh"
configure_and_build default "${benches[@]}" >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for b in "${benches[@]}"; do
  # valgrind cannot read the split debug information of our builds: it runs a copy without it
  # (the counts need none; symbols stay).
  objcopy --strip-debug "$ROOT/build/default/bin/$b" "$out/$b"
  RT_PACKAGE_DIR="${RT_PACKAGE_DIR:-$ROOT/build/default/package}" \
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$b.out" \
    "$out/$b" --benchmark_filter="${FILTER:-.}" >"$out/$b.log" 2>&1 || {
    cat "$out/$b.log" >&2
    echo "callgrind.sh: $b failed" >&2
    exit 1
  }
done
printf "%-36s %14s %14s %8s\n" "pair (instructions per operation)" "ours" "bare" "ratio"
# Every dump names its section "label.side|operations" and holds its instruction total.
for f in "$out"/*.out.*; do
  label="$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")"
  total="$(sed -n 's/^summary: //p' "$f")"
  [ -n "$label" ] && echo "$label $total"
done | awk '
  { split($1, a, "|"); ins[a[1]] += $2; ops[a[1]] += a[2] }
  END {
    for (k in ins) {
      if (k !~ /\.ours$/) continue
      p = substr(k, 1, length(k) - 5); b = p ".bare"
      o = ins[k] / ops[k]
      if (b in ins) { r = ins[b] / ops[b]; printf "%-36s %14.1f %14.1f %8.3f\n", p, o, r, o / r }
      else printf "%-36s %14.1f %14s %8s\n", p, o, "-", "-"
    }
  }' | sort
# A benchmark's own checks (trajectories agree, no allocation) still hold under callgrind.
if grep -h "ERROR OCCURRED" "$out"/*.log >&2; then exit 1; fi
