#!/bin/bash
# Whole runs of qif-validate (both stages, report written) on generated
# models of 100 and 500 MB, side by side with `xmllint --noout --schema`
# followed by `xsltproc Check.xsl` (the same two jobs done by the libxml2
# tools), and one ordinary run (the NIST model nist_ftc_06) for the host's
# memory. The models repeat nist_ftc_06's B-rep with fresh ids
# (bench/make_large_model.py) and are made once into a cache folder (--cache,
# by default $XDG_CACHE_HOME/orvel-large-models, never the repository) and
# reused; a document of N vertices that no edge uses (N quality findings,
# --vertices, 40,000 by default; 0 leaves it out) is made at run time.
#
#   bench/large_model_run.sh [--sizes "100 500"] [--vertices N] [--build DIR] [--shared DIR] [--cache DIR]
#
# One run of each command per file, each a fresh process. Columns:
#   qif-validate  wall-clock seconds of the whole run
#   host MiB      the qif-validate process's own peak RSS (VmHWM, read from
#                 /proc every 50 ms while it runs, so the last 50 ms may be
#                 missed); the tool runs in a child process of its own
#   lib MiB       the same run through the library alone (build/bench/
#                 library_run: QIFValidator::Validate, own peak RSS), without
#                 the command-line host's summary and renderers
#   child MiB     the larger peak RSS of qif-validate and the rule-check
#                 tool it ran (GNU time); the tool's whenever it is above
#                 host MiB
#   report MB     size of the written report
#   limit MiB     2 x the ordinary run's host peak + the report's size
#   xmllint, xsltproc  their wall-clock seconds; pair MiB the larger peak
#   ratio         qif-validate / (xmllint + xsltproc)
#
# xmllint gets an offline copy of the schema set whose xmldsig import
# names the copy of xmldsig-core-schema.xsd shipped in QIFLibrary/: the
# shipped import is a URL, and nothing here reaches the network (--nonet).
# The generated models need several GB of memory in xsltproc and xmllint
# (about 2 GB each at 100 MB, growing linearly).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/..
build=$source_dir/build
shared=$source_dir/../shared
sizes="100 500"
vertices=40000
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvel-large-models
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift ;;
    --vertices) vertices=$2; shift ;;
    --build) build=$2; shift ;;
    --shared) shared=$2; shift ;;
    --cache) cache=$2; shift ;;
    -h|--help) sed -n '2,31p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
qif_validate=$build/cli/qif-validate
library_run=$build/bench/library_run
check=$source_dir/resources/QIFCheck/Check.xsl
samples=$shared/qif3-samples
schema=$shared/qif3
for program in "$qif_validate" "$library_run"; do
  [ -x "$program" ] || { echo "missing $program: build the project first (cmake --build $build)" >&2; exit 2; }
done
for tool in xmllint xsltproc python3; do
  command -v $tool >/dev/null || { echo "missing $tool (Debian: libxml2-utils, xsltproc, python3)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian: time) for peak memory" >&2; exit 2; }
