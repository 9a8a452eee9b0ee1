#!/usr/bin/env bash
# Makes the packages with CPack and tries each as a user would:
#
#   scripts/package.sh [LINUX_BUILD [WINDOWS_BUILD]]
#       (defaults: build/ from scripts/build.sh, build-windows/ from
#        scripts/windows-test.sh; a build folder that does not exist is
#        left out)
#
# Linux: orvel-qif-validator-VERSION-linux-x86_64.tar.gz, unpacked into an
# empty folder; its bin/qif-validate validates a sample with the system's
# Xerces-C and xsltproc and the resources of the unpacked tree.
# Windows: orvel-qif-validator-VERSION-win64.zip, unpacked below
# "C:\Program Files" of a fresh Wine prefix; its bin\qif-validate.exe is
# started from `cmd /c` with no WINEPATH, so it has only the zip's own
# DLLs. Each must give the exit status and the byte-for-byte report of the
# Linux build's qif-validate for the same sample.
#
# The packages are left in <build>/packages/. Quick when nothing changed:
# CPack installs from the finished build; the grammar image of the zip is
# made under Wine each time (about 2 s), the fresh prefix takes longer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${1:-$root/build}"
windows="${2:-$root/build-windows}"
source "$root/scripts/shared-dir.sh"
shared="$(find_shared_dir "$root")"
say() { echo "package: $*" >&2; }
failures=0
fail() { echo "package: FAIL: $*" >&2; failures=$((failures + 1)); }

work="$(mktemp -d)"
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

[ -x "$linux/cli/qif-validate" ] || { say "no $linux/cli/qif-validate: build it first (scripts/build.sh)"; exit 2; }
linux="$(cd "$linux" && pwd)"
# The samples tried: a clean one and one with rule-check findings.
samples=("$shared/qif3-samples/Results/mitutoyo_results_serialized_pass_fail_sample.QIF"
         "$shared/qif3-samples/Results/testPython30.qif")
# The Linux build's own answer for each: status and report.
for i in "${!samples[@]}"; do
  "$linux/cli/qif-validate" --tools-dir /usr --qif-dir "$linux/resources" "${samples[$i]}" "$work/expected-$i.xml" \
    > /dev/null 2>&1 && echo 0 > "$work/expected-$i.status" || echo $? > "$work/expected-$i.status"
done

# compare I STATUS REPORT WHAT
compare() {
  local expected
  expected="$(cat "$work/expected-$1.status")"
  [ "$2" = "$expected" ] || fail "$4: exit status $2, the Linux build's $expected"
  cmp -s "$3" "$work/expected-$1.xml" || fail "$4: the report differs from the Linux build's"
}

# --- Linux ---------------------------------------------------------------
say "making the Linux package"
cpack --config "$linux/CPackConfig.cmake" -B "$linux/packages" > "$work/cpack-linux.log" 2>&1 \
  || { cat "$work/cpack-linux.log" >&2; exit 1; }
tgz="$(ls "$linux"/packages/orvel-qif-validator-*-linux-*.tar.gz)"
mkdir "$work/linux"
tar -xzf "$tgz" -C "$work/linux"
tree="$(ls -d "$work"/linux/orvel-qif-validator-*)"
[ -f "$tree/share/orvel_qif_validator/resources/QIFApplications/QIFDocument.grammar" ] \
  || fail "the Linux package has no grammar image"
for i in "${!samples[@]}"; do
  status=0
  "$tree/bin/qif-validate" "${samples[$i]}" "$work/linux-$i.xml" > /dev/null 2> "$work/linux-$i.err" || status=$?
  compare "$i" "$status" "$work/linux-$i.xml" "$(basename "$tgz") on $(basename "${samples[$i]}")"
done
say "$(basename "$tgz"): $(du -h "$tgz" | cut -f1)"

# --- Windows -------------------------------------------------------------
if [ ! -f "$windows/CPackConfig.cmake" ]; then
  say "no Windows build in $windows: the zip is not made"
  [ "$failures" -eq 0 ]
  exit
fi
windows="$(cd "$windows" && pwd)"
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset WINEPATH
# The image is made under the build's own prefix, which windows-test.sh made.
export WINEPREFIX="$windows/wine"
say "making the Windows zip"
cpack --config "$windows/CPackConfig.cmake" -B "$windows/packages" > "$work/cpack-windows.log" 2>&1 \
  || { cat "$work/cpack-windows.log" >&2; exit 1; }
wineserver -k 2> /dev/null || true
grep -h 'grammar image made under Wine' "$work/cpack-windows.log" | sed 's/^-- /package: /' >&2 || true
zip="$(ls "$windows"/packages/orvel-qif-validator-*-win64.zip)"

# A fresh prefix: nothing installed but Wine's own system.
export WINEPREFIX="$work/wine"
say "making a fresh Wine prefix"
wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
wineserver -w
programs="$WINEPREFIX/drive_c/Program Files"
mkdir -p "$programs"
(cd "$programs" && cmake -E tar xf "$zip")
name="$(basename "$zip" .zip)"
[ -d "$programs/$name/bin" ] || { fail "the zip holds no $name\\bin"; exit 1; }
for i in "${!samples[@]}"; do
  z="Z:${samples[$i]//\//\\}"
  out="Z:${work//\//\\}\\windows-$i.xml"
  status=0
  # Wine quotes the program's path (it has a blank) and nothing else: cmd.exe
  # keeps the quotes of a line with exactly two. Neither path has a blank.
  wine cmd.exe /c "C:\\Program Files\\$name\\bin\\qif-validate.exe" "$z" "$out" \
    > /dev/null 2> "$work/windows-$i.err" < /dev/null || status=$?
  compare "$i" "$status" "$work/windows-$i.xml" "$name.zip under cmd /c on $(basename "${samples[$i]}")"
done
say "$(basename "$zip"): $(du -h "$zip" | cut -f1)"
if [ "$failures" -ne 0 ]; then
  say "$failures checks failed"
  exit 1
fi
say "both packages install and run"
