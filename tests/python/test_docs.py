"""docs/python.md's example runs as written."""

import os
import re

from conftest import SAMPLES_DIR, SOURCE_DIR


def test_the_notebook_example_in_the_python_page_runs(tmp_path, monkeypatch):
    with open(os.path.join(SOURCE_DIR, "docs", "python.md"), encoding="utf-8") as f:
        blocks = re.findall(r"^```python\n(.*?)^```", f.read(), flags=re.S | re.M)
    assert len(blocks) >= 5
    monkeypatch.setenv("QIF_SAMPLES", SAMPLES_DIR)
    monkeypatch.chdir(tmp_path)
    namespace = {}
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), namespace)
    assert namespace["result"].status == "valid"
    assert namespace["quiet"].status == "valid"
    assert len(namespace["results"]) == 58
