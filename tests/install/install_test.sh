#!/usr/bin/env bash
# The desktop install as a player meets it: `cmake --install` into a fresh
# prefix, the desktop entry and the AppStream metadata validated, the
# installed launcher started under Xvfb until the title screen shows (with the
# score server it starts and stops), and the uninstall target. With --deb,
# the three Debian packages as a packager meets them: their files and
# fields, and lintian without an error or a warning.
#   install_test.sh BUILD_DIR [--deb]
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
launcher_pid=""
cleanup() {
  if [ -n "$launcher_pid" ]; then kill "$launcher_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

echo "== install into $work/prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
p="$work/prefix"
for f in games/lantern-lou libexec/lantern-lou/lantern-lou libexec/lantern-lou/data/523/gfx.png \
         libexec/lantern-lou/data/523/sfx/Temple.ogg share/games/lantern-lou/data/common/bandwidth.png \
         share/icons/hicolor/48x48/apps/lantern-lou.png share/icons/hicolor/128x128/apps/lantern-lou.png \
         share/icons/hicolor/256x256/apps/lantern-lou.png share/man/man6/lantern-lou.6.gz \
         share/doc/lantern-lou/copyright share/doc/lantern-lou/changelog.Debian.gz; do
  [ -e "$p/$f" ] || fail "missing $f"
done
[ -L "$p/libexec/lantern-lou/data" ] || fail "the game's data folder is not a link to the shared data"
for size in 48 128 256; do
  got=$(/usr/bin/identify -format '%wx%h' "$p/share/icons/hicolor/${size}x${size}/apps/lantern-lou.png")
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}: $got"
done
desktop=$(ls "$p"/share/applications/*.desktop)
metainfo=$(ls "$p"/share/metainfo/*.metainfo.xml)
echo "== desktop-file-validate $(basename "$desktop")"
desktop-file-validate "$desktop" || fail "desktop entry"
echo "== appstreamcli validate --pedantic $(basename "$metainfo")"
appstreamcli validate --pedantic --no-net "$metainfo" | tee "$work/appstream.log" || fail "AppStream metadata"
if grep -q '^[EWIP]: ' "$work/appstream.log"; then fail "AppStream metadata: the validator has notes"; fi
server_installed=no
if [ -e "$build/lantern-scores" ]; then
  server_installed=yes
  [ -x "$p/sbin/lantern-scores" ] || fail "missing sbin/lantern-scores"
  unit="$p/lib/systemd/system/lantern-scores.service"
  grep -q "^ExecStart=$p/sbin/lantern-scores" "$unit" || fail "the unit does not start the installed server"
  grep -qx "EnvironmentFile=-$p/etc/lantern-scores.env" "$unit" || fail "the unit does not read the installed settings"
  [ -f "$p/etc/lantern-scores.env" ] || fail "missing etc/lantern-scores.env"
fi

echo "== the installed launcher, from the player's data folder"
export HOME="$work/home" XDG_DATA_HOME="" ALSOFT_DRIVERS=null
mkdir -p "$HOME"
profile="$HOME/.local/share/lantern-lou"
# A score address on this machine where nothing answers: the launcher starts
# a score server there for as long as the game runs.
port=""
for _ in $(seq 20); do
  candidate=$((20000 + RANDOM % 20000))
  if ! answers "$candidate"; then port=$candidate; break; fi
done
[ -n "$port" ] || fail "no free port for the score server"
LANTERN_SCORE_SERVER="http://127.0.0.1:$port" PATH="$p/games:$PATH" lantern-lou >"$work/game.log" 2>&1 &
launcher_pid=$!
# The game: the launcher itself once it has exec'd it, or its child.
game_exe=$(readlink -f "$p/libexec/lantern-lou/lantern-lou")
game_pid=""
for _ in $(seq 1 60); do
  for pid in "$launcher_pid" $(pgrep -P "$launcher_pid" || true); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$game_exe" ]; then game_pid=$pid; fi
  done
  [ -n "$game_pid" ] && break
  sleep 0.5
done
[ -n "$game_pid" ] || { cat "$work/game.log"; fail "the launcher started no game"; }
wid=$(timeout 30 xdotool search --sync --pid "$game_pid" --name '^Lantern Lou in the Shifting Crypt$' | head -1) ||
  fail "no game window"
# The title screen is up once the window's corner is neither black (no frame
# yet) nor the loading screen's beige (180, 160, 120).
shot="$work/title.png"
title_up() {
  import -window "$wid" "$shot" 2>/dev/null || return 1
  corner=$(/usr/bin/convert "$shot" -crop 1x1+4+4 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null) || return 1
  read -r r g b <<<"$corner"
  [ $((r + g + b)) -gt 30 ] && { [ $((r - 180)) -lt -8 ] || [ $((r - 180)) -gt 8 ] || [ $((b - 120)) -lt -8 ] || [ $((b - 120)) -gt 8 ]; }
}
up=no
for _ in $(seq 1 60); do
  if title_up; then up=yes; break; fi
  sleep 0.5
done
echo "title screen corner colour: ${corner:-none}"
[ "$up" = yes ] || fail "the title screen did not show"
[ -d "$profile" ] || fail "the launcher did not run from the player's data folder"
if [ "$server_installed" = yes ]; then
  answers "$port" || fail "no score server answers on port $port while the game runs"
  [ -f "$profile/scores.db" ] || fail "the launcher's score server keeps no scores.db beside the profile"
fi
# Ending the launcher ends the game, and with it the score server.
kill -TERM "$launcher_pid"
for _ in $(seq 1 60); do
  kill -0 "$launcher_pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$launcher_pid" 2>/dev/null && fail "the launcher did not end"
launcher_pid=""
kill -0 "$game_pid" 2>/dev/null && fail "the game outlived its launcher"
if answers "$port"; then fail "the score server outlived the game"; fi
if [ -n "${LL_INSTALL_SHOT:-}" ]; then cp "$shot" "$LL_INSTALL_SHOT"; fi

echo "== uninstall"
cmake --build "$build" --target uninstall >"$work/uninstall.log" || { cat "$work/uninstall.log"; fail "uninstall"; }
left=$(find "$p" ! -type d)
[ -z "$left" ] || fail "the uninstall left: $left"

if [ "${2:-}" = "--deb" ]; then
  echo "== cpack -G DEB"
  start=$SECONDS
  (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
  echo "cpack: $((SECONDS - start)) s"
  version=$(sed -n '1s/^lantern-lou (\(.*\)) .*/\1/p' "$(dirname "$0")/../../dist/changelog")
  game_deb="$work/deb/lantern-lou_${version}_amd64.deb"
  data_deb="$work/deb/lantern-lou-data_${version}_all.deb"
  server_deb="$work/deb/lantern-scores_${version}_amd64.deb"
  for deb in "$game_deb" "$data_deb" "$server_deb"; do
    [ -f "$deb" ] || fail "cpack made no $(basename "$deb") (made: $(ls "$work/deb"))"
  done
  has() { # package, files...
    local deb="$1"; shift
    dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
    for f in "$@"; do grep -qx "$f" "$work/files" || fail "$(basename "$deb") lacks $f"; done
  }
  field_has() { # package, field, words...
    local deb="$1" field="$2" value; shift 2
    value=$(dpkg-deb -f "$deb" "$field")
    echo "$(basename "$deb") $field: $value"
    for w in "$@"; do grep -q -- "$w" <<<"$value" || fail "$(basename "$deb") $field lacks $w"; done
  }
  has "$game_deb" ./usr/games/lantern-lou ./usr/libexec/lantern-lou/lantern-lou ./usr/share/man/man6/lantern-lou.6.gz \
    ./usr/share/icons/hicolor/256x256/apps/lantern-lou.png ./usr/share/doc/lantern-lou/copyright
  grep -q '^./usr/share/applications/.*\.desktop$' "$work/files" || fail "the game's package lacks its desktop entry"
  grep -q '^./usr/share/games/' "$work/files" && fail "the game's package holds data"
  field_has "$game_deb" Depends "lantern-lou-data (= $version)" libglfw3 libopenal1 libc6 libstdc++6 libgl1-mesa-dri
  depends=$(dpkg-deb -f "$game_deb" Depends)
  grep -q -e libpq -e libsqlite3 <<<"$depends" && fail "the game depends on the server's database libraries"
  has "$data_deb" ./usr/share/games/lantern-lou/data/523/floor.png ./usr/share/doc/lantern-lou-data/copyright
  field_has "$data_deb" Architecture all
  has "$server_deb" ./usr/sbin/lantern-scores ./lib/systemd/system/lantern-scores.service ./etc/lantern-scores.env \
    ./usr/share/man/man8/lantern-scores.8.gz ./usr/share/doc/lantern-scores/copyright
  field_has "$server_deb" Depends adduser libsqlite3 libpq5
  depends=$(dpkg-deb -f "$server_deb" Depends)
  grep -q -e libglfw -e libopenal -e libgl <<<"$depends" && fail "the server depends on the game's libraries"
  dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles | grep -qx /etc/lantern-scores.env ||
    fail "/etc/lantern-scores.env is no conffile"

  echo "== lintian"
  start=$SECONDS
  lintian --info --display-info --fail-on error,warning "$game_deb" "$data_deb" "$server_deb" | tee "$work/lintian.log" ||
    fail "lintian reports errors or warnings"
  echo "lintian: $((SECONDS - start)) s"
  # The hardening and stripping tags are only information to lintian, but
  # every packaged program must be hardened and stripped.
  if grep -E 'hardening-|unstripped' "$work/lintian.log"; then fail "a packaged program is not hardened or stripped"; fi
fi
echo "install test passed"
