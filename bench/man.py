#!/usr/bin/env python3
"""Figures for help files built from man pages (velc --man), each measured side by side in one run:

  - import time: velc --man on the pages of sections 2 and 3 that Debian's manpages-dev installs,
    against mandoc alone rendering the same pages one after another with the same options (each
    distinct page once, as velc renders it, in the folder that velc runs it in);
  - size: the help file against the same pages' rendered text compressed with gzip -9, both as
    mandoc writes it (with its overstrikes for bold and underline) and as plain text;
  - vel's first frame on that file against its first frame on the bundled help file, for the
    word printf given on the command line, in an 80x25 pseudo-terminal (medians of interleaved
    rounds; the first frame is the first read holding the window's title).

Usage: python3 bench/man.py [--build DIR] [--rounds N] [--json FILE]
DIR must hold velc, vel and the bundled VEL.HLP.
"""

import argparse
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


def pages_of_manpages_dev():
    out = subprocess.run(["dpkg", "-L", "manpages-dev"], capture_output=True, text=True, check=True).stdout
    return [p for p in out.split("\n") if re.search(r"/man[23]/", p) and os.path.isfile(p)]


def render_sequentially(pages):
    """mandoc alone on each distinct page, one after another; the time and what it wrote."""
    seen, distinct = set(), []
    for p in pages:
        real = os.path.realpath(p)
        if real not in seen:
            seen.add(real)
            distinct.append(real)
    texts = []
    t0 = time.monotonic()
    for real in distinct:
        root = os.path.dirname(os.path.dirname(real))
        r = subprocess.run(["mandoc", "-T", "utf8", "-O", "width=%d,indent=3" % (WIDTH - 4), "--", real],
                           cwd=root, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        texts.append(r.stdout)
    return time.monotonic() - t0, distinct, b"".join(texts)


def import_once(velc, pages, out):
    t0 = time.monotonic()
    subprocess.run([velc, "--man"] + pages + ["-o", out], check=True, stderr=subprocess.DEVNULL)
    return time.monotonic() - t0


def first_frame(vel, cwd, env):
    r = e2e.run_pty([vel, "printf"], b" printf ", e2e.ESC, env, cwd)
    return r["frame_ms"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--json")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    velc, vel = os.path.join(build, "velc"), os.path.join(build, "vel")
    if not shutil.which("mandoc"):
        sys.exit("man.py: mandoc is not installed (scripts/setup installs it)")
    pages = pages_of_manpages_dev()
    if len(pages) < 1000:
        sys.exit("man.py: the pages of manpages-dev are not installed (scripts/setup installs them)")

    work = tempfile.mkdtemp(prefix="vel-man-bench-")
    try:
        help_file = os.path.join(work, "man", "VEL.HLP")
        os.makedirs(os.path.dirname(help_file))
        bundled = os.path.join(work, "bundled")
        os.makedirs(bundled)
        shutil.copy(os.path.join(build, "VEL.HLP"), bundled)

        # One run each, side by side: the import first, then the formatter alone.
        t_import = import_once(velc, pages, help_file)
        t_alone, distinct, rendered = render_sequentially(pages)
        plain = re.sub(rb"[^\n]\x08", b"", rendered)
        size = os.path.getsize(help_file)
        gz = len(gzip.compress(rendered, 9))
        gz_plain = len(gzip.compress(plain, 9))

        env = e2e.child_env()
        man_runs, bundled_runs = [], []
        for i in range(args.rounds):
            order = [(help_file, man_runs), (os.path.join(bundled, "VEL.HLP"), bundled_runs)]
            if i % 2:
                order.reverse()
            for path, runs in order:
                runs.append(first_frame(vel, os.path.dirname(path), env))
        man_ms, bundled_ms = statistics.median(man_runs), statistics.median(bundled_runs)

        r = {
            "pages": len(pages),
            "distinct_pages": len(distinct),
            "cpus": os.cpu_count(),
            "import_s": t_import,
            "mandoc_alone_s": t_alone,
            "import_ratio": t_import / t_alone,
            "help_file_bytes": size,
            "rendered_bytes": len(rendered),
            "rendered_gzip9_bytes": gz,
            "plain_bytes": len(plain),
            "plain_gzip9_bytes": gz_plain,
            "size_ratio_gzip9": size / gz,
            "size_ratio_plain_gzip9": size / gz_plain,
            "first_frame_man_ms": man_ms,
            "first_frame_bundled_ms": bundled_ms,
            "first_frame_ratio": man_ms / bundled_ms,
            "rounds": args.rounds,
        }
        print("%d page files, %d distinct pages, %d CPUs" % (len(pages), len(distinct), os.cpu_count()))
        print("import: velc --man %.3f s, mandoc alone one after another %.3f s: ratio %.3f"
              % (t_import, t_alone, r["import_ratio"]))
        print("size: help file %d bytes; rendered %d bytes, gzip -9 %d (ratio %.2f); plain text %d bytes, "
              "gzip -9 %d (ratio %.2f)" % (size, len(rendered), gz, r["size_ratio_gzip9"], len(plain), gz_plain,
                                          r["size_ratio_plain_gzip9"]))
        print("first frame (median of %d): man pages %.2f ms, bundled %.2f ms: ratio %.3f"
              % (args.rounds, man_ms, bundled_ms, r["first_frame_ratio"]))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(r, f, indent=2)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
