"""Time and memory of the package's batch paths against a plain loop and the command line.

    SCRIVEX_MODULE_DIR=build/python /usr/bin/python3 bench/batch_bench.py FILE... [--jobs 2]

Each way runs in a fresh process of its own, so that peak memory (the largest resident set of
that process, ru_maxrss) is its own:

    loop       for path in paths: scrivex.load(path)             (one process)
    iter_load  for result in scrivex.iter_load(paths, jobs=N)     (the documents parsed, then dropped)
    isolated   the same with isolate=True                         (in worker processes)
    load_many  scrivex.load_many(paths, jobs=N)                   (every document held in a list)
    cli        scrivex PATHS -o TMP --jobs N                      (outputs written by the workers)

Wall-clock seconds, CPU seconds of the parent and its children, and the parent's peak RSS are
printed per way; "per file" is the wall time divided by the number of files.
"""

from __future__ import annotations

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

CHECKOUT = Path(__file__).resolve().parents[1]

WAYS = {
    "loop": "for path in paths: scrivex.load(path)",
    "iter_load": "for result in scrivex.iter_load(paths, jobs=jobs): pass",
    "isolated": "for result in scrivex.iter_load(paths, jobs=jobs, isolate=True): pass",
    "load_many": "results = scrivex.load_many(paths, jobs=jobs)",
}

CHILD = """
import resource, sys, time
import scrivex
jobs = int(sys.argv[1]); paths = sys.argv[2:]
start = time.perf_counter()
{statement}
wall = time.perf_counter() - start
own = resource.getrusage(resource.RUSAGE_SELF)
kids = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = own.ru_utime + own.ru_stime + kids.ru_utime + kids.ru_stime
print(f"{{wall:.2f}} {{cpu:.2f}} {{own.ru_maxrss / 1024:.0f}}")
"""


def environment() -> dict:
    env = dict(os.environ)
    module_dir = env.get("SCRIVEX_MODULE_DIR")
    if module_dir:
        tree = [str(Path(module_dir).resolve()), str(CHECKOUT / "python")]
        env["PYTHONPATH"] = os.pathsep.join(tree + [env.get("PYTHONPATH", "")]).rstrip(os.pathsep)
    return env


def run_python_way(statement: str, paths: list, jobs: int) -> str:
    code = CHILD.format(statement=statement)
    done = subprocess.run([sys.executable, "-c", code, str(jobs), *paths], env=environment(),
                          capture_output=True, text=True, check=True)
    return done.stdout.strip()


def run_cli(paths: list, jobs: int) -> str:
    with tempfile.TemporaryDirectory() as out:
        start = time.perf_counter()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([sys.executable, "-m", "scrivex", *paths, "-o", out + "/", "--jobs", str(jobs), "-q"],
                       env=environment(), check=False, capture_output=True)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return f"{wall:.2f} {cpu:.2f} -"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--ways", default="loop,iter_load,isolated,load_many,cli")
    args = parser.parse_args()
    print(f"{len(args.files)} files, jobs {args.jobs}")
    print(f"{'way':10} {'wall s':>8} {'cpu s':>8} {'per file ms':>12} {'parent MB':>10}")
    for way in args.ways.split(","):
        line = run_cli(args.files, args.jobs) if way == "cli" else run_python_way(WAYS[way], args.files, args.jobs)
        wall, cpu, rss = line.split()
        print(f"{way:10} {wall:>8} {cpu:>8} {1000 * float(wall) / len(args.files):>12.1f} {rss:>10}")


if __name__ == "__main__":
    main()
