#!/bin/bash
# What qif-validate's checks of the resources folder cost, and when they
# are paid: the stylesheet check runs before every validation, the schema
# set is compiled only behind a report that shows schema errors. Prints the
# best wall-clock time of a few runs per row.
#
#   bench/resource_checks.sh [--build DIR] [--runs N] [--shared DIR]
#
# DIR is a build tree (default: build/ of this checkout).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
shared=$here/../../shared
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --runs) runs=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
tool=$build/cli/qif-validate
resources=$build/resources
sample=$shared/qif3-samples/QIFwidget/WIDGET_QIF_RESULTS.QIF
for f in "$tool" "$resources/QIFCheck/Check.xsl" "$sample"; do
  [ -e "$f" ] || { echo "missing: $f (use --build / --shared)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One broken reference: a schema error, so that the set is compiled too.
sed '0,/<DatumDefinitionId>19</s//<DatumDefinitionId>9999</' "$sample" > "$work/error.qif"

best() {  # best of $runs wall-clock times of the command, in seconds
  local best="" t
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

printf '| %-62s | %8s |\n' "what" "best (s)"
printf '|%s|%s|\n' "$(printf -- '-%.0s' $(seq 64))" "$(printf -- '-%.0s' $(seq 10))"
row() { printf '| %-62s | %8s |\n' "$1" "$2"; }
row "stylesheet check alone (xsltproc --nonet Check.xsl Check.xsl)" \
    "$(best /usr/bin/xsltproc --nonet "$resources/QIFCheck/Check.xsl" "$resources/QIFCheck/Check.xsl")"
row "qif-validate, clean sample (no schema-set check)" "$(best "$tool" "$sample" "$work/r.xml")"
row "qif-validate, sample with a schema error (+ schema-set check)" "$(best "$tool" "$work/error.qif" "$work/r.xml")"
