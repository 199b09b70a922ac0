# Sourced by the other scripts: build environment shared by every preset.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
JOBS="${JOBS:-$(nproc)}"
# Without targets, builds what the preset's build preset names (each preset builds what it runs).
configure_and_build() { # preset [targets...]
  local preset="$1"; shift
  cmake --preset "$preset" -S "$ROOT" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$ROOT/build/$preset" -j "$JOBS" --target "$@"
  else
    (cd "$ROOT" && cmake --build --preset "$preset" -j "$JOBS")
  fi
}
