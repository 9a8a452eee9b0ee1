"""orvel_qif.to_frame: one row per finding and per diagnostic, with path and verdict."""

import pandas as pd

import orvel_qif
from orvel_qif._frame import COLUMNS
from conftest import small_samples


def test_every_finding_and_diagnostic_is_a_row_and_a_clean_document_one_row():
    results = [orvel_qif.validate(p) for p in small_samples()]
    frame = orvel_qif.to_frame(results)
    assert list(frame.columns) == COLUMNS
    for result in results:
        rows = frame[frame.path == result.path]
        expected = len(result.findings) + len(result.diagnostics)
        assert len(rows) == max(expected, 1)
        assert set(rows.status) == {result.status}
        if expected == 0:
            assert rows.kind.isna().all()
        assert (rows.kind == "finding").sum() == len(result.findings)
        assert sorted(rows[rows.kind == "finding"].code) == sorted(f.code for f in result.findings)


def test_results_and_their_dicts_give_the_same_table():
    results = [orvel_qif.validate(p) for p in small_samples()[:6]]
    pd.testing.assert_frame_equal(orvel_qif.to_frame(results), orvel_qif.to_frame([r.to_dict() for r in results]))


def test_no_results_give_an_empty_table_with_the_columns():
    frame = orvel_qif.to_frame([])
    assert list(frame.columns) == COLUMNS and len(frame) == 0


def test_lines_stay_integers_where_some_rows_have_none(tmp_path):
    broken = tmp_path / "broken.qif"
    broken.write_text("<QIFDocument")
    frame = orvel_qif.to_frame([orvel_qif.validate(broken), orvel_qif.validate(small_samples()[0])])
    assert str(frame.line.dtype) == "Int64"
    assert frame[frame.kind == "fatal error"].line.notna().all()
