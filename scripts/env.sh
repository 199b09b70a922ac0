# Sourced by the other scripts: build environment shared by every preset.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
JOBS="${JOBS:-$(nproc)}"
configure_and_build() { # preset [targets...]
  local preset="$1"; shift
  cmake --preset "$preset" -S "$ROOT" >/dev/null
  cmake --build "$ROOT/build/$preset" -j "$JOBS" ${1:+--target "$@"}
}
