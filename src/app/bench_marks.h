#pragma once

class QWidget;

namespace kv {

// Opt-in timing marks for bench/search_path_bench.sh. When the environment variable
// KV_BENCH_READY_FILE names a file, lines "<mark> <CLOCK_MONOTONIC nanoseconds>" are appended to
// it:
//   "tray"   the first time the tray icon is painted inside the notification area, which is
//            after start-up has finished;
//   "search" each time the watched window has been painted since it was last shown, is the active
//   window
//            and has the watched focus target as its focus widget.
// Unset or empty, nothing is installed and nothing is written.
void InstallBenchMarks();
// Names the search window and its keyword field for the "search" mark.
void WatchSearchWindowForBench(QWidget* window, QWidget* focusTarget);

}  // namespace kv
