#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tiberlund need.
# Only packages that are missing are installed, so a second run is fast.
# --check installs nothing and exits 1 when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libpng-dev
  libvorbis-dev libogg-dev libfontconfig-dev libx11-dev libxext-dev
  libdbus-1-dev speech-dispatcher dbus-daemon
  libgtest-dev googletest libgmock-dev libbenchmark-dev cppcheck
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick openbox xcompmgr xdg-utils xclip
  sway grim wtype xwayland wl-clipboard weston libwayland-dev
  fonts-dejavu-core
  python3 python3-aiosmtpd python3-fonttools python3-pil
  appstream desktop-file-utils man-db dpkg-dev lintian
)
if [[ "${1:-}" == "--bench" ]]; then
  # Only for bench/window_bench.sh: the peer game, a sound server, X DAMAGE.
  PACKAGES+=(sgt-puzzles pulseaudio libxdamage-dev)
fi
if [[ "${1:-}" == "--tools" ]]; then
  # Only for regenerating the artwork; building the game does not need these.
  PACKAGES+=(librsvg2-bin python3-fonttools python3-numpy python3-scipy vorbis-tools sox fonts-dejavu-extra)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ "${1:-}" == "--check" ]]; then
  # Only tells: exits 1 when a package is missing.
  ((${#missing[@]} == 0))
  exit
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi
