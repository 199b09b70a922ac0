#!/usr/bin/env bash
# Builds the client and runs its main job: a networked battle. The local peers start beside the
# client on loopback ports (their relay and account servers as tools/peers/main-job.json sets
# them); the client logs in, asks for a match ("melee_enqueue"), and the match the account server
# makes (the client's seat and three bots, its levels seeded by --seed) is the room whose battle
# the client hosts.
# With --race (--road race) the peers run the race's relay (tools/peers/race.json: five rounds of the
# race course, its map served by the web server) and the client hosts the parkour race.
# With --offline (--road offline) the client fights the offline fight instead, and no peers run;
# nor do they for any other road but battle, race, login, patch and script (--road NAME, see the client's --help).
# --road wild and --road pk run the lives modes' relay (tools/peers/melee.json: one level a round).
# --road boss runs the boss levels' relay (tools/peers/boss.json: a boss level ends the round, so the
# relay picks the hat level or the boss object's by the seed; --seed 11 the hat, --seed 9 the boss object).
# --offline-map ID (--road map) plays the map the peers' web server publishes as ID offline (the
# race's settings serve the race course as 900001); with --story [--end-time S] as the timed story run.
# --road script plays the battle with tests/scripts/facade_road.lua driving it (--script FILE for another).
# --edit-demo (--road edit) edits a new map in the map editor by touches, saves it and builds it into a battle level.
# --inspector-demo (--road inspector) selects a piece in the editor and prints its inspector's rows.
# --login (--road login) logs in to the peers' account servers instead of a battle.
# --sdk-demo is --road sdk against the peers: the maker SDK's stand-in logs in to their account server.
# --gallery-demo (--road gallery) makes a map in the editor, publishes it to the peers' map service, likes it and plays the gallery's pick;
# then a second device (its own login and data folder) plays that map from the gallery alone (--gallery-map ID).
# --editor-demo (--road editor) runs tests/scripts/editor_road.lua from the menu through the map editor: save,
# publish, a download (tools/peers/editor.json serves map 900002) and a rewarded ad of the scripted fake networks.
# --patch-demo (--road patch) publishes release 1.30.1 (the package with one changed script bundle)
# on the peers' web server; the client updates itself from it while starting, restarts into the new
# scripts and stops in the menu scene. Run again with the same --data-dir, it finds nothing to fetch.
# --ads-demo is --road ads on the fixture tools/fake_ads/ads_demo.json (with --fake-ads). Other arguments go
# to the client; --peers (anywhere on the line) is taken and changes nothing. The exit code is the
# client's. With --clients 2 the battle's room has two players and two bots, and two client
# processes play it, the second on seat 2, their frames paced to the wall clock (--pace 1 unless
# given); both print their summaries, then "the two clients agree" or the first field in which
# their results differ (the exit code: the first failing client's, or 1 when they disagree).
# RT_BIN_DIR=build/<preset>/bin runs the programs already built there instead of building.
set -euo pipefail
source "$(dirname "$0")/env.sh"
offline=0
direct=0
config=main-job
login=0
patch=0
script=0
offmap=0
gallery=0
second=0
script_given=0
seed=1
clients=1
paced=0
result=""
args=()
prev=""
for a in "$@"; do
  if [ "$prev" = "--clients" ]; then clients="$a"; prev="$a"; continue; fi
  case "$a" in
    --peers) continue ;;
    --login) login=1; continue ;;
    --patch-demo) patch=1; args+=(--road patch); prev="$a"; continue ;;
    --clients) prev="$a"; continue ;;
    --clients=*) clients="${a#--clients=}"; prev="$a"; continue ;;
    --pace | --pace=*) paced=1 ;;
    --offline) offline=1 ;;
    --help | -h | --version) direct=1 ;;
    --edit-demo) offline=1; args+=(--road edit); prev="$a"; continue ;;
    --inspector-demo) offline=1; args+=(--road inspector); prev="$a"; continue ;;
    --sdk-demo) login=1; args+=(--road sdk); prev="$a"; continue ;;
    --gallery-demo) login=1; gallery=1; args+=(--road gallery); prev="$a"; continue ;;
    --gallery-map | --gallery-map=*) second=1 ;;
    --editor-demo) login=1; config=editor; args+=(--road editor --script "$ROOT/tests/scripts/editor_road.lua" --fake-ads --ads-config "$ROOT/tools/fake_ads/ads_demo.json"); prev="$a"; continue ;;
    --ads-demo) offline=1; args+=(--road ads --ads-config "$ROOT/tools/fake_ads/ads_demo.json"); prev="$a"; continue ;;
    --seed=*) seed="${a#--seed=}" ;;
    --race) config=race ;;
    --offline-map | --offline-map=*) offmap=1; config=race ;;
    --road=*) case "${a#--road=}" in battle) ;; race) config=race ;; boss) config=boss ;; map) offmap=1; config=race ;; wild | pk) config=melee ;; login | sdk | match | gallery) login=1 ;; editor) login=1; config=editor ;; patch) patch=1 ;; script) script=1 ;; *) offline=1 ;; esac ;;
    --script | --script=*) script_given=1 ;;
    *)
      if [ "$prev" = "--seed" ]; then seed="$a"; fi
      if [ "$prev" = "--road" ]; then case "$a" in battle) ;; race) config=race ;; boss) config=boss ;; map) offmap=1; config=race ;; wild | pk) config=melee ;; login | sdk | match | gallery) login=1 ;; editor) login=1; config=editor ;; patch) patch=1 ;; script) script=1 ;; *) offline=1 ;; esac; fi
      ;;
  esac
  args+=("$a")
  prev="$a"
