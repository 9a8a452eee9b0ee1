"""python3 -m orvel_qif prints what qif-validate prints."""

import os
import subprocess
import sys

import pytest

from conftest import run_cli, small_samples, xml_1_1_copy


def _run_module(*arguments):
    done = subprocess.run([sys.executable, "-m", "orvel_qif", *arguments], capture_output=True, text=True)
    return done.stderr, done.returncode


def _without_time(text):
    # The closing table's last line names the run's time.
    lines = text.splitlines(keepends=True)
    assert lines[-1].startswith("reports in ")
    return "".join(lines[:-1]) + lines[-1].rsplit(" in ", 1)[0]


# A batch's table has a "not checked" column only when some document is.
@pytest.mark.parametrize("not_checked", [False, True], ids=["every document checked", "one not checked"])
def test_a_batch_of_files_prints_the_clis_blocks_and_table(not_checked, tmp_path):
    files = small_samples()[:12]
    broken = tmp_path / "broken.qif"
    broken.write_text("<QIFDocument")
    files.append(str(broken))
    files.insert(3, str(tmp_path / "missing.qif"))
    if not_checked:
        files.insert(5, xml_1_1_copy(files[0], tmp_path))
    cli_text, cli_status = run_cli("--jobs", "1", "--report-dir", str(tmp_path / "out"), *files)
    py_text, py_status = _run_module("--report-dir", str(tmp_path / "out"), *files)
    assert py_status == cli_status
    assert _without_time(py_text) == _without_time(cli_text)


def test_a_batch_names_the_reports_of_two_inputs_with_one_name_apart(tmp_path):
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    sample = small_samples()[0]
    first, second = str(tmp_path / "a" / "x.qif"), str(tmp_path / "b" / "X.qif")
    for path in (first, second):
        with open(sample, "rb") as src, open(path, "wb") as dst:
            dst.write(src.read())
    cli_text, _ = run_cli("--jobs", "1", "--report-dir", str(tmp_path / "out"), first, second)
    py_text, _ = _run_module("--report-dir", str(tmp_path / "out"), first, second)
    assert _without_time(py_text) == _without_time(cli_text)


@pytest.mark.parametrize("arguments", [["only-one.qif"], ["a.qif", "b.xml", "c"]], ids=["one operand", "three"])
def test_a_single_run_needs_an_input_and_a_report(arguments):
    text, status = _run_module(*arguments)
    assert status == 2 and text.startswith("qif-validate: ")


@pytest.mark.parametrize("fail_on", ["warning", "never"])
def test_a_not_checked_document_prints_and_exits_as_the_cli(fail_on, tmp_path):
    document = xml_1_1_copy(small_samples()[0], tmp_path)
    report = str(tmp_path / "r.xml")
    py = _run_module("--fail-on", fail_on, document, report)
    assert "not checked" in py[0]
    assert py == run_cli("--fail-on", fail_on, document, report)


def test_a_missing_input_is_named_as_the_cli_names_it(tmp_path):
    missing = str(tmp_path / "missing.qif")
    assert _run_module(missing, str(tmp_path / "r.xml")) == run_cli(missing, str(tmp_path / "r.xml"))
