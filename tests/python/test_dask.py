"""orvel_qif.dask on a distributed cluster of worker processes, against a qif-validate batch."""

import os
import re
import shutil

import pytest

import orvel_qif
import orvel_qif.dask
from conftest import CLI, report_content, result_content, run_cli, small_samples

FILES = 1000

# A batch's closing line of one document with a report.
CLOSING = re.compile(r"^(?P<input>.*?): (?P<verdict>valid|valid against the QIF schema; .*?|fails to validate: .*?)"
                     r"; report (?P<report>.*)$")


def _verdict(text):
    if text == "valid":
        return orvel_qif.VALID
    if text.startswith("valid against the QIF schema; not checked"):
        return orvel_qif.NOT_CHECKED
    if text.startswith("valid against"):
        return orvel_qif.WITH_FINDINGS
    return orvel_qif.FAILS_TO_VALIDATE


@pytest.fixture(scope="module")
def many_files(tmp_path_factory):
    """FILES copies of the small samples, under names of their own (copies,
    as a batch validates a file once however many links lead to it)."""
    folder = tmp_path_factory.mktemp("many")
    sources = small_samples(20_000)
    paths = []
    for i in range(FILES):
        source = sources[i % len(sources)]
        path = str(folder / f"{i:04d}-{os.path.basename(source)}")
        shutil.copyfile(source, path)
        paths.append(path)
    return str(folder), paths


def test_a_cluster_of_four_worker_processes_gives_the_cli_batchs_verdicts_and_findings(many_files, tmp_path):
    from distributed import Client, LocalCluster
    folder, paths = many_files
    out = str(tmp_path / "cli")
    text, _ = run_cli("--report-dir", out, folder)
    cli = {}
    for line in text.splitlines():
        match = CLOSING.match(line)
        if match and match.group("input") in paths:
            cli[match.group("input")] = (_verdict(match.group("verdict")), match.group("report"))
    assert len(cli) == FILES

    with LocalCluster(n_workers=4, threads_per_worker=2, processes=True, dashboard_address=None) as cluster, \
            Client(cluster):
        bag = orvel_qif.dask.validate(os.path.join(folder, "*"))
        results = bag.compute()
        table = bag.to_dataframe().compute()

    assert [r["path"] for r in results] == sorted(paths)
    for r in results:
        verdict, report = cli[r["path"]]
        assert r["status"] == verdict, r["path"]
        with open(report, "rb") as f:
            diagnostics, findings = report_content(f.read())
        assert [(d["kind"], d["line"], d["column"], d["message"]) for d in r["diagnostics"]] == diagnostics
        assert [(f["section"], f["code"], f["check"], f["text"], f["node"], f["document"])
                for f in r["findings"]] == findings
    # The table holds the same rows as the results' own.
    assert len(table) == len(orvel_qif.to_frame(results))


def test_the_bag_is_lazy_ordered_and_partitioned_as_asked(many_files):
    _, paths = many_files
    bag = orvel_qif.dask.validate(paths[:10], npartitions=3)
    assert bag.npartitions == 3
    results = bag.compute(scheduler="threads")
    assert [r["path"] for r in results] == paths[:10]
    one = orvel_qif.validate(paths[0]).to_dict()
    del one["timings"]
    first = dict(results[0])
    del first["timings"]
    assert first == one


def test_reports_land_in_report_dir_under_names_that_never_clash(many_files, tmp_path):
    _, paths = many_files
    twice = [paths[0], paths[0]]
    results = orvel_qif.dask.validate(twice, report_dir=str(tmp_path)).compute(scheduler="threads")
    reports = [r["report"] for r in results]
    assert len(set(reports)) == 2 and all(os.path.isfile(p) for p in reports)


BAD = [
    ({"report": "x.xml"}, TypeError, "report"),
    ({"jobs": 4}, TypeError, "jobs"),
    ({"timeout": 0}, ValueError, "timeout"),
    ({"fail_on": "fatal"}, ValueError, "fail_on"),
    ({"npartitions": 0}, ValueError, "npartitions"),
    ({"npartitions": 2.5}, TypeError, "npartitions"),
]


@pytest.mark.parametrize("options,error,word", BAD, ids=["-".join(b[0]) for b in BAD])
def test_bad_options_raise_before_anything_runs(options, error, word, many_files):
    with pytest.raises(error) as raised:
        orvel_qif.dask.validate(many_files[1][:2], **options)
    assert word in str(raised.value)


def test_a_glob_with_no_match_gives_an_empty_bag(tmp_path):
    assert orvel_qif.dask.validate(str(tmp_path / "*.qif")).compute(scheduler="sync") == []
