#!/usr/bin/env bash
# Sets up, builds, and validates one QIF document with qif-validate: prints
# the summary and the path of the report.
#
#   scripts/run-sample.sh [SAMPLE.qif [REPORT.xml]]
#
#   SAMPLE.qif  the document to validate (default: the QIF widget results
#               sample, qif3-samples/QIFwidget/WIDGET_QIF_RESULTS.QIF, in
#               the shared folder)
#   REPORT.xml  where the report goes (default: build/<sample name>.report.xml)
#
# The shared folder is ../shared next to this checkout (or next to the one
# it was cloned from), or $ORVEL_SHARED_DIR. The exit status is
# qif-validate's: 0 valid and no rule-check finding, 1 errors or findings,
# 2 no report.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,15s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/shared-dir.sh"
shared="$(find_shared_dir "$root")"
"$root/scripts/setup.sh" --run
"$root/scripts/setup-web.sh" --no-browser
# The first build takes about half a minute; its lines go to a log that is
# shown only when it fails.
echo "run-sample.sh: building in $root/build (log: build/build.log)" >&2
mkdir -p "$root/build"
if ! "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$root/build/build.log" 2>&1; then
  cat "$root/build/build.log" >&2
  echo "run-sample.sh: the build failed (log: $root/build/build.log)" >&2
  exit 2
fi
sample="${1:-$shared/qif3-samples/QIFwidget/WIDGET_QIF_RESULTS.QIF}"
report="${2:-$root/build/$(basename "${sample%.*}").report.xml}"
status=0
"$root/build/cli/qif-validate" "$sample" "$report" || status=$?
exit "$status"
