"""The five ways a document ends: orvel_qif's status and exit status are qif-validate's on the same input."""

import pytest

import orvel_qif
from conftest import cli_batch_word, findings_sample, run_cli, write_tool, xml_1_1_copy

QIF_NS = "http://qifstandards.org/xsd/qif3"


def _valid(tmp_path, valid_sample):
    return valid_sample, [], {}


def _with_findings(tmp_path, valid_sample):
    return findings_sample()[0], [], {}


def _schema_errors(tmp_path, valid_sample):
    document = tmp_path / "bad.qif"
    document.write_text("<?xml version='1.0'?><QIFDocument xmlns='%s' versionQIF='3.0.0'><Bogus/></QIFDocument>"
                        % QIF_NS)
    return str(document), [], {}


def _xml_1_1(tmp_path, valid_sample):
    return xml_1_1_copy(valid_sample, tmp_path), [], {}


def _tool_times_out(tmp_path, valid_sample):
    # qif-validate first tries the tool on the stylesheet alone: that goes
    # to the real xsltproc, and only the run on the document hangs. A fake
    # tool is a shell script, which the sandbox does not let run.
    tools = write_tool(str(tmp_path / "tools"), '[ "$2" = --huge ] && exec sleep 60\nexec /usr/bin/xsltproc "$@"\n')
    return valid_sample, ["--tools-dir", tools, "--sandbox", "off", "--timeout", "1"], \
        {"tools_dir": tools, "sandbox": "off", "timeout": 1}


ENDS = [
    ("a valid sample", _valid, orvel_qif.VALID, 0),
    ("a sample with findings", _with_findings, orvel_qif.WITH_FINDINGS, 1),
    ("an XML 1.1 document", _xml_1_1, orvel_qif.NOT_CHECKED, 1),
    ("schema errors", _schema_errors, orvel_qif.FAILS_TO_VALIDATE, 1),
    ("a tool that times out", _tool_times_out, orvel_qif.FAILED_TO_RUN, 2),
]


@pytest.mark.parametrize("label,make,status,exit_status", ENDS, ids=[e[0] for e in ENDS])
def test_each_end_has_the_clis_word_and_exit_status(label, make, status, exit_status, tmp_path, valid_sample):
    path, cli_options, options = make(tmp_path, valid_sample)
    word, cli_status = cli_batch_word(*cli_options, path)
    result = orvel_qif.validate(path, **options)
    assert (result.status, result.exit_status) == (word, cli_status) == (status, exit_status)
    assert (result.failure is not None) == (status == orvel_qif.FAILED_TO_RUN)
    assert (result.rule_checks_not_run is not None) == (status == orvel_qif.NOT_CHECKED)
    assert (result.report_xml is None) == (status == orvel_qif.FAILED_TO_RUN)


def test_the_statuses_are_the_batch_tables_columns_in_order():
    # The table shows "not checked" only when some document is.
    assert orvel_qif.STATUSES == ("valid", "valid with findings", "not checked", "fails to validate",
                                  "failed to run")


@pytest.mark.parametrize("fail_on", orvel_qif.FAIL_ON_LEVELS)
def test_not_checked_exits_as_the_cli_does_at_every_fail_on_level(fail_on, tmp_path, valid_sample):
    document = xml_1_1_copy(valid_sample, tmp_path)
    _, cli_status = run_cli("--fail-on", fail_on, document, str(tmp_path / "cli.xml"))
    result = orvel_qif.validate(document, fail_on=fail_on)
    assert result.status == orvel_qif.NOT_CHECKED
    assert result.exit_status == cli_status == (0 if fail_on == "never" else 1)


def test_a_not_checked_document_with_schema_errors_fails_to_validate(tmp_path):
    document = tmp_path / "bad.qif"
    document.write_text("<?xml version='1.1'?><QIFDocument xmlns='%s'/>" % QIF_NS)
    result = orvel_qif.validate(document, fail_on="never")
    assert result.rule_checks_not_run
    assert (result.status, result.exit_status) == (orvel_qif.FAILS_TO_VALIDATE, 1)
    assert cli_batch_word("--fail-on", "never", str(document)) == (orvel_qif.FAILS_TO_VALIDATE, 1)


def test_a_not_checked_result_names_its_reason_in_repr_dict_and_table(tmp_path, valid_sample):
    result = orvel_qif.validate(xml_1_1_copy(valid_sample, tmp_path))
    reason = result.rule_checks_not_run
    assert "XML 1.1" in reason
    assert repr(result) == f"<Result {result.path!r}: not checked; {reason}; exit 1>"
    assert result.to_dict()["rule_checks_not_run"] == reason
    frame = orvel_qif.to_frame([result])
    assert set(frame.status) == {orvel_qif.NOT_CHECKED}
