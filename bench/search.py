#!/usr/bin/env python3
"""vel -k and vel -K against man -k and man -K on the same pages, in one run:

  - man -Kw TEXT (every page that holds TEXT) against vel -K TEXT, on sections 2 and 3 of this
    machine's manual and on every section of it, each over a library that velc --man wrote from
    the same pages; vel's time is to the frame that shows what it found (the list, or the one
    topic), from its start in an 80x25 pseudo-terminal;
  - man -k WORD against vel -k WORD on every section;
  - vel's peak resident memory for each search (whole run, GNU time) against that of `vel printf`
    over the same library.

Medians of interleaved rounds. Usage:
  python3 bench/search.py --lib23 DIR --liball DIR [--build DIR] [--rounds N]
where the libraries were written by `velc --man 2,3 -o DIR` and `velc --man -o DIR`.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

TEXT = "noncanonical mode"
WORD = "thread"


def timed(argv):
    t0 = time.monotonic()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return (time.monotonic() - t0) * 1000


def vel_run(vel, args, marker, lib, quit_keys=e2e.ESC):
    """vel's time to its frame, and its peak resident memory (GNU time's %M: the forked time
    process is small beside vel, 1 MB, the floor docs/performance.md gives)."""
    env = e2e.child_env()
    env["VELPATH"] = lib
    with tempfile.NamedTemporaryFile("r") as out:
        r = e2e.run_pty(["/usr/bin/time", "-f", "%M", "-o", out.name, vel] + args, marker, quit_keys, env, "/")
        return r["frame_ms"], int(out.read().split()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--lib23", required=True)
    ap.add_argument("--liball", required=True)
    ap.add_argument("--rounds", type=int, default=9)
    args = ap.parse_args()
    vel = os.path.join(os.path.abspath(args.build), "vel")
    rows = {k: [] for k in ("man_K_23", "vel_K_23", "man_K_all", "vel_K_all", "man_k_all", "vel_k_all",
                            "rss_frame", "rss_K", "rss_k", "frame")}
    for _ in range(args.rounds):
        rows["man_K_23"].append(timed(["man", "-Kw", "-s", "2,3", TEXT]))
        rows["vel_K_23"].append(vel_run(vel, ["-K", TEXT], b"termios", args.lib23)[0])
        rows["man_K_all"].append(timed(["man", "-Kw", TEXT]))
        ms, rss = vel_run(vel, ["-K", TEXT], b"termios", args.liball)
        rows["vel_K_all"].append(ms)
        rows["rss_K"].append(rss)
        rows["man_k_all"].append(timed(["man", "-k", WORD]))
        ms, rss = vel_run(vel, ["-k", WORD], b"for more", args.liball)
        rows["vel_k_all"].append(ms)
        rows["rss_k"].append(rss)
        ms, rss = vel_run(vel, ["printf"], b" printf ", args.liball)
        rows["frame"].append(ms)
        rows["rss_frame"].append(rss)
    med = {k: statistics.median(v) for k, v in rows.items()}
    print("man -Kw -s 2,3 '%s'   %8.1f ms" % (TEXT, med["man_K_23"]))
    print("vel -K '%s' (2,3)     %8.1f ms   1/%.0f" % (TEXT, med["vel_K_23"], med["man_K_23"] / med["vel_K_23"]))
    print("man -Kw '%s'          %8.1f ms" % (TEXT, med["man_K_all"]))
    print("vel -K '%s' (all)     %8.1f ms   1/%.0f" % (TEXT, med["vel_K_all"], med["man_K_all"] / med["vel_K_all"]))
    print("man -k %s                %8.1f ms" % (WORD, med["man_k_all"]))
    print("vel -k %s (all)          %8.1f ms" % (WORD, med["vel_k_all"]))
    print("vel printf first frame (all) %8.1f ms" % med["frame"])
    print("peak RSS: first frame %d KB, -K %d KB (+%d), -k %d KB (+%d)" % (
        med["rss_frame"], med["rss_K"], med["rss_K"] - med["rss_frame"], med["rss_k"], med["rss_k"] - med["rss_frame"]))


if __name__ == "__main__":
    main()
