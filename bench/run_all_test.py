#!/usr/bin/env python3
"""Checks that bench/run-all reads what the benchmarks print and builds its
tables from it. Given the folder of the built benchmarks as its argument, it
also runs each of them at a tiny size and reads its real output, so a change
of a benchmark's lines that the tables would lose fails here."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import unittest

RUN_ALL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run-all")
_loader = importlib.machinery.SourceFileLoader("run_all", RUN_ALL)
_spec = importlib.util.spec_from_loader("run_all", _loader)
run_all = importlib.util.module_from_spec(_spec)
_loader.exec_module(run_all)

BINARIES = None  # the folder of the built benchmarks, when given

RECORD_OUTPUT = """\
100000 records of 6 fields; durable every 1000 writes; 512 MB cache on both sides
  ours: data file 24.6 MB, 304 journal syncs
insert                                   ours    1.7312 s cpu    0.8294 s | SQLite    0.9836 s cpu    0.2716 s | ratio   0.57 cpu   0.33
load all by number                       ours    0.0367 s cpu    0.0362 s | SQLite    0.1309 s cpu    0.1152 s | ratio   3.56 cpu   3.18
100,000 updates                          ours    2.6303 s cpu    1.4628 s | SQLite    2.7835 s cpu    1.3657 s | ratio   1.06 cpu   0.93
100,000 deletions                        ours    0.0000 s cpu    0.0000 s | SQLite    1.9889 s cpu    1.0082 s
cost per insert:    ours    17.312 us cpu     8.294 us | SQLite     9.836 us cpu     2.716 us
cost per deletion:  ours     7.742 us cpu     2.960 us | SQLite    19.889 us cpu    10.082 us
disk use after the insert: ours 58814737 bytes (data file 27357457, journal 31457280) 588.1 bytes a record | SQLite 23062472 bytes (database 10739712, WAL and shared memory 12322760) 230.6 bytes a record
peak resident memory of the insert: ours 49 MB, SQLite 26 MB, ratio ours/SQLite 1.88
insert                                   ours    garbled
allocate/free pairs with the blocks' bytes ours    1.4239 s cpu    0.9893 s
"""


class Parse(unittest.TestCase):
    def test_every_kind_of_line(self):
        run = run_all.parse(RECORD_OUTPUT)
        # The printed ratios win over the rounded times; a line without them
        # takes them from the times, and no ratio at all when ours took 0.
        self.assertEqual(run["cases"]["insert"], (1.7312, 0.8294, 0.9836, 0.2716, 0.57, 0.33))
        self.assertEqual(run["cases"]["100,000 updates"][4:], (1.06, 0.93))
        self.assertEqual(run["cases"]["100,000 deletions"][4:], (None, None))
        self.assertEqual(list(run["cases"]),
                         ["insert", "load all by number", "100,000 updates", "100,000 deletions"])
        self.assertEqual(run["costs"]["insert"], (17.312, 8.294, 9.836, 2.716))
        self.assertEqual(set(run["costs"]), {"insert", "deletion"})
        self.assertEqual(run["disk"], {"ours": 58814737, "data": 27357457, "journal": 31457280,
                                       "lite": 23062472, "database": 10739712, "wal": 12322760,
                                       "records": 100000})
        self.assertEqual(run["memory"], (49.0, 26.0))
        # A case of our side alone is not taken for a compared one.
        self.assertEqual(run["ours"],
                         {"allocate/free pairs with the blocks' bytes": (1.4239, 0.9893)})

    def test_output_without_known_lines(self):
        run = run_all.parse("failed: journal\n\nratio 3\n| 1.0 |\n")
        self.assertEqual(run, {"cases": {}, "ours": {}, "costs": {}, "disk": None, "memory": None})


def case(name, by_wall, by_cpu):
    return f"{name}  ours 1.0 s cpu 1.0 s | SQLite 1.0 s cpu 1.0 s | ratio {by_wall} cpu {by_cpu}\n"


class Report(unittest.TestCase):
    def figures(self):
        figures = run_all.Figures()
        for by_wall, by_cpu in ((0.5, 0.9), (0.7, 1.1), (0.6, 1.0)):
            figures.add("record_bench", "100k", run_all.parse(
                case("load all by number", 2.0, 2.0) + case("insert", by_wall, by_cpu) +
                case("10,000 deletions", 3.0, 3.0)))
            figures.add("record_bench", "10M", run_all.parse(case("insert", 1.5, 1.25)))
            figures.add("txn_bench", "1M", run_all.parse(
                case("transactions of 10 inserts with the log", 0.8, 0.9) +
                case("insert", 9.0, 9.0)))
        return figures

    def test_cells_rows_and_columns(self):
        text = run_all.report(self.figures(), 3)
        wall, cpu = text.split("by CPU time")
        # The rows first, in its order and with its names; the other
        # cases after them, a name two benchmarks share marked with its
        # benchmark; the sizes in order, one that was not run left out.
        self.assertIn("| case | 100k | 1M | 10M |", wall)
        rows = [line.split(" | ")[0] for line in wall.splitlines() if line.startswith("| ")][1:]
        self.assertEqual(rows, ["| insert", "| deletions",
                                "| transactions of 10 inserts with the log",
                                "| load all by number", "| insert (txn_bench)"])
        self.assertIn("| insert | 0.50-0.70 (0.60) |  | 1.50-1.50 (1.50) |", wall)
        self.assertIn("| insert | 0.90-1.10 (1.00) |  | 1.25-1.25 (1.25) |", cpu)
        self.assertIn("| transactions of 10 inserts with the log |  | 0.80-0.80 (0.80) |  |", wall)

    def test_one_run_and_missing_ratios(self):
        self.assertEqual(run_all.spread([0.61]), "0.61")
        self.assertEqual(run_all.spread([None, None]), "")
        self.assertEqual(run_all.spread([2.0, None, 1.0]), "1.00-2.00 (1.50)")

    def test_costs_disk_and_memory(self):
        figures = run_all.Figures()
        for _ in range(2):
            figures.add("record_bench", "100k", run_all.parse(RECORD_OUTPUT))
        text = run_all.report(figures, 2)
        self.assertIn("| µs per insert | ours 17.31 (cpu 8.29), SQLite 9.84 (cpu 2.72) |", text)
        self.assertIn("| ours: data file and segments, journal (MB) | 26.1, 30.0 |", text)
        self.assertIn("| bytes a record, our data file / SQLite's database | 274 / 107 (2.55x) |",
                      text)
        self.assertIn("| peak resident memory of the insert, ours / SQLite (MB) | 49 / 26 |", text)
        self.assertIn("| allocate/free pairs with the blocks' bytes (record_bench), s of CPU time "
                      "| 0.989-0.989 (0.989) |", text)


class CallBenchmarks(unittest.TestCase):
    """The plug-in calls' Google Benchmark JSON: iterations read in
    nanoseconds whatever their unit, aggregates left out."""

    OUTPUT = """{"context": {}, "benchmarks": [
      {"name": "BM_EmptyService/outside:1", "run_type": "iteration",
       "real_time": 12.5, "cpu_time": 12.25, "time_unit": "ns"},
      {"name": "BM_PluginLine", "real_time": 1.5, "cpu_time": 1.25, "time_unit": "us"},
      {"name": "BM_PluginLine_mean", "run_type": "aggregate",
       "real_time": 9.0, "cpu_time": 9.0, "time_unit": "us"}]}"""

    def test_parse_and_table(self):
        calls = run_all.parse_calls(self.OUTPUT)
        self.assertEqual(calls, {"BM_EmptyService/outside:1": (12.5, 12.25),
                                 "BM_PluginLine": (1500.0, 1250.0)})
        runs = {}
        for times in ((1500.0, 1250.0), (1700.0, 1350.0)):
            runs.setdefault(("plugin_command_bench", "BM_PluginLine"), []).append(times)
        text = run_all.calls_report(runs, 2)
        self.assertIn("| BM_PluginLine (plugin_command_bench) | 1500.0-1700.0 (1600.0) | "
                      "1250.0-1350.0 (1300.0) |", text)
        self.assertEqual(run_all.calls_report({}, 2), "")


class Serving(unittest.TestCase):
    """The serving loop's table from its three drivers' output."""

    SAVE = """\
