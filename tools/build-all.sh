#!/usr/bin/env bash
# Regenerates all of the game's artwork: runs every tools/*/build.sh in turn.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for script in "$here"/*/build.sh; do
  echo "== ${script#"$here"/}"
  bash "$script"
done
