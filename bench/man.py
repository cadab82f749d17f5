#!/usr/bin/env python3
"""Figures for the library velc --man builds from man pages, each measured side by side in one run:

  - import time: `velc --man SECTIONS -o DIR` against `xargs -P N mandoc` rendering the same
    distinct pages with the same options, one page a process as velc runs them, N being the cores
    this process may run on (run it under taskset to choose them); medians of interleaved rounds;
  - peak memory: velc's maximum resident set against the bytes mandoc writes for those pages
    (the rendered bytes, overstrikes included);
  - size: the library's help files against the same rendered text under gzip -9, with and without
    its overstrikes;
  - vel's first frame for `vel printf` on that library (a vel with no VEL.HLP beside it, so the
    library answers) against its first frame on the bundled help file, in an 80x25
    pseudo-terminal (medians of interleaved rounds; the first frame is the first read holding
    the window's title).

Usage: python3 bench/man.py [--build DIR] [--sections 2,3] [--rounds N] [--frames N] [--json FILE]
DIR must hold velc, vel and the bundled VEL.HLP.
"""

import argparse
import concurrent.futures
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402  (run_pty and the terminal's environment)

WIDTH = 60  # velc --man's default window; pages are set 4 columns narrower
OPTIONS = ["-T", "utf8", "-O", "width=%d,indent=3" % (WIDTH - 4)]


def manual_trees():
    out = subprocess.run(["manpath", "-q"], capture_output=True, text=True).stdout.strip()
    return [t for t in out.split(":") if os.path.isdir(t)] or ["/usr/share/man"]


def distinct_pages(sections):
    """The files velc takes for these sections, each distinct page once (links resolved), with the
    top of the manual tree it is rendered from."""
    seen, pages = set(), []
    for s in sections:
        for tree in manual_trees():
            folder = os.path.join(tree, "man" + s[0])
            if not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                base = re.sub(r"\.(gz|bz2|xz|lzma|Z|zst)$", "", name)
                dot = base.rfind(".")
                if dot <= 0 or not base[dot + 1:].startswith(s):
                    continue
                real = os.path.realpath(os.path.join(folder, name))
                if os.path.isfile(real) and real not in seen:
                    seen.add(real)
                    pages.append((tree, real))
    return pages


def run_measured(args, cwd=None, stdin=None):
    """Wall time and the process's peak resident set (KB) of one run, output discarded."""
    t0 = time.monotonic()
    p = subprocess.Popen(args, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return time.monotonic() - t0, usage.ru_maxrss, p.returncode


def rendered_text(pages, cores):
    """What mandoc writes for the pages, in their order (rendered N at a time, untimed)."""
    def one(page):
        tree, real = page
        return subprocess.run(["mandoc"] + OPTIONS + ["--", real], cwd=tree, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout
    with concurrent.futures.ThreadPoolExecutor(cores) as pool:
        return b"".join(pool.map(one, pages))


def xargs_mandoc(pages, cores):
    """mandoc on every page, N at a time, one page a process, from the pages' manual tree; its
    time."""
    listing = "\n".join(real for _, real in pages).encode()
    args = ["xargs", "-d", "\n", "-P", str(cores), "-n", "1", "mandoc"] + OPTIONS
    with tempfile.TemporaryFile() as f:
        f.write(listing)
        f.seek(0)
        t, _, _ = run_measured(args, cwd=pages[0][0], stdin=f)
    return t


def first_frame(vel, cwd, env):
    r = e2e.run_pty([vel, "printf"], b" printf ", e2e.ESC, env, cwd)
    return r["frame_ms"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--sections", default="2,3")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--frames", type=int, default=20)
    ap.add_argument("--json")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    velc, vel = os.path.join(build, "velc"), os.path.join(build, "vel")
    if not shutil.which("mandoc"):
        sys.exit("man.py: mandoc is not installed (scripts/setup installs it)")
    sections = args.sections.split(",")
    pages = distinct_pages(sections)
    if len(pages) < 100:
        sys.exit("man.py: the manual path holds few pages of sections %s" % args.sections)
    cores = len(os.sched_getaffinity(0))

    work = tempfile.mkdtemp(prefix="vel-man-bench-")
    try:
        library = os.path.join(work, "data", "vel")
        imports, xargs, peaks = [], [], []
        for i in range(args.rounds):
            order = ["velc", "xargs"] if i % 2 == 0 else ["xargs", "velc"]
            for who in order:
                if who == "velc":
                    shutil.rmtree(library, ignore_errors=True)
                    t, peak, rc = run_measured([velc, "--man", args.sections, "--keep-going", "-o", library])
                    if rc != 0:
                        sys.exit("man.py: velc --man failed")
                    imports.append(t)
                    peaks.append(peak)
                else:
                    xargs.append(xargs_mandoc(pages, cores))
        rendered = rendered_text(pages, cores)
        plain = re.sub(rb"[^\n]\x08", b"", rendered)
        files = [f for f in os.listdir(library) if f.endswith(".hlp")]
        size = sum(os.path.getsize(os.path.join(library, f)) for f in files)
        gz, gz_plain = len(gzip.compress(rendered, 9)), len(gzip.compress(plain, 9))

        # vel over the library: a copy of vel with no VEL.HLP beside it, the library the user's.
        lone = os.path.join(work, "bin")
        os.makedirs(lone)
        shutil.copy(vel, lone)
        bundled = os.path.join(work, "bundled")
        os.makedirs(bundled)
        shutil.copy(os.path.join(build, "VEL.HLP"), bundled)
        env = e2e.child_env()
        env_lib = dict(env, XDG_DATA_HOME=os.path.join(work, "data"))
        env_lib.pop("VELPATH", None)
        lib_runs, bundled_runs = [], []
        for i in range(args.frames):
            runs = [(os.path.join(lone, "vel"), work, env_lib, lib_runs), (vel, bundled, env, bundled_runs)]
            if i % 2:
                runs.reverse()
            for program, cwd, e, out in runs:
                out.append(first_frame(program, cwd, e))

        t_import, t_xargs = statistics.median(imports), statistics.median(xargs)
        peak = max(peaks) * 1024
        r = {
            "sections": args.sections,
            "distinct_pages": len(pages),
            "cores": cores,
            "rounds": args.rounds,
            "import_s": t_import,
            "xargs_mandoc_s": t_xargs,
            "import_ratio": t_import / t_xargs,
            "peak_bytes": peak,
            "rendered_bytes": len(rendered),
            "peak_per_rendered_byte": peak / len(rendered),
            "library_files": len(files),
            "library_bytes": size,
            "rendered_gzip9_bytes": gz,
            "plain_bytes": len(plain),
            "plain_gzip9_bytes": gz_plain,
            "size_ratio_gzip9": size / gz,
            "size_ratio_plain_gzip9": size / gz_plain,
            "first_frame_library_ms": statistics.median(lib_runs),
            "first_frame_bundled_ms": statistics.median(bundled_runs),
        }
        r["first_frame_ratio"] = r["first_frame_library_ms"] / r["first_frame_bundled_ms"]
        print("sections %s: %d distinct pages, %d cores, %d rounds" % (args.sections, len(pages), cores, args.rounds))
        print("import: velc --man %.3f s, xargs -P %d mandoc %.3f s: ratio %.3f (medians)"
              % (t_import, cores, t_xargs, r["import_ratio"]))
        print("memory: velc's peak %d bytes for %d rendered bytes: %.2f bytes a rendered byte"
              % (peak, len(rendered), r["peak_per_rendered_byte"]))
        print("size: %d files, %d bytes; rendered gzip -9 %d (ratio %.2f); plain text %d bytes, gzip -9 %d "
              "(ratio %.2f)" % (len(files), size, gz, r["size_ratio_gzip9"], len(plain), gz_plain,
                                r["size_ratio_plain_gzip9"]))
        print("first frame of vel printf (median of %d): library %.2f ms, bundled file %.2f ms: ratio %.3f"
              % (args.frames, r["first_frame_library_ms"], r["first_frame_bundled_ms"], r["first_frame_ratio"]))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(r, f, indent=2)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
