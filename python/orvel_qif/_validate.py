"""orvel_qif.validate: argument checks, the core run, and the Result."""

from __future__ import annotations

import errno
import math
import os
import stat
import tempfile
from typing import Any, Collection, Iterable, List, Mapping, Optional, Tuple, Union

from . import _core, _locations
from ._result import (EXIT_CLEAN, EXIT_NO_REPORT, EXIT_PROBLEMS, FAILED_TO_RUN, FAILS_TO_VALIDATE, NOT_CHECKED,
                      VALID, WITH_FINDINGS, Diagnostic, Finding, Result)
from ._text import RULE_CHECKS_NOTE, on_one_line, quoted, seconds_text

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# Findings' severities from least to most severe; fail_on names the least
# severe one that makes the exit status 1, or "never" (as qif-validate's
# --fail-on): no finding does. A finding without a severity counts as a
# warning.
SEVERITIES = ("info", "warning", "error")
NEVER = "never"
FAIL_ON_LEVELS = SEVERITIES + (NEVER,)
_UNRATED = "warning"

_SCHEMA_ENTRY = os.path.join("QIFApplications", "QIFDocument.xsd")
_STYLESHEET = os.path.join("QIFCheck", "Check.xsl")
_TOOL = os.path.join("bin", "xsltproc")


def _path(value: Any, name: str, *, optional: bool = False) -> Optional[str]:
    """A path argument as text (undecodable bytes kept as the system keeps them)."""
    if value is None and optional:
        return None
    if isinstance(value, bool) or not isinstance(value, (str, bytes, os.PathLike)):
        raise TypeError(f"{name} must be a path (str, bytes or os.PathLike), not {type(value).__name__}")
    text = os.fsdecode(os.fspath(value))
    if not text:
        raise ValueError(f"{name} must not be empty")
    if "\0" in text:
        raise ValueError(f"{name} must not contain a NUL character")
    return text


def _timeout(value: Any) -> Optional[float]:
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"timeout must be a number of seconds, not {type(value).__name__}")
    seconds = float(value)
    if not (seconds > 0) or not math.isfinite(seconds):
        raise ValueError(f"timeout must be a positive, finite number of seconds, not {value!r}")
    return seconds


def _codes(value: Any) -> frozenset:
    if isinstance(value, (str, bytes)):
        raise TypeError("disable must be a collection of finding codes, not one string (write disable=(code,))")
    try:
        codes = list(value)
    except TypeError:
        raise TypeError(f"disable must be a collection of finding codes, not {type(value).__name__}") from None
    for code in codes:
        if not isinstance(code, str):
            raise TypeError(f"disable's codes must be str, not {type(code).__name__}")
        if not code:
            raise ValueError("disable must not name an empty code")
    return frozenset(codes)


def _fail_on(value: Any) -> str:
    if not isinstance(value, str):
        raise TypeError(f"fail_on must be one of {', '.join(FAIL_ON_LEVELS)}, not {type(value).__name__}")
    if value not in FAIL_ON_LEVELS:
        raise ValueError(f"fail_on must be one of {', '.join(FAIL_ON_LEVELS)}, not {value!r}")
    return value


SANDBOX_MODES = ("auto", "require", "off")


def _sandbox(value: Any) -> str:
    if value is None:
        return ""
    if not isinstance(value, str):
        raise TypeError(f"sandbox must be one of {', '.join(SANDBOX_MODES)}, not {type(value).__name__}")
    if value not in SANDBOX_MODES:
        raise ValueError(f"sandbox must be one of {', '.join(SANDBOX_MODES)}, not {value!r}")
    return value


def _params(value: Any) -> List[Tuple[str, str]]:
    """The check settings of one run, as qif-validate's --param NAME=VALUE gives them."""
    if value is None:
        return []
    if not isinstance(value, Mapping):
        raise TypeError(f"params must be a mapping of check parameters, not {type(value).__name__}")
    out = []
    for name, setting in value.items():
        if not isinstance(name, str) or not isinstance(setting, (str, int, float)) or isinstance(setting, bool):
            raise TypeError(f"params: {name!r} must name a parameter and give it a text or number")
        out.append((name, str(setting)))
    return out


def _check_qif_dir(qif_dir: str) -> None:
    for entry in (_SCHEMA_ENTRY, _STYLESHEET):
        if not (os.path.isfile(os.path.join(qif_dir, entry)) and os.access(os.path.join(qif_dir, entry), os.R_OK)):
            raise ValueError(f"qif dir {quoted(qif_dir)} holds no readable {entry}")


def _check_tools_dir(tools_dir: str) -> None:
    tool = os.path.join(tools_dir, _TOOL)
    if not (os.path.isfile(tool) and os.access(tool, os.X_OK)):
        raise ValueError(f"tools dir {quoted(tools_dir)} holds no executable {_TOOL}")


