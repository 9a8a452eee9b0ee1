"""Results as a pandas table: one row per finding and per diagnostic."""

from __future__ import annotations

from typing import Any, Dict, Iterable, List

# The table's columns, in order. ``kind`` is "finding" or the diagnostic's
# kind ("warning", "error", "fatal error"); a document with neither gets
# one row of kind None, so that every document appears with its verdict.
COLUMNS = ["path", "status", "exit_status", "kind", "section", "code", "check", "severity", "line", "column",
           "node", "document", "message", "note", "failure"]


def rows_of(result: Any) -> List[Dict[str, Any]]:
    """The table rows of one Result or of its to_dict() form."""
    d = result if isinstance(result, dict) else result.to_dict()
    base = {"path": d["path"], "status": d["status"], "exit_status": d["exit_status"], "failure": d["failure"]}
    rows = []
    for diag in d["diagnostics"]:
        rows.append({**base, "kind": diag["kind"], "line": diag["line"], "column": diag["column"],
                     "message": diag["message"], "note": diag["note"]})
    for f in d["findings"]:
        rows.append({**base, "kind": "finding", "section": f["section"], "code": f["code"], "check": f["check"],
                     "severity": f["severity"], "line": f["line"], "node": f["node"], "document": f["document"],
                     "message": f["text"]})
    if not rows:
        rows.append({**base, "kind": None})
    return rows


def empty_frame():
    import pandas as pd
    return _typed(pd.DataFrame(columns=COLUMNS))


def _typed(frame):
    # Nullable integers: a row without a line or column stays an integer column.
    for column in ("exit_status", "line", "column"):
        frame[column] = frame[column].astype("Int64")
    return frame


def to_frame(results: Iterable[Any]):
    """A DataFrame with the columns COLUMNS, one row per finding and diagnostic."""
    import pandas as pd
    rows: List[Dict[str, Any]] = []
    for result in results:
        rows.extend(rows_of(result))
    if not rows:
        return empty_frame()
    return _typed(pd.DataFrame.from_records(rows, columns=COLUMNS))
