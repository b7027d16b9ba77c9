#!/usr/bin/env python3
"""Runs the library page's benchmarks of two builds alternately, pinned to the same cores,
and prints each figure's median and spread per build.

    compare_library.py OLD_BIN NEW_BIN [--runs N] [--cores 2,3] [--only bench_recordlist,...]

OLD_BIN and NEW_BIN are the bin folders of two builds configured with -DNERBO_BENCHMARKS=ON
(RelWithDebInfo). Each run of a benchmark is a fresh process doing one round; the builds
take turns run by run, so both see the same load. A figure is a line "name: median X ms"
of a benchmark's output (for the export, the longest stall and the times).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

BENCHES = {
    "bench_recordlist": ["10000", "1"],
    "bench_recyclebin": ["2000", "1"],
    "bench_detailscreen": ["4800", "1"],
    "bench_export": ["240", "1"],
    "bench_popupoverlay": ["4800", "3"],
}

def figures(output):
    """Every "... median X ms" of the output, named by the text before it."""
    found = {}
    for line in output.splitlines():
        # A line may hold several figures: "reload ...: median A ms (...); its next event turn median B ms".
        head = line.split(":", 1)[0].strip()
        for part in re.finditer(r"(?P<label>[^;,]*?)\s*median (?P<value>[0-9.]+) ms", line):
            label = part.group("label").strip(" :;,")
            if label.startswith(head):
                label = label[len(head):].strip(" :;,")
            name = head + " / " + label if label else head
            found[name] = float(part.group("value"))
    return found


def run(bin_dir, bench, args, cores):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    command = ["taskset", "-c", cores, os.path.join(bin_dir, bench)] + args
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=1800)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} ended with {done.returncode}:\n{done.stdout}\n{done.stderr}")
    return figures(done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cores", default="2,3")
    parser.add_argument("--only", default=",".join(BENCHES))
    options = parser.parse_args()
    for bench in options.only.split(","):
        results = {"old": {}, "new": {}}
        for _ in range(options.runs):
            for build, folder in (("old", options.old), ("new", options.new)):
                for name, value in run(folder, bench, BENCHES[bench], options.cores).items():
                    results[build].setdefault(name, []).append(value)
        print(f"== {bench} {' '.join(BENCHES[bench])}, {options.runs} runs each, cores {options.cores}")
        for name in results["new"]:
            cells = []
            for build in ("old", "new"):
                values = results[build].get(name, [])
                if values:
                    cells.append(f"{build} {statistics.median(values):.1f} ms ({min(values):.1f} to {max(values):.1f})")
                else:
                    cells.append(f"{build} -")
            print(f"  {name}: " + "; ".join(cells))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