def input_problem(path: str) -> Optional[str]:
    """Why qif-validate would not read ``path``, in its words; None when it would."""
    try:
        st = os.stat(path)
    except OSError as e:
        return f"cannot read {quoted(path)}: {os.strerror(e.errno or errno.ENOENT)}"
    if stat.S_ISDIR(st.st_mode):
        return f"input {quoted(path)} is a directory"
    if not stat.S_ISREG(st.st_mode):
        return f"input {quoted(path)} is not a regular file"
    try:
        with open(path, "rb"):
            pass
    except OSError as e:
        return f"cannot read {quoted(path)}: {os.strerror(e.errno or errno.EACCES)}"
    return None


def _failure_text(failure: Mapping[str, Any], tools_dir: str, report_folder: str) -> str:
    """The cause qif-validate names for a run that wrote no report."""
    kind = failure["kind"]
    tool = f"the rule-check tool {quoted(os.path.join(tools_dir, _TOOL))}"
    if kind == "tool not started":
        return f"{tool} could not be started"
    if kind == "tool timed out":
        return (f"{tool} did not finish within its time limit of {seconds_text(failure['time_limit'])}"
                " and was stopped (see --timeout)")
    if kind in ("tool printed nothing", "no document"):
        return f"{tool} printed nothing (its own messages, if any, are above)"
    if kind == "broken tool output":
        return f"{tool} failed or printed no complete rule-check result (its own messages, if any, are above)"
    if kind == "write failed":
        why = failure["cause"]
        return f"the report could not be written in {quoted(report_folder or '.')}" + (f": {why}" if why else "")
    if kind == "report not created":
        return "the report document could not be created"
    if kind == "exception":
        cause = failure["cause"] or ("out of memory" if failure["out_of_memory"] else "")
        return "the XML library failed: " + cause.split("\n", 1)[0]
    return "the validator gave no reason"


def _line(text: str) -> Optional[int]:
    # As qif-validate reads a finding's line: positive decimal digits only.
    if not text or len(text) > 20 or text[0] == "0" or not text.isascii() or not text.isdigit():
        return None
    return int(text)


def _is_key_not_found(d: Diagnostic) -> bool:
    m = on_one_line(d.message)
    return d.kind == "error" and m.startswith("identity constraint key for element '") and m.endswith("' not found")


def _is_unresolved_reference(f: Finding) -> bool:
    return f.section == "semantic" and (f.check == "X-REF" or on_one_line(f.text).startswith(
        "Invalid reference: no element with id("))


def finding_body(f: Finding) -> str:
    """TEXT (CODE) [NODE], as qif-validate prints a finding."""
    text = on_one_line(f.text)
    code = on_one_line(f.code)
    body = text
    if code and code not in text:
        body += f" ({code})"
    node = on_one_line(f.node)
    if node:
        body += f" [{node}]"
    return body


def _findings(raw: Iterable[Tuple[str, ...]], disabled: frozenset) -> Tuple[Finding, ...]:
    out = []
    for section, element, line, code, check, text, node, document, severity in raw:
        if code in disabled:
            continue
        if not on_one_line(text):
            # A finding of another kind still shows what it is.
            text = f"<{element}>"
        out.append(Finding(section=section, code=code, check=check, severity=severity or None, line=_line(line),
                           node=node, text=text, document=document or None))
    return tuple(out)


def _diagnostics(raw: Iterable[Tuple[Any, ...]], findings: Tuple[Finding, ...]) -> Tuple[Diagnostic, ...]:
    unresolved = [f for f in findings if _is_unresolved_reference(f)]
    note = RULE_CHECKS_NOTE + "; ".join(finding_body(f) for f in unresolved) if unresolved else None
    out = []
    for kind, line, column, message, own_note in raw:
        d = Diagnostic(kind=kind, line=line, column=column, message=message, note=own_note or None)
        if note and not own_note and _is_key_not_found(d):
            d = Diagnostic(kind=kind, line=line, column=column, message=message, note=note)
        out.append(d)
    return tuple(out)


def _verdict(diagnostics: Tuple[Diagnostic, ...], findings: Tuple[Finding, ...], fail_on: str,
             not_run: Optional[str] = None) -> Tuple[str, int]:
    if any(d.kind in ("error", "fatal error") for d in diagnostics):
        return FAILS_TO_VALIDATE, EXIT_PROBLEMS
    # A document nobody checked has not passed the rule checks: it fails
    # the run at every level but never, as qif-validate's does.
    if not_run is not None:
        return NOT_CHECKED, EXIT_CLEAN if fail_on == NEVER else EXIT_PROBLEMS
    if not findings:
        return VALID, EXIT_CLEAN
    if fail_on == NEVER:
        return WITH_FINDINGS, EXIT_CLEAN
    threshold = SEVERITIES.index(fail_on)
    failing = any(SEVERITIES.index(f.severity or _UNRATED) >= threshold for f in findings)
    return WITH_FINDINGS, EXIT_PROBLEMS if failing else EXIT_CLEAN


def _failed_to_run(path: str, report: Optional[str], failure: str, timings: Optional[dict] = None) -> Result:
    return Result(path=path, status=FAILED_TO_RUN, exit_status=EXIT_NO_REPORT, diagnostics=(), findings=(),
                  failure=failure, report_xml=None, timings=timings or {}, report=report)


