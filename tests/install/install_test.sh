#!/usr/bin/env bash
# The desktop install as a player meets it: `cmake --install` into a fresh
# prefix, the desktop entry and the AppStream metadata validated, the
# installed launcher started under Xvfb until the title screen shows, and the
# Debian package's file list and dependencies.
#   install_test.sh BUILD_DIR [--deb]
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== install into $work/prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
p="$work/prefix"
for f in bin/lantern-lou libexec/lantern-lou/lantern-lou libexec/lantern-lou/data/523/gfx.png \
         libexec/lantern-lou/data/523/sfx/Temple.ogg libexec/lantern-lou/data/common/bandwidth.png \
         share/icons/hicolor/48x48/apps/lantern-lou.png share/icons/hicolor/128x128/apps/lantern-lou.png \
         share/icons/hicolor/256x256/apps/lantern-lou.png; do
  [ -e "$p/$f" ] || fail "missing $f"
done
for size in 48 128 256; do
  got=$(/usr/bin/identify -format '%wx%h' "$p/share/icons/hicolor/${size}x${size}/apps/lantern-lou.png")
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}: $got"
done
desktop=$(ls "$p"/share/applications/*.desktop)
metainfo=$(ls "$p"/share/metainfo/*.metainfo.xml)
echo "== desktop-file-validate $(basename "$desktop")"
desktop-file-validate "$desktop" || fail "desktop entry"
echo "== appstreamcli validate $(basename "$metainfo")"
appstreamcli validate --no-net "$metainfo" || fail "AppStream metadata"
if [ -e "$build/lantern-scores" ]; then
  [ -x "$p/bin/lantern-scores" ] || fail "missing bin/lantern-scores"
  grep -q "^ExecStart=$p/bin/lantern-scores" "$p/share/doc/lantern-lou/examples/lantern-scores.service" ||
    fail "the example unit does not start the installed server"
fi

echo "== the installed launcher, from the player's data folder"
export HOME="$work/home" XDG_DATA_HOME="" ALSOFT_DRIVERS=null
mkdir -p "$HOME"
PATH="$p/bin:$PATH" lantern-lou >"$work/game.log" 2>&1 &
game_pid=$!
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
[ -d "$HOME/.local/share/lantern-lou" ] || fail "the launcher did not run from the player's data folder"
kill "$game_pid"; wait "$game_pid" 2>/dev/null || true; game_pid=""
if [ -n "${LL_INSTALL_SHOT:-}" ]; then cp "$shot" "$LL_INSTALL_SHOT"; fi

if [ "${2:-}" = "--deb" ]; then
  echo "== cpack -G DEB"
  (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
  deb=$(ls "$work"/deb/*.deb)
  echo "$(basename "$deb")"
  dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$work/files"
  for f in ./usr/bin/lantern-lou ./usr/libexec/lantern-lou/lantern-lou ./usr/libexec/lantern-lou/data/523/floor.png \
           ./usr/share/icons/hicolor/256x256/apps/lantern-lou.png; do
    grep -qx "$f" "$work/files" || fail "the package lacks $f"
  done
  grep -q '^./usr/share/applications/.*\.desktop$' "$work/files" || fail "the package lacks its desktop entry"
  grep -q '^./usr/share/metainfo/.*\.metainfo\.xml$' "$work/files" || fail "the package lacks its metadata"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libglfw3 libopenal1 libc6 libstdc++6 libgl1-mesa-dri; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
  done
  echo "files: $(wc -l <"$work/files")"
fi
echo "install test passed"
