#!/bin/bash
# Speed and peak memory of qif-validate and of its schema stage alone,
# side by side with `xmllint --noout --schema` followed by
# `xsltproc Check.xsl` (the same two jobs done by the libxml2 tools), on the
# six NIST models, three small documents and generated 10, 30 and 100 MB
# models (a NIST model's B-rep repeated with fresh ids, made at run time).
#
#   bench/schema_speed.sh [--runs N] [--build DIR] [--shared DIR]
#                         [--sizes "10 30 100"] [--before-all] [--whole-generated]
#                         [--profile] [--before identity|image]
#
# Every command runs in a fresh process; the runs of one file are
# interleaved (each round runs every command once) and the table shows
# medians of N rounds (default 3). "before" columns run the same binaries
# with the XML library's own identity-constraint check
# (ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS=0), or with --before image without
# the grammar image (ORVEL_QIF_GRAMMAR_IMAGE=0: the schema set compiled
# from its files); by default only on the real documents, as the library's
# check takes minutes on the generated ones (--before-all runs them there
# too). Both qif-validate and the schema stage use the build's resources
# folder (and so its grammar image, when the build made one). ratio = qif-validate / (xmllint +
# xsltproc); stage/xmllint = the schema stage / xmllint --schema.
# On the generated models only the schema stage and xmllint run by default:
# the rule-check stylesheet grows faster than linearly there (minutes at
# 30 MB); --whole-generated runs qif-validate and xsltproc on them too.
# --profile: a perf profile of the schema stage on the largest file (when
# perf is installed).
#
# xmllint gets an offline copy of the schema set whose xmldsig import
# names the copy of xmldsig-core-schema.xsd shipped in QIFLibrary/: the
# shipped import is a URL, and nothing here reaches the network (--nonet).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/..
build=$source_dir/build
shared=$source_dir/../shared
runs=3
sizes="10 30 100"
before_all=no
whole_generated=no
profile=no
before_what=identity
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --build) build=$2; shift ;;
    --shared) shared=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --before-all) before_all=yes ;;
    --whole-generated) whole_generated=yes ;;
    --profile) profile=yes ;;
    --before) before_what=$2; shift ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
case $before_what in
  identity) before_env=ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS=0 ;;
  image) before_env=ORVEL_QIF_GRAMMAR_IMAGE=0 ;;
  *) echo "--before takes identity or image" >&2; exit 2 ;;
esac
qif_validate=$build/cli/qif-validate
schema_stage=$build/bench/schema_stage
check=$source_dir/resources/QIFCheck/Check.xsl
samples=$shared/qif3-samples
schema=$shared/qif3
stage_qif=$build/resources
[ -f "$stage_qif/QIFApplications/QIFDocument.xsd" ] || stage_qif=$schema
for needed in "$qif_validate" "$schema_stage"; do
  [ -x "$needed" ] || { echo "missing $needed: build the project first (cmake --build $build)" >&2; exit 2; }
done
for tool in xmllint xsltproc python3; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (GNU time) for peak memory" >&2; exit 2; }
[ -d "$samples" ] && [ -d "$schema" ] || { echo "no shared folder at $shared (use --shared DIR)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$schema/QIFApplications" "$schema/QIFLibrary" "$work/"
chmod -R u+w "$work"
sed -i 's#schemaLocation="http://www.w3.org/TR/2002/REC-xmldsig-core-20020212/xmldsig-core-schema.xsd"#schemaLocation="../QIFLibrary/xmldsig-core-schema.xsd"#' \
  "$work/QIFApplications/QIFDocument.xsd"
grep -q 'schemaLocation="../QIFLibrary/xmldsig-core-schema.xsd"' "$work/QIFApplications/QIFDocument.xsd" ||
  { echo "could not point the schema copy's xmldsig import at the local file" >&2; exit 2; }

files=()
for f in nist_ctc_01_asme1_ap242.qif nist_ctc_03_asme1_ap242.qif nist_ctc_05_asme1_ap242.qif \
         nist_ftc_06_asme1_ap242.qif nist_ftc_08_asme1_ap242-1.qif nist_ftc_09_asme1_ap242.qif; do
  files+=("$samples/NISTmodels/$f")
done
files+=("$samples/Plans/simplePlan.QIF" "$samples/Results/QIF_Results_Sample.QIF"
        "$samples/Resources/MeasurementResourcesBrep.qif")
generated=()
for mb in $sizes; do
  out=$work/generated_${mb}MB.qif
  python3 "$here/make_large_model.py" "$samples/NISTmodels/nist_ftc_06_asme1_ap242.qif" "$mb" "$out"
  files+=("$out")
  generated+=("$out")
done

is_generated() {
  local g
  for g in "${generated[@]}"; do [ "$g" = "$1" ] && return 0; done
  return 1
}

# measure NAME command...: appends "seconds peak_KiB" to $work/NAME.
measure() {
  local name=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -1 "$work/rss")" >>"$work/$name"
}