def validate(path: PathArg, *, report: Optional[PathArg] = None, qif_dir: Optional[PathArg] = None,
             tools_dir: Optional[PathArg] = None, timeout: Optional[float] = None, linked_documents: bool = False,
             linked_root: Optional[PathArg] = None, params: Optional[Mapping[str, str]] = None,
             disable: Collection[str] = (), fail_on: str = "warning", sandbox: Optional[str] = None) -> Result:
    """Validate one QIF document: schema validation, then the rule checks.

    A document that is broken, unreadable or missing is never an exception:
    it gives a :class:`Result` whose ``status`` and ``exit_status`` are those
    qif-validate reports for it. Bad arguments raise TypeError or
    ValueError; Ctrl-C raises KeyboardInterrupt after stopping the
    rule-check tool.

    path, report
        The document, and where its XML report goes (None: a temporary file,
        removed again; the bytes are in ``Result.report_xml`` either way).
    qif_dir, tools_dir
        The QIF resources folder and the folder whose ``bin/`` holds
        xsltproc (None: the installed resources, and /usr).
    timeout
        The rule checks' time limit in seconds (None:
        $ORVEL_QIF_RULECHECK_TIMEOUT, else 600).
    linked_documents, linked_root
        Also check the QIF documents this one links, below ``linked_root``
        (None: the document's folder).
    params
        Check settings, as qif-validate's ``--param NAME=VALUE``: a parameter
        of CheckParameters.xml (``{"MaxLinks": 1000}``), a check switched
        (``{"Check.Q13": "false"}``) or a check's severity
        (``{"Severity.Q13": "error"}``). Text outside ASCII letters, digits,
        ``.``, ``_``, ``+`` and ``-`` is a ValueError.
    disable
        Finding codes to leave out of the result (the report keeps them).
    sandbox
        How the rule-check tool is confined (Linux: Landlock): "auto"
        (where the system can), "require" (confined or not run) or "off"
        (None: $ORVEL_QIF_SANDBOX, else "auto").

    The library's ORVEL_QIF_* variables set what these arguments leave at
    None (the time limit, the sandbox, the schema cache switches), as for
    every host of the library; linked documents are followed only when
    ``linked_documents`` is True.
    fail_on
        The least severity of a finding that makes ``exit_status`` 1:
        "info", "warning" (default) or "error"; or "never". Schema errors
        always do; rule checks that were not run ("not checked") do at
        every level but "never".

    The interpreter lock is released for the whole run, so threads validate
    in parallel; the compiled schema set is shared by every run in the
    process.
    """
    path_text = _path(path, "path")
    report_text = _path(report, "report", optional=True)
    qif = _path(qif_dir, "qif_dir", optional=True) or _locations.default_qif_dir()
    tools = _path(tools_dir, "tools_dir", optional=True) or _locations.DEFAULT_TOOLS_DIR
    linked_root_text = _path(linked_root, "linked_root", optional=True)
    seconds = _timeout(timeout)
    if not isinstance(linked_documents, bool):
        raise TypeError(f"linked_documents must be True or False, not {type(linked_documents).__name__}")
    if linked_root_text is not None and not linked_documents:
        raise ValueError("linked_root is meaningful only with linked_documents=True")
    if linked_root_text is not None and not os.path.isdir(linked_root_text):
        raise ValueError(f"the linked documents' root {quoted(linked_root_text)} is not a folder")
    disabled = _codes(disable)
    fail_on = _fail_on(fail_on)
    sandbox = _sandbox(sandbox)
    settings = _params(params)
    _check_qif_dir(qif)
    _check_tools_dir(tools)

    problem = input_problem(path_text)
    if problem:
        return _failed_to_run(path_text, report_text, problem)
    if report_text is not None and os.path.isdir(report_text):
        raise ValueError(f"report {quoted(report_text)} is a directory")

    temporary = None
    if report_text is None:
        handle, temporary = tempfile.mkstemp(prefix="orvel-qif-", suffix=".xml")
        os.close(handle)
    target = report_text if temporary is None else temporary
    try:
        raw = _core.validate(os.fsencode(path_text), os.fsencode(target), os.fsencode(tools), os.fsencode(qif),
                             seconds, linked_documents, os.fsencode(linked_root_text or ""), sandbox, settings)
    finally:
        if temporary is not None:
            try:
                os.unlink(temporary)
            except OSError:
                pass
    timings = dict(raw["timings"])
    if not raw["report_written"]:
        folder = os.path.dirname(target)
        return _failed_to_run(path_text, report_text, _failure_text(raw["failure"], tools, folder), timings)
    findings = _findings(raw["findings"], disabled)
    diagnostics = _diagnostics(raw["diagnostics"], findings)
    not_run = raw.get("rule_checks_not_run")
    status, exit_status = _verdict(diagnostics, findings, fail_on, not_run)
    return Result(path=path_text, status=status, exit_status=exit_status, diagnostics=diagnostics,
                  findings=findings, failure=None, report_xml=raw["report_xml"], timings=timings,
                  report=report_text, rule_checks_not_run=not_run)
