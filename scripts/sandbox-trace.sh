#!/usr/bin/env bash
# Lists every path the confined rule-check tool names in a run of
# qif-validate on one document (strace -f), and every access the sandbox
# refused: the check that the tool opens nothing outside its allowed set.
#
#   scripts/sandbox-trace.sh DOCUMENT [BUILD_DIR [OPTION]...]    (default: build/)
#
# OPTIONs go to qif-validate, e.g. --linked-documents.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
document="$1"
build="${2:-$root/build}"
shift $(( $# < 2 ? $# : 2 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
strace -f -qq -s 4096 -e trace=%file,connect,bind -o "$work/trace" \
  "$build/cli/qif-validate" --qif-dir "$build/resources" "$@" "$document" "$work/report.xml" > /dev/null 2>&1 || true
# The library's runs of the tool are the ones given --nowrite (qif-validate's
# own check of the stylesheet beforehand runs without it).
pids=$(grep -E 'execve\("[^"]*xsltproc", .*"--nowrite"' "$work/trace" | awk '{print $1}')
[ -n "$pids" ] || { echo "no run of the tool in the trace" >&2; exit 1; }
for pid in $pids; do
  grep -E "^$pid " "$work/trace"
done > "$work/tool"
echo "paths the tool names:"
grep -oE '"/[^"]*"|"[^"/][^"]*\.[a-zA-Z]+"' "$work/tool" | sort -u | sed 's/^/  /'
echo "refused by the sandbox:"
grep -E 'EACCES|EPERM' "$work/tool" | sed 's/^/  /' || echo "  none"
