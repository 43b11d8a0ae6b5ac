#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The examples of the tarvo-cli manual page, taken from the page as a reader copies them, run
# one after the other against the simulated instrument (its port in place of the page's): each
# exits 0 and gives what the page says.
set -uo pipefail
page="$1" cli="$(readlink -f "$2")" sim="$(readlink -f "$3")"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The command line of each example: the .B line after a .TP, with the roff escapes undone.
sed -n '/^\.SH EXAMPLES/,/^\.SH SEE/p' "$page" |
    awk '/^\.TP/ { getline; if ($0 ~ /^\.B /) print substr($0, 4) }' |
    sed -e 's/\\-/-/g' -e 's/\\(dq/"/g' >"$work/examples"
[[ $(wc -l <"$work/examples") -ge 4 ]] || fail "no examples in $page"

export TARVO_PORT_DIR="$work/ports"
mkdir -p "$TARVO_PORT_DIR" "$work/bin"
ln -s "$cli" "$work/bin/tarvo-cli"
exec {fd}< <("$sim" --logfiles 3 --samples 600 --measurands 2)
pids+=($!)
read -r device com <&"$fd" || fail "the simulator did not start"

n=0
while IFS= read -r example; do
    n=$((n + 1))
    line="$(sed -E "s#--port [^ ]+#--port $device#" <<<"$example")"
    (cd "$work" && PATH="$work/bin:$PATH" bash -c "$line") >"$work/out$n" 2>"$work/err$n"
    rc=$?
    [[ $rc -eq 0 ]] || { cat "$work/err$n"; fail "example $n exits $rc: $example"; }
    case "$example" in
    *" download "*)
        [[ "$("$cli" info "$work/well7.tvl")" == *$'\nLogfiles: 3\n'* ]] ||
            fail "$example: no recording of three logfiles" ;;
    *" export "*)
        [[ $(wc -l <"$work/out$n") -eq 10 ]] || fail "$example: not ten lines"
        grep -q ';-\?[0-9][0-9]*\.[0-9][0-9]*' "$work/out$n" ||
            { cat "$work/out$n"; fail "$example: no values with decimal points"; } ;;
    *" picture "*)
        head -c 5 "$work/well7.svg" | grep -q '<?xml' || fail "$example: no SVG" ;;
    *" holdtest "*)
        # The site's one file, evaluated (0 or 3), its result beside it.
        grep -qx 'well7.tvl [03]' "$work/out$n" || { cat "$work/out$n" "$work/err$n"; fail "$example: no exit code of a test"; }
        grep -q '"result": "\(not \)\?passed"' "$work/well7.json" || fail "$example: no JSON result" ;;
    *" stats "*)
        grep -q '"points":' "$work/out$n" || { cat "$work/out$n"; fail "$example: no JSON"; } ;;
    *) fail "an example this test does not know: $example" ;;
    esac
    # Pictures and statistics say nothing on success.
    if [[ "$example" == *" picture "* || "$example" == *" stats "* ]] && [[ -s "$work/err$n" ]]; then
        cat "$work/err$n"
        fail "$example: messages"
    fi
done <"$work/examples"
echo "$n passed, 0 failed"
