#!/usr/bin/env python3
"""End-to-end figures for vel beside two references: a trivial viewer (a shell running cat of
the same topic text) and less showing that text.

In an 80x25 pseudo-terminal, and again in a tmux pane of a private tmux server, every round runs
each contender once (the order turns from round to round) and the medians are reported:
  - launch to first frame: from just before the program is started to the first read that
    holds its first screen;
  - the whole run: start, show the topic (in the bare pseudo-terminal vel cannot read the
    screen, so it shows the topic index), leave with Esc (less: q), exit;
  - leaving: from the key to the exit;
  - peak resident memory, in runs of their own under GNU time (%M): a child forked from Python
    would count the Python image it started as, so time is the parent; its own copy before the
    exec is the floor, reported as time running true. In tmux, VmHWM of the program itself,
    read once its first screen is in, before its key (the exec gives it an address space of
    its own, so nothing of the starter counts).
In tmux vel runs twice over: as the documented binding starts it (the pane's screen captured
into a paste buffer, which vel reads over the server's socket, the cursor given with --cursor: no
tmux client, no cursor report), and started by hand in the pane (one command to the tmux server over its socket,
which tells the cursor too). Then, in tmux, one run of vel recorded with pipe-pane gives the
bytes written to the terminal for the first frame, a page turn (PgDn), a selection move (Right),
a full repaint (SIGWINCH) and leaving (Esc), and the cursor reports it asks; and one run under
strace counts the tmux client runs and the connections to the server's socket vel makes.

Usage: python3 bench/e2e.py [--build DIR] [--rounds N] [--json FILE]
DIR must hold vel and VEL.HLP (cmake --build DIR --target vel bundled_help).
"""

import argparse
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COLS, ROWS = 80, 25
WORD = "printf"
TEXT_MARKER = b"Writes text to stdout"  # on the first screen of the printf topic
CPR_QUERY = b"\x1b[6n"
CPR_ANSWER = b"\x1b[12;5R"
ESC = b"\x1b"


def now_ns():
    return time.monotonic_ns()


def ensure_tools():
    """Installs less, tmux, strace and GNU time from Debian when they are missing (as root)."""
    tools = (("less", "less"), ("tmux", "tmux"), ("strace", "strace"), ("time", "/usr/bin/time"))
    missing = [p for p, exe in tools if not shutil.which(exe)]
    if not missing:
        return
    if os.geteuid() != 0:
        sys.exit("e2e: missing %s; install them with apt-get" % " ".join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "update", "-q"], check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["apt-get", "install", "-y", "-q"] + missing, check=True, env=env, stdout=subprocess.DEVNULL)


def topic_text(word):
    """The text of a topic of the bundled help sources, cross-reference brackets removed."""
    for name in sorted(os.listdir(os.path.join(ROOT, "help"))):
        if not name.endswith(".vhs"):
            continue
        lines = open(os.path.join(ROOT, "help", name), encoding="utf-8").read().split("\n")
        for i, line in enumerate(lines):
            if line.strip() == "@topic " + word:
                body = []
                for rest in lines[i + 1:]:
                    if rest.startswith("@topic"):
                        break
                    if rest.startswith("@"):
                        continue
                    body.append(re.sub(r"\[\[(?:[^]|]*\|)?([^]]*)\]\]", r"\1", rest).replace("\\\\", "\\"))
                return "\n".join(body).rstrip("\n") + "\n"
    sys.exit("e2e: no topic %r in help/" % word)


def child_env():
    env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX") and k not in ("LESS", "LESSOPEN")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", LESSHISTFILE="-", LESSSECURE="1")
    return env


# ---------------------------------------------------------------------------------------------
# The bare pseudo-terminal


