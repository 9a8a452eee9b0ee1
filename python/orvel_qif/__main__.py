"""python3 -m orvel_qif: what qif-validate prints, through the Python package.

    python3 -m orvel_qif [OPTION]... INPUT.qif REPORT.xml
    python3 -m orvel_qif [OPTION]... --report-dir OUT INPUT.qif...

The first form prints what ``qif-validate INPUT.qif REPORT.xml`` prints and
exits with its status; the second prints each document's block as a
qif-validate batch with --jobs 1 does (largest first) and the closing table.
"""

from __future__ import annotations

import argparse
import os
import sys
import time
from typing import List, Optional

from . import _text
from ._result import EXIT_CLEAN, EXIT_NO_REPORT, FAILED_TO_RUN, NOT_CHECKED, STATUSES, VALID, WITH_FINDINGS
from ._validate import validate

PROGRAM = "qif-validate"


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(prog="python3 -m orvel_qif", description="Validate QIF 3 documents.")
    p.add_argument("--qif-dir")
    p.add_argument("--tools-dir")
    p.add_argument("--timeout", type=float)
    p.add_argument("--linked-documents", action="store_true")
    p.add_argument("--linked-root")
    p.add_argument("--report-dir")
    p.add_argument("--quiet", action="store_true")
    p.add_argument("--disable", action="append", default=[], metavar="CODE")
    p.add_argument("--fail-on", default="warning")
    p.add_argument("--sandbox")
    p.add_argument("operands", nargs="+", metavar="FILE")
    return p


def _options(args) -> dict:
    return {"qif_dir": args.qif_dir, "tools_dir": args.tools_dir, "timeout": args.timeout,
            "linked_documents": args.linked_documents, "linked_root": args.linked_root,
            "disable": tuple(args.disable), "fail_on": args.fail_on, "sandbox": args.sandbox}


def _fail(message: str) -> int:
    sys.stderr.write(f"{PROGRAM}: {message}\n")
    return EXIT_NO_REPORT


def _single(args) -> int:
    if len(args.operands) != 2:
        return _fail("give INPUT.qif and REPORT.xml, or --report-dir OUT with the inputs")
    name, report = args.operands
    result = validate(name, report=report, **_options(args))
    if result.status == FAILED_TO_RUN:
        return _fail(_text.failure_line(result, name, report))
    sys.stderr.write(_text.summary_text(result, name, report, args.quiet, args.linked_root))
    return result.exit_status


def _report_names(inputs: List[str]) -> List[str]:
    # As a batch names the reports of inputs given as files: NAME.xml, and
    # NAME~2.xml, ... for a later input of the same name (ignoring case).
    taken, names = set(), []
    for path in inputs:
        base = os.path.basename(path)
        name, n = base + ".xml", 1
        while name.lower() in taken:
            n += 1
            name = f"{base}~{n}.xml"
        taken.add(name.lower())
        names.append(name)
    return names


def _closing_line(result, name: str, report: str) -> str:
    if result.status == FAILED_TO_RUN:
        reason = _text.failure_line(result, name, report)
        # A batch's line names the input already: only the system's reason.
        prefix = f"cannot read {_text.quoted(name)}: "
        return f"{name}: failed to run: {reason[len(prefix):] if reason.startswith(prefix) else reason}"
    not_run = result.rule_checks_not_run is not None
    findings = 0 if not_run else len(result.findings)
    if result.status == NOT_CHECKED:
        return f"{name}: valid against the QIF schema{_text.not_checked_text(result)}; report {report}"
    if result.status == VALID:
        return f"{name}: valid; report {report}"
    if result.status == WITH_FINDINGS:
        return (f"{name}: valid against the QIF schema; "
                f"{_text.counted(findings, 'rule-check finding', 'rule-check findings')}; report {report}")
    errors, fatal = result.count("error"), result.count("fatal error")
    parts = []
    if errors:
        parts.append(_text.counted(errors, "schema error", "schema errors"))
    if fatal:
        parts.append(_text.counted(fatal, "fatal error", "fatal errors"))
    line = f"{name}: fails to validate: " + ", ".join(parts)
    if findings:
        line += "; " + _text.counted(findings, "rule-check finding", "rule-check findings")
    if not_run:
        line += _text.not_checked_text(result)
    return line + f"; report {report}"


def _batch(args) -> int:
    os.makedirs(args.report_dir, exist_ok=True)
    started = time.monotonic()
    worst = EXIT_CLEAN
    tally = dict.fromkeys(STATUSES, 0)
    from ._validate import input_problem
    jobs = list(zip(args.operands, _report_names(args.operands)))
    # As a batch goes: the inputs it cannot read first, then the largest
    # document first (of equal sizes, in the order given).
    unreadable = [job for job in jobs if input_problem(job[0])]
    readable = sorted((job for job in jobs if not input_problem(job[0])), key=lambda job: -os.path.getsize(job[0]))
    for name, report_name in unreadable + readable:
        report = os.path.join(args.report_dir, report_name)
        result = validate(name, report=report, **_options(args))
        tally[result.status] += 1
        worst = max(worst, result.exit_status)
        if args.quiet and result.status == VALID:
            continue
        block = "" if result.status == FAILED_TO_RUN else _text.summary_text(result, name, report, True,
                                                                             args.linked_root)
        sys.stderr.write(block + _closing_line(result, name, report) + "\n")
    # "not checked" only when some document is, as the batch's table has it.
    shown = [status for status in STATUSES if status != NOT_CHECKED or tally[status]]
    headings = ["files"] + shown
    counts = [len(args.operands)] + [tally[status] for status in shown]
    head, row = [], []
    for heading, count in zip(headings, counts):
        width = max(len(heading), len(str(count)))
        head.append(heading.rjust(width))
        row.append(str(count).rjust(width))
    seconds = time.monotonic() - started
    sys.stderr.write("  ".join(head) + "\n" + "  ".join(row) + "\n")
    sys.stderr.write(f"reports in {args.report_dir}; {_text.counted(len(args.operands), 'file', 'files')} "
                     f"in {seconds:.1f} s\n")
    return worst


def main(argv: Optional[List[str]] = None) -> int:
    args = _parser().parse_args(argv)
    try:
        return _batch(args) if args.report_dir else _single(args)
    except (TypeError, ValueError) as e:
        return _fail(str(e))
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
