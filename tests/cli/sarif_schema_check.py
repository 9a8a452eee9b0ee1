"""Validates SARIF logs against the SARIF 2.1.0 JSON schema, formats included.

Usage: sarif_schema_check.py SCHEMA LOG...
Exit 0 when every log is valid; 1 with the problems on standard output.
"""
import json
import sys

import jsonschema
from jsonschema import Draft4Validator, FormatChecker


def main(schema_path, logs):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    checker = FormatChecker()
    # Without its helper module a format is silently accepted; say so.
    for needed in ("uri", "uri-reference"):
        if needed not in checker.checkers:
            print("format check missing:", needed)
            return 2
    validator = Draft4Validator(schema, format_checker=checker)
    bad = 0
    for path in logs:
        with open(path, "rb") as f:
            data = f.read()
        try:
            log = json.loads(data.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as e:
            print(f"{path}: not UTF-8 JSON: {e}")
            bad += 1
            continue
        for error in validator.iter_errors(log):
            print(f"{path}: {'/'.join(str(p) for p in error.absolute_path)}: {error.message}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
