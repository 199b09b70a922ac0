#!/usr/bin/env bash
# Builds the client and runs its main job. Extra arguments go to the client.
# With --peers (anywhere on the line), the local peers (account servers, battle relay, web server
# on the package folder) run beside it on loopback ports, and the client is told where they are.
# RT_BIN_DIR=build/<preset>/bin runs the programs already built there instead of building.
set -euo pipefail
source "$(dirname "$0")/env.sh"
peers=0
args=()
for a in "$@"; do
  if [ "$a" = "--peers" ]; then peers=1; else args+=("$a"); fi
done
bin="${RT_BIN_DIR:-}"
if [ -z "$bin" ]; then
  "$ROOT/scripts/setup-deps.sh"
  bin="$ROOT/build/default/bin"
  if [ "$peers" = 0 ]; then configure_and_build default client; else configure_and_build default client peers; fi
fi
if [ "$peers" = 0 ]; then
  exec "$bin/client" "${args[@]}"
fi
work="$(mktemp -d)"
coproc PEERS { exec "$bin/peers" --http-root "$bin/../package" --write-settings "$work/peers.json" --control; }
peers_pid=$PEERS_PID
trap 'echo "{\"cmd\":\"quit\"}" >&"${PEERS[1]}" 2>/dev/null || true; wait "$peers_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
ready=0
while IFS= read -r line <&"${PEERS[0]}"; do
  echo "peers: $line"
  if [ "$line" = "ready" ]; then ready=1; break; fi
done
if [ "$ready" = 0 ]; then
  echo "run.sh: the local peers did not start" >&2
  exit 1
fi
"$bin/client" --net-settings "$work/peers.json" "${args[@]}"
