#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of scripts/run and scripts/test: Debian packages and the CMake build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Everything the build, the tests and the program need on a fresh Debian 12 machine.
PACKAGES=(
    cmake ninja-build g++ pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    libqcustomplot-dev libqcustomplot2.1-qt6
    libudev-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth poppler-utils emf2svg libwmf-bin
    qt6-svg-dev desktop-file-utils libxml2-utils shared-mime-info man-db
    qt6-translations-l10n
)

ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing missing packages: ${missing[*]}" >&2
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
    fi
}

# build_tree DIR [extra cmake args...]: configure when needed, then build everything, at the
# niceness BUILD_NICE when it is set.
# ccache is used where installed; it caches a compilation with precompiled headers only with
# this sloppiness, which the launcher passes on whoever runs the build afterwards.
build_tree() {
    local dir="$1"
    shift
    if command -v ccache >/dev/null; then
        set -- "-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache" "$@"
    fi
    if [[ ! -f "$dir/build.ninja" ]]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
    fi
    nice -n "${BUILD_NICE:-0}" cmake --build "$dir" -j"$(nproc)" >&2
}
