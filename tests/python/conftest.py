"""Shared fixtures of the orvel_qif tests: the samples, qif-validate, fake tools.

The tests run under the interpreter the package is built for, with the
build's package folder on PYTHONPATH (tests/python/CMakeLists.txt).
"""

import glob
import os
import stat
import subprocess
import xml.etree.ElementTree as ET

import pytest

SAMPLES_DIR = os.environ.get("ORVEL_TEST_SAMPLES_DIR", "")
SOURCE_DIR = os.environ.get("ORVEL_TEST_SOURCE_DIR", "")
BUILD_DIR = os.environ.get("ORVEL_TEST_BUILD_DIR", "")
CLI = os.environ.get("ORVEL_TEST_CLI", "")


def samples():
    """The 58 sample documents, sorted (the names end in .qif or .QIF)."""
    found = glob.glob(os.path.join(SAMPLES_DIR, "**", "*"), recursive=True)
    return sorted(p for p in found if p.lower().endswith(".qif") and os.path.isfile(p))


def sample_id(path):
    return os.path.relpath(path, SAMPLES_DIR).replace(";", "_")


def small_samples(limit_bytes=200_000):
    return [p for p in samples() if os.path.getsize(p) <= limit_bytes]


def run_cli(*arguments, env=None):
    """qif-validate's standard error and exit status."""
    done = subprocess.run([CLI, *arguments], capture_output=True, text=True, env=env)
    return done.stderr, done.returncode


def cli_batch_word(*arguments):
    """The status qif-validate's batch table counts one document under, and
    the batch's exit status: `arguments` end with that one input."""
    import re
    import tempfile
    with tempfile.TemporaryDirectory() as out:
        text, status = run_cli("--jobs", "1", "--report-dir", out, *arguments)
    lines = text.splitlines()
    table = next(i for i, line in enumerate(lines) if line.lstrip().startswith("files  "))
    headings = re.split(r" {2,}", lines[table].strip())
    counts = [int(n) for n in lines[table + 1].split()]
    assert len(headings) == len(counts) and counts[0] == 1, text
    words = [h for h, n in zip(headings[1:], counts[1:]) if n]
    assert len(words) == 1, text
    return words[0], status


def xml_1_1_copy(path, folder):
    """`path` under an XML 1.1 declaration (the samples declare 1.0)."""
    with open(path, "rb") as f:
        content = f.read()
    assert content.startswith(b'<?xml version="1.0"')
    copy = os.path.join(str(folder), "xml-1.1-" + os.path.basename(path))
    with open(copy, "wb") as f:
        f.write(b'<?xml version="1.1"' + content[len(b'<?xml version="1.0"'):])
    return copy


def findings_sample():
    """A sample that is valid against the schema and has rule-check findings, with its Result."""
    import orvel_qif
    for path in small_samples():
        result = orvel_qif.validate(path)
        if result.status == orvel_qif.WITH_FINDINGS:
            return path, result
    pytest.fail("no sample has rule-check findings only")


def report_content(report_xml):
    """A report's diagnostics and findings as the tables the Result holds."""
    root = ET.fromstring(report_xml)
    diagnostics = []
    xsd = root.find("XSDValidation")
    for tag, kind in (("Warnings", "warning"), ("Errors", "error"), ("FatalErrors", "fatal error")):
        for e in xsd.find(tag):
            diagnostics.append((kind, int(e.get("line")), int(e.get("column")), e.text or ""))
    findings = []
    xslt = root.find("XSLTValidation")
    for tag, section in (("CheckFormat", "format"), ("CheckQuality", "quality"), ("CheckSemantic", "semantic")):
        for e in xslt.find(tag):
            report, node = e.find("Report"), e.find("Node")
            text = "".join((report if report is not None else e).itertext())
            findings.append((section, e.get("code", ""), e.get("check", ""), text,
                             "".join(node.itertext()) if node is not None else "", e.get("document") or None))
    return diagnostics, findings


def result_content(result):
    return ([(d.kind, d.line, d.column, d.message) for d in result.diagnostics],
            [(f.section, f.code, f.check, f.text, f.node, f.document) for f in result.findings])


def write_tool(folder, body):
    """A tools folder whose bin/xsltproc is the shell script `body`."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    tool = os.path.join(bin_dir, "xsltproc")
    with open(tool, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(tool, stat.S_IRWXU)
    return folder


@pytest.fixture
def a_sample():
    return samples()[0]


@pytest.fixture
def valid_sample():
    """A sample that is valid and passes the rule checks."""
    import orvel_qif
    for path in small_samples():
        if orvel_qif.validate(path).status == orvel_qif.VALID:
            return path
    pytest.fail("no sample is valid")
