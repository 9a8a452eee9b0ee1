"""Many threads validating at once: the same results as one by one, in parallel."""

import concurrent.futures
import os
import subprocess
import sys
import textwrap

import orvel_qif
from conftest import samples, write_tool


def _content(result):
    return (result.path, result.status, result.exit_status, result.diagnostics, result.findings, result.failure,
            result.report_xml)


def test_eight_threads_over_the_samples_give_the_results_of_one_by_one():
    paths = samples()
    one_by_one = [_content(orvel_qif.validate(p)) for p in paths]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        together = [_content(r) for r in pool.map(orvel_qif.validate, paths * 2)]
    assert together == one_by_one * 2


def test_runs_proceed_together_while_each_holds_no_interpreter_lock(tmp_path):
    # Each tool waits until all eight have started before it runs xsltproc:
    # runs that took turns (a run holding the lock) would never all start,
    # and every tool would end at its limit instead.
    count = 8
    started = tmp_path / "started"
    started.mkdir()
    tools = write_tool(str(tmp_path / "tools"), textwrap.dedent(f"""\
        touch "{started}/$$"
        i=0
        while [ "$(ls "{started}" | wc -l)" -lt {count} ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done
        [ "$(ls "{started}" | wc -l)" -ge {count} ] || exit 9
        exec /usr/bin/xsltproc "$@"
        """))
    path = samples()[0]
    expected = orvel_qif.validate(path)
    with concurrent.futures.ThreadPoolExecutor(max_workers=count) as pool:
        results = list(pool.map(lambda _: orvel_qif.validate(path, tools_dir=tools, sandbox="off"),
                                 range(count)))
    assert [r.failure for r in results] == [None] * count
    assert all(r.findings == expected.findings and r.report_xml == expected.report_xml for r in results)


def test_ctrl_c_stops_a_run_and_kills_its_tool(tmp_path):
    # The host is a Python process of its own, so that its SIGINT is real.
    pid_file = tmp_path / "tool.pid"
    tools = write_tool(str(tmp_path / "tools"), f'echo $$ > "{pid_file}"\nexec sleep 600\n')
    script = textwrap.dedent(f"""\
        import sys, orvel_qif
        try:
            orvel_qif.validate({samples()[0]!r}, tools_dir={tools!r}, sandbox="off")
        except KeyboardInterrupt:
            print("interrupted")
            sys.exit(0)
        print("not interrupted")
        """)
    host = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    try:
        import time
        for _ in range(600):
            if pid_file.exists() and pid_file.read_text().strip():
                break
            time.sleep(0.05)
        tool_pid = int(pid_file.read_text())
        host.send_signal(2)
        out, _ = host.communicate(timeout=60)
    finally:
        if host.poll() is None:
            host.kill()
    assert out == "interrupted\n"
    assert host.returncode == 0
    # The tool was killed and reaped: no such process any more.
    try:
        os.kill(tool_pid, 0)
        alive = True
    except ProcessLookupError:
        alive = False
    assert not alive
