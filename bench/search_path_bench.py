"""Driver of bench/search_path_bench.sh; runs inside tests/support/with-desktop.sh.

usage: search_path_bench.py <korvalen> <bare_tray_app> <runs> <presses>

Both programs append "<mark> <CLOCK_MONOTONIC ns>" lines to the file named by
KV_BENCH_READY_FILE ("tray" when the tray icon is first painted in the tray, "search" when the
search window is painted, active and has its text field focused). Both take Ctrl+Alt+A; the
first press after each start is reported apart from the presses that follow. Start-up is
measured from just before the process is spawned to the "tray" mark; the hotkey from just
before the key events are flushed to the X server to the "search" mark. Keys are sent through
XTEST on this driver's own X connection, and the window manager's _NET_ACTIVE_WINDOW is
watched as a second, outside view of the same moment.
"""

import ctypes
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SEARCH_TITLE = b"Diridezi Virure Revero"
# The window of bench/bare_tray_app.cpp.
BARE_TITLE = b"Bare search"
SETTLE_S = 2.0
IDLE_S = 10.0
# Presses after the first one in each start-up; these are the repeated presses reported, taken
# alternately from both programs like the start-ups.
REPEATS_PER_START = 3
TIMEOUT_S = 20.0


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


# --- X11 through ctypes -------------------------------------------------------------------