[ -d "$samples" ] && [ -d "$schema" ] || { echo "no shared folder at $shared (use --shared DIR)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$schema/QIFApplications" "$schema/QIFLibrary" "$work/"
chmod -R u+w "$work"
sed -i 's#schemaLocation="http://www.w3.org/TR/2002/REC-xmldsig-core-20020212/xmldsig-core-schema.xsd"#schemaLocation="../QIFLibrary/xmldsig-core-schema.xsd"#' \
  "$work/QIFApplications/QIFDocument.xsd"
grep -q 'schemaLocation="../QIFLibrary/xmldsig-core-schema.xsd"' "$work/QIFApplications/QIFDocument.xsd" ||
  { echo "could not point the schema copy's xmldsig import at the local file" >&2; exit 2; }

model=$samples/NISTmodels/nist_ftc_06_asme1_ap242.qif

# timed OUT command...: runs the command with standard output to OUT and
# prints "milliseconds tree-peak-KiB".
timed() {
  local out=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >"$out" 2>/dev/null || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/rss")"
}

# validate FILE: runs qif-validate on FILE and prints "milliseconds
# tree-peak-KiB host-peak-KiB".
validate() {
  local file=$1
  local start end pid peak=0 hwm
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$qif_validate" --quiet --timeout 604800 "$file" "$work/report.xml" \
    >/dev/null 2>&1 &
  pid=$!
  # The child of GNU time is qif-validate.
  local host=
  while kill -0 "$pid" 2>/dev/null; do
    [ -n "$host" ] || host=$(pgrep -P "$pid" -x qif-validate || true)
    if [ -n "$host" ]; then
      hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$host/status" 2>/dev/null || true)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    fi
    sleep 0.05
  done
  wait "$pid" || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/rss") $peak"
}

mib() { awk -v v="$1" 'BEGIN { printf "%.0f", v / 1024 }'; }
seconds() { awk -v v="$1" 'BEGIN { printf "%.1f", v / 1000 }'; }

read -r _ _ ordinary_host < <(validate "$model")
[ -s "$work/report.xml" ] || { echo "qif-validate wrote no report for $model" >&2; exit 1; }

printf '%-28s %6s | %12s %8s %7s %9s %9s %9s | %8s %8s %8s %8s | %5s\n' \
  file MB qif-validate host-MiB lib-MiB child-MiB report-MB limit-MiB xmllint xsltproc pair-s pair-MiB ratio
files=("$model")
if [ "$vertices" -gt 0 ]; then
  # Vertex ids 2 .. N + 1, all at point 1, on no edge.
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<QIFDocument xmlns="http://qifstandards.org/xsd/qif3" versionQIF="3.0.0" idMax="%d">\n' "$((vertices + 1))"
    printf '<QPId>7f3e9a4c-1b2d-4e5f-8a9b-0c1d2e3f4a5b</QPId>\n<Product><GeometrySet><PointSet n="1"><Point id="1"><XYZ>0 0 0</XYZ></Point></PointSet></GeometrySet><TopologySet><VertexSet n="%d">\n' "$vertices"
    seq 2 "$((vertices + 1))" | awk '{ print "<Vertex id=\"" $1 "\"><Point><Id>1</Id></Point></Vertex>" }'
    printf '</VertexSet></TopologySet></Product>\n</QIFDocument>\n'
  } >"$work/unused_vertices_${vertices}.qif"
  files+=("$work/unused_vertices_${vertices}.qif")
fi
mkdir -p "$cache"
for mb in $sizes; do
  generated=$cache/generated_${mb}MB.qif
  if [ ! -s "$generated" ] || [ "$generated" -ot "$here/make_large_model.py" ]; then
    python3 "$here/make_large_model.py" "$model" "$mb" "$generated.part" && mv "$generated.part" "$generated"
  fi
  files+=("$generated")
done
for f in "${files[@]}"; do
  rm -f "$work/report.xml"
  read -r own_ms own_tree own_host < <(validate "$f")
  report_bytes=$(stat -c %s "$work/report.xml" 2>/dev/null || echo 0)
  [ "$report_bytes" -gt 0 ] || echo "qif-validate wrote no report for $f" >&2
  rm -f "$work/report.xml"
  read -r _ lib_kib < <("$library_run" "$f" "$work/report.xml" 2>/dev/null || echo "0 0")
  rm -f "$work/report.xml"
  read -r xl_ms xl_kib < <(timed /dev/null xmllint --noout --nonet --schema "$work/QIFApplications/QIFDocument.xsd" "$f")
  read -r xs_ms xs_kib < <(timed /dev/null xsltproc --nonet "$check" "$f")
  pair_ms=$((xl_ms + xs_ms))
  pair_kib=$((xl_kib > xs_kib ? xl_kib : xs_kib))
  limit_kib=$(awk -v o="$ordinary_host" -v r="$report_bytes" 'BEGIN { printf "%.0f", 2 * o + r / 1024 }')
  name=${f#"$samples"/NISTmodels/}
  name=${name#"$work"/}
  name=${name#"$cache"/}
  printf '%-28s %6.1f | %12s %8s %7s %9s %9.1f %9s | %8s %8s %8s %8s | %5s\n' \
    "$name" "$(awk -v b="$(stat -c %s "$f")" 'BEGIN { print b / 1e6 }')" \
    "$(seconds "$own_ms")" "$(mib "$own_host")" "$(mib "$lib_kib")" "$(mib "$own_tree")" \
    "$(awk -v b="$report_bytes" 'BEGIN { print b / 1e6 }')" "$(mib "$limit_kib")" \
    "$(seconds "$xl_ms")" "$(seconds "$xs_ms")" "$(seconds "$pair_ms")" "$(mib "$pair_kib")" \
    "$(awk -v a="$own_ms" -v b="$pair_ms" 'BEGIN { printf "%.2f", a / b }')"
done
echo "one run each, fresh processes; host-MiB of the ordinary run (first run of nist_ftc_06): $(mib "$ordinary_host")"
