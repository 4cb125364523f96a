#!/usr/bin/env bash
# search_path_bench.sh <korvalen> <bare_tray_app> [runs] [presses]
# search_path_bench.sh --smaps <korvalen> <bare_tray_app> [starts]
#
# Start-up time, idle memory, hotkey-to-search-window latency and idle wake-ups of korvalen,
# against a bare Qt tray program with a hotkey and a hidden line-edit window
# (bench/bare_tray_app.cpp), in a throw-away desktop (tests/support/with-desktop.sh) and a
# temporary home. Builds nothing: the `bench_search_path` target builds both programs first.
# Prints a table; figures go to docs/performance.md by hand. With --smaps it prints the idle
# memory after start-up per mapping instead (bench/startup_smaps.py), in the same surroundings.
set -euo pipefail

driver=search_path_bench.py
if [ "${1:-}" = "--smaps" ]; then
    driver=startup_smaps.py
    shift
fi

if [ "$#" -lt 2 ]; then
    echo "usage: $0 <korvalen> <bare_tray_app> [runs] [presses]" >&2
    exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
korvalen="$(realpath "$1")"
bare="$(realpath "$2")"
runs="${3:-10}"
presses="${4:-20}"
if [ "$driver" = startup_smaps.py ]; then
    runs="${3:-3}"
    presses=""
fi
python="$(command -v /usr/bin/python3 || command -v python3)"

home="$(mktemp -d "${TMPDIR:-/tmp}/kv-bench-home.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data" "$home/config" "$home/etc-xdg" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_CONFIG_DIRS="$home/etc-xdg" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp"
# No session bus: nothing may start a notification daemon or a tray watcher behind our back.
export DBUS_SESSION_BUS_ADDRESS="disabled:"
unset QT_QPA_PLATFORM KV_BENCH_READY_FILE

"$here/../tests/support/with-desktop.sh" \
    "$python" "$here/$driver" "$korvalen" "$bare" "$runs" ${presses:+"$presses"}
