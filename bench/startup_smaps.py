"""Where the idle memory after start-up goes, mapping by mapping; run by
bench/search_path_bench.sh --smaps inside the bench's desktop and temporary home.

usage: startup_smaps.py <korvalen> <bare_tray_app> <starts>

Each program is started once uncounted (korvalen creates its store then), then <starts> times;
SETTLE_S after each "tray" mark the Rss of every mapping in /proc/<pid>/smaps is summed per
file (anonymous mappings, the heap and stacks apart). Prints the median per mapping in kB for
both programs, largest difference first, and which of the libraries the floor does without
are mapped at all.
"""

import os
import statistics
import sys
import tempfile
import time

from search_path_bench import SETTLE_S, Program

WATCHED = ("libQt6Svg", "libQt6Network", "libpcre2-16", "libsqlite3", "libkrb5", "libgssapi")


def smaps_rss(pid):
    """Rss in kB per mapped file ("[anon]" for mappings without a name)."""
    result, name = {}, None
    executable = os.readlink(f"/proc/{pid}/exe")
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                name = fields[5] if len(fields) > 5 else "[anon]"
                if name == executable:
                    name = "[the executable]"
                name = os.path.basename(name) if name.startswith("/") else name
            elif fields[0] == "Rss:":
                result[name] = result.get(name, 0) + int(fields[1])
    return result


def measure(binary, ready_file, starts):
    first = Program(binary, ready_file)  # uncounted; korvalen creates its store
    first.startup_ms()
    first.stop()
    samples, mapped = [], []
    for _ in range(starts):
        program = Program(binary, ready_file)
        program.startup_ms()
        time.sleep(SETTLE_S)
        samples.append(smaps_rss(program.pid))
        with open(f"/proc/{program.pid}/maps") as f:
            maps = f.read()
        mapped.append([lib for lib in WATCHED if lib in maps])
        program.stop()
    names = set().union(*samples)
    return {n: statistics.median(s.get(n, 0) for s in samples) for n in names}, mapped[-1]


def main():
    korvalen, bare, starts = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="kv-smaps-")
    kv, kv_mapped = measure(korvalen, os.path.join(work, "kv.marks"), starts)
    floor, _ = measure(bare, os.path.join(work, "bare.marks"), starts)
    rows = sorted(set(kv) | set(floor), key=lambda n: floor.get(n, 0) - kv.get(n, 0))
    print(f"Rss per mapping, kB, median of {starts} starts, {SETTLE_S:.0f} s after the tray mark")
    print(f"{'mapping':40} {'korvalen':>9} {'floor':>9} {'diff':>9}")
    for name in rows:
        mine, base = kv.get(name, 0), floor.get(name, 0)
        if mine or base:
            print(f"{name[:40]:40} {mine:9.0f} {base:9.0f} {mine - base:+9.0f}")
    total_kv, total_floor = sum(kv.values()), sum(floor.values())
    print(f"{'all':40} {total_kv:9.0f} {total_floor:9.0f} {total_kv - total_floor:+9.0f}")
    print(f"korvalen maps: {', '.join(kv_mapped) or 'none of ' + ', '.join(WATCHED)}")


if __name__ == "__main__":
    main()
