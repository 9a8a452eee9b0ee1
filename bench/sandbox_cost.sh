#!/bin/bash
# The sandbox's cost per run of the rule-check tool (bench/sandbox_cost.cpp):
# many runs of xsltproc on one small sample, unconfined and confined in turn.
#
#   bench/sandbox_cost.sh [BUILD_DIR] [RUNS]    (default: build/, 300 runs)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-300}
source "$here/../scripts/shared-dir.sh"
shared=$(find_shared_dir "$here/..")
# The smallest sample, so that the sandbox's share is as large as it gets.
sample=$(find "$shared/qif3-samples" -type f -iname '*.qif' -printf '%s %p\n' | sort -n | head -1 | cut -d' ' -f2-)
"$build/bench/sandbox_cost" "$build/resources" "$sample" "$runs"
