#!/bin/bash
# Starts the installed game from the player's own data folder: the game keeps
# its profile (.velkstate) in its working folder, so it runs from
# $XDG_DATA_HOME/lantern-lou (~/.local/share/lantern-lou), which no update of
# the installed files touches.
#
# The game reports its scores to LANTERN_SCORE_SERVER (by default
# http://localhost:8523). When the score server is installed beside the game,
# that address is on this machine and nothing answers there (no lantern-scores
# service runs), a score server of the player's own runs for as long as the
# game does, keeping its tables in scores.db beside the profile.
set -e
here=$(dirname "$(readlink -f "$0")")
game="$here/@LL_BIN_TO_GAME@/lantern-lou"
server="$here/@LL_BIN_TO_SERVER@/lantern-scores"
if [ ! -x "$game" ]; then
  echo "lantern-lou: the game is missing from $game (a broken install)" >&2
  exit 1
fi
profile_dir="${XDG_DATA_HOME:-$HOME/.local/share}/lantern-lou"
mkdir -p "$profile_dir"
cd "$profile_dir"

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

score_server="${LANTERN_SCORE_SERVER:-http://localhost:8523}"
if [ ! -x "$server" ] || ! [[ "$score_server" =~ ^http://(localhost|127\.0\.0\.1)(:([0-9]+))?/*$ ]]; then
  exec "$game" "$@"
fi
port="${BASH_REMATCH[3]:-80}"
if answers "$port"; then
  exec "$game" "$@"
fi

"$server" --listen "127.0.0.1:$port" --database "$profile_dir/scores.db" 2>>"$profile_dir/lantern-scores.log" &
server_pid=$!
game_pid=""
stop() {
  [ -z "$game_pid" ] || kill -TERM "$game_pid" 2>/dev/null || true
}
finish() {
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap finish EXIT
trap stop TERM INT HUP
# The game reports at start-up: give the server a moment to listen.
for _ in $(seq 50); do
  answers "$port" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
# The game runs as a child, so that a signal to this script reaches it and the
# server stops once it has ended.
"$game" "$@" &
game_pid=$!
status=0
while :; do
  wait "$game_pid" && status=0 || status=$?
  kill -0 "$game_pid" 2>/dev/null || break
done
exit "$status"
