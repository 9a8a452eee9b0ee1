#!/bin/bash
# Times the rule-check stylesheet under xsltproc, one document at a time,
# against a bare identity pass over the same document, and prints file,
# size, both times (best of a few runs), their ratio and the findings.
#
#   bench/stylesheet_timing.sh [--all] [--runs N] [--instructions]
#                              [--check CHECK_XSL] [--xsltproc PATH]
#                              [--shared DIR]
#
# Default: the NIST models, the largest samples; --all: every sample
# document. Both runs use the options the library gives the tool
# (--nonet --huge). --instructions counts executed instructions under
# valgrind (callgrind) instead of timing: slow, but the same on a busy
# machine, where wall-clock ratios of runs this short are noisy. --check
# measures another copy of Check.xsl (an older one, to compare).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../resources/QIFCheck/Check.xsl
shared=$here/../../shared
xsltproc=/usr/bin/xsltproc
runs=5
all=no
measure=time
while [ $# -gt 0 ]; do
  case $1 in
    --all) all=yes ;;
    --runs) runs=$2; shift ;;
    --instructions) measure=instructions ;;
    --check) check=$2; shift ;;
    --xsltproc) xsltproc=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
samples=$shared/qif3-samples
if [ ! -d "$samples" ]; then
  echo "no sample folder at $samples (use --shared DIR)" >&2
  exit 2
fi
if [ "$measure" = instructions ] && ! command -v valgrind >/dev/null; then
  echo "--instructions needs valgrind" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/identity.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="@* | node()">
    <xsl:copy><xsl:apply-templates select="@* | node()"/></xsl:copy>
  </xsl:template>
</xsl:stylesheet>
XSL

if [ "$all" = yes ]; then
  mapfile -t files < <(find "$samples" -type f -iname '*.qif' | sort)
else
  mapfile -t files < <(find "$samples/NISTmodels" -type f -iname '*.qif' | sort)
fi

# Seconds (best of $runs, wall clock) or million instructions of one run.
cost() {
  local stylesheet=$1 document=$2 out=$3
  if [ "$measure" = instructions ]; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      "$xsltproc" --nonet --huge "$stylesheet" "$document" 2>&1 >"$out" |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{ printf "%.0f", $1 / 1e6 }'
    return
  fi
  local best= t i
  TIMEFORMAT=%R
  for ((i = 0; i < runs; i++)); do
    t=$( { time "$xsltproc" --nonet --huge "$stylesheet" "$document" >"$out" 2>/dev/null; } 2>&1 )
    if [ -z "$best" ] || awk "BEGIN { exit !($t < $best) }"; then best=$t; fi
  done
  echo "$best"
}

if [ "$measure" = instructions ]; then unit=Minstr; else unit=seconds; fi
printf '%-52s %9s %10s %10s %6s %9s\n' file bytes "identity" "checks" ratio findings
printf '%-52s %9s %10s %10s %6s %9s\n' "" "" "($unit)" "($unit)" "" ""
for f in "${files[@]}"; do
  base=$(cost "$work/identity.xsl" "$f" "$work/identity.xml")
  full=$(cost "$check" "$f" "$work/report.xml")
  size=$(stat -c %s "$f")
  findings=$(grep -o '<Error ' "$work/report.xml" | wc -l)
  printf '%-52s %9d %10s %10s %6.1f %9d\n' "${f#"$samples"/}" "$size" "$base" "$full" \
    "$(awk "BEGIN { print $full / $base }")" "$findings"
done
