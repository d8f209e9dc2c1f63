#!/usr/bin/env bash
# dapplework-cli.exe under Wine with a name outside the ANSI code page and with
# wildcards the program expands itself: each picture converts under its own
# name, through the folder search and through "*.bmp".
#   windows_names.sh <wine> <dapplework-cli.exe> <a BMP picture>
set -euo pipefail
wine=$1 cli=$(realpath "$2") picture=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$picture" "$work/Ωmega.bmp"
cp "$picture" "$work/plain.bmp"
cp "$picture" "$work/other.png.bak"
mkdir "$work/by-folder" "$work/by-pattern"
fail() { echo "windows_names: $*" >&2; exit 1; }
expect() { # dir: exactly the outputs of the two pictures
  local got
  got=$(cd "$1" && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "plain.mlt plain.raw plain_mlt.bmp Ωmega.mlt Ωmega.raw Ωmega_mlt.bmp " ] ||
    fail "$1 holds: $got"
}
"$wine" "$cli" -q -o "$work/by-folder" "$work" || fail "the folder search failed"
expect "$work/by-folder"
(cd "$work" && "$wine" "$cli" -q -o by-pattern '*.bmp') || fail "the pattern *.bmp failed"
expect "$work/by-pattern"
cmp "$work/by-folder/Ωmega.mlt" "$work/by-folder/plain.mlt" || fail "Ωmega.mlt differs from plain.mlt"
# A pattern that matches nothing stays as typed: a missing file, not all files.
if (cd "$work" && "$wine" "$cli" -q -o by-pattern 'nothing?.bmp' 2>/dev/null); then
  fail "a pattern without matches converted something"
fi
echo "windows_names: passed"
