#!/usr/bin/env bash
# Writes the game's own sound clips into content/ with sox (16-bit mono WAV, 22.05 kHz). The
# same sox gives the same bytes on every run (-R: repeatable noise). Not part of the build: run it
# by hand after changing a clip here, and commit the result. Needs the Debian package sox.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
AUDIO="$ROOT/content/bundles/audio"
WEAPONS="$ROOT/content/bundles/weapons"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
FMT=(-r 22050 -b 16 -c 1)
mk() { sox -R "$@"; }

# Announcer calls: rising or falling two-note chimes.
A="$AUDIO/announcer.ab/Audio/Announcer"
mkdir -p "$A"
chime() {  # out first-note second-note
  mk -n "${FMT[@]}" "$TMP/c1.wav" synth 0.22 pluck "$2" fade q 0.005 0.22 0.1
  mk -n "${FMT[@]}" "$TMP/c2.wav" synth 0.40 pluck "$3" fade q 0.005 0.40 0.25
  mk "$TMP/c1.wav" "$TMP/c2.wav" "$1" gain -n -3
}
chime "$A/game_start.wav" C4 G4
chime "$A/first_blood.wav" A3 E3
chime "$A/double_kill.wav" E4 E5
chime "$A/triple_kill.wav" G4 G5
chime "$A/two_left.wav" D4 A3
chime "$A/black_hole.wav" F3 C3

# In-game sounds of the folder "Sounds".
S="$AUDIO/sounds.ab/Audio/Sounds"
mkdir -p "$S"
mk -n "${FMT[@]}" "$S/count_down_01.wav" synth 0.15 sine 880 fade q 0.005 0.15 0.08 gain -6
mk -n "${FMT[@]}" "$TMP/w1.wav" synth 0.15 pluck C5 fade q 0.005 0.15 0.05
mk -n "${FMT[@]}" "$TMP/w2.wav" synth 0.15 pluck E5 fade q 0.005 0.15 0.05
mk -n "${FMT[@]}" "$TMP/w3.wav" synth 0.45 pluck G5 fade q 0.005 0.45 0.3
mk "$TMP/w1.wav" "$TMP/w2.wav" "$TMP/w3.wav" "$S/parkour_win_text_01.wav" gain -n -3
mk -n "${FMT[@]}" "$S/parkour_lose_text_01.wav" synth 0.7 sine 440-220 fade q 0.01 0.7 0.3 gain -6
mk -n "${FMT[@]}" "$S/game_parkour_save_point_01.wav" synth 0.3 sine 660 sine 990 fade q 0.005 0.3 0.2 gain -n -6

# Music: two short looping tracks.
M="$AUDIO/music.ab/Audio/Music"
mkdir -p "$M"
arpeggio() {  # out notes...
  local out="$1"; shift
  local parts=()
  local i=0
  for n in "$@"; do
    mk -n "${FMT[@]}" "$TMP/n$i.wav" synth 0.25 pluck "$n" fade q 0.005 0.25 0.15
    parts+=("$TMP/n$i.wav")
    i=$((i + 1))
  done
  mk "${parts[@]}" "$out" gain -n -9
}
arpeggio "$M/lobby_01.wav" C3 E3 G3 C4 A2 C3 E3 A3
arpeggio "$M/battle_01.wav" D3 F3 A3 D4 A2 C3 E3 A3

# Weapon sounds: an explosion, an automatic gun recorded at 0.1 s per shot (ten shots) with its
# tail, a pistol shot, a laser shot, a bat's swing and a thrown weapon's hit.
W="$WEAPONS/sounds.ab/Weapons/Sounds"
mkdir -p "$W"
mk -n "${FMT[@]}" "$W/explosion_01.wav" synth 0.9 brownnoise fade q 0.005 0.9 0.8 gain -n -3
mk -n "${FMT[@]}" "$TMP/shot.wav" synth 0.1 noise lowpass 3000 fade q 0.002 0.1 0.09 gain -3
mk "$TMP/shot.wav" "$W/gun_loop_01.wav" repeat 9
mk "$TMP/shot.wav" "$W/gun_tail_01.wav" pad 0 0.5 reverb 60 gain -n -3
mk "$TMP/shot.wav" "$W/pistol_shot_01.wav" pad 0 0.15 reverb 30 gain -n -3
mk -n "${FMT[@]}" "$W/laser_shot_01.wav" synth 0.25 sine 1800-300 fade q 0.005 0.25 0.1 gain -6
mk -n "${FMT[@]}" "$W/bat_swing_01.wav" synth 0.2 pinknoise bandpass 600 300 fade q 0.05 0.2 0.1 gain -n -6
mk -n "${FMT[@]}" "$W/weapon_hit_01.wav" synth 0.15 brownnoise lowpass 800 fade q 0.002 0.15 0.12 gain -n -3
