#!/usr/bin/python3
"""Throughput of the orvel_qif Python package beside a qif-validate batch.

Validates the same documents (the shared samples copied under many names)
three ways on the same cores and prints one table:
  - one qif-validate batch (--report-dir, --jobs = the cores),
  - orvel_qif.validate in a ThreadPoolExecutor (one thread per core),
  - orvel_qif.dask on a distributed LocalCluster of worker processes
    (--workers processes, the cores shared out as threads).

  bench/dask_throughput.py [--build DIR] [--shared DIR] [--files N] [--cores N]
                           [--workers N] [--small]

--cores pins this process and everything it starts to the first N cores
this process may use (default: all of them). --small takes only the
samples under 20 kB (what the Dask test uses). Wall-clock seconds of one
run each, after one warm-up document per way; run it twice on a busy machine.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(here, "..", "build"))
    p.add_argument("--shared", default=os.path.join(here, "..", "..", "shared"))
    p.add_argument("--files", type=int, default=1000)
    p.add_argument("--cores", type=int)
    p.add_argument("--workers", type=int, default=4)
    p.add_argument("--small", action="store_true")
    args = p.parse_args()

    cores = sorted(os.sched_getaffinity(0))
    if args.cores:
        cores = cores[:args.cores]
        os.sched_setaffinity(0, cores)
    n = len(cores)
    sys.path.insert(0, os.path.join(args.build, "python"))
    import orvel_qif
    import orvel_qif.dask
    from distributed import Client, LocalCluster

    samples_dir = os.path.join(args.shared, "qif3-samples")
    sources = sorted(os.path.join(d, f) for d, _, fs in os.walk(samples_dir) for f in fs
                     if f.lower().endswith(".qif"))
    if args.small:
        sources = [s for s in sources if os.path.getsize(s) <= 20_000]
    work = tempfile.mkdtemp(prefix="orvel-dask-bench-")
    try:
        folder = os.path.join(work, "in")
        os.mkdir(folder)
        paths = []
        for i in range(args.files):
            src = sources[i % len(sources)]
            dst = os.path.join(folder, f"{i:06d}-{os.path.basename(src)}")
            shutil.copyfile(src, dst)
            paths.append(dst)
        megabytes = sum(os.path.getsize(q) for q in paths) / 1e6
        rows = []

        cli = os.path.join(args.build, "cli", "qif-validate")
        started = time.monotonic()
        subprocess.run([cli, "--report-dir", os.path.join(work, "cli"), "--jobs", str(n), folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rows.append(("qif-validate batch", f"--jobs {n}", time.monotonic() - started))

        orvel_qif.validate(paths[0])
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(max_workers=n) as pool:
            results = list(pool.map(orvel_qif.validate, paths))
        rows.append(("orvel_qif threads", f"{n} threads", time.monotonic() - started))
        stages = {k: sum(r.timings[k] for r in results) for k in ("schema", "rule_checks", "report")}

        workers = min(args.workers, n)
        threads = max(1, n // workers)
        with LocalCluster(n_workers=workers, threads_per_worker=threads, processes=True,
                          dashboard_address=None, silence_logs=50) as cluster, Client(cluster) as client:
            client.run(lambda: orvel_qif.validate(paths[0]) and None)
            started = time.monotonic()
            orvel_qif.dask.validate(paths).compute()
            rows.append(("orvel_qif.dask LocalCluster", f"{workers} processes x {threads} threads",
                         time.monotonic() - started))

        print(f"{args.files} files ({megabytes:.1f} MB, {len(sources)} samples copied), {n} cores")
        print(f"{'way':<30}{'parallelism':<26}{'seconds':>9}{'files/s':>10}")
        for way, parallel, seconds in rows:
            print(f"{way:<30}{parallel:<26}{seconds:>9.2f}{args.files / seconds:>10.1f}")
        total = sum(stages.values())
        print("stage time of the threads run (wall-clock seconds summed over the documents): " +
              ", ".join(f"{k} {v:.1f} s ({100 * v / total:.0f} %)" for k, v in stages.items()))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
