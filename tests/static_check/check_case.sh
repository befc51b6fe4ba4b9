#!/usr/bin/env bash
# One case of the static analysis: scripts/static_check.sh on the fixture with
# the waivers WAIVERS must exit with RC and, when TEXT is given, say TEXT.
#   check_case.sh WAIVERS RC [TEXT]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../../scripts/static_check.sh" tests/static_check/fixture "tests/static_check/$1" 2>&1)
rc=$?
printf '%s\n' "$out"
[[ $rc == 77 ]] && exit 77
if [[ $rc != "$2" ]]; then
  echo "exited with $rc, not $2" >&2
  exit 1
fi
if [[ -n ${3:-} && $out != *"$3"* ]]; then
  echo "did not say: $3" >&2
  exit 1
fi