q7server /x/q7server, 5 s a case, scratch folder /tmp, tcp-max-peers = 1026 written (the server's log names no cap)

| writers | readers | acknowledged saves/s | saves p50 ms | saves p99 ms | reads/s | readers p50 ms | readers p99 ms |
|---|---|---|---|---|---|---|---|
| 0 | 10 | 0 | 0.000 | 0.000 | 30000 | 0.250 | 1.000 |
| 0 | 100 | 0 | 0.000 | 0.000 | 40000 | 2.000 | 4.000 |
| 0 | 500 | 0 | 0.000 | 0.000 | 38000 | 10.000 | 19.000 |
| 0 | 1000 | 0 | 0.000 | 0.000 | 20000 | 40.000 | 50.000 |
| 10 | 10 | 4000 | 2.000 | 6.000 | 20000 | 0.400 | 1.800 |
| 100 | 10 | 16000 | 5.000 | 12.000 | 5000 | 0.600 | 5.000 |
| 500 | 10 | 15000 | 30.000 | 70.000 | 900 | 9.000 | 30.000 |
| 1000 | 10 | 15000 | 60.000 | 144.000 | 400 | 27.000 | 62.000 | (10 could not log in)

| clients | rate against 100 clients | p99 against 100 clients | clients against 100 |
|---|---|---|---|
| 500 writers | 94 % | 5.83 | 5.00 |
"""

    CONNECTIONS = """\
| case | clients | seconds | greetings per second | without greeting |
|---|---|---|---|---|
| connection storm, round 1 | 1000 | 0.083 | 6163 | 488 |
| connection storm, round 2 | 1000 | 0.050 | 20000 | 0 |

| case | mean ms | p50 ms | p99 ms | max ms | failed |
|---|---|---|---|---|---|
| connect to logged in, nothing else connected | 0.35 | 0.31 | 4.35 | 4.35 | 0 |
| connect to logged in, 100 idle clients logged in | 1.11 | 0.78 | 2.50 | 5.08 | 2 |
"""

    CPU = """\
server: /x/q7server; 5 s a phase; load average 3.10

| phase | server CPU % of a core | replies |
| --- | ---: | ---: |
| idle, one client logged in | 0.4 | 0 |
| request 51 once a second | 2.5 | 5 |
| request 51 five times a second | 2.9 | 25 |
"""

    def rows(self, **outputs):
        return {row[1]: row for row in run_all.serving_rows(outputs)}

    def test_figures_targets_and_ratios(self):
        rows = self.rows(serving_cpu_bench=self.CPU, save_bench=self.SAVE,
                         connection_bench=self.CONNECTIONS)
        self.assertEqual(rows["server CPU, idle (one client logged in)"][2:],
                         ("≤ 1 % of a core", "0.4 %", "yes"))
        self.assertEqual(rows["server CPU, one request a second"][3:], ("2.5 %", "no"))
        self.assertEqual(rows["server CPU, five requests a second"][3:], ("2.9 %", "yes"))
        self.assertEqual(rows["acknowledged saves/s, 100 writers (10 readers beside)"][2:],
                         ("≥ 20,000 (4 cores), one sync per group",
                          "16,000 (p50 5.00 ms, p99 12.00 ms)", "no"))
        # Past 100 clients: the share of the 100-client rate and the p99's
        # growth against the clients'; 500 writers grew their p99 5.8 times
        # for 5 times the clients, 500 readers kept both.
        self.assertEqual(rows["acknowledged saves/s, 500 writers (10 readers beside)"][2:],
                         ("≥ 90 % of 100 writers; p99 ≤ 5 × 100's",
                          "15,000 (p50 30.00 ms, p99 70.00 ms); 94 % of 100, p99 × 5.8", "no"))
        self.assertEqual(rows["reads/s, 500 readers alone"][3:],
                         ("38,000 (p50 10.00 ms, p99 19.00 ms); 95 % of 100, p99 × 4.8", "yes"))
        self.assertEqual(rows["reads/s, 1,000 readers alone"][4], "no")
        # Clients that could not log in are said, and the case meets nothing.
        self.assertEqual(rows["acknowledged saves/s, 1,000 writers (10 readers beside)"][3:],
                         ("15,000 (p50 60.00 ms, p99 144.00 ms); 94 % of 100, p99 × 12.0 "
                          "(10 could not log in)", "no"))
        self.assertEqual(rows["acknowledged saves/s, 10 writers (10 readers beside)"][0], "2")
        self.assertEqual(rows["readers' p50, 10 readers alone"][3], "0.250 ms")
        self.assertEqual(rows["readers' p50, 10 readers beside 100 writers"][3:],
                         ("0.600 ms (2.4 × alone)", "no"))
        self.assertEqual(rows["log-in p50 / p99, 0 idle connections"][3:], ("0.31 / 4.35 ms", ""))
        self.assertEqual(rows["log-in p50 / p99, 100 idle connections"][3:],
                         ("0.78 / 2.50 ms (2 failed)", "no"))
        self.assertEqual(rows["storm of 1,000 raw clients, default cap: greeted"][3:],
                         ("512, 1,000", "no"))
        # Items 1 to 6 all there, in the order.
        items = [row[0] for row in run_all.serving_rows({"save_bench": self.SAVE})]
        self.assertEqual(items, sorted(items))
        self.assertEqual(sorted(set(items)), ["1", "2", "3", "4", "5", "6"])
        text = run_all.serving_report({"save_bench": self.SAVE}, "before")
        self.assertIn("| item | measure | target | before | met |", text)
        self.assertIn("| 3 | readers' p50, 10 readers beside 100 writers | ≤ 2 × alone | "
                      "0.600 ms (2.4 × alone) | no |", text)

    def test_drivers_missing_or_silent(self):
        # A driver not built says so; one that printed nothing leaves no figure.
        rows = self.rows(serving_cpu_bench=None, save_bench="", connection_bench="garbled\n")
        self.assertEqual(rows["server CPU, idle (one client logged in)"][3], "not built")
        self.assertEqual(rows["acknowledged saves/s, 100 writers (10 readers beside)"][3],
                         "no figure")
        self.assertEqual(rows["readers' p50, 10 readers beside 100 writers"][3], "no figure")
        self.assertEqual(rows["log-in p50 / p99, 100 idle connections"][3], "no figure")
        self.assertEqual(rows["storm of 1,000 raw clients, default cap: greeted"][3], "no figure")
        rows = self.rows(serving_cpu_bench="idle: nothing\n")
        self.assertEqual(rows["server CPU, idle (one client logged in)"][3], "no figure")

    def test_cpu_lines(self):
        # The table with strace's columns beside the CPU; lines of another
        # form with the figure as a percentage.
        self.assertEqual(run_all.parse_serving_cpu(
            "| phase | server CPU % of a core | replies | epoll_wait | recvfrom (EAGAIN) | "
            "accept4 |\n| --- | ---: | ---: | ---: | ---: | ---: |\n"
            "| idle, one client logged in | 0.4 | 0 | 12 | 3 (1) | 0 |\n"
            "| request 51 five times a second | 98.0 | 25 | 25987 | 26371 (26347) | 360 |\n"),
            {"idle": 0.4, "5/s": 98.0})
        self.assertEqual(run_all.parse_serving_cpu(
            "idle: 0.5 % of a core\n1 request a second: 1.5 %\n5 requests a second: 2.5 %\n"),
            {"idle": 0.5, "1/s": 1.5, "5/s": 2.5})


class RealOutput(unittest.TestCase):
    """Each benchmark run at a tiny size: the lines the tables need are read."""

    RUNS = [
        (["record_bench", "--records=1000", "--no-memory"],
         {"insert", "load all by number", "1,000 random loads", "1,000 updates", "1,000 deletions"},
         True),
        (["index_bench", "--records=1000"],
         {"build the index (durable)", "100,000 point lookups", "50 range scans of 1 %",
          "10 range scans of 10 %"}, False),
        (["query_bench", "--records=1000"],
         {"unindexed query", "indexed query (1 %)", "two-level sort", "sum through an index"},
         False),
        (["command_bench", "--records=1000"],
         {"three-line query (277)", "two-field sort (49)", "index range search (64)",
          "distinct values (339)", "selection to array and back (647 640)"}, False),
        (["txn_bench", "--transactions=5", "--commits=5"],
         {"transactions of 10 inserts with the log", "transactions of 10 inserts without a log",
          "durable single-record commits with the log",
          "durable single-record commits without a log"}, False),
        (["data_allocation_bench", "--pairs=1000"], set(), False),
    ]

    def test_benchmarks(self):
        if not BINARIES:
            self.skipTest("no folder of built benchmarks given")
        for command, cases, costs in self.RUNS:
            with self.subTest(command[0]):
                done = subprocess.run([os.path.join(BINARIES, command[0]), *command[1:]],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                      timeout=600)
                self.assertEqual(done.returncode, 0, done.stdout)
                run = run_all.parse(done.stdout)
                self.assertEqual(set(run["cases"]), cases, done.stdout)
                if costs:
                    self.assertEqual(set(run["costs"]), {"insert", "update", "deletion"})
                    self.assertEqual(run["disk"]["records"], 1000)
                    self.assertGreater(run["disk"]["data"], 0)
                    self.assertGreater(run["disk"]["database"], 0)
                if command[0] == "data_allocation_bench":
                    self.assertEqual(set(run["ours"]),
                                     {"allocate/free pairs, bitmaps only",
                                      "allocate/free pairs with the blocks' bytes"})

    # Google Benchmark programs of the calls table run at their shortest:
    # every case is there, and under the sanitizers the run ends clean.
    CALL_RUNS = [
        ("forms_bench", {"BM_LoadForm", "BM_DispatchFormEvent", "BM_InterpreterAlone",
                         "BM_DrawListForm", "BM_DrawListRows", "BM_DrawRowsAlone",
                         "BM_ScrollListByRow", "BM_ScrollRowsAlone",
                         "BM_HListAppend", "BM_HListRows", "BM_HListSort", "BM_StableSortPeer",
                         "BM_LoadChoiceList", "BM_ChoiceListBytesAlone",
                         "BM_ConvertPictureToGif", "BM_GiflibEncodeAlone",
                         "BM_ScrollAreaByRow", "BM_DrawAreaRowsAlone"}),
        ("cells_bench", {"BM_CellViewGetRowAt", "BM_PrefixSumUpperBound",
                         "BM_CellViewGetRowPosition", "BM_PrefixSumRead",
                         "BM_CellViewDrawCells", "BM_PlatformCellErasesAndLines",
                         "BM_CellViewReplaceSelection"}),
    ]

    def test_call_benchmarks(self):
        if not BINARIES:
            self.skipTest("no folder of built benchmarks given")
        for name, cases in self.CALL_RUNS:
            with self.subTest(name):
                path = os.path.join(BINARIES, name)
                if not os.path.exists(path):
                    self.skipTest(name + " is not built")
                done = subprocess.run([path, "--benchmark_min_time=0.01",
                                       "--benchmark_format=json"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                      timeout=600)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(set(run_all.parse_calls(done.stdout)), cases, done.stdout)

    def test_serving_drivers(self):
        # The serving drivers at a tiny size against the q7server they were
        # built with: the rows the serving table reads are there (a driver
        # this tree does not build is passed over).
        if not BINARIES:
            self.skipTest("no folder of built benchmarks given")
        outputs = {}
        for command in (["serving_cpu_bench", "--seconds=1"],
                        ["save_bench", "--seconds=1", "--writers=2", "--readers=1",
                         "--readers-alone=1", "--folder=/tmp"],
                        ["connection_bench", "--clients=20", "--logins=3", "--idle=2",
                         "--rounds=1", "--default-cap"]):
            path = os.path.join(BINARIES, command[0])
            if not os.path.exists(path):
                continue
            with self.subTest(command[0]):
                done = subprocess.run([path, *command[1:]], stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True, timeout=600)
                self.assertEqual(done.returncode, 0, done.stdout)
                outputs[command[0]] = done.stdout
        if "serving_cpu_bench" in outputs:
            self.assertEqual(set(run_all.parse_serving_cpu(outputs["serving_cpu_bench"])),
                             {"idle", "1/s", "5/s"}, outputs["serving_cpu_bench"])
        if "save_bench" in outputs:
            self.assertEqual(set(run_all.parse_save(outputs["save_bench"])), {(0, 1), (2, 1)},
                             outputs["save_bench"])
        if "connection_bench" in outputs:
            storms, logins = run_all.parse_connections(outputs["connection_bench"])
            self.assertEqual(storms, [(20, 20)], outputs["connection_bench"])
            self.assertEqual(set(logins), {0, 2}, outputs["connection_bench"])


if __name__ == "__main__":
    if len(sys.argv) > 1:
        BINARIES = sys.argv.pop(1)
    unittest.main()
