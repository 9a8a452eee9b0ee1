"""The installed tree holds qif-validate's man page, man renders it without
warnings, and every option that --help lists is described in it.

Arguments: the build folder, the built qif-validate."""
import os
import re
import subprocess
import sys
import tempfile


def main():
    build, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL)
        page = os.path.join(prefix, "share", "man", "man1", "qif-validate.1")
        if not os.path.isfile(page):
            sys.exit("not installed: " + page)
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        shown = subprocess.run(["man", "--warnings", "-l", page], env=env,
                               capture_output=True, text=True)
        if shown.returncode != 0 or shown.stderr:
            sys.exit("man -l failed or warned:\n" + shown.stderr)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT",
                        "EXIT STATUS", "EXAMPLES"):
            if not re.search(r"^" + section + r"$", shown.stdout, re.M):
                sys.exit("section missing: " + section)
        source = open(page, encoding="utf-8").read().replace("\\-", "-")
        help_text = subprocess.run([program, "--help"], capture_output=True,
                                   text=True, check=True).stdout
        options = set(re.findall(r"^\s+(-o|--[a-z-]+)", help_text, re.M))
        options |= set(re.findall(r"^\s+-o, (--[a-z-]+)", help_text, re.M))
        variables = set(re.findall(r"^\s+([A-Z][A-Z_]+)\s", help_text, re.M))
        missing = sorted(o for o in options | variables if o not in source)
        if len(options) < 10 or missing:
            sys.exit("not in the man page: " + ", ".join(missing) + " (options read: " + str(len(options)) + ")")


main()
