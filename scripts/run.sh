#!/usr/bin/env bash
# Builds the client and runs its main job. Extra arguments go to the client.
# With --peers first, the local peers (account servers, battle relay, web server on the package
# folder) run beside it on loopback ports, and the client is told where they are.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$ROOT/scripts/setup-deps.sh"
if [ "${1:-}" != "--peers" ]; then
  configure_and_build default client
  exec "$ROOT/build/default/bin/client" "$@"
fi
shift
configure_and_build default client peers
work="$(mktemp -d)"
coproc PEERS { exec "$ROOT/build/default/bin/peers" --http-root "$ROOT/build/default/package" \
  --write-settings "$work/peers.json" --control; }
peers_pid=$PEERS_PID
trap 'echo "{\"cmd\":\"quit\"}" >&"${PEERS[1]}" 2>/dev/null || true; wait "$peers_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
while IFS= read -r line <&"${PEERS[0]}"; do
  echo "peers: $line"
  [ "$line" = "ready" ] && break
done
"$ROOT/build/default/bin/client" --net-settings "$work/peers.json" "$@"