done
case "$clients" in
  1 | 2) ;;
  *) echo "run.sh: --clients: 1 or 2, not $clients" >&2; exit 2 ;;
esac
if [ "$clients" = 2 ]; then
  # --result is the host's then; the second client's goes beside it (NAME.seat2.json).
  filtered=()
  skip=0
  for a in "${args[@]}"; do
    if [ "$skip" = 1 ]; then result="$a"; skip=0; continue; fi
    case "$a" in
      --result) skip=1 ;;
      --result=*) result="${a#--result=}" ;;
      *) filtered+=("$a") ;;
    esac
  done
  args=("${filtered[@]+"${filtered[@]}"}")
fi
bin="${RT_BIN_DIR:-}"
if [ -z "$bin" ]; then
  "$ROOT/scripts/setup-deps.sh"
  bin="$ROOT/build/default/bin"
  if [ "$offline" = 1 ] || [ "$direct" = 1 ]; then configure_and_build default client
  elif [ "$clients" = 2 ]; then configure_and_build default client peers battle_agree
  elif [ "$patch" = 1 ]; then configure_and_build default client peers bundle_pack
  else configure_and_build default client peers; fi
fi
# The offline fight, the help, and a seed the client will refuse need no peers.
if [ "$offline" = 1 ] || [ "$direct" = 1 ] || ! [[ "$seed" =~ ^[0-9]{1,10}$ ]]; then
  exec "$bin/client" "${args[@]}"
fi
work="$(mktemp -d)"
# The single client's battle comes from matchmaking: the account server's rooms take the run's seed.
matched=0
match=()
if [ "$login" = 0 ] && [ "$patch" = 0 ] && [ "$clients" = 1 ] && [ "$config" = main-job ]; then matched=1; match=(--match-seed "$seed"); fi
release=()
if [ "$patch" = 1 ]; then
  # Release 1.30.1: the package with its main script bundle changed by one line.
  cp -r "$bin/../package" "$work/package-1.30.1"
  cp -r "$ROOT/content/bundles/lua64/lua.ab" "$work/lua.ab"
  printf '\nprint("scripts: the scripts of release 1.30.1")\n' >>"$work/lua.ab/Lua64/Main.lua"
  "$bin/bundle_pack" bundle "$work/lua.ab" lua64/lua.ab "$work/package-1.30.1/AssetBundles/lua64/lua.ab"
  "$bin/bundle_pack" publish "$work/package-1.30.1" "$work/release" --version 1.30.1 --channel 0 >/dev/null
  release=(--release "$work/release")
fi
coproc PEERS { exec "$bin/peers" --config "$ROOT/tools/peers/$config.json" --http-root "$bin/../package" \
  --write-settings "$work/peers.json" "${match[@]+"${match[@]}"}" "${release[@]+"${release[@]}"}" --control 2>"$work/peers.log"; }
peers_pid=$PEERS_PID
peers_in=${PEERS[1]}
trap 'echo "{\"cmd\":\"quit\"}" >&"$peers_in" 2>/dev/null || true; wait "$peers_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
failed() {
  echo "run.sh: $1" >&2
  cat "$work/peers.log" >&2 || true
  exit 1
}
# The peers name their loopback ports, then say ready; the ports differ from run to run, so they
# are not shown.
ready=0
while IFS= read -r -t 30 line <&"${PEERS[0]}"; do
  if [ "$line" = "ready" ]; then ready=1; break; fi
