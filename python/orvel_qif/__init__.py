"""orvel_qif: the orvel QIF validator for Python.

    >>> import orvel_qif
    >>> result = orvel_qif.validate("part.qif")
    >>> result.status, len(result.findings)

:func:`validate` checks one document (schema validation, then the rule
checks) and returns a :class:`Result`; :func:`to_frame` puts many results in
one pandas table; :mod:`orvel_qif.dask` runs a batch on a Dask cluster.
"""

from ._result import (EXIT_CLEAN, EXIT_NO_REPORT, EXIT_PROBLEMS, FAILED_TO_RUN, FAILS_TO_VALIDATE, NOT_CHECKED,
                      STATUSES, VALID, WITH_FINDINGS, Diagnostic, Finding, Result)
from ._validate import FAIL_ON_LEVELS, SEVERITIES, validate
from ._locations import DEFAULT_TOOLS_DIR, default_qif_dir
from ._core import DEFAULT_TIMEOUT_SECONDS, LONGEST_TIMEOUT_SECONDS

__version__ = "0.1.0"

__all__ = [
    "validate", "to_frame", "Result", "Diagnostic", "Finding", "STATUSES", "SEVERITIES", "FAIL_ON_LEVELS", "VALID",
    "WITH_FINDINGS", "NOT_CHECKED", "FAILS_TO_VALIDATE", "FAILED_TO_RUN", "EXIT_CLEAN", "EXIT_PROBLEMS",
    "EXIT_NO_REPORT", "DEFAULT_TOOLS_DIR", "DEFAULT_TIMEOUT_SECONDS", "LONGEST_TIMEOUT_SECONDS", "default_qif_dir",
]


def to_frame(results):
    """A pandas DataFrame with one row per finding and per diagnostic.

    ``results`` holds :class:`Result` objects or their ``to_dict()`` forms
    (as a Dask bag gives them). See :func:`orvel_qif._frame.to_frame`.
    """
    from ._frame import to_frame as _to_frame
    return _to_frame(results)
