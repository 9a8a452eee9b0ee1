"""Reads a JUnit XML file with junitparser and prints what a CI system sees.

Usage: junit_reader_check.py FILE
Prints one line per suite ("suite NAME tests=N failures=N errors=N") and one
per test case ("case NAME: passed|failure|error: MESSAGE"); exit 1 when the
file cannot be read.
"""
import sys

from junitparser import Error, Failure, JUnitXml, Skipped


def main(path):
    try:
        xml = JUnitXml.fromfile(path)
    except Exception as e:  # a reader's refusal, whatever its kind
        print(f"cannot read {path}: {e}")
        return 1
    suites = [xml] if xml._tag == "testsuite" else list(xml)
    for suite in suites:
        print(f"suite {suite.name} tests={suite.tests} failures={suite.failures} errors={suite.errors}")
        for case in suite:
            kinds = [r for r in case.result if isinstance(r, (Failure, Error, Skipped))]
            if not kinds:
                print(f"case {case.name}: passed")
            for r in kinds:
                kind = "failure" if isinstance(r, Failure) else "error" if isinstance(r, Error) else "skipped"
                print(f"case {case.name}: {kind}: {r.message}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
