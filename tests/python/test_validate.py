"""orvel_qif.validate's arguments, its broken documents and failed runs, and its options."""

import glob
import json
import os
import subprocess
import sys
import tempfile

import pytest

import orvel_qif
from conftest import findings_sample, run_cli, write_tool

QIF_NS = "http://qifstandards.org/xsd/qif3"

# Documents a user may hand over: each is a Result exactly as qif-validate
# reports it, never an exception.
BROKEN = [
    ("not well-formed", "<QIFDocument xmlns='%s'><Header>" % QIF_NS),
    ("empty file", ""),
    ("not QIF at all", "<html><body/></html>"),
    ("schema errors", "<?xml version='1.0'?><QIFDocument xmlns='%s' versionQIF='3.0.0'><Bogus/></QIFDocument>" % QIF_NS),
    ("XML 1.1", "<?xml version='1.1'?><QIFDocument xmlns='%s'/>" % QIF_NS),
    ("an external entity", "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY e SYSTEM 'file:///etc/passwd'>]>"
                           "<QIFDocument xmlns='%s'>&e;</QIFDocument>" % QIF_NS),
    ("binary bytes", "\x00\x01\x02garbage"),
]


@pytest.mark.parametrize("label,content", BROKEN, ids=[b[0] for b in BROKEN])
def test_a_broken_document_is_a_result_as_the_cli_reports_it(label, content, tmp_path):
    document = tmp_path / "broken.qif"
    document.write_bytes(content.encode("latin-1"))
    cli_text, cli_status = run_cli(str(document), str(tmp_path / "cli.xml"))
    result = orvel_qif.validate(document)
    assert result.exit_status == cli_status
    assert result.status == orvel_qif.FAILS_TO_VALIDATE
    done = subprocess.run([sys.executable, "-m", "orvel_qif", str(document), str(tmp_path / "cli.xml")],
                          capture_output=True, text=True)
    assert (done.stderr, done.returncode) == (cli_text, cli_status)


# Inputs qif-validate refuses before a run: "failed to run", with its words.
def _missing(tmp_path):
    return str(tmp_path / "missing.qif")


def _folder(tmp_path):
    return str(tmp_path)


def _fifo(tmp_path):
    path = str(tmp_path / "pipe.qif")
    os.mkfifo(path)
    return path


def _unreadable(tmp_path):
    path = tmp_path / "locked.qif"
    path.write_text("<x/>")
    path.chmod(0)
    return str(path)


@pytest.mark.parametrize("make_input", [_missing, _folder, _fifo, _unreadable],
                         ids=["missing", "a folder", "a FIFO", "unreadable"])
def test_an_input_that_cannot_be_read_fails_to_run_in_the_clis_words(make_input, tmp_path):
    path = make_input(tmp_path)
    if make_input is _unreadable and os.access(path, os.R_OK):
        pytest.skip("this user reads files whatever their mode (root)")
    report = str(tmp_path / "report.xml")
    cli_text, cli_status = run_cli(path, report)
    result = orvel_qif.validate(path, report=report)
    assert result.status == orvel_qif.FAILED_TO_RUN
    assert result.exit_status == cli_status == 2
    assert result.report_xml is None and result.findings == () and result.diagnostics == ()
    assert cli_text == f"qif-validate: {result.failure}\n"
    assert not os.path.exists(report)


def _sample():
    from conftest import small_samples
    return small_samples()[0]


