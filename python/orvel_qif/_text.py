"""The lines qif-validate prints for a run, made from a Result."""

from __future__ import annotations

import os
from typing import List, Optional

# The most lines printed of each list; the report keeps them all.
MAX_LINES_PER_LIST = 50

# What leads the rule checks' unresolved references where they stand in for
# a key error's note.
RULE_CHECKS_NOTE = "the rule checks find: "

_BLANKS = " \t\n\r\v\f"


def on_one_line(text: str) -> str:
    """Runs of blanks and line breaks become one blank; none at the ends."""
    out: List[str] = []
    pending = False
    for c in text:
        if c in _BLANKS:
            pending = bool(out)
            continue
        if pending:
            out.append(" ")
        pending = False
        out.append(c)
    return "".join(out)


def quoted(text: str) -> str:
    return "'" + text + "'"


def seconds_text(seconds: float) -> str:
    """"600 s", "2.5 s": whole milliseconds, no trailing zeros."""
    ms = int(round(seconds * 1000))
    text = str(ms // 1000)
    if ms % 1000:
        text += "." + f"{ms % 1000:03d}".rstrip("0")
    return text + " s"


def counted(n: int, singular: str, plural: str) -> str:
    return f"{n} {singular if n == 1 else plural}"


def _place(name: str, line: Optional[int]) -> str:
    return f"{name}: " if line is None else f"{name}:{line}: "


def finding_file(input_name: str, document: Optional[str], linked_root: Optional[str]) -> str:
    """The file a finding is about: the input, or a linked document below the root."""
    if not document:
        return input_name
    if linked_root:
        folder = linked_root if linked_root.endswith("/") else linked_root + "/"
    else:
        slash = input_name.rfind("/")
        folder = input_name[:slash + 1] if slash >= 0 else ""
    return folder + document


class _Capped:
    def __init__(self, lines: List[str], name: str, report: str, singular: str, plural: str):
        self.lines, self.name, self.report = lines, name, report
        self.singular, self.plural = singular, plural
        self.count = 0

    def take(self) -> bool:
        self.count += 1
        return self.count <= MAX_LINES_PER_LIST

    def close(self) -> None:
        if self.count > MAX_LINES_PER_LIST:
            left = self.count - MAX_LINES_PER_LIST
            self.lines.append(f"{self.name}: {counted(left, 'more ' + self.singular, 'more ' + self.plural)}"
                              f" not shown (all are in {self.report})\n")


def _body(finding) -> str:
    from ._validate import finding_body
    return finding_body(finding)


def _diagnostic_lines(lines, result, kind, name, report, notes_shown, linked_root):
    from ._validate import _is_key_not_found, _is_unresolved_reference
    capped = _Capped(lines, name, report, "schema " + kind, "schema " + kind + "s")
    for d in result.diagnostics:
        if d.kind != kind or not capped.take():
            continue
        lines.append(f"{name}:{d.line}:{d.column}: {kind}: {on_one_line(d.message)}\n")
        # A key error's note is its own, or stands for the rule checks'
        # notes printed below it (the library had none of its own).
        borrowed = _is_key_not_found(d) and (d.note or "").startswith(RULE_CHECKS_NOTE)
        if d.note and not borrowed:
            lines.append(f"{name}:{d.line}:{d.column}: note: {on_one_line(d.note)}\n")
        if notes_shown[0] or not _is_key_not_found(d) or (d.note and not borrowed):
            continue
        notes_shown[0] = True
        notes = _Capped(lines, name, report, "note", "notes")
        for f in _findings(result):
            if not _is_unresolved_reference(f) or not notes.take():
                continue
            lines.append(_place(finding_file(name, f.document, linked_root), f.line)
                         + "note: " + RULE_CHECKS_NOTE + _body(f) + "\n")
        notes.close()
    capped.close()


def _finding_lines(lines, result, section, name, report, linked_root):
    capped = _Capped(lines, name, report, section + " finding", section + " findings")
    for f in _findings(result):
        if f.section != section or not capped.take():
            continue
        lines.append(_place(finding_file(name, f.document, linked_root), f.line) + f"{section}: {_body(f)}\n")
    capped.close()


def _findings(result):
    # Not run: the one finding that stands for it is a status, not a finding.
    return () if result.rule_checks_not_run is not None else result.findings


def not_checked_text(result) -> str:
    """"; not checked: REASON", as the closing lines add it."""
    reason = on_one_line(result.rule_checks_not_run or "")
    return "; not checked" + (": " + reason if reason else "")


def _not_run_line(result, name: str) -> str:
    reason = on_one_line(result.rule_checks_not_run or "")
    return f"{name}: rule checks: not run" + (": " + reason if reason else "") + "\n"


def _tally(result):
    sections = {s: sum(1 for f in _findings(result) if f.section == s) for s in ("format", "quality", "semantic")}
    return result.count("warning"), result.count("error"), result.count("fatal error"), sections


def verdict_line(result, name: str, report: str) -> str:
    _, errors, fatal, sections = _tally(result)
    findings = sum(sections.values())
    findings_text = counted(findings, "rule-check finding", "rule-check findings")
    line = name
    if errors or fatal:
        parts = []
        if errors:
            parts.append(counted(errors, "schema error", "schema errors"))
        if fatal:
            parts.append(counted(fatal, "fatal error", "fatal errors"))
        line += " fails to validate against the QIF schema: " + ", ".join(parts)
        if findings:
            line += "; " + findings_text
    elif result.rule_checks_not_run is not None:
        line += " is valid against the QIF schema"
    elif findings:
        line += " is valid against the QIF schema; " + findings_text
    else:
        line += " is valid against the QIF schema and passes the rule checks"
    if result.rule_checks_not_run is not None:
        line += not_checked_text(result)
    return line + "; report written to " + report


def summary_text(result, name: str, report: str, quiet: bool = False, linked_root: Optional[str] = None) -> str:
    """What ``qif-validate NAME REPORT`` prints on standard error for a written report."""
    lines: List[str] = []
    notes_shown = [False]
    kinds = ("error", "fatal error") if quiet else ("warning", "error", "fatal error")
    for kind in kinds:
        _diagnostic_lines(lines, result, kind, name, report, notes_shown, linked_root)
    for section in ("format", "quality", "semantic"):
        _finding_lines(lines, result, section, name, report, linked_root)
    if quiet:
        if result.rule_checks_not_run is not None:
            lines.append(_not_run_line(result, name))
        return "".join(lines)
    warnings, errors, fatal, sections = _tally(result)
    lines.append(f"{name}: schema: {counted(warnings, 'warning', 'warnings')}, {counted(errors, 'error', 'errors')}, "
                 f"{counted(fatal, 'fatal error', 'fatal errors')}\n")
    if result.rule_checks_not_run is not None:
        lines.append(_not_run_line(result, name))
    else:
        lines.append(f"{name}: rule checks: {counted(sections['format'], 'format finding', 'format findings')}, "
                     f"{counted(sections['quality'], 'quality finding', 'quality findings')}, "
                     f"{counted(sections['semantic'], 'semantic finding', 'semantic findings')}\n")
    lines.append(verdict_line(result, name, report) + "\n")
    return "".join(lines)


def failure_line(result, name: str, report: Optional[str]) -> str:
    """qif-validate's last line for a run that wrote no report (without the program name)."""
    from ._validate import input_problem
    if input_problem(result.path):
        return result.failure
    line = f"no report written for {quoted(name)}: {result.failure}"
    if report and os.path.isfile(report):
        line += f"; {quoted(report)} is from an earlier run"
    return line
