#!/bin/bash
# Times the rule-check stylesheet on NIST models with one loop grown long,
# the two edits of the long-loop tests: nist_ctc_01 with N pairs of coedges
# on one edge (Q16 meets one face's coedges on one edge), nist_ftc_06 with
# one edge split into N (X-LO-IT counts one loop's starts and ends), and
# each model unedited. Prints edit, N, size, wall-clock seconds (best of a
# few runs) and the findings of the check the edit is for.
#
#   bench/long_loop_timing.sh [--check CHECK_XSL] [--runs N] [--limit SECONDS]
#                             [--xsltproc PATH] [--shared DIR]
#
# --check times another copy of Check.xsl (an older one, to compare);
# --limit stops a run after that long and prints ">SECONDS" (default 600).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
edits=$here/../tests/stylesheet
check=$here/../resources/QIFCheck/Check.xsl
shared=$here/../../shared
xsltproc=/usr/bin/xsltproc
runs=3
limit=600
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=$2; shift ;;
    --runs) runs=$2; shift ;;
    --limit) limit=$2; shift ;;
    --xsltproc) xsltproc=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
models=$shared/qif3-samples/NISTmodels
if [ ! -d "$models" ]; then
  echo "no NIST models at $models (use --shared DIR)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best wall-clock seconds of $runs runs, or ">limit" once a run is stopped.
seconds() {
  local document=$1 best= t i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$work/time" -f %e timeout "$limit" \
      "$xsltproc" --nonet --huge "$check" "$document" >"$work/out.xml" 2>/dev/null || {
      echo ">$limit"; return; }
    t=$(tail -1 "$work/time")
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  echo "$best"
}

printf '%-14s %6s %9s %9s %s\n' edit N bytes seconds findings
row() {
  local edit=$1 n=$2 model=$3 check_id=$4 document=$work/doc.qif t found
  if [ "$n" = 0 ]; then
    cp "$models/$model" "$document"
  else
    "$xsltproc" --nonet --param n "$n" "$edits/$edit.xsl" "$models/$model" >"$document"
  fi
  t=$(seconds "$document")
  found=-
  case $t in
    '>'*) ;;
    *) found="$(grep -o "check=\"$check_id\"" "$work/out.xml" | wc -l) $check_id" ;;
  esac
  printf '%-14s %6s %9d %9s %s\n' "$edit" "$n" "$(stat -c %s "$document")" "$t" "$found"
}
for n in 0 100 200 1000 4000; do row add_coedge_pairs "$n" nist_ctc_01_asme1_ap242.qif Q16; done
for n in 0 1000 4000 10000 40000; do row split_first_edge "$n" nist_ftc_06_asme1_ap242.qif X-LO-IT; done
