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
grep -qx 'Exec=tarvoview %F' "$desktop" || fail "desktop entry does not pass the files"
[[ -f "$prefix/share/icons/hicolor/scalable/apps/tarvoview.svg" ]] || fail "no icon"
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/tarvoview.svg" || fail "icon not XML"

mime="$prefix/share/mime/packages/tarvoview.xml"
xmllint --noout "$mime" || fail "MIME XML not well-formed"
type="$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$mime")"
grep -q "^MimeType=.*$type;" "$desktop" || fail "desktop entry does not list $type"
# The install itself has run the desktop's tool, which maps *.tvl to the type.
[[ -f "$prefix/share/mime/globs" ]] || fail "the install did not update the MIME database"
grep -q "^$type:\*\.tvl$" "$prefix/share/mime/globs" || fail "*.tvl is not $type"

# The manual pages are installed and render without a warning.
for page in tarvoview tarvo-cli tarvo-sim; do
    man1="$prefix/share/man/man1/$page.1"
    [[ -f "$man1" ]] || fail "no manual page $page(1)"
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man1" 2>&1 >/dev/null)" ||
        fail "man cannot render $page(1)"
    [[ -z "$warnings" ]] || fail "$page(1): $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man1" 2>/dev/null | grep -q "^EXIT STATUS" ||
        fail "$page(1) has no EXIT STATUS section"
done
echo "installed and checked in $prefix"
