#!/usr/bin/env bash
# Static analysis: cppcheck over the game's source, every check it has, and
# a failure on any finding that scripts/cppcheck_waivers.txt does not let
# pass with a reason. Takes a few seconds; run it alone after a change:
#
#   bash scripts/static_check.sh                    src/ with the waivers
#   bash scripts/static_check.sh DIR [WAIVERS]      another tree (the tests'
#                                                   fixtures)
#
# Each line of the waivers is `id file symbol reason...`: the finding's id,
# the file it is in (relative to where this runs) or `*` for any, the
# function it names or `*` for any, and why it may pass. A line without a
# reason is refused. Exits 0 when nothing is left, 1 on a finding or a bad
# waiver, 77 when cppcheck is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=${1:-src}
WAIVERS=${2:-scripts/cppcheck_waivers.txt}
if ! command -v cppcheck >/dev/null; then
  echo "cppcheck is not installed (apt-get install cppcheck)" >&2
  exit 77
fi
xml=$(mktemp --suffix=.xml)
trap 'rm -f "$xml"' EXIT
{
  echo '<?xml version="1.0"?>'
  echo '<suppressions>'
  n=0
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    read -r id file symbol reason <<<"$line"
    if [[ -z ${reason:-} ]]; then
      echo "$WAIVERS:$n: a waiver without a reason: $line" >&2
      exit 1
    fi
    printf '<suppress><id>%s</id>' "$id"
    [[ $file != '*' ]] && printf '<fileName>%s</fileName>' "$file"
    [[ $symbol != '*' ]] && printf '<symbolName>%s</symbolName>' "$symbol"
    printf '</suppress>\n'
  done <"$WAIVERS"
  echo '</suppressions>'
} >"$xml"
# No -j: the check for functions nothing calls needs the whole tree in one
# run. The system's headers are left out: it checks our code, not theirs.
# A waiver that no finding needs any more is a finding too.
cppcheck --enable=all --std=c++20 --quiet --error-exitcode=1 \
  -I "$SRC" --suppress-xml="$xml" \
  --template='{file}:{line}: {severity} [{id}] {message}' "$SRC"
echo "static analysis: no finding in $SRC"
