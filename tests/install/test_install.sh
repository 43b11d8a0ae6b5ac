#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree given as $1 into a temporary prefix and checks what a desktop needs:
# the programs, the help pages, a valid desktop entry, the icon and the MIME type of .tvl files.
set -euo pipefail

build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tarvoview bin/tarvo-cli bin/tarvo-sim; do
    [[ -x "$prefix/$f" ]] || fail "$f is not installed"
    if ldd "$prefix/$f" | grep -q "not found"; then fail "$f misses a library"; fi
done

help="$prefix/share/tarvoview/Help"
[[ -f "$help/index.htm" ]] || fail "no help start page"
# Every page's local links lead to a page that is installed.
for page in "$help"/*.htm; do
    for link in $(grep -o 'href="[^"#:]*' "$page" | sed 's/^href="//'); do
        [[ -f "$help/$link" ]] || fail "$(basename "$page") links to missing $link"
    done
done

desktop="$prefix/share/applications/tarvoview.desktop"
desktop-file-validate "$desktop" || fail "desktop entry not valid"
grep -qx 'Exec=tarvoview %f' "$desktop" || fail "desktop entry does not pass the file"
[[ -f "$prefix/share/icons/hicolor/scalable/apps/tarvoview.svg" ]] || fail "no icon"
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/tarvoview.svg" || fail "icon not XML"

mime="$prefix/share/mime/packages/tarvoview.xml"
xmllint --noout "$mime" || fail "MIME XML not well-formed"
type="$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$mime")"
grep -q "^MimeType=.*$type;" "$desktop" || fail "desktop entry does not list $type"
# The desktop's own tool must accept the type and map *.tvl to it.
XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" || fail "update-mime-database rejects the MIME XML"
grep -q "^$type:\*\.tvl$" "$prefix/share/mime/globs" || fail "*.tvl is not $type"
echo "installed and checked in $prefix"
