#!/usr/bin/env python3
"""Figures for the library built from Devhelp books and Info manuals, measured side by side in one run:

  - import time: velc --devhelp on the machine's books (/usr/share/devhelp/books: Debian's
    cppreference-doc-en-html installs the C and C++ libraries' books), against the same pages
    rendered one after another by velc's renderer alone on one thread (vel_bench's
    BooksRenderedOneAfterAnother), divided by the cores velc may use (sched_getaffinity); on all of
    this process's cores, and again under taskset on two (as on CI);
  - vel's first frame with those books and the Info manuals in the library (vel std::vector, found
    through the index) against its first frame on the bundled help file alone (vel printf, no
    library), in an 80x25 pseudo-terminal (medians of interleaved rounds).

Usage: python3 bench/docs.py [--build DIR] [--rounds N] [--json FILE]
DIR must hold velc, vel, vel_bench and the bundled VEL.HLP.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402  (run_pty and the terminal's environment)

BOOKS = "/usr/share/devhelp/books"


def timed(argv, cpus=None):
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    t0 = time.monotonic()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - t0


def render_alone(bench, cpus=None):
    """The pages rendered one after another on one thread, in seconds."""
    argv = [bench, "--benchmark_filter=BooksRenderedOneAfterAnother", "--benchmark_format=json"]
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    if run.get("error_occurred"):
        sys.exit("docs.py: " + run.get("error_message", "the benchmark failed"))
    return run["real_time"] if run["time_unit"] == "s" else run["real_time"] / 1e9, int(run["pages"])


def first_frame(vel, word, marker, cwd, env):
    return e2e.run_pty([vel, word], marker, e2e.ESC, env, cwd)["frame_ms"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--json")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    velc, vel, bench = (os.path.join(build, p) for p in ("velc", "vel", "vel_bench"))
    if not os.path.isdir(os.path.join(BOOKS, "cppreference-doc-en-cpp")):
        sys.exit("docs.py: the cppreference books are not installed (scripts/setup installs them)")
    cores = len(os.sched_getaffinity(0))
    work = tempfile.mkdtemp(prefix="vel-docs-bench-")
    try:
        lib = os.path.join(work, "lib")
        t_import = timed([velc, "--devhelp", BOOKS, "-o", lib])
        t_alone, pages = render_alone(bench)
        two = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
        t_import2 = timed([velc, "--devhelp", BOOKS, "-o", os.path.join(work, "lib2")], two)
        t_alone2, _ = render_alone(bench, two)
        timed([velc, "--info", "-o", lib])

        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        bundled = os.path.join(work, "bundled")
        os.makedirs(bundled)
        shutil.copy(os.path.join(build, "VEL.HLP"), bundled)
        env_lib = dict(e2e.child_env(), VELPATH=lib)
        env_none = dict(e2e.child_env(), VELPATH=empty)
        lib_runs, bundled_runs = [], []
        for i in range(args.rounds):
            order = [(lambda: first_frame(vel, "std::vector", b" std::vector ", empty, env_lib), lib_runs),
                     (lambda: first_frame(vel, "printf", b" printf ", bundled, env_none), bundled_runs)]
            if i % 2:
                order.reverse()
            for run, runs in order:
                runs.append(run())
        lib_ms, bundled_ms = statistics.median(lib_runs), statistics.median(bundled_runs)
        r = {
            "pages": pages,
            "cores": cores,
            "import_s": t_import,
            "render_alone_s": t_alone,
            "import_ratio": t_import / (t_alone / cores),
            "import_two_cores_s": t_import2,
            "render_alone_two_cores_s": t_alone2,
            "import_ratio_two_cores": t_import2 / (t_alone2 / 2),
            "library_files": len([f for f in os.listdir(lib) if f.endswith(".hlp")]),
            "first_frame_library_ms": lib_ms,
            "first_frame_bundled_ms": bundled_ms,
            "first_frame_ratio": lib_ms / bundled_ms,
            "rounds": args.rounds,
            "load_average": os.getloadavg()[0],
        }
        print("%d pages, %d cores (load average %.1f)" % (pages, cores, r["load_average"]))
        print("import: velc --devhelp %.3f s; the renderer alone %.3f s, / %d cores %.3f s: ratio %.2f"
              % (t_import, t_alone, cores, t_alone / cores, r["import_ratio"]))
        print("on two cores: velc --devhelp %.3f s; the renderer alone %.3f s, / 2 %.3f s: ratio %.2f"
              % (t_import2, t_alone2, t_alone2 / 2, r["import_ratio_two_cores"]))
        print("first frame (median of %d): library of %d files %.2f ms, bundled alone %.2f ms: ratio %.3f"
              % (args.rounds, r["library_files"], lib_ms, bundled_ms, r["first_frame_ratio"]))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(r, f, indent=2)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
