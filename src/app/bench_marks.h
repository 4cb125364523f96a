#pragma once

class QWidget;

namespace kv {

// Opt-in timing marks for bench/search_path_bench.sh. When the environment variable
// KV_BENCH_READY_FILE names a file, lines "<mark> <CLOCK_MONOTONIC nanoseconds>" are appended to
// it:
//   "tray"   the first time the tray icon is painted inside the notification area, which is
//            after start-up has finished;
//   "search" each time `window` has been painted since it was last shown, is the active window
//            and has `focusTarget` as its focus widget (window may be null).
// Unset or empty, nothing is installed and nothing is written.
void InstallBenchMarks(QWidget* window = nullptr, QWidget* focusTarget = nullptr);

}  // namespace kv
