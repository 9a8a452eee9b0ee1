#!/usr/bin/env bash
# Validates every QIF sample with the Linux build and with the Windows build
# (its DLL under Wine) and insists that the two reports are byte-identical;
# when the Windows build has qif-validate.exe, also that its report, exit
# status and terminal lines (paths aside) equal the Linux qif-validate's.
#
#   scripts/windows-compare-reports.sh LINUX_BUILD WINDOWS_BUILD
#
# LINUX_BUILD is a finished build of scripts/build.sh (its qif-validate),
# WINDOWS_BUILD one of scripts/windows-test.sh (its windows_consumer.exe,
# its Wine prefix). Each build reads the resources folder it assembled (the
# consumer has its folder compiled in, as a package user does); both hold
# the same files. The Windows build starts the xsltproc.exe it was tested
# with.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 2 ]; then
  echo "usage: $0 LINUX_BUILD WINDOWS_BUILD" >&2
  exit 2
fi
linux="$(cd "$1" && pwd)" windows="$(cd "$2" && pwd)"
source "$root/scripts/shared-dir.sh"
shared="$(find_shared_dir "$root")"
jobs="${ORVEL_JOBS:-$(nproc)}"

tool="$(sed -n 's/^ORVEL_XSLTPROC_EXE:FILEPATH=//p' "$windows/CMakeCache.txt")"
[ -x "$linux/cli/qif-validate" ] || { echo "no $linux/cli/qif-validate" >&2; exit 2; }
[ -f "$windows/bin/windows_consumer.exe" ] && [ -f "$tool" ] \
  || { echo "$windows is not a finished Windows build with its tests" >&2; exit 2; }
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX="$windows/wine"
export WINEPATH="Z:${tool%/bin/xsltproc.exe}\\bin"
WINEPATH="${WINEPATH//\//\\}"
export linux windows shared tool

work="$(mktemp -d)"
trap 'rm -rf "$work"; wineserver -k 2> /dev/null || true' EXIT
export work

# One sample: both reports, then the comparison. Prints one line.
compare_one() {
  local sample="$1" name z linux_status cli_status
  name="$(echo "${sample#"$shared"/qif3-samples/}" | tr '/' '_')"
  z() { local p="$1"; p="${p//\//\\}"; echo "Z:$p"; }
  "$linux/cli/qif-validate" --tools-dir /usr --qif-dir "$linux/resources" \
    "$sample" "$work/$name.linux.xml" > /dev/null 2> "$work/$name.linux.err" && linux_status=0 || linux_status=$?
  if [ -f "$windows/bin/qif-validate.exe" ]; then
    local attempt
    for attempt in 1 2; do
      wine "$windows/bin/qif-validate.exe" --tools-dir "$(z "${tool%/bin/xsltproc.exe}")" \
        --qif-dir "$(z "$windows/resources")" "$(z "$sample")" "$(z "$work/$name.cli.xml")" \
        > /dev/null 2> "$work/$name.cli.err" && cli_status=0 || cli_status=$?
      # Wine's own loader (a Linux program) can fail as it exits under load,
      # after the Windows program has ended: glibc's "Inconsistency detected
      # by ld.so: dl-fini.c" and status 127. That is no result of the
      # program's; the run is made once more, and the line says so.
      grep -q '^Inconsistency detected by ld.so: dl-fini.c' "$work/$name.cli.err" || break
      echo "note: Wine's loader failed at exit; $sample run again" >&2
      rm -f "$work/$name.cli.xml"
    done
    # The same lines once the Windows paths are the Linux ones.
    # (Through the environment: awk -v would read the backslashes as escapes.)
    tr -d '\r' < "$work/$name.cli.err" | A="$(z "$sample")" B="$sample" C="$(z "$work/$name.cli.xml")" \
      D="$work/$name.linux.xml" awk '{
        a = ENVIRON["A"]; b = ENVIRON["B"]; c = ENVIRON["C"]; d = ENVIRON["D"]
        while ((i = index($0, a)) > 0) $0 = substr($0, 1, i - 1) b substr($0, i + length(a))
        while ((i = index($0, c)) > 0) $0 = substr($0, 1, i - 1) d substr($0, i + length(c))
        print }' > "$work/$name.cli.lines"
    if [ "$cli_status" != "$linux_status" ] || ! cmp -s "$work/$name.cli.lines" "$work/$name.linux.err" \
       || ! cmp -s "$work/$name.cli.xml" "$work/$name.linux.xml"; then
      echo "DIFF (qif-validate.exe: status $cli_status, Linux $linux_status) $sample"
      diff "$work/$name.linux.err" "$work/$name.cli.lines" | head -n 6
      return
    fi
  fi
  wine "$windows/bin/windows_consumer.exe" "$(z "$sample")" "$(z "$work/$name.windows.xml")" \
    "$(z "${tool%/bin/xsltproc.exe}")" > /dev/null 2>&1 || true
  if [ ! -f "$work/$name.linux.xml" ] || [ ! -f "$work/$name.windows.xml" ]; then
    [ -f "$work/$name.linux.xml" ] || [ -f "$work/$name.windows.xml" ] || { echo "same (no report) $sample"; return; }
    echo "DIFF (one report missing) $sample"
  elif cmp -s "$work/$name.linux.xml" "$work/$name.windows.xml"; then
    echo "same $sample"
  else
    echo "DIFF $sample"
    diff "$work/$name.linux.xml" "$work/$name.windows.xml" | head -n 10
  fi
}
export -f compare_one

find "$shared/qif3-samples" -type f -iname '*.qif' -print0 | sort -z \
  | xargs -0 -n 1 -P "$jobs" bash -c 'compare_one "$1"' _ > "$work/results"
cat "$work/results"
total="$(grep -cE '^(same|DIFF)' "$work/results" || true)"
differ="$(grep -c '^DIFF' "$work/results" || true)"
echo "$total samples, $differ differ"
[ "$differ" -eq 0 ] && [ "$total" -gt 0 ]