def run_pty(argv, marker, quit_key, env, cwd, timeout=10.0):
    """Runs argv in a new 80x25 pseudo-terminal. Answers cursor position reports, sends
    quit_key (if any) once the marker was read, and reads until the program has gone."""
    t0 = now_ns()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    out = bytearray()
    answered = 0
    t_frame = t_quit = None
    frame_bytes = None
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            os.kill(pid, signal.SIGKILL)
            break
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break  # EIO: every end of the terminal is closed
        if not chunk:
            break
        out += chunk
        while out.count(CPR_QUERY) > answered:
            os.write(fd, CPR_ANSWER)
            answered += 1
        if t_frame is None and marker in out:
            t_frame = now_ns()
            frame_bytes = len(out)
            if quit_key:
                os.write(fd, quit_key)
                t_quit = now_ns()
    _, status, usage = os.wait4(pid, 0)
    t_end = now_ns()
    os.close(fd)
    if t_frame is None:
        if marker:
            raise RuntimeError("%s: first frame not seen; output %r" % (argv, bytes(out[-300:])))
        t_frame = t_end
    return {
        "frame_ms": (t_frame - t0) / 1e6,
        "whole_ms": (t_end - t0) / 1e6,
        "leave_ms": (t_end - t_quit) / 1e6 if t_quit else None,
        "frame_bytes": frame_bytes,
        "total_bytes": len(out),
        "status": status,
    }


# ---------------------------------------------------------------------------------------------
# tmux


def wrap_main(go, result, argv, hand=False):
    """Runs inside the tmux pane: waits for the go signal, prints the word (so that the pane
    shows it at the cursor), then times the program and records its peak memory (its own
    process's, and those of the children it waited for). With hand, the pane's screen is first
    captured into a paste buffer, as the documented binding does inside the tmux server, and the
    program is told its name with --tmux-buffer, as the binding's popup tells it."""
    with open(go, "rb") as f:
        f.read(1)
    os.write(1, WORD.encode())
    if hand:
        buffer = "velbench%d" % os.getpid()
        subprocess.run(["tmux", "capture-pane", "-e", "-N", "-b", buffer, "-t", os.environ["TMUX_PANE"]], check=True)
        argv = argv + ["--tmux-buffer", buffer]
    # posix_spawn returns once the program runs; the pid goes to the script, which reads the
    # program's own peak memory (VmHWM) while the program waits for its key.
    t0 = now_ns()
    pid = os.posix_spawnp(argv[0], argv, os.environ)
    with open(result + ".pid", "w") as f:
        f.write(str(pid))
    _, status = os.waitpid(pid, 0)
    t1 = now_ns()
    tmp = result + ".tmp"
    with open(tmp, "w") as f:
        json.dump({"t0": t0, "t1": t1, "status": status}, f)
    os.rename(tmp, result)


def vm_hwm(pid_file):
    """The peak resident memory (KB) of the process whose pid the file holds: VmHWM belongs to
    its address space, which its exec made new, so it counts the program alone. None when the
    process is gone."""
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        with open("/proc/%d/status" % pid) as f:
            m = re.search(r"VmHWM:\s+(\d+)", f.read())
        return int(m.group(1)) if m else None
    except (OSError, ValueError):
        return None


