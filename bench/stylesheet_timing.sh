#!/bin/bash
# Times the rule-check stylesheet under xsltproc, one document at a time,
# and prints file, size and the best wall-clock time of a few runs.
#
#   bench/stylesheet_timing.sh [--all] [--runs N] [--xsltproc PATH] [--shared DIR]
#
# Default: the NIST models, the largest samples; --all: every sample
# document. The checks are meant to stay about linear in the document, so
# seconds per megabyte should be much the same on every row.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../resources/QIFCheck/Check.xsl
shared=$here/../../shared
xsltproc=/usr/bin/xsltproc
runs=3
all=no
while [ $# -gt 0 ]; do
  case $1 in
    --all) all=yes ;;
    --runs) runs=$2; shift ;;
    --xsltproc) xsltproc=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
samples=$shared/qif3-samples
if [ ! -d "$samples" ]; then
  echo "no sample folder at $samples (use --shared DIR)" >&2
  exit 2
fi

if [ "$all" = yes ]; then
  mapfile -t files < <(find "$samples" -type f \( -iname '*.qif' \) | sort)
else
  mapfile -t files < <(find "$samples/NISTmodels" -type f -iname '*.qif' | sort)
fi

TIMEFORMAT=%R
printf '%-60s %10s %9s %8s %9s\n' file bytes seconds s/MB findings
for f in "${files[@]}"; do
  best=
  for ((i = 0; i < runs; i++)); do
    t=$( { time "$xsltproc" --nonet "$check" "$f" >/tmp/stylesheet_timing.$$ 2>/dev/null; } 2>&1 )
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  size=$(stat -c %s "$f")
  findings=$(grep -c '<Error>' /tmp/stylesheet_timing.$$ || true)
  printf '%-60s %10d %9.3f %8.3f %9d\n' "${f#"$samples"/}" "$size" "$best" \
    "$(awk "BEGIN { print $best / ($size / 1048576) }")" "$findings"
done
rm -f /tmp/stylesheet_timing.$$
