#!/usr/bin/env bash
# Installs the Debian packages Tiberlund needs. Only packages that are missing
# are installed, so a second run is fast.
#
#   scripts/setup.sh           building, playing and testing (scripts/test.sh)
#   scripts/setup.sh --play    building and playing the game alone (scripts/run.sh)
#   --bench                    also what bench/window_bench.sh needs
#   --tools                    also what regenerating the artwork needs
#   --check                    installs nothing: exits 1 when a package is missing
#   --list                     installs nothing: prints the packages, one a line
set -euo pipefail

# Building the game and playing it: the compiler and CMake, the libraries the
# game is built against (their -dev packages pull in the libraries it runs
# with), the sans serif font of its texts and the desktop's opener.
PLAY=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-ttf-dev libpng-dev
  libvorbis-dev libogg-dev libfontconfig-dev libx11-dev libxext-dev
  libdbus-1-dev libwayland-dev
  fonts-dejavu-core xdg-utils
)
# Only for the tests: the sanitizers' and fuzzers' compiler, GoogleTest and the
# benchmark library, the static analysis, the speech and bus services the
# speech tests start, the X servers, compositors, window managers and tools
# the end-to-end runs drive the game with, the Python of the tests and their
# SMTP server, and the checks of the package.
TEST=(
  clang libclang-rt-14-dev
  libgtest-dev googletest libgmock-dev libbenchmark-dev cppcheck
  speech-dispatcher dbus-daemon
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick openbox xcompmgr xclip
  sway grim wtype xwayland wl-clipboard weston
  python3 python3-aiosmtpd python3-fonttools python3-pil
  appstream desktop-file-utils man-db dpkg-dev lintian
)
# Only for bench/window_bench.sh: the peer game, a sound server, X DAMAGE.
BENCH=(sgt-puzzles pulseaudio libxdamage-dev)
# Only for regenerating the artwork; building the game does not need these.
TOOLS=(librsvg2-bin python3-fonttools python3-numpy python3-scipy vorbis-tools sox fonts-dejavu-extra)

play=0 check=0 list=0
PACKAGES=()
for arg in "$@"; do
  case "$arg" in
    --play) play=1 ;;
    --bench) PACKAGES+=("${BENCH[@]}") ;;
    --tools) PACKAGES+=("${TOOLS[@]}") ;;
    --check) check=1 ;;
    --list) list=1 ;;
    *)
      echo "usage: scripts/setup.sh [--play] [--bench] [--tools] [--check | --list]" >&2
      exit 2
      ;;
  esac
done
PACKAGES=("${PLAY[@]}" "${PACKAGES[@]}")
if ((!play)); then PACKAGES+=("${TEST[@]}"); fi

if ((list)); then
  printf '%s\n' "${PACKAGES[@]}" | awk '!seen[$0]++'
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((check)); then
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
