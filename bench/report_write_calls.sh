#!/bin/bash
# Counts the write() calls that reach the report file, for reports of a
# few sizes, and prints findings, report size and write() calls per row.
#
#   bench/report_write_calls.sh [--cli PATH] [--shared DIR] [FINDINGS...]
#
# The rule-check tool is a stand-in that prints FINDINGS format findings
# (default 1000 10000 30000), so the report's size is chosen; the schema
# stage reads a small sample plan. Needs strace.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cli=$here/../build/cli/qif-validate
shared=$here/../../shared
counts=()
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown argument: $1" >&2; exit 2 ;;
    *) counts+=("$1") ;;
  esac
  shift
done
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 30000)
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 2; }
document=$shared/qif3-samples/Plans/simplePlan.QIF
[ -f "$document" ] || { echo "no sample plan at $document (use --shared DIR)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools/bin" "$work/out"
printf '#!/bin/sh\ncat "$(dirname "$0")/output.xml"\n' > "$work/tools/bin/xsltproc"
chmod +x "$work/tools/bin/xsltproc"

printf '%10s %12s %14s\n' findings report_bytes write_calls
for n in "${counts[@]}"; do
  {
    echo '<?xml version="1.0"?>'
    echo '<CheckReport><CheckFormat>'
    for ((i = 0; i < n; i++)); do
      echo "<Error><Report>Unresolved reference to id $i (S-RF-UN)</Report><Node>/QIFDocument/Product/PartSet/Part[$i]/Features{$i}</Node></Error>"
    done
    echo '</CheckFormat><CheckQuality/><CheckSemantic/></CheckReport>'
  } > "$work/tools/bin/output.xml"
  rm -f "$work/out/report.xml"
  # -y names each descriptor's file: every write into the report's folder
  # is a write of the report (through its temporary file).
  strace -f -y -e trace=write -o "$work/trace" "$cli" --quiet --tools-dir "$work/tools" \
    "$document" "$work/out/report.xml" >/dev/null 2>&1 || true
  calls=$(grep -c "write([0-9]*<$work/out/" "$work/trace" || true)
  printf '%10s %12s %14s\n' "$n" "$(stat -c %s "$work/out/report.xml" 2>/dev/null || echo none)" "$calls"
done
