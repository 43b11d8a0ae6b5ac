#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each folder of src/ is one layer and uses only the layers below it: every #include "x/..."
# of a folder's files must name the folder itself or one of the layers it may use.
# Usage: check_layers.sh SRC_DIR
set -u
src=${1:?usage: check_layers.sh SRC_DIR}
declare -A allowed=(
    [protocol]="protocol"
    [logdata]="logdata protocol"
    [messages]="messages"
    [serial]="serial protocol"
    [device]="device serial logdata protocol messages"
    [view]="view logdata protocol messages"
    [app]="app device view serial logdata protocol messages"
)
status=0
for dir in "$src"/*/; do
    layer=$(basename "$dir")
    if [[ -z ${allowed[$layer]+set} ]]; then
        echo "src/$layer: a folder of no known layer"
        status=1
        continue
    fi
    while IFS= read -r hit; do
        used=${hit#*#include \"}
        used=${used%%/*}
        if [[ " ${allowed[$layer]} " != *" $used "* ]]; then
            echo "${hit#"$src"/}: $layer may not use $used"
            status=1
        fi
    done < <(grep -HnE '^\s*#\s*include\s+"[A-Za-z_]+/' "$dir"* 2>/dev/null)
done
exit $status
