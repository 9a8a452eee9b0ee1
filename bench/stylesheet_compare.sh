#!/bin/bash
# Runs two copies of the rule-check stylesheet folder over the same
# documents and compares their raw xsltproc output byte for byte: a change
# made for speed must not change one character of any report. Prints, per
# document, both times (one run each, wall clock), peak memory and whether
# the output is the same; exits 1 if any differs.
#
#   bench/stylesheet_compare.sh --before DIR [--after DIR] [--large-mb LIST]
#                               [--xsltproc PATH] [--shared DIR]
#
# DIR is a folder holding Check.xsl and the files it includes (a copy of
# resources/QIFCheck taken before the change); --after defaults to this
# tree's resources/QIFCheck. Documents: every sample (with the shipped
# parameters and again with every check switched on), every stylesheet
# fixture (every check on), and models of the sizes in LIST (MB,
# comma-separated, default 10,30) made from nist_ftc_06 by
# bench/make_large_model.py. Both copies read the parameters file of the
# same run, so only the stylesheets differ.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
after=$here/../resources/QIFCheck
before=
shared=$here/../../shared
xsltproc=/usr/bin/xsltproc
large=10,30
while [ $# -gt 0 ]; do
  case $1 in
    --before) before=$2; shift ;;
    --after) after=$2; shift ;;
    --large-mb) large=$2; shift ;;
    --xsltproc) xsltproc=$2; shift ;;
    --shared) shared=$2; shift ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
[ -n "$before" ] && [ -r "$before/Check.xsl" ] || { echo "--before DIR must hold Check.xsl" >&2; exit 2; }
[ -r "$after/Check.xsl" ] || { echo "no Check.xsl in $after" >&2; exit 2; }
samples=$shared/qif3-samples
[ -d "$samples" ] || { echo "no sample folder at $samples (use --shared DIR)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each copy twice: as it is, and with every check on.
for side in before after; do
  src=$before; [ $side = after ] && src=$after
  cp -r "$src" "$work/$side"
  cp -r "$src" "$work/$side-all"
  # The parameters file of "after" for both, so that only the stylesheets differ.
  cp "$after/CheckParameters.xml" "$work/$side/CheckParameters.xml"
  sed 's|<Check id="\([^"]*\)">false</Check>|<Check id="\1">true</Check>|' \
    "$after/CheckParameters.xml" >"$work/$side-all/CheckParameters.xml"
done

IFS=, read -r -a sizes <<<"$large"
for mb in "${sizes[@]}"; do
  python3 "$here/make_large_model.py" "$samples/NISTmodels/nist_ftc_06_asme1_ap242.qif" "$mb" \
    "$work/generated_${mb}MB.qif"
done

# seconds and peak KiB of one run, output to $3
run() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$xsltproc" --nonet --huge "$1" "$2" >"$3" 2>/dev/null || true
  cat "$work/time"
}

differs=0
printf '%-58s %-4s %8s %8s %10s %10s %s\n' document set "before s" "after s" "before KiB" "after KiB" output
compare() {  # NAME DOCUMENT SET
  local b a
  b=$(run "$work/$3/Check.xsl" "$2" "$work/out.before")
  a=$(run "$work/${3/before/after}/Check.xsl" "$2" "$work/out.after")
  local verdict=same
  cmp -s "$work/out.before" "$work/out.after" || { verdict=DIFFERS; differs=$((differs + 1)); }
  printf '%-58s %-4s %8s %8s %10s %10s %s\n' "$1" "${3#before}" ${b% *} ${a% *} ${b#* } ${a#* } "$verdict"
}
while IFS= read -r f; do
  compare "${f#"$samples"/}" "$f" before
  compare "${f#"$samples"/}" "$f" before-all
done < <(find "$samples" -type f -iname '*.qif' | sort)
while IFS= read -r f; do
  compare "fixtures/$(basename "$f")" "$f" before-all
done < <(find "$here/../tests/stylesheet/fixtures" -type f -iname '*.qif' | sort)
for mb in "${sizes[@]}"; do
  compare "generated ${mb} MB" "$work/generated_${mb}MB.qif" before
done
echo "$differs outputs differ"
[ "$differs" -eq 0 ]
