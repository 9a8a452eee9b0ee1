#!/bin/bash
# The memory of a batch's worker processes: the 58 shared samples as one
# batch (--report-dir, --jobs J, default 15), every worker's /proc
# smaps_rollup sampled every few milliseconds while it lives, and the table
# of the summed peaks: RSS (every page a worker maps, shared or not) and PSS
# (each shared page divided among the processes that share it, so the sum
# is what the workers cost the machine together). One row per way the
# workers start: forked from the batch (the default on Linux) and started
# as this program again (ORVEL_QIF_BATCH_WORKERS=spawn).
#
#   bench/batch_worker_memory.sh [--build DIR] [--shared DIR] [--jobs J]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
shared=$here/../../shared
jobs=15
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --shared) shared=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
exe=$build/cli/qif-validate
samples=$shared/qif3-samples
[ -x "$exe" ] || { echo "missing $exe: build the project first" >&2; exit 2; }
[ -r /proc/self/smaps_rollup ] || { echo "needs Linux /proc/PID/smaps_rollup" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # label, then NAME=VALUE environment entries
  local label=$1
  shift
  rm -rf "$work/out"
  env "$@" /usr/bin/python3 - "$label" "$exe" --quiet --jobs "$jobs" --report-dir "$work/out" "$samples" <<'PY'
import os, subprocess, sys, time

label, command = sys.argv[1], sys.argv[2:]

def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return found

def rss_pss(pid):
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0] in ("Rss:", "Pss:"):
                    values[parts[0]] = int(parts[1])
    except OSError:
        return None
    return values.get("Rss:", 0), values.get("Pss:", 0)

batch = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peaks = {}
parent = (0, 0)
while batch.poll() is None:
    own = rss_pss(batch.pid)
    if own:
        parent = (max(parent[0], own[0]), max(parent[1], own[1]))
    for pid in children(batch.pid):
        got = rss_pss(pid)
        if not got:
            continue
        old = peaks.get(pid, (0, 0))
        peaks[pid] = (max(old[0], got[0]), max(old[1], got[1]))
    time.sleep(0.002)
mib = lambda kib: kib / 1024
rss = sum(p[0] for p in peaks.values())
pss = sum(p[1] for p in peaks.values())
print(f"| {label} | {len(peaks)} | {mib(rss):.0f} | {mib(pss):.0f} | {mib(parent[0]):.0f} | {mib(parent[1]):.0f} |")
PY
}

echo "$(find "$samples" -type f -iname '*.qif' | wc -l) documents from $samples, --jobs $jobs"
echo
echo "| workers | processes seen | summed worker peak RSS (MiB) | summed worker peak PSS (MiB) | batch peak RSS (MiB) | batch peak PSS (MiB) |"
echo "|---|---|---|---|---|---|"
measure "forked from the batch" ORVEL_QIF_BATCH_WORKERS=fork
measure "started again (spawn)" ORVEL_QIF_BATCH_WORKERS=spawn
