#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tarvoview program's own command line: --help and --version need no display and write
# to stdout; a wrong option is refused with exit code 2 and a message on stderr.
set -uo pipefail
prog="$1"
version="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" --help) || fail "--help exit $?"
grep -q '^Usage: tarvoview' <<<"$out" || fail "--help: $out"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" --version) || fail "--version"
[[ "$out" == "tarvoview $version" ]] || fail "--version: $out"
if [[ -w /dev/full ]]; then
    env -u DISPLAY -u QT_QPA_PLATFORM "$prog" --help >/dev/full 2>/dev/null && fail "--help to a full stdout exits 0"
fi
err=$(QT_QPA_PLATFORM=offscreen "$prog" --frobnicate 2>&1 >/dev/null)
rc=$?
[[ $rc -eq 2 ]] || fail "unknown option: exit $rc"
grep -q '^tarvoview: Unknown option' <<<"$err" || fail "unknown option: $err"
err=$(QT_QPA_PLATFORM=offscreen "$prog" --port /dev/ttyUSB0 2>&1 >/dev/null)
[[ $? -eq 2 ]] || fail "--port path: exit"
echo "1 passed, 0 failed"
