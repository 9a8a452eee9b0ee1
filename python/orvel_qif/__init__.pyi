import os
from typing import Any, Collection, Dict, Iterable, Mapping, Optional, Tuple, Union

import pandas

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

VALID: str
WITH_FINDINGS: str
NOT_CHECKED: str
FAILS_TO_VALIDATE: str
FAILED_TO_RUN: str
STATUSES: Tuple[str, str, str, str, str]
SEVERITIES: Tuple[str, str, str]
FAIL_ON_LEVELS: Tuple[str, str, str, str]
EXIT_CLEAN: int
EXIT_PROBLEMS: int
EXIT_NO_REPORT: int
DEFAULT_TOOLS_DIR: str
DEFAULT_TIMEOUT_SECONDS: float
LONGEST_TIMEOUT_SECONDS: float
__version__: str

class Diagnostic:
    kind: str
    line: int
    column: int
    message: str
    note: Optional[str]
    def __init__(self, kind: str, line: int, column: int, message: str, note: Optional[str] = ...) -> None: ...
    def to_dict(self) -> Dict[str, Any]: ...

class Finding:
    section: str
    code: str
    check: str
    severity: Optional[str]
    line: Optional[int]
    node: str
    text: str
    document: Optional[str]
    def __init__(self, section: str, code: str, check: str, severity: Optional[str], line: Optional[int],
                 node: str, text: str, document: Optional[str] = ...) -> None: ...
    def to_dict(self) -> Dict[str, Any]: ...

class Result:
    path: str
    status: str
    exit_status: int
    diagnostics: Tuple[Diagnostic, ...]
    findings: Tuple[Finding, ...]
    failure: Optional[str]
    report_xml: Optional[bytes]
    timings: Dict[str, float]
    report: Optional[str]
    rule_checks_not_run: Optional[str]
    @property
    def ok(self) -> bool: ...
    def count(self, kind: str) -> int: ...
    def to_dict(self) -> Dict[str, Any]: ...

def validate(path: _Path, *, report: Optional[_Path] = ..., qif_dir: Optional[_Path] = ...,
             tools_dir: Optional[_Path] = ..., timeout: Optional[float] = ..., linked_documents: bool = ...,
             linked_root: Optional[_Path] = ..., params: Optional[Mapping[str, Union[str, int, float]]] = ...,
             disable: Collection[str] = ..., fail_on: str = ..., sandbox: Optional[str] = ...) -> Result: ...

def to_frame(results: Iterable[Union[Result, Dict[str, Any]]]) -> pandas.DataFrame: ...

def default_qif_dir() -> str: ...
