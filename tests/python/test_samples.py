"""Every sample through orvel_qif.validate gives what qif-validate gives."""

import os
import subprocess
import sys

import pytest

import orvel_qif
from conftest import CLI, report_content, result_content, run_cli, sample_id, samples


@pytest.mark.parametrize("path", samples(), ids=sample_id)
def test_a_sample_gives_the_clis_report_lines_and_status(path, tmp_path):
    cli_report = str(tmp_path / "cli.xml")
    cli_text, cli_status = run_cli(path, cli_report)
    py_report = str(tmp_path / "py.xml")
    result = orvel_qif.validate(path, report=py_report)

    with open(cli_report, "rb") as f:
        cli_bytes = f.read()
    with open(py_report, "rb") as f:
        assert f.read() == cli_bytes
    assert result.report_xml == cli_bytes
    assert result_content(result) == report_content(cli_bytes)
    assert result.exit_status == cli_status
    # What the package prints for the run is what qif-validate printed.
    done = subprocess.run([sys.executable, "-m", "orvel_qif", path, cli_report], capture_output=True, text=True)
    assert (done.stderr, done.returncode) == (cli_text, cli_status)
