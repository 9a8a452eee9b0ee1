#!/bin/bash
# Runs the rule-check stylesheet over the documents of a case table and
# compares every finding with the table.
#
#   run_cases.sh XSLTPROC CHECK_XSL SAMPLES_DIR TABLE
#
# A table row is "DOCUMENT | Section | check code severity @line | Report | Node", one
# row per expected
# finding, in the order the stylesheet prints them; "DOCUMENT | -" says the
# document has no finding at all. DOCUMENT is fixtures/NAME (beside this
# script) or samples/PATH (below SAMPLES_DIR), optionally followed by
# "via EDIT.xsl": the document is first rewritten by that stylesheet from
# this folder, which is how defects are put into the sample models without
# copying them. DOCUMENT may end in "checks ID,ID,...": the stylesheet then
# runs with a parameters file that switches on those checks only, so that a
# small fixture shows the one check it is made for. Or it may end in
# "with FILE": the parameters file is replaced by FILE from fixtures/
# ("with none": removed). Or it may end in "setting NAME=VALUE,...": the
# validator's settings parameter (settings), as a host gives it. Lines
# starting with # and blank lines are ignored.
set -u
if [ $# -ne 4 ]; then
  echo "usage: $0 XSLTPROC CHECK_XSL SAMPLES_DIR TABLE" >&2
  exit 2
fi
xsltproc=$1 check=$2 samples=$3 table=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

documents=()
declare -A expected
while IFS= read -r line || [ -n "$line" ]; do
  case $line in ''|'#'*) continue ;; esac
  doc=$(sed 's/[[:space:]]*|.*//' <<<"$line")
  finding=$(sed 's/^[^|]*|[[:space:]]*//; s/[[:space:]]*$//' <<<"$line")
  if [ -z "${expected[$doc]+set}" ]; then
    documents+=("$doc")
    expected[$doc]=""
  fi
  [ "$finding" = "-" ] || expected[$doc]+="$finding"$'\n'
done <"$table"

failures=0
for doc in "${documents[@]}"; do
  stylesheet=$check
  case $doc in
    *" checks "*)
      only=${doc##* checks }
      folder=$work/only-${only//,/_}
      if [ ! -d "$folder" ]; then
        cp -r "$(dirname "$check")" "$folder"
        sed -i 's|<Check id="\([^"]*\)">true</Check>|<Check id="\1">false</Check>|' "$folder/CheckParameters.xml"
        for id in ${only//,/ }; do
          sed -i "s|<Check id=\"$id\">false</Check>|<Check id=\"$id\">true</Check>|" "$folder/CheckParameters.xml"
          grep -q "<Check id=\"$id\">true</Check>" "$folder/CheckParameters.xml" ||
            echo "FAIL $doc: no check $id in the parameters file"
        done
      fi
      stylesheet=$folder/$(basename "$check")
      ;;
  esac
  case $doc in
    *" with "*)
      params=${doc##* with }
      params=${params%% setting *}
      folder=$work/with-$params
      if [ ! -d "$folder" ]; then
        cp -r "$(dirname "$check")" "$folder"
        rm "$folder/CheckParameters.xml"
        [ "$params" = none ] || cp "$here/fixtures/$params" "$folder/CheckParameters.xml"
      fi
      stylesheet=$folder/$(basename "$check")
      ;;
  esac
  setting=()
  case $doc in
    *" setting "*) given=${doc##* setting }; setting=(--stringparam settings " ${given//,/ } ") ;;
  esac
  source=${doc%% setting *}
  source=${source%% checks *}
  source=${source%% with *}
  source=${source%% via *}
  case $source in
    fixtures/*) path=$here/$source ;;
    samples/*) path=$samples/${source#samples/} ;;
    *) echo "FAIL $doc: document must start with fixtures/ or samples/"; failures=$((failures + 1)); continue ;;
  esac
  if [ ! -r "$path" ]; then
    echo "FAIL $doc: cannot read $path"; failures=$((failures + 1)); continue
  fi
  case $doc in
    *" via "*)
    edited=$work/edited.qif
    edit=${doc#* via }
    edit=${edit%% checks *}
    if ! "$xsltproc" --nonet "$here/$edit" "$path" >"$edited"; then
      echo "FAIL $doc: the edit stylesheet failed"; failures=$((failures + 1)); continue
    fi
    path=$edited
    ;;
  esac
  if ! "$xsltproc" --nonet --huge "${setting[@]}" "$stylesheet" "$path" >"$work/report.xml" 2>"$work/stderr"; then
    echo "FAIL $doc: xsltproc failed:"; cat "$work/stderr"; failures=$((failures + 1)); continue
  fi
  # Without a parameters file libxml2 warns that it cannot load it; the
  # report says so itself (a CheckFormat finding).
  case $doc in
    *" with none") sed -i '/failed to load external entity ".*\/CheckParameters.xml"/d' "$work/stderr" ;;
  esac
  if [ -s "$work/stderr" ]; then
    echo "FAIL $doc: xsltproc wrote to standard error:"; cat "$work/stderr"; failures=$((failures + 1)); continue
  fi
  "$xsltproc" --nonet "$here/findings.xsl" "$work/report.xml" >"$work/actual" || {
    echo "FAIL $doc: the report is not well-formed XML"; failures=$((failures + 1)); continue; }
  {
    echo "report: CheckReport CheckFormat CheckQuality CheckSemantic"
    printf '%s' "${expected[$doc]}"
  } >"$work/expected"
  if diff -u --label expected --label actual "$work/expected" "$work/actual" >"$work/diff"; then
    echo "ok   $doc"
  else
    echo "FAIL $doc"; cat "$work/diff"; failures=$((failures + 1))
  fi
done

echo "${#documents[@]} documents, $failures failed"
[ "$failures" -eq 0 ]
