#!/bin/bash
# Times the shared QIF samples validated three ways and prints a table:
#   - one qif-validate batch (--report-dir) with its default --jobs,
#   - one qif-validate run per document, one after another,
#   - xmllint --schema and then xsltproc Check.xsl per document, one after
#     another (the schema stage and the rule checks without this project),
# once with every core this shell may use and once pinned to two cores
# (taskset -c 0,1, where the batch then runs --jobs 2).
#
#   bench/batch_timing.sh [--build DIR] [--shared DIR] [--pin CPUS] [--cores-only]
#
# --pin names the two cores of the second row (default 0,1; choose idle
# ones on a machine shared with other work). --cores-only skips that row.
# Wall-clock seconds of one run each; run it twice when the machine is busy.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
shared=$here/../../shared
two_cores=yes
pin_cpus=0,1
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --shared) shared=$2; shift ;;
    --pin) pin_cpus=$2; shift ;;
    --cores-only) two_cores=no ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
exe=$build/cli/qif-validate
resources=$build/resources
samples=$shared/qif3-samples
for need in "$exe" "$resources/QIFApplications/QIFDocument.xsd" "$resources/QIFCheck/Check.xsl" "$samples"; do
  [ -e "$need" ] || { echo "missing $need (build first, or use --build/--shared)" >&2; exit 2; }
done
for tool in xmllint xsltproc taskset; do
  command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <(find "$samples" -type f -iname '*.qif' | LC_ALL=C sort)

# xmllint would fetch the XML Signature schema from the network; the
# catalog points it at the local copy, as the validator's resolver does.
cat > "$work/catalog.xml" <<CATALOG
<?xml version="1.0"?>
<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">
  <system systemId="http://www.w3.org/TR/2002/REC-xmldsig-core-20020212/xmldsig-core-schema.xsd"
          uri="file://$resources/QIFLibrary/xmldsig-core-schema.xsd"/>
</catalog>
CATALOG

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# Each prints its wall-clock seconds; $pin is empty or a taskset prefix.
time_batch() {
  rm -rf "$work/batch"
  local start; start=$(now)
  $pin "$exe" --quiet --report-dir "$work/batch" ${jobs:+--jobs "$jobs"} "$samples" > /dev/null 2>&1 || true
  elapsed "$start"
}
time_separate() {
  local start; start=$(now)
  for f in "${files[@]}"; do $pin "$exe" --quiet "$f" "$work/single.xml" > /dev/null 2>&1 || true; done
  elapsed "$start"
}
time_tools() {
  local start; start=$(now)
  for f in "${files[@]}"; do
    XML_CATALOG_FILES=$work/catalog.xml $pin xmllint --noout --nonet \
      --schema "$resources/QIFApplications/QIFDocument.xsd" "$f" > /dev/null 2>&1 || true
    $pin xsltproc --nonet "$resources/QIFCheck/Check.xsl" "$f" > /dev/null 2>&1 || true
  done
  elapsed "$start"
}

row() {  # label batch separate tools
  awk -v l="$1" -v b="$2" -v s="$3" -v t="$4" \
    'BEGIN { printf "| %s | %.2f s | %.2f s | %.2f s | %.1fx | %.1fx |\n", l, b, s, t, s / b, t / b }'
}

cores=$(nproc)
echo "${#files[@]} documents from $samples"
echo
echo "| cores | batch (--report-dir) | ${#files[@]} separate qif-validate runs | xmllint --schema + xsltproc, one by one | separate / batch | xmllint+xsltproc / batch |"
echo "|---|---|---|---|---|---|"
pin="" jobs=""
b=$(time_batch); s=$(time_separate); t=$(time_tools)
row "$cores (default --jobs $cores)" "$b" "$s" "$t"
if [ "$two_cores" = yes ]; then
  pin="taskset -c $pin_cpus" jobs=2
  b=$(time_batch); s=$(time_separate); t=$(time_tools)
  row "2 (taskset -c $pin_cpus, --jobs 2)" "$b" "$s" "$t"
fi
