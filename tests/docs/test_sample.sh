#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shipped samples/demo.tvl is exactly what "tarvo-cli make-demo" writes today.
set -euo pipefail
cli="$1"
sample="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$cli" make-demo "$work/demo.tvl"
if ! cmp "$work/demo.tvl" "$sample"; then
    echo "FAIL: $sample differs from what tarvo-cli make-demo writes; make it again with" >&2
    echo "  tarvo-cli make-demo samples/demo.tvl" >&2
    exit 1
fi
echo "1 passed, 0 failed"
