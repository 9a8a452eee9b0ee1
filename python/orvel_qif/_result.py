"""The outcome of one validation, as plain values."""

from __future__ import annotations

import dataclasses
from typing import Any, Dict, Optional, Tuple

# The words qif-validate's batch uses for the four ways a document ends.
VALID = "valid"
WITH_FINDINGS = "valid with findings"
FAILS_TO_VALIDATE = "fails to validate"
NOT_CHECKED = "not checked"
STATUSES = (VALID, WITH_FINDINGS, FAILS_TO_VALIDATE, NOT_CHECKED)

# qif-validate's exit statuses.
EXIT_CLEAN = 0
EXIT_PROBLEMS = 1
EXIT_NO_REPORT = 2


@dataclasses.dataclass(frozen=True)
class Diagnostic:
    """A warning, error or fatal error of the schema stage.

    ``note`` says what is wrong and how to fix it where the library can
    name the cause (as qif-validate prints it under the diagnostic); for
    the parser's terse "identity constraint key ... not found" error it
    holds the unresolved references the rule checks name. None otherwise.
    """

    kind: str  # "warning", "error" or "fatal error"
    line: int
    column: int
    message: str
    note: Optional[str] = None

    def to_dict(self) -> Dict[str, Any]:
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class Finding:
    """A finding of the rule-check stage, as the report holds it.

    ``line`` is None when the stylesheet names no line; ``document`` is the
    linked document's path below the linked documents' root, or None for
    the validated document itself. ``severity`` is None while the
    stylesheet gives none: such a finding counts as a warning.
    """

    section: str  # "format", "quality" or "semantic"
    code: str
    check: str
    severity: Optional[str]
    line: Optional[int]
    node: str
    text: str
    document: Optional[str] = None

    def to_dict(self) -> Dict[str, Any]:
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class Result:
    """What one run of :func:`orvel_qif.validate` found.

    ``status`` is one of ``"valid"``, ``"valid with findings"``,
    ``"fails to validate"`` (schema errors or fatal errors) and ``"not
    checked"`` (no report: ``failure`` says why); ``exit_status`` is what
    ``qif-validate`` would exit with (0, 1 or 2), after ``fail_on``.
    """

    path: str
    status: str
    exit_status: int
    diagnostics: Tuple[Diagnostic, ...]
    findings: Tuple[Finding, ...]
    failure: Optional[str]
    report_xml: Optional[bytes]
    timings: Dict[str, float]
    report: Optional[str] = None
    # Why the rule checks were not run on the document (qif-validate then
    # says "not checked: REASON"); None when they ran. ``findings`` still
    # holds the one format finding the report keeps for it.
    rule_checks_not_run: Optional[str] = None

    @property
    def ok(self) -> bool:
        """True for exit status 0."""
        return self.exit_status == EXIT_CLEAN

    def count(self, kind: str) -> int:
        """How many diagnostics of ``kind`` ("warning", "error", "fatal error")."""
        return sum(1 for d in self.diagnostics if d.kind == kind)

    def to_dict(self) -> Dict[str, Any]:
        """Plain values only (no bytes), for JSON lines, Dask bags and tables."""
        return {
            "path": self.path,
            "status": self.status,
            "exit_status": self.exit_status,
            "diagnostics": [d.to_dict() for d in self.diagnostics],
            "findings": [f.to_dict() for f in self.findings],
            "failure": self.failure,
            "report": self.report,
            "timings": dict(self.timings),
        }

    def __repr__(self) -> str:
        parts = [f"{self.path!r}: {self.status}"]
        errors = self.count("error") + self.count("fatal error")
        if errors:
            parts.append(f"{errors} schema error{'s' if errors != 1 else ''}")
        if self.findings:
            n = len(self.findings)
            parts.append(f"{n} finding{'s' if n != 1 else ''}")
        if self.failure:
            parts.append(self.failure)
        parts.append(f"exit {self.exit_status}")
        return "<Result " + "; ".join(parts) + ">"

    def _repr_pretty_(self, printer, cycle) -> None:  # IPython
        printer.text(repr(self))
