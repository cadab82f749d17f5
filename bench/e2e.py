#!/usr/bin/env python3
"""End-to-end figures for vel beside its references: the floor (a static C program that writes
vel's exact first frame, recorded from vel itself, in one write, waits for a key and writes vel's
restore bytes), a trivial viewer (a shell running cat of the same topic text) and less showing
that text.

Every round runs each contender once (the order turns from round to round) and the medians are
reported, in an 80x25 pseudo-terminal, in a pane of a private tmux server of 80x25 and in one of
255x255 whose pane is full of coloured text, and in kitty under Xvfb:
  - launch to first frame: from just before the program is started to the first read that
    holds its first screen (in tmux, the pane's output through pipe-pane);
  - the whole run, and leaving: from the key to the exit. In tmux the keys are typed at a real
    client attached in a pseudo-terminal (escape-time 0), as a user types them; in kitty they are
    pressed through the X server's test extension;
  - peak resident memory: in the pseudo-terminal under GNU time (%M; the static floor program is
    the floor), in tmux VmHWM of the program itself, read once its first screen is in.
vel is typed in the pane (it asks the tmux server for the pane over its socket), and started as
users start the documented binding: prefix h typed at the client, tmux captures the pane and
opens the popup, the first frame is the marker in the client's output and leaving ends when the
client shows the pane again; the floor runs through the same binding. With --library DIR the
binding runs again with VELPATH=DIR, and once more with vel as installed (its VEL.HLP after the
library), so that the library's own page for the word is shown (--library-marker). Then one run of
vel recorded with pipe-pane gives the bytes of the first frame, a page turn (PgDn), a selection
move (Right), a full repaint (SIGWINCH) and leaving (Esc), and one under strace counts its tmux
client runs and connections to the socket.

Usage: python3 bench/e2e.py [--build DIR] [--rounds N] [--library DIR] [--no-kitty] [--json FILE]
       [--markdown FILE]
DIR must hold vel and VEL.HLP (cmake --build DIR --target vel bundled_help); cc must link
statically.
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


def run_pty(argv, marker, quit_key, env, cwd, timeout=10.0, quiet=False):
    """Runs argv in a new 80x25 pseudo-terminal. Answers cursor position reports, sends
    quit_key (if any) once the marker was read (with quiet, once the output has then been quiet
    for 0.2 s), and reads until the program has gone."""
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
        r, _, _ = select.select([fd], [], [], min(left, 0.2) if quiet else left)
        if not r:
            if quiet and t_frame is not None and t_quit is None and quit_key:
                frame_bytes = len(out)
                os.write(fd, quit_key)
                t_quit = now_ns()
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
            if quit_key and not quiet:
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
        "output": bytes(out),
    }


# ---------------------------------------------------------------------------------------------
# tmux


def wrap_main(go, result, argv, hand=False, fill=None):
    """Runs inside the tmux pane: fills the pane with text (fill: COLSxROWS), waits for the go
    signal, prints the word (so that the pane shows it at the cursor), then times the program
    and records its peak memory (its own process's, and those of the children it waited for).
    With hand, the pane's screen is first captured into a paste buffer, as the documented binding
    does inside the tmux server, and the program is told its name with --tmux-buffer, as the
    binding's popup tells it."""
    if fill:
        cols, rows = (int(v) for v in fill.split("x"))
        os.write(1, fill_lines(cols, rows).encode())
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
            return vm_hwm_of(int(f.read()))
    except (OSError, ValueError):
        return None


FLOOR_C = r"""
#include <termios.h>
#include <unistd.h>

static const char frame[] = FRAME;
static const char restore[] = RESTORE;

/* The least a viewer can do: vel's first frame in one write, a key, vel's restore bytes. */
int main(void) {
  struct termios saved, raw;
  const int have = tcgetattr(0, &saved) == 0;
  if (have) {
    raw = saved;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  if (write(1, frame, sizeof frame - 1) < 0) return 1;
  char key;
  if (read(0, &key, 1) < 0) return 1;
  if (write(1, restore, sizeof restore - 1) < 0) return 1;
  if (have) tcsetattr(0, TCSADRAIN, &saved);
  return 0;
}
"""


def c_string(data):
    """A C string literal of the bytes, every one as an octal escape."""
    return '"' + "".join("\\%03o" % b for b in data) + '"'


def build_floor(work, name, frame, restore):
    """The static floor program that writes `frame`, waits for a key and writes `restore`."""
    src = os.path.join(work, name + ".c")
    exe = os.path.join(work, name)
    with open(src, "w") as f:
        f.write(FLOOR_C.replace("FRAME", c_string(frame)).replace("RESTORE", c_string(restore)))
    subprocess.run(["cc", "-O2", "-static", "-o", exe, src], check=True)
    return exe


def fill_lines(cols, rows):
    """A full screen of text in a few colours, as a build log or a listing leaves it, below a
    first row left for the word, every row written to its last column but one; the cursor
    then at the top left, where the word is typed."""
    words = topic_text(WORD).replace(WORD, "print").split()
    colours = ["", "\x1b[1;34m", "\x1b[32m", "\x1b[33m", "\x1b[38;5;208m", "\x1b[7m"]
    lines, k = [], 0
    for r in range(rows - 1):
        line, used = "", 0
        while True:
            w = words[k % len(words)]
            k += 1
            if used + len(w) + 1 > cols - 1:
                break
            colour = colours[k % len(colours)]
            line += (colour + w + "\x1b[0m" if colour else w) + " "
            used += len(w) + 1
        lines.append(line)
    return "\x1b[H\x1b[2J\r\n" + "\r\n".join(lines) + "\x1b[H"


class Tmux:
    """A private tmux server of one size, with a real client attached in a pseudo-terminal of
    that size (keys are typed at it, as a user types them; escape-time 0), so that popups open
    as they do for a user. The client's output is read as it comes."""

    def __init__(self, work, cols, rows, env, tag):
        self.work = work
        self.cols, self.rows = cols, rows
        self.env = env
        self.sock = os.path.join(work, "tmux-%s.sock" % tag)
        self.tag = tag
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "bench", "-x", str(cols), "-y", str(rows),
                  "sleep 100000")
        self.tmux("set", "-g", "status", "off")
        self.tmux("set", "-s", "escape-time", "0")
        self.tmux("set", "-g", "default-size", "%dx%d" % (cols, rows))
        self.n = 0
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                os.execvpe("tmux", ["tmux", "-S", self.sock, "attach", "-t", "bench"], env)
            finally:
                os._exit(127)
        self.client_pid, self.client = pid, fd
        self.seen = bytearray()
        deadline = time.monotonic() + 10
        while not self.clients() and time.monotonic() < deadline:
            self.pump(0.01)

    def tmux(self, *args, check=True, out=False):
        r = subprocess.run(["tmux", "-S", self.sock] + list(args), check=check, env=self.env,
                           stdout=subprocess.PIPE if out else subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return r.stdout.decode() if out else None

    def clients(self):
        return self.tmux("list-clients", check=False, out=True).strip()

    def pump(self, wait):
        """Reads what the client shows, for at most `wait` seconds; True when something came."""
        r, _, _ = select.select([self.client], [], [], wait)
        if not r:
            return False
        try:
            chunk = os.read(self.client, 65536)
        except OSError:
            return False
        self.seen.extend(chunk)
        return bool(chunk)

    def quiet(self, still=0.03):
        """Reads the client's output until none has come for `still` seconds."""
        while self.pump(still):
            pass

    def type(self, keys):
        """Types bytes at the client's terminal."""
        os.write(self.client, keys)

    def close(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], stderr=subprocess.DEVNULL)
        try:
            os.close(self.client)
            os.waitpid(self.client_pid, 0)
        except OSError:
            pass

    def wait_filled(self, target, timeout=10.0):
        """Waits until the pane shows the fill to its last row, the cursor back at the top left."""
        deadline = time.monotonic() + timeout
        last = str(self.rows - 1)
        while time.monotonic() < deadline:
            self.pump(0)
            if (self.tmux("capture-pane", "-p", "-t", target, "-S", last, "-E", last, out=True, check=False).strip()
                    and self.tmux("display", "-p", "-t", target, "#{cursor_x} #{cursor_y}", out=True,
                                  check=False).strip() == "0 0"):
                return True
            time.sleep(0.002)
        return False

    def wait_cursor(self, target, row, timeout=10.0):
        """Waits until the pane's cursor stands on `row` (from 0): the prelude is shown."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump(0)
            if self.tmux("display", "-p", "-t", target, "#{cursor_y}", out=True, check=False).strip() == str(row):
                return True
            time.sleep(0.005)
        return False

    def run(self, argv, marker, quit_keys, cwd, steps=(), timeout=10.0, hand=False, fill=False, typed=True):
        """One run of argv in a new window, which shows the word at the cursor (after a full
        screen of text with fill). The pane's output is read through pipe-pane; once the marker
        was read, quit_keys are typed at the client (typed) or sent with send-keys. Each step (a
        tmux key name, or 'WINCH') is taken after the output has been quiet, and the bytes it made
        are recorded."""
        self.n += 1
        name = "run%s-%d" % (self.tag, self.n)
        go = os.path.join(self.work, name + ".go")
        outp = os.path.join(self.work, name + ".out")
        result = os.path.join(self.work, name + ".json")
        os.mkfifo(go)
        os.mkfifo(outp)
        wrapper = [sys.executable, os.path.abspath(__file__), "--wrap", go, result]
        wrapper += (["--hand"] if hand else []) + (["--fill", "%dx%d" % (self.cols, self.rows)] if fill else [])
        wrapper += ["--"] + argv
        envs = []
        for k in ("TERM", "LANG", "LESSHISTFILE", "LESSSECURE"):
            envs += ["-e", "%s=%s" % (k, self.env[k])]
        self.tmux("new-window", "-t", "bench", "-n", name, "-c", cwd, *envs,
                  " ".join("'%s'" % a.replace("'", "'\\''") for a in wrapper))
        target = "bench:" + name
        if fill and not self.wait_filled(target):
            raise RuntimeError("%s: the pane was not filled" % argv)
        rfd = os.open(outp, os.O_RDONLY | os.O_NONBLOCK)
        self.tmux("pipe-pane", "-t", target, "-o", "cat > '%s'" % outp)
        # The server has drawn the new window on the client (a full pane of text takes it a
        # while) before the clock starts: its answers then wait on nothing else.
        self.quiet()
        with open(go, "wb") as g:
            g.write(b"1")
        out = bytearray()
        t_frame = t_quit = rss_kb = None
        marks = []
        deadline = time.monotonic() + timeout
        pending = list(steps)

        def read_some(wait):
            r, _, _ = select.select([rfd, self.client], [], [], wait)
            if self.client in r:
                self.pump(0)
            if rfd not in r:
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

        def press(keys):
            if typed:
                self.type(keys)
            else:
                self.tmux("send-keys", "-t", target, *keys)

        # Until the program has ended and its first screen was read (which, for cat, may come
        # through the pipe only after cat has gone).
        while (t_frame is None or not os.path.exists(result)) and time.monotonic() < deadline:
            got = read_some(0.002)
            if t_frame is None and marker in out[len(WORD):]:
                t_frame = now_ns()
                rss_kb = vm_hwm(result + ".pid")
                if not pending and quit_keys:
                    t_quit = now_ns()
                    press(quit_keys)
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

    def binding(self, key, marker, exe, cwd, timeout=10.0):
        """A binding as a user starts it: the pane shows the word at its cursor (a shell's
        prompt would stand there), the key is typed at the client, tmux captures the pane and
        opens the popup; the first frame is the marker in the client's output. Then Esc, until
        the client shows the word again, where the popup stood. The peak memory is that of the
        process running `exe` in the popup, at its first frame."""
        self.n += 1
        name = "bind%s-%d" % (self.tag, self.n)
        self.tmux("new-window", "-t", "bench", "-n", name, "-c", cwd, "printf %s; exec sleep 100000" % WORD)
        target = "bench:" + name
        if not self.wait_cursor(target, 0) or not self.wait_word(target):
            raise RuntimeError("binding: the pane did not show the word")
        self.quiet()
        start = len(self.seen)
        t0 = now_ns()
        self.type(key)
        t_frame = t_back = rss_kb = None
        deadline = time.monotonic() + timeout
        while t_frame is None and time.monotonic() < deadline:
            self.pump(0.002)
            if marker in self.seen[start:]:
                t_frame = now_ns()
        if t_frame is None:
            raise RuntimeError("binding %r: first frame not seen; client shows %r" % (key, bytes(self.seen[-300:])))
        rss_kb = popup_hwm(exe)
        back = len(self.seen)
        t_quit = now_ns()
        self.type(ESC)
        while t_back is None and time.monotonic() < deadline:
            self.pump(0.002)
            if WORD.encode() in self.seen[back:]:
                t_back = now_ns()
        self.tmux("kill-window", "-t", target, check=False)
        if t_back is None:
            raise RuntimeError("binding %r: the screen did not come back" % key)
        return {"frame_ms": (t_frame - t0) / 1e6, "leave_ms": (t_back - t_quit) / 1e6, "rss_kb": rss_kb}

    def wait_word(self, target):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.tmux("capture-pane", "-p", "-t", target, out=True, check=False).startswith(WORD):
                return True
            time.sleep(0.005)
        return False


def popup_hwm(exe):
    """VmHWM (KB) of the one process running `exe`, None when there is none."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % pid) == exe:
                return vm_hwm_of(int(pid))
        except OSError:
            continue
    return None


