#!/usr/bin/env bash
# The Debian package as installed: unpacked with dpkg -x into a temporary root,
# its dapplework-cli gives its version and converts a picture to the bytes of
# the build's own dapplework-cli.
#   deb_test.sh <package.deb> <version> <reference dapplework-cli> <a BMP picture>
set -euo pipefail
deb=$1 version=$2 reference=$3 picture=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }
dpkg -x "$deb" "$work/root"
cli="$work/root/usr/bin/dapplework-cli"
[ -x "$cli" ] || fail "no usr/bin/dapplework-cli in the package"
[ -x "$work/root/usr/bin/dapplework" ] || fail "no usr/bin/dapplework in the package"
got=$("$cli" --version)
[[ $got == *"$version"* ]] || fail "--version says '$got', not $version"
mkdir "$work/in" "$work/packaged" "$work/built"
cp "$picture" "$work/in/picture.bmp"
"$cli" -q -o "$work/packaged" "$work/in/picture.bmp" || fail "the packaged program failed to convert"
"$reference" -q -o "$work/built" "$work/in/picture.bmp"
for f in picture.mlt picture.raw picture_mlt.bmp; do
  cmp "$work/packaged/$f" "$work/built/$f" || fail "$f differs from the build's"
done
echo "deb_test: passed"