# Arguments a caller got wrong: TypeError for the wrong kind of value,
# ValueError for a value that cannot be right; each names the argument.
BAD_ARGUMENTS = [
    ("path of the wrong type", lambda: orvel_qif.validate(42), TypeError, "path"),
    ("path None", lambda: orvel_qif.validate(None), TypeError, "path"),
    ("empty path", lambda: orvel_qif.validate(""), ValueError, "path"),
    ("NUL in the path", lambda: orvel_qif.validate("a\0b.qif"), ValueError, "NUL"),
    ("report of the wrong type", lambda: orvel_qif.validate(_sample(), report=3.5), TypeError, "report"),
    ("report is a folder", lambda: orvel_qif.validate(_sample(), report=tempfile.gettempdir()), ValueError,
     "directory"),
    ("timeout as text", lambda: orvel_qif.validate(_sample(), timeout="10"), TypeError, "timeout"),
    ("timeout True", lambda: orvel_qif.validate(_sample(), timeout=True), TypeError, "timeout"),
    ("timeout zero", lambda: orvel_qif.validate(_sample(), timeout=0), ValueError, "timeout"),
    ("timeout negative", lambda: orvel_qif.validate(_sample(), timeout=-1), ValueError, "timeout"),
    ("timeout NaN", lambda: orvel_qif.validate(_sample(), timeout=float("nan")), ValueError, "timeout"),
    ("timeout infinite", lambda: orvel_qif.validate(_sample(), timeout=float("inf")), ValueError, "timeout"),
    ("linked_documents as text", lambda: orvel_qif.validate(_sample(), linked_documents="yes"), TypeError,
     "linked_documents"),
    ("linked_root without linked_documents", lambda: orvel_qif.validate(_sample(), linked_root="/"), ValueError,
     "linked_documents"),
    ("linked_root not a folder", lambda: orvel_qif.validate(_sample(), linked_documents=True,
                                                            linked_root="/no/such/folder"), ValueError, "root"),
    ("disable as one string", lambda: orvel_qif.validate(_sample(), disable="G-SH-NM"), TypeError, "disable"),
    ("disable with a number", lambda: orvel_qif.validate(_sample(), disable=[1]), TypeError, "disable"),
    ("disable not a collection", lambda: orvel_qif.validate(_sample(), disable=5), TypeError, "disable"),
    ("fail_on unknown", lambda: orvel_qif.validate(_sample(), fail_on="fatal"), ValueError, "fail_on"),
    ("fail_on not text", lambda: orvel_qif.validate(_sample(), fail_on=None), TypeError, "fail_on"),
    ("params not a mapping", lambda: orvel_qif.validate(_sample(), params=["a"]), TypeError, "params"),
    ("params with a blank", lambda: orvel_qif.validate(_sample(), params={"MaxRecursionLevel": "2 3"}), ValueError,
     "params"),
    ("params with a value of no kind", lambda: orvel_qif.validate(_sample(), params={"MaxLinks": None}), TypeError,
     "params"),
    ("qif_dir without resources", lambda: orvel_qif.validate(_sample(), qif_dir=tempfile.gettempdir()), ValueError,
     "QIFDocument.xsd"),
    ("tools_dir without xsltproc", lambda: orvel_qif.validate(_sample(), tools_dir=tempfile.gettempdir()),
     ValueError, "xsltproc"),
    ("sandbox unknown", lambda: orvel_qif.validate(_sample(), sandbox="on"), ValueError, "sandbox"),
    ("sandbox not text", lambda: orvel_qif.validate(_sample(), sandbox=False), TypeError, "sandbox"),
    ("an unknown option", lambda: orvel_qif.validate(_sample(), jobs=4), TypeError, "jobs"),
    ("options given by position", lambda: orvel_qif.validate(_sample(), "report.xml"), TypeError, "positional"),
]


@pytest.mark.parametrize("label,call,error,word", BAD_ARGUMENTS, ids=[b[0] for b in BAD_ARGUMENTS])
def test_a_bad_argument_raises_with_a_clear_message(label, call, error, word):
    with pytest.raises(error) as raised:
        call()
    assert word in str(raised.value)


def test_paths_may_be_bytes_or_path_objects_and_give_the_same_result(tmp_path):
    import pathlib
    path = _sample()
    as_text = orvel_qif.validate(path)
    for form in (os.fsencode(path), pathlib.Path(path)):
        other = orvel_qif.validate(form)
        assert (other.status, other.findings, other.diagnostics) == (as_text.status, as_text.findings,
                                                                     as_text.diagnostics)


def test_a_file_name_that_is_not_utf8_reaches_the_run(tmp_path):
    path = os.path.join(os.fsencode(str(tmp_path)), b"caf\xe9.qif")
    with open(_sample(), "rb") as src, open(path, "wb") as dst:
        dst.write(src.read())
    result = orvel_qif.validate(path)
    assert result.status != orvel_qif.FAILED_TO_RUN
    assert result.path == os.fsdecode(path)


