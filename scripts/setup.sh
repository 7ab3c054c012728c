# Shared by ./play and ./check: install the Debian packages that are missing.
# Sourced, not run. It defines the package lists LL_BUILD_PACKAGES and
# LL_TEST_PACKAGES; the caller passes the lists it needs to ll_install_missing.

ll_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

LL_BUILD_PACKAGES=(cmake make g++ pkg-config libglfw3-dev libgl-dev libx11-dev libopenal-dev
  libstb-dev libvorbis-dev fonts-dejavu-core fonts-dejavu-extra
  libboost-dev libsqlite3-dev libpq-dev)
LL_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils
  imagemagick sox desktop-file-utils appstream dpkg-dev lintian postgresql haproxy chromium libsdl2-dev libsfml-dev
  clang-format)

# The browser build: Debian's Emscripten, and what the browser tests drive.
LL_WEB_PACKAGES=(emscripten)
LL_WEB_TEST_PACKAGES=(chromium python3-websocket)

# Configures the browser build in build folder $2 from the source folder $1,
# with the data folder $3 that a native build generated; further arguments
# go to CMake.
ll_configure_web() {
  # Emscripten's tools run on Node.js, which must find Debian's modules.
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  emcmake cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DLL_DATA_DIR="$3" "${@:4}" >/dev/null
}

ll_jobs() { nproc 2>/dev/null || echo 2; }