done
[ "$ready" = 1 ] || failed "the local peers did not start"
if [ "$patch" = 1 ]; then
  rc=0
  "$bin/client" --net-settings "$work/peers.json" "${args[@]}" || rc=$?
  exit "$rc"
fi
if [ "$offmap" = 1 ]; then
  # Only the web server is used; the map goes into a data folder of the run's own.
  export XDG_DATA_HOME="$work/data"
  rc=0
  "$bin/client" --net-settings "$work/peers.json" "${args[@]}" || rc=$?
  exit "$rc"
fi
if [ "$login" = 1 ]; then
  road=(--road login)
  for a in "${args[@]}"; do case "$a" in --road | --road=*) road=() ;; esac; done
  rc=0
  if [ "$gallery" = 1 ] && [ "$second" = 0 ]; then
    "$bin/client" --net-settings "$work/peers.json" "${road[@]}" "${args[@]}" | tee "$work/first" || rc=$?
    [ "$rc" = 0 ] || exit "$rc"
    id="$(sed -n 's/^client: published \([0-9][0-9]*\)$/\1/p' "$work/first")"
    echo "run.sh: a second device plays map $id from the gallery"
    "$bin/client" --net-settings "$work/peers.json" --road gallery --gallery-map "$id" --device run-sh-second-device \
      --data-dir "$work/second" || rc=$?
    exit "$rc"
  fi
  "$bin/client" --net-settings "$work/peers.json" "${road[@]}" "${args[@]}" || rc=$?
  exit "$rc"
fi
if [ "$script" = 1 ] && [ "$script_given" = 0 ]; then args+=(--script "$ROOT/tests/scripts/facade_road.lua"); fi
if [ "$matched" = 1 ]; then
  road=(--road battle)
  for a in "${args[@]}"; do case "$a" in --road | --road=*) road=() ;; esac; done
  rc=0
  "$bin/client" --net-settings "$work/peers.json" "${road[@]+"${road[@]}"}" "${args[@]+"${args[@]}"}" || rc=$?
  exit "$rc"
fi
players='{"account":10001,"name":"Player1","color":2}'
bots=3
if [ "$clients" = 2 ]; then
  players="$players"',{"account":10002,"name":"Player2","color":2}'
  bots=2
fi
echo "{\"cmd\":\"room\",\"players\":[$players],\"bots\":$bots,\"seed\":$seed}" >&"$peers_in"
IFS= read -r -t 30 answer <&"${PEERS[0]}" || answer=""
case "$answer" in
  "ok room "*) printf '%s\n' "${answer#ok room }" >"$work/room.json" ;;
  *) failed "the local peers made no room: $answer" ;;
esac
if [ "$clients" = 1 ]; then
  rc=0
  # The race downloads its course from the web server: into a data folder of the run's own, so that
  # no document an earlier run stored is taken instead.
  if [ "$config" = race ]; then export XDG_DATA_HOME="$work/data"; fi
  "$bin/client" --net-settings "$work/peers.json" --room "$work/room.json" "${args[@]}" || rc=$?
  exit "$rc"
fi
# Two processes in one room, each with its own result; their logs are shown when they fail.
pace=()
[ "$paced" = 1 ] || pace=(--pace 1)
"$bin/client" --net-settings "$work/peers.json" --room "$work/room.json" --result "$work/result1.json" \
  "${pace[@]+"${pace[@]}"}" "${args[@]+"${args[@]}"}" >"$work/out1" 2>"$work/err1" &
first=$!
"$bin/client" --net-settings "$work/peers.json" --room "$work/room.json" --seat 2 --result "$work/result2.json" \
  "${pace[@]+"${pace[@]}"}" "${args[@]+"${args[@]}"}" >"$work/out2" 2>"$work/err2" &
second=$!
rc1=0 rc2=0
wait "$first" || rc1=$?
wait "$second" || rc2=$?
for n in 1 2; do
  echo "client $n:"
  cat "$work/out$n"
done
for n in 1 2; do
  code="rc$n"
  if [ "${!code}" != 0 ]; then
    echo "run.sh: client $n exited ${!code}; its log:" >&2
    cat "$work/err$n" >&2
  fi
done
[ -z "$result" ] || cp "$work/result1.json" "$result" 2>/dev/null || true
[ -z "$result" ] || cp "$work/result2.json" "${result%.json}.seat2.json" 2>/dev/null || true
[ "$rc1" = 0 ] || exit "$rc1"
[ "$rc2" = 0 ] || exit "$rc2"
agree=0
"$bin/battle_agree" "$work/result1.json" "$work/result2.json" || agree=$?
exit "$agree"
