#!/usr/bin/env bash
# qif-validate.exe under Wine: single runs and their exit statuses, terminal
# lines and reports, a batch over a folder, file names beyond ASCII, the
# refusal to let a report replace its input, the default folders of an
# installed copy, and paths in the "\\?\" form.
#
#   cli_under_wine.sh CASE WINE EXE CONSUMER TOOLS_DIR RESOURCES SAMPLES SCRATCH
#
# CASE is one of the groups below (CTest runs each as its own test). Paths
# are Unix paths; the program gets them in the Z: form Wine gives the Unix
# root. WINEPREFIX and WINEPATH come from the caller (scripts/windows-test.sh).
set -uo pipefail
if [ $# -ne 8 ]; then
  echo "usage: $0 CASE WINE EXE CONSUMER TOOLS_DIR RESOURCES SAMPLES SCRATCH" >&2
  exit 2
fi
case_name="$1" wine="$2" exe="$3" consumer="$4" tools="$5" resources="$6" samples="$7" scratch="$8"
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=

z() { local p="$1"; echo "Z:${p//\//\\}"; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME ARGS...: runs the program with the tools and resources named;
# sets status, out (standard output) and err (standard error, CRs removed).
run_plain() {
  "$wine" "$exe" "$@" > "$work/.stdout" 2> "$work/.stderr"
  status=$?
  out="$(tr -d '\r' < "$work/.stdout")"
  err="$(tr -d '\r' < "$work/.stderr")"
}
run() { run_plain --tools-dir "$(z "$tools")" --qif-dir "$(z "$resources")" "$@"; }

expect_status() {
  [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1; standard error: $err"
}
expect_err() {
  grep -qE -- "$1" <<< "$err" || fail "$2: standard error lacks /$1/: $err"
}
expect_same() {
  cmp -s "$1" "$2" || fail "$3: '$1' and '$2' differ"
}

# follow_links FOLDER NAME: every link of FOLDER/index.html, decoded, must
# lead to an HTML page below FOLDER.
follow_links() {
  local folder="$1" what="$2" href path links=0
  [ -f "$folder/index.html" ] || { fail "$what: no index.html"; return; }
  while IFS= read -r href; do
    links=$((links + 1))
    case "$href" in ./*) ;; *) fail "$what: link '$href' does not begin with ./"; continue ;; esac
    path="$(printf '%b' "$(sed 's/%\([0-9A-Fa-f][0-9A-Fa-f]\)/\\x\1/g' <<< "${href#./}")")"
    grep -q '<!DOCTYPE html>' "$folder/$path" 2> /dev/null || fail "$what: link '$href' leads to no page"
  done < <(grep -o '<a href="[^"]*"' "$folder/index.html" | sed 's/^<a href="//; s/"$//')
  [ "$links" -eq "$3" ] || fail "$what: $links links, expected $3"
}

work="$scratch/$case_name"
rm -rf "$work"
mkdir -p "$work"
clean="$samples/Results/mitutoyo_results_serialized_pass_fail_sample.QIF"
findings="$samples/Results/testPython30.qif"

case "$case_name" in
statuses)
  # 0: valid and no finding; 1: findings, or schema errors; 2: no report.
  # Each report must be the library's own, byte for byte: the one the
  # DLL writes for its consumer program.
  sed 's|<Product>|<Oops/><Product>|' "$clean" > "$work/broken.qif"
  for row in "clean:$clean:0:is valid against the QIF schema and passes the rule checks; report written to" \
             "findings:$findings:1:is valid against the QIF schema; 2 rule-check findings; report written to" \
             "broken:$work/broken.qif:1:fails to validate against the QIF schema: [0-9]+ schema errors?"; do
    IFS=: read -r name input want line <<< "$row"
    run "$(z "$input")" "$(z "$work/$name.xml")"
    expect_status "$want" "$name"
    expect_err "$line" "$name"
    [ -f "$work/$name.xml" ] || { fail "$name: no report"; continue; }
    "$wine" "$consumer" "$(z "$input")" "$(z "$work/$name.dll.xml")" "$(z "$tools")" > /dev/null 2>&1
    expect_same "$work/$name.xml" "$work/$name.dll.xml" "$name: report of qif-validate.exe and of the DLL"
  done
  grep -q 'no declaration found for element' "$work/broken.xml" || fail "broken: the report lacks the schema error"
  expect_err "broken.qif:[0-9]+:[0-9]+: error: " "broken: gcc-form diagnostic line"
  # Findings in the gcc form, path as given.
  run "$(z "$findings")" "$(z "$work/again.xml")"
  expect_err "^Z:.*testPython30\.qif:370: format: Unit vector too long" "finding line"

  run "$(z "$work/missing.qif")" "$(z "$work/r.xml")"
  expect_status 2 "missing input"
  expect_err "^qif-validate: cannot read '.*missing\.qif': No such file or directory$" "missing input"
  run --no-such-option "$(z "$clean")" "$(z "$work/r.xml")"
  expect_status 2 "unknown option"
  run_plain --tools-dir "$(z "$work")" --qif-dir "$(z "$resources")" "$(z "$clean")" "$(z "$work/r.xml")"
  expect_status 2 "tools dir without xsltproc.exe"
  expect_err "holds no executable bin\\\\xsltproc\.exe" "tools dir without xsltproc.exe"
  run_plain --tools-dir "$(z "$tools")" --qif-dir "$(z "$work")" "$(z "$clean")" "$(z "$work/r.xml")"
  expect_status 2 "qif dir without the schema"
  [ ! -e "$work/r.xml" ] || fail "a refused run left a report"
  run_plain --version
  expect_status 0 "--version"
  grep -q '^qif-validate (orvel_qif_validator) ' <<< "$out" || fail "--version prints '$out'"
  # NUL takes the report and gives the summary of a regular file; the line
  # says a device took it, as "nul.xml" is the same device and leaves no
  # file of that name.
  run "$(z "$findings")" NUL
  expect_status 1 "report to NUL"
  expect_err "report written to the device NUL$" "report to NUL"
  (cd "$work" && run "$(z "$findings")" nul.xml && echo "$status" > status.txt && echo "$err" > err.txt)
  status="$(cat "$work/status.txt")" err="$(cat "$work/err.txt")"
  expect_status 1 "report to nul.xml"
  expect_err "report written to the device nul\.xml$" "report to nul.xml"
  [ ! -e "$work/nul.xml" ] || fail "report to nul.xml: a file nul.xml appeared"
  ;;

batch)
  # A folder with a subfolder, in three workers and in this process alone;
  # every report equal to a single run's.
  mkdir -p "$work/in/sub"
  cp "$clean" "$findings" "$work/in/"
  cp "$findings" "$work/in/sub/copy.QIF"
  echo "not a QIF file" > "$work/in/notes.txt"
  run "$(z "$findings")" "$(z "$work/single.xml")"
  for jobs in 3 1; do
    out_dir="$work/out$jobs"
    run --report-dir "$(z "$out_dir")" --jobs "$jobs" "$(z "$work/in")"
    expect_status 1 "batch --jobs $jobs"
    expect_err "^ +3 +1 +2 +0 +0$" "batch --jobs $jobs table"
    for report in mitutoyo_results_serialized_pass_fail_sample.QIF.xml testPython30.qif.xml sub/copy.QIF.xml; do
      [ -f "$out_dir/$report" ] || fail "batch --jobs $jobs: no $report"
    done
    [ ! -e "$out_dir/notes.txt.xml" ] || fail "batch --jobs $jobs: a report for a file that is not *.qif"
    expect_same "$out_dir/testPython30.qif.xml" "$work/single.xml" "batch --jobs $jobs: report"
    expect_err "in\\\\sub\\\\copy\.QIF: valid against the QIF schema; 2 rule-check findings; report .*out$jobs\\\\sub\\\\copy\.QIF\.xml" \
      "batch --jobs $jobs: the subfolder's line"
    leftovers="$(find "$out_dir" -name '.qif-validate-*')"
    [ -z "$leftovers" ] || fail "batch --jobs $jobs left private files: $leftovers"
  done
  # The result formats name the documents by file: URIs of their drive.
  run --report-dir "$(z "$work/formats")" --sarif "$(z "$work/r.sarif")" --junit "$(z "$work/r.junit.xml")" \
    "$(z "$work/in")"
  expect_status 1 "batch with --sarif and --junit"
  # (relative to %SRCROOT% when the file lies below the working folder)
  grep -qE '"uri": "(file:///Z:/)?[^"]*in/sub/copy.QIF"' "$work/r.sarif" 2> /dev/null \
    || fail "SARIF: no URI for in\\sub\\copy.QIF"
  grep -q '<testsuite' "$work/r.junit.xml" 2> /dev/null || fail "JUnit: no test suite"
  # The index links every page, below subfolders too, for a report folder
  # named relative to the working folder and by its absolute path.
  (cd "$work" && "$wine" "$exe" --tools-dir "$(z "$tools")" --qif-dir "$(z "$resources")" \
     --report-dir pages --html-pages "$(z "$work/in")" > /dev/null 2>&1)
  follow_links "$work/pages" "--html-pages, relative report folder" 3
  run --report-dir "$(z "$work/pages-absolute")" --html-pages "$(z "$work/in")"
  follow_links "$work/pages-absolute" "--html-pages, absolute report folder" 3
  # The same file twice is validated once.
  run --report-dir "$(z "$work/twice")" "$(z "$findings")" "$(z "$findings")"
  expect_err "is the same file as .*; validated once" "same file named twice"
  ;;

names)
  # Fullwidth and CJK names: "ＡＢ.qif" beside a decoy "AB.qif" (the name a
  # best-fit conversion would give) that has a schema error, and a CJK
  # folder. Each run must read exactly the file it is named.
  mkdir -p "$work/検査"
  cp "$findings" "$work/ＡＢ.qif"
  sed 's|<Product>|<Oops/><Product>|' "$clean" > "$work/AB.qif"
  cp "$clean" "$work/検査/部品.qif"
  run "$(z "$work/ＡＢ.qif")" "$(z "$work/報告.xml")"
  expect_status 1 "fullwidth name"
  expect_err "ＡＢ\.qif is valid against the QIF schema; 2 rule-check findings; report written to .*報告\.xml$" \
    "fullwidth name"
  [ -f "$work/報告.xml" ] || fail "fullwidth name: no report under its CJK name"
  grep -q 'Unit vector too long' "$work/報告.xml" 2> /dev/null || fail "fullwidth name: the report is not of ＡＢ.qif"
  run --html "$(z "$work/検査/頁.html")" "$(z "$work/検査/部品.qif")" "$(z "$work/検査/部品.xml")"
  grep -q '<html' "$work/検査/頁.html" 2> /dev/null || fail "CJK folder and name: no HTML page"
  expect_status 0 "CJK folder and name"
  grep -q '<CheckFormat/>' "$work/検査/部品.xml" 2> /dev/null || fail "CJK folder and name: not the clean document's report"
  run --report-dir "$(z "$work/出力")" "$(z "$work")"
  expect_status 1 "batch over CJK names"
  for report in ＡＢ.qif.xml AB.qif.xml 検査/部品.qif.xml; do
    [ -f "$work/出力/$report" ] || fail "batch over CJK names: no $report"
  done
  grep -q 'Unit vector too long' "$work/出力/ＡＢ.qif.xml" 2> /dev/null || fail "batch: ＡＢ.qif's report is another file's"
  grep -q 'Oops' "$work/出力/AB.qif.xml" 2> /dev/null || fail "batch: AB.qif's report is another file's"
  ;;

overwrite)
  # A report path that leads to the input is refused, whatever the name:
  # a hard link, another case, "..", forward slashes.
  cp "$findings" "$work/in.qif"
  ln "$work/in.qif" "$work/hard.xml"
  before="$(md5sum < "$work/in.qif")"
  for report in "$(z "$work/hard.xml")" "$(z "$work/IN.QIF")" "$(z "$work")\\..\\$(basename "$work")\\in.qif" \
                "Z:$work/in.qif"; do
    run "$(z "$work/in.qif")" "$report"
    expect_status 2 "report $report"
    expect_err "^qif-validate: report '.*' would overwrite the input$" "report $report"
  done
  [ "$(md5sum < "$work/in.qif")" = "$before" ] || fail "the input changed"
  # The HTML page must not replace the document either.
  run --html "$(z "$work/IN.qif")" "$(z "$work/in.qif")" "$(z "$work/r.xml")"
  expect_status 2 "HTML page over the input"
  expect_err "--html '.*' is the input of this run; nothing validated" "HTML page over the input"
  [ "$(md5sum < "$work/in.qif")" = "$before" ] || fail "the HTML page changed the input"
  # A batch refuses a report folder entry that is an input.
  mkdir -p "$work/out"
  ln "$work/in.qif" "$work/out/in.qif.xml"
  run --report-dir "$(z "$work/out")" "$(z "$work/in.qif")"
  expect_status 2 "batch report that is its input"
  expect_err "leads to an input of this batch" "batch report that is its input"
  [ "$(md5sum < "$work/in.qif")" = "$before" ] || fail "the batch changed the input"
  ;;

installed)
  # A copy laid out as installed (<prefix>\bin\qif-validate.exe beside
  # xsltproc.exe): the tools dir defaults to <prefix>, the qif dir to
  # <prefix>\share\orvel_qif_validator\resources, named when it is missing.
  mkdir -p "$work/prefix/bin"
  # The library's DLL lies beside the program, as installed.
  cp "$exe" "$(dirname "$exe")"/*.dll "$tools/bin/xsltproc.exe" "$work/prefix/bin/"
  exe="$work/prefix/bin/qif-validate.exe"
  run_plain "$(z "$clean")" "$(z "$work/r.xml")"
  expect_status 2 "installed copy without resources"
  expect_err "qif dir '.*prefix\\\\bin\\\\\.\.\\\\share\\\\orvel_qif_validator\\\\resources' holds no readable" \
    "installed copy without resources"
  mkdir -p "$work/prefix/share/orvel_qif_validator"
  cp -r "$resources" "$work/prefix/share/orvel_qif_validator/resources"
  run_plain "$(z "$findings")" "$(z "$work/r.xml")"
  expect_status 1 "installed copy"
  expect_err "2 rule-check findings; report written to" "installed copy"
  run_plain --help
  expect_status 0 "--help"
  grep -q "bin\\\\ holds xsltproc.exe (default: .*prefix)" <<< "$out" || fail "--help names the default tools dir: $out"
  ;;

extended)
  # Paths in the "\\?\" form (as some hosts and shells pass long paths)
  # for the input, the report and the folders: the run must read them all
  # and write the report a plain run writes.
  ext() { local p; p="$(z "$1")"; echo "\\\\?\\$p"; }
  run "$(z "$findings")" "$(z "$work/plain.xml")"
  run_plain --tools-dir "$(ext "$tools")" --qif-dir "$(ext "$resources")" "$(ext "$findings")" "$(ext "$work/long.xml")"
  expect_status 1 "\\?\ paths"
  expect_err "2 rule-check findings; report written to" "\\?\ paths"
  expect_same "$work/long.xml" "$work/plain.xml" "\\?\ paths: report"
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures checks failed"
  exit 1
fi
echo "$case_name: all checks passed"
