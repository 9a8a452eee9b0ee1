#!/usr/bin/env bash
# Sets up, builds, and validates one sample QIF document: prints the summary
# and the path of the report.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/shared-dir.sh"
shared="$(find_shared_dir "$root")"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
sample="${1:-$shared/qif3-samples/QIFwidget/WIDGET_QIF_RESULTS.QIF}"
report="${2:-$root/build/$(basename "${sample%.*}").report.xml}"
status=0
"$root/build/cli/qif-validate" "$sample" "$report" || status=$?
if [ -f "$report" ]; then echo "Report: $report"; fi
exit "$status"