class Tmux:
    def __init__(self, work):
        self.work = work
        self.sock = os.path.join(work, "tmux.sock")
        self.calls = 0
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "bench", "-x", str(COLS), "-y", str(ROWS),
                  "sleep 100000")
        self.tmux("set", "-g", "status", "off")
        self.tmux("set", "-g", "default-size", "%dx%d" % (COLS, ROWS))
        self.n = 0

    def tmux(self, *args, check=True):
        subprocess.run(["tmux", "-S", self.sock] + list(args), check=check, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def close(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], stderr=subprocess.DEVNULL)

    def run(self, argv, marker, quit_keys, env, cwd, steps=(), timeout=10.0, hand=False):
        """One run of argv in a new 80x25 window. The pane's output is read through pipe-pane;
        quit_keys (tmux key names) are sent once the marker was read. Each step (a tmux key
        name, or 'WINCH') is taken after the output has been quiet, and the bytes it made are
        recorded."""
        self.n += 1
        name = "run%d" % self.n
        go = os.path.join(self.work, name + ".go")
        outp = os.path.join(self.work, name + ".out")
        result = os.path.join(self.work, name + ".json")
        os.mkfifo(go)
        os.mkfifo(outp)
        wrapper = [sys.executable, os.path.abspath(__file__), "--wrap", go, result] + (["--hand"] if hand else [])
        wrapper += ["--"] + argv
        envs = []
        for k in ("TERM", "LANG", "LESSHISTFILE", "LESSSECURE"):
            envs += ["-e", "%s=%s" % (k, env[k])]
        self.tmux("new-window", "-d", "-t", "bench", "-n", name, "-c", cwd, *envs,
                  " ".join("'%s'" % a.replace("'", "'\\''") for a in wrapper))
        target = "bench:" + name
        rfd = os.open(outp, os.O_RDONLY | os.O_NONBLOCK)
        self.tmux("pipe-pane", "-t", target, "-o", "cat > '%s'" % outp)
        with open(go, "wb") as g:
            g.write(b"1")
        out = bytearray()
        t_frame = t_quit = rss_kb = None
        marks = []
        deadline = time.monotonic() + timeout
        pending = list(steps)

        def read_some(wait):
            r, _, _ = select.select([rfd], [], [], wait)
            if not r:
                return False
            try:
                chunk = os.read(rfd, 65536)
            except BlockingIOError:
                return False
            if not chunk:
                time.sleep(0.001)  # no writer yet, or the pipe closed
                return False
            out.extend(chunk)
            return True

        # Until the program has ended and its first screen was read (which, for cat, may come
        # through the pipe only after cat has gone).
        while (t_frame is None or not os.path.exists(result)) and time.monotonic() < deadline:
            got = read_some(0.002)
            if t_frame is None and marker in out[len(WORD):]:
                t_frame = now_ns()
                rss_kb = vm_hwm(result + ".pid")
                if not pending and quit_keys:
                    t_quit = now_ns()
                    for key in quit_keys:
                        self.tmux("send-keys", "-t", target, key)
            if t_frame is not None and pending and not got:
                # Quiet for a while: the frame is complete; record it and take the next step.
                quiet_until = time.monotonic() + 0.15
                while time.monotonic() < quiet_until:
                    if read_some(0.02):
                        quiet_until = time.monotonic() + 0.15
                marks.append(len(out))
                step = pending.pop(0)
                if step == "WINCH":
                    os.kill(int(open(result + ".pid").read()), signal.SIGWINCH)
                else:
                    self.tmux("send-keys", "-t", target, step)
        while read_some(0.05):
            pass
        os.close(rfd)
        self.tmux("kill-window", "-t", target, check=False)  # gone already when the program ended
        if not os.path.exists(result):
            raise RuntimeError("%s: no result in tmux; output %r" % (argv, bytes(out[-300:])))
        res = json.load(open(result))
        if t_frame is None:
            raise RuntimeError("%s: first frame not seen in tmux; output %r" % (argv, bytes(out[-300:])))
        marks.append(len(out))
        return {
            "frame_ms": (t_frame - res["t0"]) / 1e6,
            "whole_ms": (res["t1"] - res["t0"]) / 1e6,
            "leave_ms": (res["t1"] - t_quit) / 1e6 if t_quit else None,
            "rss_kb": rss_kb,
            "marks": marks,
            "output": bytes(out),
        }


# ---------------------------------------------------------------------------------------------


TOKEN = re.compile(rb"\x1b\[(\d+);(\d+)H|\x1b\[[0-9;?]*[A-Za-z]")


def cells_of(stream):
    """Parses terminal output into what each cell shows and the bytes spent on it (a cursor
    move or colour change counts for the cell it precedes)."""
    chars, cost = {}, {}
    row = col = 1
    extra = 0
    pos = 0
    for m in TOKEN.finditer(stream):
        for ch in stream[pos:m.start()].decode("utf-8", "replace"):
            chars[(row, col)] = ch
            cost[(row, col)] = cost.get((row, col), 0) + extra + len(ch.encode())
            extra = 0
            col += 1
        pos = m.end()
        if m.group(1):
            row, col = int(m.group(1)), int(m.group(2))
        extra += m.end() - m.start()
    return chars, cost


def inside_repaint(full):
    """The bytes a full repaint of the help window's inside takes: its cells and colour
    changes as the full repaint sent them, and one cursor move per row."""
    chars, cost = cells_of(full)
    corners = [k for k, v in chars.items() if v == "\u2552"]  # the frame's top-left corner
    ends = [k for k, v in chars.items() if v == "\u255b"]  # bottom-right
    if not corners or not ends:
        return None
    (top, left), (bottom, right) = min(corners), max(ends)
    total = 0
    for r in range(top + 1, bottom):
        total += len("\x1b[%d;%dH" % (r, left + 1))
        for c in range(left + 1, right):
            total += cost.get((r, c), 0)
    return total