median() {  # column of $work/NAME (1: ms, 2: KiB)
  [ -s "$work/$1" ] || { echo -; return; }
  cut -d' ' -f"$2" "$work/$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

seconds() { [ "$1" = - ] && echo - || awk -v v="$1" 'BEGIN { printf "%.3f", v / 1000 }'; }
mib() { [ "$1" = - ] && echo - || awk -v v="$1" 'BEGIN { printf "%.0f", v / 1024 }'; }
ratio() { { [ "$1" = - ] || [ "$2" = - ]; } && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-34s %6s | %7s %5s %7s | %6s %5s %7s | %7s %7s %5s | %5s %6s %5s\n' \
  file MB qif-val MiB before stage MiB before xmllint xsltproc MiB ratio before st/xl
for f in "${files[@]}"; do
  rm -f "$work"/{own,lib,stage,stagelib,xmllint,xsltproc,pair}
  before=yes whole=yes
  if is_generated "$f"; then
    [ "$before_all" = yes ] || before=no
    [ "$whole_generated" = yes ] || whole=no
  fi
  for ((r = 0; r < runs; r++)); do
    [ $whole = yes ] && ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS=1 measure own "$qif_validate" --quiet "$f" "$work/report.xml"
    [ $whole = yes ] && [ $before = yes ] &&
      (export "$before_env"; measure lib "$qif_validate" --quiet "$f" "$work/report.xml")
    ORVEL_QIF_OWN_IDENTITY_CONSTRAINTS=1 measure stage "$schema_stage" "$stage_qif" "$f"
    [ $before = yes ] && (export "$before_env"; measure stagelib "$schema_stage" "$stage_qif" "$f")
    measure xmllint xmllint --noout --nonet --schema "$work/QIFApplications/QIFDocument.xsd" "$f"
    if [ $whole = yes ]; then
      measure xsltproc xsltproc --nonet "$check" "$f"
      paste -d' ' <(tail -1 "$work/xmllint") <(tail -1 "$work/xsltproc") |
        awk '{ print $1 + $3, ($2 > $4 ? $2 : $4) }' >>"$work/pair"
    fi
  done
  own=$(median own 1); lib=$(median lib 1); pair=$(median pair 1)
  name=${f#"$samples"/}; name=${name#"$work"/}
  printf '%-34s %6.2f | %7s %5s %7s | %6s %5s %7s | %7s %7s %5s | %5s %6s %5s\n' \
    "${name:0:34}" "$(awk -v b="$(stat -c %s "$f")" 'BEGIN { print b / 1e6 }')" \
    "$(seconds "$own")" "$(mib "$(median own 2)")" "$(seconds "$lib")" \
    "$(seconds "$(median stage 1)")" "$(mib "$(median stage 2)")" "$(seconds "$(median stagelib 1)")" \
    "$(seconds "$(median xmllint 1)")" "$(seconds "$(median xsltproc 1)")" "$(mib "$(median pair 2)")" \
    "$(ratio "$own" "$pair")" "$(ratio "$lib" "$pair")" "$(ratio "$(median stage 1)" "$(median xmllint 1)")"
done
echo "seconds: medians of $runs interleaved rounds, each command a fresh process; before: $before_env"
echo "MiB: peak RSS as GNU time reports it (after xsltproc: the larger of xmllint and xsltproc)"

if [ "$profile" = yes ]; then
  largest=${files[${#files[@]}-1]}
  if command -v perf >/dev/null; then
    echo
    echo "profile of the schema stage on ${largest#"$work"/} (self time, top symbols):"
    perf record -q -g -o "$work/perf.data" "$schema_stage" "$schema" "$largest" >/dev/null 2>&1 &&
      perf report -i "$work/perf.data" --no-children --sort dso,sym --stdio 2>/dev/null |
      grep -E '^ +[0-9.]+%' | head -25
  else
    echo "(no perf: no profile)"
  fi
fi
