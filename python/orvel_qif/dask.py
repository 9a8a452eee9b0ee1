"""Validating many documents on a Dask cluster.

    >>> import orvel_qif.dask
    >>> results = orvel_qif.dask.validate("/data/results/**/*.qif", npartitions=200)
    >>> table = results.to_dataframe().compute()      # one row per finding
    >>> results.map(json.dumps).to_textfiles("out/*.jsonl")  # one file per partition

Each task validates one partition's documents with :func:`orvel_qif.validate`
on a worker thread; the interpreter lock is released while a document is
checked, so a worker's threads validate in parallel, and every task in a
worker process reuses the schema set the process compiled once. Every
worker needs the orvel_qif package, its resources folder and xsltproc
installed (docs/scale-out.md).
"""

from __future__ import annotations

import glob as _glob
import math
import os
from typing import Any, Dict, Iterable, List, Optional, Union

import dask.bag as _bag

from . import _validate

# Validation options a task passes on to orvel_qif.validate; `report` is
# not among them (a batch writes no reports unless report_dir is named).
OPTIONS = ("qif_dir", "tools_dir", "timeout", "linked_documents", "linked_root", "params", "disable", "fail_on",
           "sandbox")

# Files per partition when npartitions is not given: enough tasks to keep
# every worker thread busy and even out slow documents, few enough that the
# scheduler's cost per task (about a millisecond) stays small beside the
# documents' (0.05 to 0.5 s each).
FILES_PER_PARTITION = 16


class ResultBag(_bag.Bag):
    """A dask.bag of ``Result.to_dict()`` values, one per document."""

    def to_dataframe(self, meta=None, columns=None, optimize_graph=True):  # noqa: D401 (dask's signature)
        """A dask DataFrame with one row per finding and diagnostic (orvel_qif.to_frame's columns)."""
        import dask
        import dask.dataframe as dd
        from . import _frame
        parts = [dask.delayed(_frame.to_frame)(part) for part in self.to_delayed(optimize_graph=optimize_graph)]
        return dd.from_delayed(parts, meta=_frame.empty_frame(), verify_meta=False)


def expand(paths_or_glob: Union[str, "os.PathLike[str]", Iterable[Any]]) -> List[str]:
    """The documents of a glob pattern (``**`` below folders; sorted), or of a list of paths as given."""
    if isinstance(paths_or_glob, (str, os.PathLike)):
        pattern = os.fspath(paths_or_glob)
        if not isinstance(pattern, str):
            raise TypeError("a glob pattern must be str")
        if not _glob.has_magic(pattern):
            return [pattern]
        return sorted(_glob.glob(pattern, recursive=True))
    if isinstance(paths_or_glob, bytes):
        raise TypeError("paths_or_glob must be a glob pattern (str) or a list of paths")
    paths = []
    for path in paths_or_glob:
        paths.append(_validate._path(path, "a path in paths_or_glob"))
    return paths


def _check_options(options: Dict[str, Any]) -> None:
    unknown = sorted(set(options) - set(OPTIONS) - {"report_dir"})
    if unknown:
        raise TypeError(f"orvel_qif.dask.validate() got unknown options: {', '.join(unknown)}")
    if "timeout" in options:
        _validate._timeout(options["timeout"])
    if "disable" in options:
        _validate._codes(options["disable"])
    if "fail_on" in options:
        _validate._fail_on(options["fail_on"])
    if "sandbox" in options:
        _validate._sandbox(options["sandbox"])
    _validate._params(options.get("params"))


def _report_name(report_dir: str, index: int, path: str) -> str:
    # The input's position keeps names apart when two inputs share a name.
    return os.path.join(report_dir, f"{index:08d}-{os.path.basename(path)}.xml")


def _validate_partition(items: List[Any], options: Dict[str, Any]) -> List[Dict[str, Any]]:
    from ._validate import validate
    options = dict(options)
    report_dir = options.pop("report_dir", None)
    out = []
    for index, path in items:
        report = _report_name(report_dir, index, path) if report_dir else None
        out.append(validate(path, report=report, **options).to_dict())
    return out


def validate(paths_or_glob, *, npartitions: Optional[int] = None, **options) -> ResultBag:
    """A bag of result dicts, one per document, in the order of ``paths_or_glob``.

    ``options`` are those of :func:`orvel_qif.validate` (not ``report``),
    and ``report_dir``: a folder every worker can write where each
    document's report goes. Nothing runs until the bag is computed.
    """
    _check_options(options)
    paths = expand(paths_or_glob)
    if npartitions is None:
        npartitions = max(1, math.ceil(len(paths) / FILES_PER_PARTITION))
    elif isinstance(npartitions, bool) or not isinstance(npartitions, int):
        raise TypeError(f"npartitions must be an int, not {type(npartitions).__name__}")
    elif npartitions < 1:
        raise ValueError(f"npartitions must be at least 1, not {npartitions}")
    numbered = list(enumerate(paths))
    items = _bag.from_sequence(numbered, npartitions=min(npartitions, max(1, len(numbered))))
    results = items.map_partitions(_validate_partition, dict(options))
    return ResultBag(results.dask, results.name, results.npartitions)
