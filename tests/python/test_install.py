"""The installed package works with no argument but the document."""

import glob
import os
import subprocess
import sys
import textwrap

from conftest import BUILD_DIR, small_samples


def test_an_installed_package_finds_its_resources_and_validates(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["ORVEL_TEST_CMAKE"], "--install", BUILD_DIR, "--prefix", str(prefix)],
                   check=True, capture_output=True)
    packages = glob.glob(str(prefix / "lib" / "python3*" / "dist-packages" / "orvel_qif"))
    assert len(packages) == 1
    script = textwrap.dedent(f"""\
        import orvel_qif
        assert orvel_qif.__file__.startswith({str(prefix)!r}), orvel_qif.__file__
        print(orvel_qif.default_qif_dir())
        print(orvel_qif.validate({small_samples()[0]!r}).status)
        """)
    # Only the installed folder: not the build tree's package.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = os.path.dirname(packages[0])
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    qif_dir, status = done.stdout.splitlines()
    assert qif_dir == str(prefix / "share" / "orvel_qif_validator" / "resources")
    assert status == "valid"
