#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it as an installed game
# starts: through its launcher, installed under the build tree, from the
# player's own game directory ($XDG_DATA_HOME/tiberlund, by default
# ~/.local/share/tiberlund), where the scores are kept between runs. The
# checkout itself is never written. Needs a running display: a Wayland
# session (WAYLAND_DISPLAY) or an X display (DISPLAY).
# What setup and the build print goes to a log in the build tree, shown when
# they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
mkdir -p "$BUILD"
log="$BUILD/run-sh.log"
: >"$log"

step() {
  local what=$1
  shift
  if [[ -n $what ]]; then printf '%s\n' "$what"; fi
  if ! "$@" >>"$log" 2>&1; then
    printf 'Failed. The last lines of its log (%s):\n' "$log" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# Only what building and playing needs; scripts/test.sh installs the rest.
if ! bash scripts/setup.sh --play --check >/dev/null 2>&1; then
  step "Installing the Debian packages the game needs..." bash scripts/setup.sh --play
fi
step "Building the game..." cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "" cmake --build "$BUILD" -j"$(nproc)" --target tiberlund
step "" cmake --install "$BUILD" --prefix "$PWD/$BUILD/run"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "Built. No display to start it on: neither WAYLAND_DISPLAY nor DISPLAY is set (the game needs a Wayland session or an X display)." >&2
  exit 1
fi
echo "Starting Tiberlund (its scores are kept in ${XDG_DATA_HOME:-$HOME/.local/share}/tiberlund)."
exec "$BUILD/run/bin/tiberlund" "$@"