def median(runs, key):
    values = [r[key] for r in runs if r.get(key) is not None]
    return statistics.median(values) if values else None


def report_table(title, results, names, base):
    print("\n" + title)
    print("  %-8s %12s %12s %12s" % ("", "first frame", "whole run", "leaving"))
    for n in names:
        runs = results[n]
        leave = median(runs, "leave_ms")
        print("  %-8s %9.2f ms %9.2f ms %12s" % (n, median(runs, "frame_ms"), median(runs, "whole_ms"),
                                               "%9.2f ms" % leave if leave is not None else "-"))
    print("  ratios (median):")
    for n in names:
        if n == base:
            continue
        for ref in names:
            if ref == n:
                continue
            print("    %-8s / %-8s first frame %.3f   whole run %.3f" % (
                n, ref, median(results[n], "frame_ms") / median(results[ref], "frame_ms"),
                median(results[n], "whole_ms") / median(results[ref], "whole_ms")))


def peak_rss(argv, marker, key, env, cwd, work, rounds):
    """Median peak resident memory (KB) of argv in the pseudo-terminal, under GNU time."""
    out = os.path.join(work, "rss.txt")
    values = []
    for _ in range(rounds):
        run_pty(["/usr/bin/time", "-f", "%M", "-o", out] + argv, marker, key, env, cwd)
        values.append(int(open(out).read().split()[-1]))
    return statistics.median(values)


def markdown(rounds, names, pty, tnames, tmux, rss, tmux_rss, sizes, calls, call_ms):
    """calls: (tmux client runs, connections to the server's socket, cursor reports asked) of vel
    started in the pane, or None."""
    """The figures of one run as the end-to-end part of docs/performance.md."""
    def ms(v):
        return "%.2f ms" % v if v is not None else "-"

    what = {"cat": "cat", "less": "less", "vel": "vel", "vel-pane": "vel started in the pane"}
    out = ["## End to end (medians of %d rounds)" % rounds, "",
           "| | first frame | whole run | leaving (key to exit) |", "| --- | --- | --- | --- |"]
    for n in names:
        label = "vel (topic index)" if n == "vel" else n
        out.append("| pty: %s | %s | %s | %s |" % (label, ms(median(pty[n], "frame_ms")), ms(median(pty[n], "whole_ms")),
                                                 ms(median(pty[n], "leave_ms"))))
    for n in tnames:
        label = "vel, as the binding starts it" if n == "vel" else what[n]
        out.append("| tmux: %s | %s | %s | %s |" % (label, ms(median(tmux[n], "frame_ms")), ms(median(tmux[n], "whole_ms")),
                                                  ms(median(tmux[n], "leave_ms"))))

    def ratio(res, a, b, key="frame_ms"):
        return median(res[a], key) / median(res[b], key)

    def count(n, what):
        return "%d %s%s" % (n, what, "" if n == 1 else "s")

    asked = ("%s, %s and %s" % (count(calls[0], "tmux client run"), count(calls[1], "command over the server's socket"),
                                count(calls[2], "cursor report")) if calls is not None else "its tmux calls")
    out += ["", "Ratios in the tmux pane (medians): vel's first frame as the binding starts it is %.3f of the "
            "trivial viewer's and %.3f of less's; started by hand in the pane (%s) %.3f and %.3f. Leaving, Esc "
            "against less's q: %.3f. In the bare "
            "pseudo-terminal vel's first frame (the topic index) is %.3f of the trivial viewer's and %.3f of less's."
            % (ratio(tmux, "vel", "cat"), ratio(tmux, "vel", "less"), asked, ratio(tmux, "vel-pane", "cat"), ratio(tmux, "vel-pane", "less"),
               ratio(tmux, "vel", "less", "leave_ms"), ratio(pty, "vel", "cat"), ratio(pty, "vel", "less")),
            "", "One run of the tmux client program for the same command, timed from the script (what vel "
            "started in the pane no longer pays): %.2f ms." % call_ms, "",
            "Peak resident memory: in the tmux runs (VmHWM of the program itself, read at its first screen) vel "
            "%d KB, less %d KB (%.3f); vel started in the pane %d KB. In the bare pseudo-terminal (GNU time "
            "`%%M`, median of 5, whole run) vel %d KB, less %d KB (%.3f); the floor, `time` running `true`, is %d KB."
            % (tmux_rss["vel"], tmux_rss["less"], tmux_rss["vel"] / tmux_rss["less"], tmux_rss["vel-pane"], rss["vel"], rss["less"], rss["vel"] / rss["less"], rss["floor"]),
            "", "Bytes vel writes to the terminal (tmux, `%s` topic; where the second page holds no "
            "cross-reference, Right changes nothing and costs nothing):" % WORD, "", "| | bytes |", "| --- | --- |"]
    for k, v in sizes.items():
        out.append("| %s | %s |" % (k, "{:,}".format(v) if v is not None else "-"))
    return "\n".join(out) + "\n"


