#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The script of the scripting guide, taken from the help page as a reader copies it, downloads
# two simulated instruments into one file each; a port that is missing is reported, and the
# script's exit code says so.
set -uo pipefail
page="$1" cli="$2" sim="$3"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The <pre id="download-all"> block of the page, with its entities decoded.
sed -n '/<pre id="download-all">/,/<\/pre>/p' "$page" |
    sed -e 's/<pre id="download-all">//' -e 's/<\/pre>//' \
        -e 's/&gt;/>/g' -e 's/&lt;/</g' -e 's/&amp;/\&/g' >"$work/download-all.sh"
head -1 "$work/download-all.sh" | grep -q '^#!/usr/bin/env bash' || fail "no script in $page"

export TARVO_PORT_DIR="$work/ports"
mkdir -p "$TARVO_PORT_DIR" "$work/bin"
ln -s "$cli" "$work/bin/tarvo-cli"
devices=()
for n in 1 2; do
    exec {fd}< <("$sim" --logfiles "$n" --samples 600 --measurands 2 --serial "$((1000 + n))")
    pids+=($!)
    read -r device com <&"$fd" || fail "simulator $n did not start"
    devices+=("$device")
done

# Both instruments: exit 0, one file each, named after the port, holding that instrument's data.
PATH="$work/bin:$PATH" PORTS="${devices[*]}" OUT="$work/out" bash "$work/download-all.sh" \
    >"$work/log" 2>&1 || { cat "$work/log"; fail "the script failed with two instruments"; }
for i in 0 1; do
    file="$work/out/$(basename "${devices[$i]}").tvl"
    [[ -s "$file" ]] || fail "no file $file"
    "$cli" info "$file" | grep -q "$((1001 + i))" || fail "$file does not hold instrument $((1001 + i))"
done

# A path that is no port is not read, the other ports still are, and the script exits 1.
touch "$work/not-a-port"
PATH="$work/bin:$PATH" PORTS="$work/not-a-port ${devices[1]}" OUT="$work/out3" \
    bash "$work/download-all.sh" >"$work/log3" 2>&1
rc=$?
[[ $rc -eq 1 ]] || { cat "$work/log3"; fail "a port that cannot be read gives exit $rc"; }
grep -q "NOT READ\|INCOMPLETE" "$work/log3" || fail "the unread port is not reported"
[[ -s "$work/out3/$(basename "${devices[1]}").tvl" ]] || fail "the other port was not read"

# The hold test of a site: the demo recording's pressure falls by about 1.4 bar from 09:31 to
# 09:33. Every file passed (exit 0) with a JSON result beside it; one that did not pass or could
# not be read is listed and the script exits 1.
sed -n '/<pre id="holdtest-site">/,/<\/pre>/p' "$page" |
    sed -e 's/<pre id="holdtest-site">//' -e 's/<\/pre>//' \
        -e 's/&gt;/>/g' -e 's/&lt;/</g' -e 's/&amp;/\&/g' >"$work/holdtest-site.sh"
head -1 "$work/holdtest-site.sh" | grep -q '^#!/usr/bin/env bash' || fail "no hold test script in $page"
mkdir -p "$work/site"
"$cli" make-demo "$work/site/a.tvl" && cp "$work/site/a.tvl" "$work/site/b.tvl" || fail "no demo files"
site() {
    PATH="$work/bin:$PATH" bash "$work/holdtest-site.sh" "$work/site" 2026-03-14T09:31 2026-03-14T09:33 "$1" \
        >"$work/site.log" 2>&1
}
site 2 || { cat "$work/site.log"; fail "the site did not pass with an allowed drop of 2 bar"; }
for f in a b; do
    grep -q '"result": "passed"' "$work/site/$f.json" || fail "no result for $f.tvl"
done
site 0.5
rc=$?
[[ $rc -eq 1 ]] || { cat "$work/site.log"; fail "a site that did not pass gives exit $rc"; }
[[ $(grep -c '^NOT PASSED' "$work/site.log") -eq 2 ]] || { cat "$work/site.log"; fail "not passed files not listed"; }
echo "no logfile" >"$work/site/c.tvl"
site 2
rc=$?
[[ $rc -eq 1 ]] || { cat "$work/site.log"; fail "an unreadable file gives exit $rc"; }
grep -q "NOT TESTED $work/site/c.tvl" "$work/site.log" || { cat "$work/site.log"; fail "the unreadable file is not reported"; }
echo "2 passed, 0 failed"
