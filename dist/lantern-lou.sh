#!/bin/sh
# Starts the installed game from the player's own data folder: the game keeps
# its profile (.velkstate) in its working folder, so it runs from
# $XDG_DATA_HOME/lantern-lou (~/.local/share/lantern-lou), which no update of
# the installed files touches.
set -e
here=$(dirname "$(readlink -f "$0")")
game="$here/@LL_BIN_TO_GAME@/lantern-lou"
if [ ! -x "$game" ]; then
  echo "lantern-lou: the game is missing from $game (a broken install)" >&2
  exit 1
fi
profile_dir="${XDG_DATA_HOME:-$HOME/.local/share}/lantern-lou"
mkdir -p "$profile_dir"
cd "$profile_dir"
exec "$game" "$@"