class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class X:
    PROPERTY_NOTIFY = 28
    PROPERTY_CHANGE_MASK = 1 << 22
    IS_VIEWABLE = 2

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetWindowAttributes.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        self.xtst.XTestFakeKeyEvent.argtypes = [
            ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

        self.d = x.XOpenDisplay(None)
        if not self.d:
            sys.exit("cannot open the display")
        self.root = x.XDefaultRootWindow(self.d)
        self.active_atom = x.XInternAtom(self.d, b"_NET_ACTIVE_WINDOW", 0)
        self.name_atom = x.XInternAtom(self.d, b"_NET_WM_NAME", 0)
        x.XSelectInput(self.d, self.root, self.PROPERTY_CHANGE_MASK)
        self.fd = x.XConnectionNumber(self.d)
        self.event = ctypes.create_string_buffer(192)
        self.keys = {name: x.XKeysymToKeycode(self.d, x.XStringToKeysym(name))
                     for name in (b"Control_L", b"Alt_L", b"a", b"Shift_L")}

    def property(self, window, atom, length=64):
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.d, window, atom, 0, length, 0, 0, ctypes.byref(kind),
                                     ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data)) != 0 or not data.value:
            return None
        try:
            if fmt.value == 32:
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
            return ctypes.string_at(data, count.value * fmt.value // 8)
        finally:
            self.x.XFree(data)

    def active_window_name(self):
        active = self.property(self.root, self.active_atom)
        if not active or not active[0]:
            return None, b""
        return active[0], self.property(active[0], self.name_atom) or b""

    def viewable(self, window):
        attributes = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.d, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == self.IS_VIEWABLE

    def send_keys(self, names):
        """Presses the keys in order and releases them in reverse; returns the time just
        before they leave for the server."""
        fake = self.xtst.XTestFakeKeyEvent
        for name in names:
            fake(self.d, self.keys[name], 1, 0)
        for name in reversed(names):
            fake(self.d, self.keys[name], 0, 0)
        at = now_ns()
        self.x.XFlush(self.d)
        return at

    def prime_keyboard(self):
        """Taps Shift. The first key a client sees from the XTEST keyboard makes the X server
        announce a new keyboard to it (XkbNewKeyboardNotify), and Qt then reloads the keyboard
        map with about 17 synchronous GetAtomName round trips: a cost of the fake keyboard, the
        same in every Qt program, paid here before the timed press instead of inside it."""
        self.round_trip_ns()

    def round_trip_ns(self):
        """What sending a key costs this driver: XTEST events plus a server round trip."""
        start = now_ns()
        self.xtst.XTestFakeKeyEvent(self.d, self.keys[b"Shift_L"], 1, 0)
        self.xtst.XTestFakeKeyEvent(self.d, self.keys[b"Shift_L"], 0, 0)
        self.x.XSync(self.d, 0)
        return now_ns() - start

    def drain(self):
        """Handles waiting events; returns the time of the last _NET_ACTIVE_WINDOW change."""
        changed = None
        while self.x.XPending(self.d):
            self.x.XNextEvent(self.d, self.event)
            kind = ctypes.c_int.from_buffer(self.event, 0).value
            atom = ctypes.c_ulong.from_buffer(self.event, 40).value
            if kind == self.PROPERTY_NOTIFY and atom == self.active_atom:
                changed = now_ns()
        return changed


# --- processes ----------------------------------------------------------------------------

def marks(path, name):
    try:
        with open(path) as f:
            return [int(line.split()[1]) for line in f if line.split()[0] == name]
    except FileNotFoundError:
        return []


def wait_for_mark(path, name, count, deadline_s=TIMEOUT_S):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        found = marks(path, name)
        if len(found) >= count:
            return found[count - 1]
        time.sleep(0.002)
    return None


class Program:
    def __init__(self, binary, ready_file):
        self.ready_file = ready_file
        if os.path.exists(ready_file):
            os.unlink(ready_file)
        env = dict(os.environ, KV_BENCH_READY_FILE=ready_file)
        self.started = now_ns()
        self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid

    def startup_ms(self):
        shown = wait_for_mark(self.ready_file, "tray", 1)
        if shown is None:
            self.stop()
            sys.exit(f"no tray mark from {self.process.args[0]}")
        return (shown - self.started) / 1e6

    def status(self, key, task=None):
        path = f"/proc/{self.pid}/task/{task}/status" if task else f"/proc/{self.pid}/status"
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
        return 0

    def rss_mb(self):
        return self.status("VmRSS") / 1024

    def anonymous_mb(self):
        """The part of RSS that is the process's own (heap, stacks), not shared files."""
        return self.status("RssAnon") / 1024

    def switches(self):
        """Context switches per thread (name -> count): a thread that wakes up switches."""
        result = {}
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/comm") as f:
                    name = f"{f.read().strip()}[{task}]"
                result[name] = (self.status("voluntary_ctxt_switches", task) +
                                self.status("nonvoluntary_ctxt_switches", task))
            except FileNotFoundError:
                pass
        return result

    def cpu_ns(self):
        """CPU time of all threads so far (scheduler statistics, in nanoseconds): unlike wall
        time it barely moves with the load of other programs."""
        total = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except FileNotFoundError:
                pass
        return total

    def idle_wakeups(self, seconds=IDLE_S):
        before = self.switches()
        time.sleep(seconds)
        after = self.switches()
        per_thread = {name: after[name] - before.get(name, 0) for name in after}
        return sum(per_thread.values()), {k: v for k, v in per_thread.items() if v}

    def mapped_libraries(self, word):
        with open(f"/proc/{self.pid}/maps") as f:
            return sorted({line.split()[-1] for line in f if word in line})

    def helper_processes(self):
        count = 0
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        if int(f.read().rsplit(")", 1)[1].split()[1]) == self.pid:
                            count += 1
                except (FileNotFoundError, IndexError, ValueError):
                    pass
        return count

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# --- measurements -------------------------------------------------------------------------

def start_and_measure(x, binary, ready_file, title):
    """One start-up: time to the tray icon, RSS once settled, then the first hotkey press and
    REPEATS_PER_START more (none without a title)."""
    program = Program(binary, ready_file)
    startup = program.startup_ms()
    time.sleep(SETTLE_S)
    rss = (program.rss_mb(), program.anonymous_mb())
    x.prime_keyboard()
    presses = hotkey_presses(x, program, title, 1 + REPEATS_PER_START) if title else None
    program.stop()
    return startup, rss, presses


def hotkey_presses(x, program, title, presses):
    """Shows the search window with the hotkey and hides it again, `presses` times. Gives, per
    press, the times to the "search" mark and to _NET_ACTIVE_WINDOW naming the window, and the
    program's CPU time until the driver has seen both."""
    marked, activated, cpu, window = [], [], [], None
    for press in range(presses):
        x.drain()
        time.sleep(0.3)
        cpu_before = program.cpu_ns()
        sent = x.send_keys([b"Control_L", b"Alt_L", b"a"])
        active_at = None
        end = time.monotonic() + 5
        while time.monotonic() < end:
            select.select([x.fd], [], [], 0.002)
            changed = x.drain()
            if changed is not None and active_at is None:
                active, name = x.active_window_name()
                if name == title:
                    active_at, window = changed, active
            shown = marks(program.ready_file, "search")
            if len(shown) > press and active_at is not None:
                break
        cpu.append((program.cpu_ns() - cpu_before) / 1e6)
        shown = marks(program.ready_file, "search")
        if len(shown) <= press or active_at is None:
            program.stop()
            sys.exit(f"{program.process.args[0]}, press {press + 1}: "
                     "the search window did not show with focus")
        marked.append((shown[press] - sent) / 1e6)
        activated.append((active_at - sent) / 1e6)

        time.sleep(0.3)
        x.send_keys([b"Control_L", b"Alt_L", b"a"])  # hides it again (korvalen fades it)
        end = time.monotonic() + 5
        while x.viewable(window) and time.monotonic() < end:
            time.sleep(0.02)
        if x.viewable(window):
            program.stop()
            sys.exit(f"{program.process.args[0]}, press {press + 1}: "
                     "the search window did not hide")
    return marked, activated, cpu


class Session:
    """A program run once for long: idle wake-ups after start-up, `presses` shows and hides,
    then idle wake-ups and RSS again."""

    def __init__(self, x, binary, ready_file, title, presses):
        program = Program(binary, ready_file)
        program.startup_ms()
        time.sleep(SETTLE_S)
        self.webengine = program.mapped_libraries("WebEngine")
        self.helpers = program.helper_processes()
        self.wakeups, self.threads = program.idle_wakeups()
        x.prime_keyboard()
        # The same counter while the program works, to show that it does count.
        busy_before = sum(program.switches().values())
        hotkey_presses(x, program, title, presses)
        self.busy_switches = sum(program.switches().values()) - busy_before
        time.sleep(SETTLE_S)
        self.used_rss = program.rss_mb()
        self.used_wakeups, self.used_threads = program.idle_wakeups()
        program.stop()


def fmt(values, unit):
    return (f"{statistics.median(values):.1f} {unit} "
            f"(min {min(values):.1f}, max {max(values):.1f})")


def ratio(mine, floor):
    return f"{statistics.median(mine) / statistics.median(floor):.2f}x"


def main():
    korvalen, bare, runs, presses = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    work = tempfile.mkdtemp(prefix="kv-bench-")
    kv_ready, bare_ready = os.path.join(work, "korvalen.marks"), os.path.join(work, "bare.marks")
    x = X()

    # First start: creates the store and shows the tutorial and balloon; not counted. It also
    # warms the page cache for the runs that follow, as one uncounted bare run does for it.
    first_start, _, _ = start_and_measure(x, korvalen, kv_ready, None)
    start_and_measure(x, bare, bare_ready, None)

    measures = ("start", "rss", "anon", "first", "first_active", "first_cpu", "repeated",
                "repeated_active", "repeated_cpu")
    kv, floor = {key: [] for key in measures}, {key: [] for key in measures}
    for _ in range(runs):  # alternating, so drifting load hits both alike
        for binary, ready, title, into in ((bare, bare_ready, BARE_TITLE, floor),
                                           (korvalen, kv_ready, SEARCH_TITLE, kv)):
            startup, (rss, anon), (marked, activated, cpu) = start_and_measure(x, binary, ready,
                                                                               title)
            into["start"].append(startup)
            into["rss"].append(rss)
            into["anon"].append(anon)
            into["first"].append(marked[0])
            into["first_active"].append(activated[0])
            into["first_cpu"].append(cpu[0])
            into["repeated"] += marked[1:]
            into["repeated_active"] += activated[1:]
            into["repeated_cpu"] += cpu[1:]

    bare_session = Session(x, bare, bare_ready, BARE_TITLE, presses)
    kv_session = Session(x, korvalen, kv_ready, SEARCH_TITLE, presses)
    round_trips = [x.round_trip_ns() / 1e6 for _ in range(presses)]

    rows = [
        ("Start to tray icon painted (2nd start)", fmt(kv["start"], "ms"),
         fmt(floor["start"], "ms"), ratio(kv["start"], floor["start"]), "<= 1.2x"),
        ("Idle RSS after start-up", fmt(kv["rss"], "MB"), fmt(floor["rss"], "MB"),
         ratio(kv["rss"], floor["rss"]), "<= 1.2x"),
        ("  of it anonymous (RssAnon)", fmt(kv["anon"], "MB"), fmt(floor["anon"], "MB"),
         ratio(kv["anon"], floor["anon"]), ""),
        (f"First press after start to window painted+active+focused ({runs} starts)",
         fmt(kv["first"], "ms"), fmt(floor["first"], "ms"), ratio(kv["first"], floor["first"]),
         "<= 1.2x"),
        (f"Repeated press to window painted+active+focused ({runs} x {REPEATS_PER_START})",
         fmt(kv["repeated"], "ms"), fmt(floor["repeated"], "ms"),
         ratio(kv["repeated"], floor["repeated"]),
         "~1.0x, median <= 16 ms"),
        ("First press to _NET_ACTIVE_WINDOW = the window", fmt(kv["first_active"], "ms"),
         fmt(floor["first_active"], "ms"), ratio(kv["first_active"], floor["first_active"]), ""),
        ("Repeated press to _NET_ACTIVE_WINDOW = the window", fmt(kv["repeated_active"], "ms"),
         fmt(floor["repeated_active"], "ms"),
         ratio(kv["repeated_active"], floor["repeated_active"]), ""),
        ("First press: the program's CPU time", fmt(kv["first_cpu"], "ms"),
         fmt(floor["first_cpu"], "ms"), ratio(kv["first_cpu"], floor["first_cpu"]), ""),
        ("Repeated press: the program's CPU time", fmt(kv["repeated_cpu"], "ms"),
         fmt(floor["repeated_cpu"], "ms"), ratio(kv["repeated_cpu"], floor["repeated_cpu"]),
         ""),
        ("Method floor: XTEST key + server round trip", fmt(round_trips, "ms"), "", "", ""),
        (f"Wake-ups in {IDLE_S:.0f} s idle, hidden, after start-up", str(kv_session.wakeups),
         str(bare_session.wakeups), "", "0"),
        (f"Wake-ups in {IDLE_S:.0f} s idle, hidden, after {presses} shows",
         str(kv_session.used_wakeups), str(bare_session.used_wakeups), "", "0"),
        (f"Context switches during the {presses} shows and hides",
         str(kv_session.busy_switches), str(bare_session.busy_switches), "", ""),
        (f"Idle RSS after {presses} shows", f"{kv_session.used_rss:.1f} MB",
         f"{bare_session.used_rss:.1f} MB", f"{kv_session.used_rss / bare_session.used_rss:.2f}x",
         ""),
        ("First start to tray icon (store created)", f"{first_start:.1f} ms", "", "", ""),
        ("WebEngine libraries mapped / helper processes",
         f"{len(kv_session.webengine)} / {kv_session.helpers}", "", "", "0 / 0"),
    ]
    header = ("Measure", "korvalen", "bare", "ratio", "target")
    print(f"\nkorvalen vs bare Qt tray app: {runs} start-ups each, alternating, each with "
          f"{1 + REPEATS_PER_START} hotkey presses; then one session each with {presses} "
          "presses between two idle spells\n")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(5)]
    for row in [header] + rows:
        print(" | ".join(str(cell).ljust(w) for cell, w in zip(row, widths)))
    for title, threads in (("korvalen after start-up", kv_session.threads),
                           ("korvalen after shows", kv_session.used_threads),
                           ("bare after start-up", bare_session.threads),
                           ("bare after shows", bare_session.used_threads)):
        if threads:
            print(f"threads that woke ({title}): {threads}")


if __name__ == "__main__":
    main()
