"""The outcome of one validation, as plain values."""

from __future__ import annotations

import dataclasses
from typing import Any, Dict, Optional, Tuple

# The words qif-validate uses for the five ways a document ends, in the
# order of its batch table's columns.
VALID = "valid"
WITH_FINDINGS = "valid with findings"
NOT_CHECKED = "not checked"  # a report, but the rule checks were not run
FAILS_TO_VALIDATE = "fails to validate"
FAILED_TO_RUN = "failed to run"  # no report
STATUSES = (VALID, WITH_FINDINGS, NOT_CHECKED, FAILS_TO_VALIDATE, FAILED_TO_RUN)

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

    ``status`` is one of :data:`STATUSES`: ``"valid"``, ``"valid with
    findings"``, ``"not checked"`` (valid against the schema, but the rule
    checks were not run: ``rule_checks_not_run`` says why), ``"fails to
    validate"`` (schema errors or fatal errors, whether or not the rule
    checks ran) and ``"failed to run"`` (no report: ``failure`` says why);
    ``exit_status`` is what ``qif-validate`` would exit with (0, 1 or 2),
    after ``fail_on``.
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
    # says "not checked: REASON"); None when they ran or no report was
    # written. ``findings`` still holds the one format finding the report
    # keeps for it.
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
            "rule_checks_not_run": self.rule_checks_not_run,
            "report": self.report,
            "timings": dict(self.timings),
        }

    def __repr__(self) -> str:
        parts = [f"{self.path!r}: {self.status}"]
        errors = self.count("error") + self.count("fatal error")
        if errors:
            parts.append(f"{errors} schema error{'s' if errors != 1 else ''}")
        # Not run: the one finding that stands for it is the status, not a finding.
        if self.findings and self.rule_checks_not_run is None:
            n = len(self.findings)
            parts.append(f"{n} finding{'s' if n != 1 else ''}")
        if self.failure:
            parts.append(self.failure)
        if self.rule_checks_not_run is not None:
            parts.append(self.rule_checks_not_run)
        parts.append(f"exit {self.exit_status}")
        return "<Result " + "; ".join(parts) + ">"

    def _repr_pretty_(self, printer, cycle) -> None:  # IPython
        printer.text(repr(self))
