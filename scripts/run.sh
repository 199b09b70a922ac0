#!/usr/bin/env bash
# Builds the client and runs its main job. Extra arguments go to the client.
set -euo pipefail
source "$(dirname "$0")/env.sh"
"$ROOT/scripts/setup-deps.sh"
configure_and_build default client
exec "$ROOT/build/default/bin/client" "$@"
