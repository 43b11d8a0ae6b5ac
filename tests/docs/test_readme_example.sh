#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's simulator example, taken from the README as a reader copies it, downloads from
# the simulated instrument: it waits for the simulator's port before it connects.
set -uo pipefail
readme="$1" cli="$(readlink -f "$2")" sim="$(readlink -f "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The sh block that starts the simulator, with the build paths of this tree and a private
# output file.
awk '/^```sh$/{block=""; inblock=1; next} /^```$/{if (inblock && block ~ /tarvo-sim --logfiles/) print block; inblock=0; next} inblock{block = block $0 "\n"}' \
    "$readme" >"$work/example.sh"
grep -q 'tarvo-cli download' "$work/example.sh" || fail "no simulator example in $readme"
mkdir -p "$work/build/tools/sim"
ln -s "$cli" "$work/build/tools/tarvo-cli"
ln -s "$sim" "$work/build/tools/sim/tarvo-sim"
sed -i "s#/tmp/memory.tvl#$work/memory.tvl#g" "$work/example.sh"
export TARVO_PORT_DIR="$work/ports"
mkdir -p "$TARVO_PORT_DIR"
for run in 1 2 3; do
    rm -f "$work/memory.tvl"
    (cd "$work" && bash example.sh) >"$work/log" 2>&1 || { cat "$work/log"; fail "run $run failed"; }
    "$cli" info "$work/memory.tvl" >/dev/null || fail "run $run wrote no readable file"
done
echo "1 passed, 0 failed"