def count_tmux_calls(tm, vel, env, cwd):
    """The tmux client programs vel started in the pane runs, and its connections to the server's
    socket."""
    trace = os.path.join(tm.work, "strace.txt")
    argv = ["strace", "-f", "-qq", "-e", "trace=execve,connect", "-o", trace, vel]
    tm.run(argv, TEXT_MARKER, ["Escape"], env, cwd, timeout=20.0)
    runs = connects = 0
    for line in open(trace):
        m = re.search(r'execve\("([^"]*)"', line)
        if m and os.path.basename(m.group(1)) == "tmux" and re.search(r"= 0\s*$", line):
            runs += 1
        if 'connect(' in line and 'sun_path="%s"' % tm.sock in line and re.search(r"= 0\s*$", line):
            connects += 1
    return runs, connects


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--rounds", type=int, default=30)
    ap.add_argument("--json", help="write every run's figures here")
    ap.add_argument("--markdown", help="write the figures as the tables of docs/performance.md here")
    ap.add_argument("--wrap", nargs=2, help=argparse.SUPPRESS)
    ap.add_argument("--hand", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("rest", nargs="*", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.wrap:
        return wrap_main(args.wrap[0], args.wrap[1], args.rest, args.hand)

    ensure_tools()
    build = os.path.abspath(args.build)
    vel = os.path.join(build, "vel")
    if not (os.access(vel, os.X_OK) and os.path.exists(os.path.join(build, "VEL.HLP"))):
        sys.exit("e2e: %s needs vel and VEL.HLP (cmake --build %s --target vel bundled_help)" % (build, build))
    less = shutil.which("less")
    work = tempfile.mkdtemp(prefix="vel-e2e-")
    text_file = os.path.join(work, "printf.txt")
    with open(text_file, "w") as f:
        f.write(topic_text(WORD))
    env = child_env()
    cwd = work  # VEL.HLP is found beside the program

    # The bare pseudo-terminal: vel cannot read the screen there, so it opens the topic index,
    # whose first frame starts by erasing the terminal.
    contenders = [
        ("cat", ["sh", "-c", "cat '%s'" % text_file], TEXT_MARKER, None),
        ("less", [less, text_file], TEXT_MARKER, b"q"),
        ("vel", [vel], b"\x1b[2J", ESC),
    ]
    names = [c[0] for c in contenders]
    pty_results = {n: [] for n in names}
    for c in contenders:  # warm the caches once
        run_pty(c[1], c[2], c[3], env, cwd)
    for r in range(args.rounds):
        order = contenders[r % 3:] + contenders[:r % 3]
        for n, argv, marker, key in order:
            pty_results[n].append(run_pty(argv, marker, key, env, cwd))
    report_table("Pseudo-terminal %dx%d, %d rounds (vel shows the topic index here)" % (COLS, ROWS, args.rounds),
                 pty_results, names, "cat")

    rss = {n: peak_rss(argv, marker, key, env, cwd, work, 5) for n, argv, marker, key in contenders[1:]}
    rss["floor"] = peak_rss(["true"], b"", None, env, cwd, work, 5)
    print("\nPeak resident memory, whole run in the pseudo-terminal (GNU time %M, median of 5):")
    for n, v in rss.items():
        print("  %-8s %6d KB" % (n, v))
    print("  vel / less %.3f   (above the floor: %.3f)" % (rss["vel"] / rss["less"],
                                                          (rss["vel"] - rss["floor"]) / (rss["less"] - rss["floor"])))

    tm = Tmux(work)
    try:
        # vel as the documented binding starts it: the pane's screen handed on standard input
        # and the cursor given (the cursor after the word), so no tmux client and no cursor
        # report; and vel started by hand in the pane, which asks both.
        tcontenders = [
            ("cat", ["sh", "-c", "cat '%s'" % text_file], [], False),
            ("less", [less, text_file], ["q"], False),
            ("vel", [vel, "--cursor", "%d,1" % (len(WORD) + 1)], ["Escape"], True),
            ("vel-pane", [vel], ["Escape"], False),
        ]
        tnames = [c[0] for c in tcontenders]
        tmux_results = {n: [] for n in tnames}
        for n, argv, keys, hand in tcontenders:
            tm.run(argv, TEXT_MARKER, keys, env, cwd, hand=hand)
        for r in range(args.rounds):
            k = r % len(tcontenders)
            for n, argv, keys, hand in tcontenders[k:] + tcontenders[:k]:
                res = tm.run(argv, TEXT_MARKER, keys, env, cwd, hand=hand)
                res.pop("output")
                tmux_results[n].append(res)
        report_table("tmux pane %dx%d, %d rounds (vel: the binding's start; vel-pane: started by hand in "
                     "the pane; both show the topic for %r)" % (COLS, ROWS, args.rounds, WORD),
                     tmux_results, tnames, "cat")
        tmux_rss = {n: median(tmux_results[n], "rss_kb") for n in ("less", "vel", "vel-pane")}
        print("\nPeak resident memory in the tmux runs (VmHWM of the program itself at its first screen;"
              " median):")
        for n, v in tmux_rss.items():
            print("  %-8s %6d KB" % (n, v))
        print("\nTargets (tmux pane, medians):")
        print("  first frame, binding / trivial viewer   %.3f  (at most 1.05)" % (
            median(tmux_results["vel"], "frame_ms") / median(tmux_results["cat"], "frame_ms")))
        print("  first frame, binding / less             %.3f" % (
            median(tmux_results["vel"], "frame_ms") / median(tmux_results["less"], "frame_ms")))
        print("  leaving, Esc / less's q                 %.3f  (at most 1.5)" % (
            median(tmux_results["vel"], "leave_ms") / median(tmux_results["less"], "leave_ms")))
        print("  peak resident memory, vel / less        %.3f  (at most 0.5)" % (tmux_rss["vel"] / tmux_rss["less"]))

        detail = tm.run([vel], TEXT_MARKER, [], env, cwd, steps=["NPage", "Right", "WINCH", "Escape"])
        m = detail["marks"]
        first = m[0] - len(WORD)
        sizes = {
            "first frame (with the terminal set-up)": first,
            "page turn (PgDn)": m[1] - m[0],
            "selection move (Right)": m[2] - m[1],
            "full repaint of the screen": m[3] - m[2],
            "full repaint of the window's inside": inside_repaint(detail["output"][m[2]:m[3]]),
            "leaving (Esc)": m[4] - m[3],
        }
        print("\nBytes vel writes to the terminal (tmux pane, topic %r):" % WORD)
        for k, v in sizes.items():
            print("  %-40s %6d" % (k, v))
        reports = detail["output"].count(CPR_QUERY)
        calls = count_tmux_calls(tm, vel, env, cwd) + (reports,) if shutil.which("strace") else None
        print("\nvel started in the pane: tmux client runs, connections to the server's socket (strace -f -e "
              "trace=execve,connect), cursor reports asked: %s" % (calls,))
        call_ms = []
        for _ in range(args.rounds):
            t0 = now_ns()
            tm.tmux("capture-pane", "-p", "-e", "-N", "-t", "bench", ";", "display", "-p", "-t", "bench", "#{cursor_x}")
            call_ms.append((now_ns() - t0) / 1e6)
        print("one run of the tmux client for such a command, timed from this script (median): %.2f ms"
              % statistics.median(call_ms))
    finally:
        tm.close()

    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(markdown(args.rounds, names, pty_results, tnames, tmux_results, rss, tmux_rss, sizes, calls,
                             statistics.median(call_ms)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"pty": pty_results, "tmux": tmux_results, "rss_kb": rss, "tmux_rss_kb": tmux_rss,
                       "bytes": sizes, "tmux_calls": calls}, f, indent=1)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
