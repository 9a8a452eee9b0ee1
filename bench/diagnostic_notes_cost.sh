#!/bin/bash
# What the notes beside schema diagnostics cost: the schema stage with notes
# (the default) and without (ORVEL_QIF_DIAGNOSTIC_NOTES=0) on the largest
# NIST model (valid: no diagnostic, so no note) and on a copy of a plan
# sample with 9,990 Standard elements whose organization is misspelt (9,990
# enumeration errors, each noted with the allowed values and a
# did-you-mean), and on a copy with 4,995 Standard elements whose Designator
# is misspelt (9,990 errors: the undeclared element and its parent's content
# model, each noted with the elements allowed there, tried on the parent's
# content model), both made at run time.
#
#   bench/diagnostic_notes_cost.sh [--runs N] [--build DIR] [--shared DIR]
#
# Each cell: the median of N rounds (default 5) of a fresh process running
# the stage 5 times in a row; rounds interleave the two settings.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=5
build=$here/../build
shared=$here/../../shared
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --shared) shared=$2; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--build DIR] [--shared DIR]" >&2; exit 2 ;;
    esac
done
stage=$build/bench/schema_stage
qif=$build/resources
[ -x "$stage" ] || { echo "no $stage: build with benchmarks on" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valid=$shared/qif3-samples/NISTmodels/nist_ftc_06_asme1_ap242.qif
errors=$work/enumeration_errors.qif
typos=$work/element_typos.qif
/usr/bin/python3 - "$shared/qif3-samples/Plans/simplePlan.QIF" "$errors" "$typos" <<'PY'
import sys
text = open(sys.argv[1]).read()
block = ('    <Standard id="%d">\n      <Organization>\n        <StandardsOrganizationEnum>%s'
         '</StandardsOrganizationEnum>\n      </Organization>\n      <%s>Y14.5</%s>\n    </Standard>\n')
marker = "  </StandardsDefinitions>"
for path, count, organization, designator in ((sys.argv[2], 9990, "ASNE", "Designator"),
                                              (sys.argv[3], 4995, "ASME", "Designatr")):
    extra = "".join(block % (900000 + i, organization, designator, designator) for i in range(count))
    open(path, "w").write(text.replace(marker, extra + marker, 1))
PY

seconds() {  # NOTES DOCUMENT -> wall seconds of one process running the stage 5 times
    local start end
    start=$(date +%s.%N)
    ORVEL_QIF_DIAGNOSTIC_NOTES=$1 "$stage" "$qif" "$2" 5 >"$work/out.$1"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-28s %10s %12s %12s %8s\n' document diagnostics "notes off s" "notes on s" "on/off"
for doc in "$valid" "$errors" "$typos"; do
    : >"$work/off"; : >"$work/on"
    for ((r = 0; r < runs; r++)); do
        seconds 0 "$doc" >>"$work/off"
        seconds 1 "$doc" >>"$work/on"
    done
    off=$(median <"$work/off"); on=$(median <"$work/on")
    count=$(awk '{print $1 + $2 + $3}' "$work/out.1")
    printf '%-28s %10s %12.3f %12.3f %8.3f\n' "$(basename "$doc")" "$count" "$off" "$on" "$(echo "$on / $off" | bc -l)"
done
