#!/usr/bin/env python3
"""Runs the whole-program recording benchmark (bench_program) of two builds alternately and
prints each figure's median and spread per build, for each load and display mode.

    compare_program.py OLD_BIN NEW_BIN [--runs 3] [--modes page,caption,minimised]
                       [--loads quiet,quarter] [--seconds 60] [--core 7] [--busy 3]
                       [--results FILE]

OLD_BIN and NEW_BIN are the bin folders of two builds configured with -DNERBO_BENCHMARKS=ON
-DNERBO_BUILD_TESTS=ON (RelWithDebInfo, no sanitizers); each holds nerbo_bench and
bench_program. NEW_BIN may be the same folder as OLD_BIN, for the noise of the harness.
Each measurement is a fresh run of bench_program (its own X server, cloud, sound server and
program); the builds take turns measurement by measurement, the first of each pair swapped
from run to run, so both see the same machine. "quarter" holds the program to a quarter of
--core: pinned there beside --busy spinning processes. --results keeps every run's RESULT
line (JSON) in a file.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys

# The figures of a RESULT line, in the table's order: key, label, format.
FIGURES = [
    ("cpu_pct", "CPU, % of one core", "{:.2f}"),
    ("gui_thread_cpu_pct", "GUI thread CPU, % of one core", "{:.2f}"),
    ("x_server_cpu_pct", "X server CPU, % of one core", "{:.2f}"),
    ("gui_turn_max_ms", "longest GUI event-loop turn, ms", "{:.0f}"),
    ("gui_turns_over_100", "GUI turns longer than 100 ms", "{:.0f}"),
    ("queue_lag_max_ms", "GUI queue lag at most, ms", "{:.0f}"),
    ("gui_turn_max_until_caught_up_ms", "longest GUI turn until caught up, ms", "{:.0f}"),
    ("queue_lag_max_until_caught_up_ms", "GUI queue lag at most until caught up, ms", "{:.0f}"),
    ("frames_delivered", "frames delivered (each side)", "{:.0f}"),
    ("frames_written_at_stream_end", "frames in the file at the last frame", "{:.0f}"),
    ("frames_written", "frames in the file at the end", "{:.0f}"),
    ("catch_up_ms", "file caught up after the last frame, ms (-1 never)", "{:.0f}"),
    ("frames_to_engine", "frames to the speech engine", "{:.0f}"),
]

current = None  # the bench_program running now


def end_current():
    """Ends the running bench_program: its guard kills everything the run started."""
    global current
    if current is None or current.poll() is not None:
        return
    try:
        os.killpg(current.pid, signal.SIGTERM)
        current.wait(timeout=20)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(current.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        current.wait()


def on_signal(number, _frame):
    end_current()
    sys.exit(128 + number)


def measure(bin_dir, mode, load, options):
    """One run of bench_program; its RESULT object, or None (with its output shown)."""
    global current
    command = [os.path.join(bin_dir, "bench_program"), "--program", os.path.join(bin_dir, "nerbo_bench"),
               "--mode", mode, "--seconds", str(options.seconds)]
    if load == "quarter":
        command += ["--core", str(options.core), "--busy", str(options.busy)]
    # The guard leads a session of its own, so that it and all it started can be ended together.
    current = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        out, err = current.communicate(timeout=options.seconds + 900)
    except subprocess.TimeoutExpired:
        end_current()
        out, err = current.communicate()
    code = current.returncode
    current = None
    for line in out.splitlines():
        if line.startswith("RESULT "):
            return json.loads(line[len("RESULT "):])
    sys.stderr.write(f"{' '.join(command)} ended with {code} without a result:\n{out[-3000:]}\n{err[-3000:]}\n")
    return None


def cell(values, fmt):
    if not values:
        return "-"
    middle = statistics.median(values)
    return f"{fmt.format(middle)} ({fmt.format(min(values))} to {fmt.format(max(values))})"


def print_table(results, modes, loads, runs):
    for load in loads:
        for mode in modes:
            print(f"== {mode}, {load}: median (range) of {runs} runs per build")
            rows = []
            for key, label, fmt in FIGURES:
                cells = []
                for build in ("old", "new"):
                    values = [r[key] for r in results[(build, load, mode)] if key in r]
                    cells.append(cell(values, fmt))
                old = [r[key] for r in results[("old", load, mode)] if key in r]
                new = [r[key] for r in results[("new", load, mode)] if key in r]
                ratio = ""
                if key == "cpu_pct" and old and new and statistics.median(old) > 0:
                    ratio = f"new/old {statistics.median(new) / statistics.median(old):.2f}"
                rows.append((label, cells[0], cells[1], ratio))
            width = max(len(r[0]) for r in rows)
            old_width = max(len(r[1]) for r in rows + [("", "old", "", "")])
            print(f"  {'':<{width}}  {'old':<{old_width}}  new")
            for label, old_cell, new_cell, ratio in rows:
                print(f"  {label:<{width}}  {old_cell:<{old_width}}  {new_cell}  {ratio}".rstrip())
            failed = [b for b in ("old", "new") if len(results[(b, load, mode)]) < runs]
            if failed:
                print(f"  (runs without a result: {', '.join(failed)})")
            print(flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--modes", default="page,caption,minimised")
    parser.add_argument("--loads", default="quiet,quarter")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--core", type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument("--busy", type=int, default=3)
    parser.add_argument("--results", help="file that gets every run's RESULT line")
    options = parser.parse_args()
    modes = options.modes.split(",")
    loads = options.loads.split(",")
    builds = {"old": options.old, "new": options.new}
    for name, folder in builds.items():
        for program in ("bench_program", "nerbo_bench"):
            if not os.access(os.path.join(folder, program), os.X_OK):
                sys.exit(f"{name}: no {program} in {folder} (configure with -DNERBO_BENCHMARKS=ON -DNERBO_BUILD_TESTS=ON)")
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)
    results = {(b, l, m): [] for b in builds for l in loads for m in modes}
    kept = open(options.results, "a") if options.results else None
    try:
        for run in range(options.runs):
            order = ["old", "new"] if run % 2 == 0 else ["new", "old"]
            for load in loads:
                for mode in modes:
                    for build in order:
                        result = measure(builds[build], mode, load, options)
                        print(f"run {run + 1}, {mode}, {load}, {build}: "
                              + (f"CPU {result['cpu_pct']:.2f} %, longest turn {result['gui_turn_max_ms']:.0f} ms, "
                                 f"queue lag {result['queue_lag_max_ms']:.0f} ms, written "
                                 f"{result['frames_written']}/{result['frames_delivered']}" if result else "failed"),
                              flush=True)
                        if result:
                            results[(build, load, mode)].append(result)
                            if kept:
                                kept.write(json.dumps(dict(result, build=build, bin=builds[build], run=run + 1)) + "\n")
                                kept.flush()
        print()
        print_table(results, modes, loads, options.runs)
    finally:
        end_current()
        if kept:
            kept.close()


if __name__ == "__main__":
    main()