def vm_hwm_of(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            m = re.search(r"VmHWM:\s+(\d+)", f.read())
        return int(m.group(1)) if m else None
    except OSError:
        return None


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
    print("  %-8s %12s %12s %12s %12s" % ("", "first frame", "whole run", "leaving", "peak memory"))
    for n in names:
        runs = results[n]
        leave, rss = median(runs, "leave_ms"), median(runs, "rss_kb")
        print("  %-8s %9.2f ms %9.2f ms %12s %12s" % (n, median(runs, "frame_ms"), median(runs, "whole_ms"),
                                                    "%9.2f ms" % leave if leave is not None else "-",
                                                    "%9d KB" % rss if rss is not None else "-"))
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


def goals(f):
    """(what, figure, goal, met) for each goal, from the figures of one run."""
    t80, t255 = f["tmux80"], f["tmux255"]
    rows = [
        ("first frame, typed in a tmux pane, 80x25", ratio(t80, "vel", "floor"), "× the floor", 1.15),
        ("first frame, a full 255x255 tmux pane", ratio(t255, "vel", "floor"), "× the floor", 1.5),
        ("first frame's bytes, 255x255 against 80x25", f["bytes255"]["first frame"] / f["bytes80"][
            "first frame (with the terminal set-up)"], "×", 2.0),
        ("peak memory, full 255x255 pane", median(t255["vel"], "rss_kb") / median(t255["less"], "rss_kb"),
         "of less's", 0.5),
        ("Esc to the screen back, in tmux (a real client, escape-time 0)", ratio(t80, "vel", "less", "leave_ms"),
         "× less's q", 1.2),
    ]
    if "kitty" in f:
        rows.append(("Esc in kitty", median(f["kitty"]["vel"], "leave_ms") / median(f["kitty"]["less"], "leave_ms"),
                     "× less's q", 1.5))
    if "vel-library" in f["binding80"]:
        rows.append(("first frame through the binding, with the library", ratio(f["binding80"], "vel-library", "vel"),
                     "× the bundled file alone", 1.05))
    if "vel-library-page" in f["binding80"]:
        rows.append(("the same, installed, showing the library's page", ratio(f["binding80"], "vel-library-page",
                                                                            "vel"), "× the bundled file alone", 1.05))
    return rows


def print_goals(f):
    print("\nGoals (medians, side by side in this run):")
    for what, value, unit, goal in goals(f):
        print("  %-66s %6.3f %s (at most %s)%s" % (what, value, unit, goal, "" if value <= goal else "  NOT MET"))


def markdown(f):
    """The figures of one run as the end-to-end part of docs/performance.md."""
    def ms(v):
        return "%.2f ms" % v if v is not None else "-"

    def kb(v):
        return "{:,} KB".format(int(v)) if v is not None else "-"

    out = ["## End to end (medians of %d rounds)" % f["rounds"], "",
           "| where | program | first frame | whole run | leaving (key to exit) | peak memory |",
           "| --- | --- | --- | --- | --- | --- |"]
    for n, runs in f["pty"].items():
        out.append("| pty 80x25 | %s | %s | %s | %s | %s |" % (
            "vel (topic index)" if n == "vel" else n, ms(median(runs, "frame_ms")), ms(median(runs, "whole_ms")),
            ms(median(runs, "leave_ms")), kb(f["pty_rss"].get(n))))
    for where, res in (("tmux 80x25", f["tmux80"]), ("tmux 255x255, full", f["tmux255"])):
        for n, runs in res.items():
            out.append("| %s | %s | %s | %s | %s | %s |" % (
                where, "vel typed in the pane" if n == "vel" else n, ms(median(runs, "frame_ms")),
                ms(median(runs, "whole_ms")), ms(median(runs, "leave_ms")), kb(median(runs, "rss_kb"))))
    for n, runs in f["binding80"].items():
        out.append("| tmux 80x25, the binding (key to frame; Esc to the screen back) | %s | %s | - | %s | %s |" % (
            {"vel": "vel", "floor": "floor in the popup", "vel-library": "vel with the library",
             "vel-library-page": "vel installed, the library's page"}[n],
            ms(median(runs, "frame_ms")), ms(median(runs, "leave_ms")), kb(median(runs, "rss_kb"))))
    for n, runs in f.get("kitty", {}).items():
        out.append("| kitty 80x25 (key through X to exit) | %s | - | - | %s | - |" % (n, ms(median(runs, "leave_ms"))))
    out += ["", "| goal | this run | goal |", "| --- | --- | --- |"]
    for what, value, unit, goal in goals(f):
        out.append("| %s | %.3f %s | ≤ %s %s%s |" % (what, value, unit, goal, unit, "" if value <= goal else " (not met)"))
    rss = f["pty_rss"]
    out += ["", "Peak memory in the pty (GNU time `%%M`, whole run): vel %s, less %s, the floor %s; vel above the "
            "floor against less above it: %.3f." % (kb(rss["vel"]), kb(rss["less"]), kb(rss["floor"]),
                                                     (rss["vel"] - rss["floor"]) / (rss["less"] - rss["floor"]))]
    calls = f.get("tmux_calls")
    if calls:
        out += ["", "vel typed in the pane: %d tmux client runs, %d commands over the server's socket, %d cursor "
                "reports." % calls]
    out += ["", "Bytes vel writes to the terminal (tmux, `%s` topic):" % WORD, "", "| | bytes |", "| --- | --- |"]
    for k, v in f["bytes80"].items():
        out.append("| 80x25: %s | %s |" % (k, "{:,}".format(v) if v is not None else "-"))
    for k, v in f["bytes255"].items():
        out.append("| 255x255, full: %s | %s |" % (k, "{:,}".format(v)))
    return "\n".join(out) + "\n"


def count_tmux_calls(tm, vel, cwd):
    """The tmux client programs vel started in the pane runs, and its connections to the server's
    socket."""
    trace = os.path.join(tm.work, "strace.txt")
    argv = ["strace", "-f", "-qq", "-e", "trace=execve,connect", "-o", trace, vel]
    tm.run(argv, TEXT_MARKER, ESC, cwd, timeout=20.0)
    runs = connects = 0
    for line in open(trace):
        m = re.search(r'execve\("([^"]*)"', line)
        if m and os.path.basename(m.group(1)) == "tmux" and re.search(r"= 0\s*$", line):
            runs += 1
        if 'connect(' in line and 'sun_path="%s"' % tm.sock in line and re.search(r"= 0\s*$", line):
            connects += 1
    return runs, connects



def kitty_runner(fifo_dir):
    """Runs in kitty's window: for each request (a line of JSON in the FIFO `requests`: the
    program and where its result goes), shows the word, runs the program and writes when it
    started and ended."""
    open(os.path.join(fifo_dir, "ready"), "w").close()
    while True:
        with open(os.path.join(fifo_dir, "requests")) as f:
            line = f.readline()
        if not line.strip():
            return 0
        job = json.loads(line)
        os.write(1, b"\x1b[H\x1b[2J" + WORD.encode())
        t0 = now_ns()
        pid = os.posix_spawnp(job["argv"][0], job["argv"], os.environ)
        with open(job["result"] + ".pid", "w") as f:
            f.write(str(pid))
        _, status = os.waitpid(pid, 0)
        t1 = now_ns()
        with open(job["result"] + ".tmp", "w") as f:
            json.dump({"t0": t0, "t1": t1, "status": status}, f)
        os.rename(job["result"] + ".tmp", job["result"])


class XKeys:
    """Key presses through the X server's test extension, as from a keyboard, from this process
    (no program started for each key)."""

    def __init__(self, display):
        import ctypes
        self.c = ctypes
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.d = self.x11.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open the X display %s" % display)

    def press(self, name):
        code = self.x11.XKeysymToKeycode(self.d, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        self.x11.XFlush(self.d)


def kitty_rounds(work, env, contenders, rounds):
    """Leaving in kitty under Xvfb, as tests/platform's kitty test runs it: each program runs
    in kitty's 80x25 window, and once it has drawn (0.3 s) its key is pressed through X; the
    time from the press to the program's exit. contenders: (name, argv, X key name)."""
    kdir = os.path.join(work, "kitty")
    os.mkdir(kdir)
    os.mkfifo(os.path.join(kdir, "requests"))
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    display = ":" + number.decode().strip()
    kenv = dict(env, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1", HOME=kdir)
    conf = os.path.join(kdir, "kitty.conf")
    open(conf, "w").close()
    kitty = subprocess.Popen(["kitty", "--config", conf, "-o", "initial_window_width=80c", "-o",
                              "initial_window_height=25c", "-o", "remember_window_size=no", sys.executable,
                              os.path.abspath(__file__), "--kitty-runner", kdir], env=kenv, cwd=work,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = {c[0]: [] for c in contenders}
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(os.path.join(kdir, "ready")) and time.monotonic() < deadline:
            time.sleep(0.05)
        subprocess.run(["sh", "-c", "timeout 60 xdotool search --sync --onlyvisible --class kitty >/dev/null && "
                        "xdotool mousemove 20 20"], env=kenv, check=True)
        keys = XKeys(display)
        n = 0
        for r_ in range(rounds + 1):
            k = r_ % len(contenders)
            for name, argv, key in contenders[k:] + contenders[:k]:
                n += 1
                result = os.path.join(kdir, "run%d.json" % n)
                with open(os.path.join(kdir, "requests"), "w") as f:
                    f.write(json.dumps({"argv": argv, "result": result}) + "\n")
                deadline = time.monotonic() + 10
                while not os.path.exists(result + ".pid") and time.monotonic() < deadline:
                    time.sleep(0.002)
                time.sleep(0.3)
                t_quit = now_ns()
                keys.press(key)
                while not os.path.exists(result) and time.monotonic() < deadline:
                    time.sleep(0.0002)
                if not os.path.exists(result):
                    raise RuntimeError("kitty: %s did not end on %s" % (name, key))
                if r_ > 0:  # the first round warms the caches
                    results[name].append({"leave_ms": (json.load(open(result))["t1"] - t_quit) / 1e6})
    finally:
        with open(os.path.join(kdir, "requests"), "w") as f:
            f.write("\n")
        for p in (kitty, xvfb):
            p.terminate()
            p.wait()
    return results


def record(tm, argv, cwd, fill=False, hand=False):
    """What argv writes in the pane for its first frame and when it leaves on Esc."""
    res = tm.run(argv, TEXT_MARKER, None, cwd, steps=["Escape"], fill=fill, hand=hand)
    m, out = res["marks"], res["output"]
    return out[len(WORD):m[0]], out[m[0]:m[1]]


def rounds_of(tm, contenders, rounds, cwd, fill=False):
    """Interleaved rounds of (name, argv, quit key) in the pane, the order turning each round."""
    results = {c[0]: [] for c in contenders}
    for _, argv, key in contenders:  # warm the caches once
        tm.run(argv, TEXT_MARKER, key, cwd, fill=fill)
    for r in range(rounds):
        k = r % len(contenders)
        for n, argv, key in contenders[k:] + contenders[:k]:
            res = tm.run(argv, TEXT_MARKER, key, cwd, fill=fill)
            res.pop("output")
            results[n].append(res)
    return results


def bind_floor(tm, floor):
    """The documented key binding, bound to F, with the floor program in the popup instead of vel."""
    text = open(os.path.join(ROOT, "docs", "vel.tmux")).read()
    m = re.search(r'^bind-key h .*?(?=^bind-key|\Z)', text, re.S | re.M)
    line = re.sub(r"'vel --cursor [^']*'", "'%s'" % floor, m.group(0)).replace("bind-key h ", "bind-key F ", 1)
    path = os.path.join(tm.work, "floor.tmux")
    with open(path, "w") as f:
        f.write(line)
    tm.tmux("source-file", path)


def vel_binding_rounds(tm, contenders, rounds, cwd, path=None):
    """Interleaved rounds of (name, key, exe, VELPATH or None[, marker, PATH]) typed at the
    client; a contender's PATH holds while it runs, and `path` is put back after it."""
    results = {c[0]: [] for c in contenders}

    def one(key, exe, velpath, marker=TEXT_MARKER, own_path=None):
        if velpath:
            tm.tmux("set-environment", "-g", "VELPATH", velpath)
        if own_path:
            tm.tmux("set-environment", "-g", "PATH", own_path)
        try:
            return tm.binding(key, marker, exe, cwd)
        finally:
            if velpath:
                tm.tmux("set-environment", "-gu", "VELPATH")
            if own_path:
                tm.tmux("set-environment", "-g", "PATH", path)

    for c in contenders:
        one(*c[1:])
    for r in range(rounds):
        k = r % len(contenders)
        for c in contenders[k:] + contenders[:k]:
            results[c[0]].append(one(*c[1:]))
    return results


def ratio(results, a, b, key="frame_ms"):
    return median(results[a], key) / median(results[b], key)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--rounds", type=int, default=30)
    ap.add_argument("--library", help="also time the binding with VELPATH naming this library directory, "
                    "and an installed vel showing the library's page for the word")
    ap.add_argument("--library-marker", default="format and print data",
                    help="text on the first screen of the library's page for the word (printf(1)'s)")
    ap.add_argument("--no-kitty", action="store_true", help="leave out the runs in kitty under Xvfb")
    ap.add_argument("--json", help="write every run's figures here")
    ap.add_argument("--markdown", help="write the figures as the tables of docs/performance.md here")
    ap.add_argument("--wrap", nargs=2, help=argparse.SUPPRESS)
    ap.add_argument("--hand", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--fill", help=argparse.SUPPRESS)
    ap.add_argument("--kitty-runner", help=argparse.SUPPRESS)
    ap.add_argument("rest", nargs="*", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.wrap:
        return wrap_main(args.wrap[0], args.wrap[1], args.rest, args.hand, args.fill)
    if args.kitty_runner:
        return kitty_runner(args.kitty_runner)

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
    # No library but the one asked for: the user's own would change what the bundled runs find.
    empty = os.path.join(work, "no-library")
    os.mkdir(empty)
    env.update(XDG_DATA_HOME=empty, XDG_DATA_DIRS=empty, PATH=build + os.pathsep + env.get("PATH", ""))
    env.pop("VELPATH", None)
    cwd = work  # VEL.HLP is found beside the program
    figures = {"rounds": args.rounds}

    # The bare pseudo-terminal: vel cannot read the screen there, so it opens the topic index,
    # whose first frame starts by erasing the terminal. The floor writes vel's frame there.
    rec = run_pty([vel], b"\x1b[2J", ESC, env, cwd, quiet=True)
    out, end = rec["output"], rec["frame_bytes"]
    start = out.rfind(CPR_QUERY, 0, end)  # the frame comes after the cursor report
    start = 0 if start < 0 else start + len(CPR_QUERY)
    pty_floor = build_floor(work, "floor-pty", out[start:end], out[end:])
    contenders = [
        ("cat", ["sh", "-c", "cat '%s'" % text_file], TEXT_MARKER, None),
        ("less", [less, text_file], TEXT_MARKER, b"q"),
        ("floor", [pty_floor], b"\x1b[2J", ESC),
        ("vel", [vel], b"\x1b[2J", ESC),
    ]
    names = [c[0] for c in contenders]
    pty_results = {n: [] for n in names}
    for c in contenders:  # warm the caches once
        run_pty(c[1], c[2], c[3], env, cwd)
    for r in range(args.rounds):
        k = r % len(contenders)
        for n, argv, marker, key in contenders[k:] + contenders[:k]:
            res = run_pty(argv, marker, key, env, cwd)
            res.pop("output")
            pty_results[n].append(res)
    report_table("Pseudo-terminal %dx%d, %d rounds (vel shows the topic index here)" % (COLS, ROWS, args.rounds),
                 pty_results, names, "cat")
    rss = {n: peak_rss(argv, marker, key, env, cwd, work, 5) for n, argv, marker, key in contenders[1:]}
    print("\nPeak resident memory, whole run in the pseudo-terminal (GNU time %M, median of 5):")
    for n, v in rss.items():
        print("  %-8s %6d KB" % (n, v))
    print("  vel / less %.3f   (above the floor: %.3f)" % (
        rss["vel"] / rss["less"], (rss["vel"] - rss["floor"]) / (rss["less"] - rss["floor"])))
    figures.update(pty=pty_results, pty_rss=rss)

    tm = Tmux(work, COLS, ROWS, env, "80")
    try:
        frame80, restore80 = record(tm, [vel], cwd)
        floor80 = build_floor(work, "floor-80x25", frame80, restore80)
        hand_frame, hand_restore = record(tm, [vel, "--cursor", "%d,1" % (len(WORD) + 1)], cwd, hand=True)
        floor_popup = build_floor(work, "floor-popup", hand_frame, hand_restore)
        tcontenders = [
            ("cat", ["sh", "-c", "cat '%s'" % text_file], None),
            ("less", [less, text_file], b"q"),
            ("floor", [floor80], ESC),
            ("vel", [vel], ESC),
        ]
        tmux80 = rounds_of(tm, tcontenders, args.rounds, cwd)
        report_table("tmux pane %dx%d, %d rounds (vel typed in the pane, showing the topic for %r; keys typed at "
                     "a client)" % (COLS, ROWS, args.rounds, WORD), tmux80, [c[0] for c in tcontenders], "cat")
        tm.tmux("source-file", os.path.join(ROOT, "docs", "vel.tmux"))
        bind_floor(tm, floor_popup)
        bcontenders = [("vel", b"\x02h", vel, None), ("floor", b"\x02F", floor_popup, None)]
        if args.library:
            bcontenders.append(("vel-library", b"\x02h", vel, os.path.abspath(args.library)))
            # As installed (bin/vel, share/vel/VEL.HLP, the build's VEL.HLP on no path), where the
            # library comes before the bundled file: the library's own page for the word.
            inst = os.path.join(work, "installed")
            os.makedirs(os.path.join(inst, "bin"))
            os.makedirs(os.path.join(inst, "share", "vel"))
            shutil.copy(vel, os.path.join(inst, "bin", "vel"))
            shutil.copy(os.path.join(build, "VEL.HLP"), os.path.join(inst, "share", "vel", "VEL.HLP"))
            own = os.pathsep.join([os.path.join(inst, "bin")] + [
                d for d in env["PATH"].split(os.pathsep) if os.path.abspath(d) != build])
            bcontenders.append(("vel-library-page", b"\x02h", os.path.join(inst, "bin", "vel"),
                                os.path.abspath(args.library), args.library_marker.encode(), own))
        bind80 = vel_binding_rounds(tm, bcontenders, args.rounds, cwd, env["PATH"])
        print("\nThe binding as users start it (prefix h typed at the client, the popup opened by tmux; "
              "medians):")
        for n in bind80:
            print("  %-12s first frame %7.2f ms   Esc to the screen back %7.2f ms   memory %s KB" % (
                n, median(bind80[n], "frame_ms"), median(bind80[n], "leave_ms"), median(bind80[n], "rss_kb")))
        detail = tm.run([vel], TEXT_MARKER, None, cwd, steps=["NPage", "Right", "WINCH", "Escape"])
        m = detail["marks"]
        sizes = {
            "first frame (with the terminal set-up)": m[0] - len(WORD),
            "page turn (PgDn)": m[1] - m[0],
            "selection move (Right)": m[2] - m[1],
            "full repaint of the screen": m[3] - m[2],
            "full repaint of the window's inside": inside_repaint(detail["output"][m[2]:m[3]]),
            "leaving (Esc)": m[4] - m[3],
        }
        reports = detail["output"].count(CPR_QUERY)
        calls = count_tmux_calls(tm, vel, cwd) + (reports,) if shutil.which("strace") else None
        figures.update(tmux80=tmux80, binding80=bind80, bytes80=sizes, tmux_calls=calls)
    finally:
        tm.close()

    big = Tmux(work, 255, 255, env, "255")
    try:
        frame255, restore255 = record(big, [vel], cwd, fill=True)
        floor255 = build_floor(work, "floor-255x255", frame255, restore255)
        bcont = [("less", [less, text_file], b"q"), ("floor", [floor255], ESC), ("vel", [vel], ESC)]
        tmux255 = rounds_of(big, bcont, args.rounds, cwd, fill=True)
        report_table("tmux pane 255x255 full of text, %d rounds" % args.rounds, tmux255, [c[0] for c in bcont], "floor")
        figures.update(tmux255=tmux255, bytes255={"first frame": len(frame255), "leaving": len(restore255)})
    finally:
        big.close()

    if not args.no_kitty and all(shutil.which(p) for p in ("kitty", "Xvfb", "xdotool")):
        figures["kitty"] = kitty_rounds(work, env, [("less", [less, text_file], "q"), ("vel", [vel], "Escape")],
                                        args.rounds)
        print("\nkitty under Xvfb, leaving (the key pressed through X to the exit; medians):")
        for n, runs in figures["kitty"].items():
            print("  %-8s %7.2f ms" % (n, median(runs, "leave_ms")))

    print_goals(figures)
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(markdown(figures))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=1)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