def test_without_a_report_path_the_report_is_in_memory_and_no_file_is_left(tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    tempfile.tempdir = None
    try:
        result = orvel_qif.validate(_sample())
    finally:
        tempfile.tempdir = None
    assert result.report_xml.startswith(b"<?xml")
    assert result.report is None
    assert os.listdir(tmp_path) == []


def test_a_report_path_gets_the_report_and_the_bytes_match(tmp_path):
    report = tmp_path / "out.xml"
    result = orvel_qif.validate(_sample(), report=report)
    assert report.read_bytes() == result.report_xml
    assert result.report == str(report)


def test_disable_leaves_out_the_codes_and_a_document_with_none_left_is_valid():
    path, full = findings_sample()
    codes = {f.code for f in full.findings}
    some = sorted(codes)[:1]
    fewer = orvel_qif.validate(path, disable=some)
    assert [f for f in full.findings if f.code not in some] == list(fewer.findings)
    none_left = orvel_qif.validate(path, disable=codes)
    assert (none_left.status, none_left.exit_status, none_left.findings) == (orvel_qif.VALID, 0, ())
    # The report keeps what the run found.
    assert none_left.report_xml == full.report_xml


@pytest.mark.parametrize("fail_on", ["info", "warning", "error", "never"])
def test_fail_on_follows_the_findings_severities(fail_on, tmp_path):
    path, _ = findings_sample()
    result = orvel_qif.validate(path, fail_on=fail_on)
    assert result.status == orvel_qif.WITH_FINDINGS
    order = ("info", "warning", "error")
    # A finding without a severity (another check set's) counts as a warning.
    failing = fail_on != "never" and any(order.index(f.severity or "warning") >= order.index(fail_on)
                                         for f in result.findings)
    assert result.exit_status == (1 if failing else 0)
    assert result.exit_status == run_cli("--fail-on", fail_on, path, str(tmp_path / "cli.xml"))[1]


def test_schema_errors_fail_whatever_fail_on_says(tmp_path):
    document = tmp_path / "bad.qif"
    document.write_text(BROKEN[3][1])
    assert orvel_qif.validate(document, fail_on="error").exit_status == 1
    assert orvel_qif.validate(document, fail_on="never").exit_status == 1


# Runs that end without a report, from a tool that misbehaves: "failed to
# run", with the cause qif-validate names.
FAILING_TOOLS = [
    ("prints nothing", "exit 0\n", {}),
    ("fails", "echo '<partial' ; exit 3\n", {}),
    ("hangs past the limit", "exec sleep 60\n", {"timeout": 0.3}),
    ("cannot be started", "", {}),
]


@pytest.mark.parametrize("label,body,options", FAILING_TOOLS, ids=[t[0] for t in FAILING_TOOLS])
def test_a_failed_run_is_failed_to_run_with_the_clis_cause(label, body, options, tmp_path, valid_sample):
    tools = write_tool(str(tmp_path / "tools"), body)
    if label == "cannot be started":
        with open(os.path.join(tools, "bin", "xsltproc"), "w") as f:
            f.write("#!/no/such/interpreter\n")
    report = str(tmp_path / "report.xml")
    # qif-validate tries the tool on the stylesheet before the run and stops
    # there, so these causes are compared with its failure lines' words.
    # A fake tool is a shell script, which the sandbox does not let run.
    result = orvel_qif.validate(valid_sample, report=report, tools_dir=tools, sandbox="off", **options)
    assert result.status == orvel_qif.FAILED_TO_RUN and result.exit_status == 2
    assert result.report_xml is None and not os.path.exists(report)
    assert "rule-check tool" in result.failure
    expected = {"prints nothing": "printed nothing", "fails": "failed or printed no complete",
                "hangs past the limit": "time limit of 0.3 s", "cannot be started": "could not be started"}
    assert expected[label] in result.failure


def test_the_result_reads_well_and_its_dict_is_plain_json(valid_sample):
    result = orvel_qif.validate(valid_sample)
    assert repr(result) == f"<Result {valid_sample!r}: valid; exit 0>"
    text = json.dumps(result.to_dict())
    assert json.loads(text)["status"] == "valid"
    assert set(result.timings) == {"schema", "rule_checks", "report"}


def test_repr_names_the_problems(tmp_path):
    document = tmp_path / "bad.qif"
    document.write_text(BROKEN[3][1])
    result = orvel_qif.validate(document)
    assert repr(result).startswith(f"<Result {str(document)!r}: fails to validate; ")
    assert "schema error" in repr(result) and repr(result).endswith("exit 1>")


def test_the_build_trees_package_finds_the_build_resources():
    assert orvel_qif.default_qif_dir() == os.path.join(os.environ["ORVEL_TEST_BUILD_DIR"], "resources")


@pytest.mark.parametrize("variable,argument,limit", [("0.4", None, "0.4 s"), ("0.4", 0.3, "0.3 s"),
                                                     ("", 0.3, "0.3 s")],
                         ids=["the variable when the argument is None", "the argument over the variable",
                              "the argument alone"])
def test_the_time_limit_comes_from_the_argument_else_the_librarys_variable(variable, argument, limit, tmp_path,
                                                                          monkeypatch, valid_sample):
    monkeypatch.setenv("ORVEL_QIF_RULECHECK_TIMEOUT", variable)
    tools = write_tool(str(tmp_path / "tools"), "exec sleep 60\n")
    result = orvel_qif.validate(valid_sample, tools_dir=tools, sandbox="off", timeout=argument)
    assert f"time limit of {limit}" in result.failure


def test_findings_carry_their_severity_and_params_reach_the_checks():
    from conftest import SAMPLES_DIR
    document = os.path.join(SAMPLES_DIR, "SampleXSLTCheckInstanceFiles", "check_pmi_position_zero_value_2.QIF")
    plain = orvel_qif.validate(document)
    f1 = [f for f in plain.findings if f.check == "F1"]
    assert f1 and all(f.severity == "error" for f in f1)
    assert all(f.severity in ("error", "warning", "info") for f in plain.findings)
    eased = orvel_qif.validate(document, params={"Severity.F1": "info"})
    assert [f.severity for f in eased.findings if f.check == "F1"] == ["info"] * len(f1)
    off = orvel_qif.validate(document, params={"Check.F1": "false"})
    assert not [f for f in off.findings if f.check == "F1"]
    assert len(off.findings) == len(plain.findings) - len(f1)
