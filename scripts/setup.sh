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
  imagemagick sox desktop-file-utils appstream dpkg-dev postgresql chromium libsdl2-dev libsfml-dev)

ll_jobs() { nproc 2>/dev/null || echo 2; }
