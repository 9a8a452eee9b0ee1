#!/bin/bash
# One table with the four speed targets' figures, from one run side by side
# with the peers (hyperfine medians of fresh processes, warm caches):
#   1. start-up: the whole run on each small sample, against
#      `xmllint --noout --schema` then `xsltproc Check.xsl` (goal: at most
#      40 ms and at most 0.5 of the peers);
#   2. the schema stage on a generated model (default 100 MB) against the
#      XML library's bare scan of it (bench/bare_scan.cpp; goal: at most 5x);
#   3. the 58 samples as one batch with --jobs 1 and --jobs J (default 15),
#      and as 58 separate runs under `xargs -P J` (goals: at least 10x over
#      --jobs 1, at least 1.5x faster than xargs);
#   4. the whole run on each NIST model against the peers (goal: at most 0.5).
#
#   bench/perf_targets.sh [--runs N] [--large-mb MB] [--jobs J] [--build DIR] [--shared DIR]
#                         [--targets LIST]
#
# --targets takes the targets to run, comma-separated (default 1,2,3,4).
#
# xmllint gets an offline copy of the schema set (its xmldsig import
# pointed at the shipped local copy). Needs hyperfine, xmllint, xsltproc.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/..
build=$source_dir/build
shared=$source_dir/../shared
runs=10
large_mb=100
jobs=15
targets=1,2,3,4
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --large-mb) large_mb=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --build) build=$2; shift ;;
    --shared) shared=$2; shift ;;
    --targets) targets=$2; shift ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
qif_validate=$build/cli/qif-validate
schema_stage=$build/bench/schema_stage
bare_scan=$build/bench/bare_scan
check=$source_dir/resources/QIFCheck/Check.xsl
samples=$shared/qif3-samples
schema=$shared/qif3
stage_qif=$build/resources
for needed in "$qif_validate" "$schema_stage" "$bare_scan"; do
  [ -x "$needed" ] || { echo "missing $needed: build the project first" >&2; exit 2; }
done
for tool in hyperfine xmllint xsltproc python3; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$schema/QIFApplications" "$schema/QIFLibrary" "$work/"
chmod -R u+w "$work"
sed -i 's#schemaLocation="http://www.w3.org/TR/2002/REC-xmldsig-core-20020212/xmldsig-core-schema.xsd"#schemaLocation="../QIFLibrary/xmldsig-core-schema.xsd"#' \
  "$work/QIFApplications/QIFDocument.xsd"
xsd=$work/QIFApplications/QIFDocument.xsd

# median NAME: the median seconds of the hyperfine result NAME.json.
median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/$1.json"; }
# time NAME RUNS COMMAND: hyperfine, fresh processes, results kept as NAME.
time_it() {
  local name=$1 count=$2
  shift 2
  hyperfine -N -i -w 1 -r "$count" --export-json "$work/$name.json" "$@" >/dev/null 2>&1
}
rows=$work/rows
: >"$rows"
row() { echo "$*" >>"$rows"; }
wanted() { case ",$targets," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

peer_pair() {  # the peers on one document, one shell line
  echo "sh -c 'xmllint --noout --nonet --schema $xsd \"\$0\" 2>/dev/null; xsltproc --nonet --huge $check \"\$0\" >/dev/null 2>&1' $1"
}

whole_vs_peers() {  # target label file
  local target=$1 label=$2 file=$3
  time_it own "$runs" "$qif_validate $file $work/report.xml"
  time_it peers "$runs" "$(peer_pair "$file")"
  local own peers
  own=$(median own)
  peers=$(median peers)
  row "$target|$label whole run|$own|$peers|$(python3 -c "print(f'{$own/$peers:.2f}')")"
}

# Target 1.
if wanted 1; then
for f in Plans/simplePlan.QIF Results/QIF_Results_Sample.QIF Resources/MeasurementResourcesBrep.qif; do
  whole_vs_peers "1 start-up" "$(basename "$f")" "$samples/$f"
done
fi

# Target 2.
if wanted 2; then
large=$work/generated_${large_mb}MB.qif
python3 "$here/make_large_model.py" "$samples/NISTmodels/nist_ftc_06_asme1_ap242.qif" "$large_mb" "$large"
large_runs=$(( runs < 3 ? runs : 3 ))
time_it stage "$large_runs" "$schema_stage $stage_qif $large"
time_it scan "$large_runs" "$bare_scan $large"
stage=$(median stage)
scan=$(median scan)
row "2 schema stage|generated ${large_mb} MB: stage vs bare scan|$stage|$scan|$(python3 -c "print(f'{$stage/$scan:.2f}')")"
fi

# Target 3.
if wanted 3; then
mapfile -t all < <(find "$samples" -type f \( -iname '*.qif' \) | sort)
batch_runs=$(( runs < 3 ? runs : 3 ))
time_it batch1 "$batch_runs" "$qif_validate --jobs 1 --report-dir $work/out1 ${all[*]}"
time_it batchj "$batch_runs" "$qif_validate --jobs $jobs --report-dir $work/outj ${all[*]}"
mkdir -p "$work/xo"
i=0
for f in "${all[@]}"; do i=$((i + 1)); printf '%s\n%s\n' "$f" "$work/xo/$i.xml"; done >"$work/list"
time_it xargs "$batch_runs" "sh -c 'xargs -d \"\\n\" -n 2 -P $jobs $qif_validate < $work/list; true'"
b1=$(median batch1)
bj=$(median batchj)
bx=$(median xargs)
row "3 batch|${#all[@]} samples: --jobs $jobs vs --jobs 1 (speed-up)|$bj|$b1|$(python3 -c "print(f'{$b1/$bj:.2f}x')")"
row "3 batch|${#all[@]} samples: --jobs $jobs vs xargs -P $jobs (speed-up)|$bj|$bx|$(python3 -c "print(f'{$bx/$bj:.2f}x')")"
fi

# Target 4.
if wanted 4; then
for f in nist_ctc_01_asme1_ap242.qif nist_ctc_03_asme1_ap242.qif nist_ctc_05_asme1_ap242.qif \
         nist_ftc_06_asme1_ap242.qif nist_ftc_08_asme1_ap242-1.qif nist_ftc_09_asme1_ap242.qif; do
  whole_vs_peers "4 NIST" "${f%%_asme1*}" "$samples/NISTmodels/$f"
done
fi

echo "| target | what | qif-validate (s) | peer or baseline (s) | ratio |"
echo "|---|---|---|---|---|"
python3 - "$rows" <<'PY'
import sys
for line in open(sys.argv[1]):
    t, what, a, b, r = line.rstrip("\n").split("|")
    print(f"| {t} | {what} | {float(a):.3f} | {float(b):.3f} | {r} |")
PY
echo
echo "Goals: 1 at most 0.040 s and ratio at most 0.50; 2 ratio at most 5; 3 at least 10x and 1.5x; 4 ratio at most 0.50."
