/*
 * Appends timing marks to the file named by an environment variable: one "tray" line the first
 * time Qt's tray icon widget paints, and one "search" line per showing of a watched window once it
 * has painted, is active and has the focus on its target. A single event filter, parented to and
 * installed on the application, sees every event of every object. InstallBenchMarks makes it once;
 * WatchSearchWindowForBench later points it at the window and field, and does nothing when no
 * filter was made.
 */
#include "app/bench_marks.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <time.h>

namespace kv {
namespace {

constexpr char kVariable[] = "KV_BENCH_READY_FILE";
// The class of the widget Qt embeds into an XEmbed notification area for a tray icon.
constexpr char kTrayIconClass[] = "QSystemTrayIconSys";

// Nanoseconds since an unspecified point, not wall time: 2 s and 5 ns give 2000000005.
qint64 MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class BenchMarks : public QObject {
public:
    explicit BenchMarks(QString path) : QObject(qApp), path_(std::move(path)) {
        qApp->installEventFilter(this);
    }

    void Watch(QWidget* window, QWidget* focusTarget) {
        window_ = window;
        focusTarget_ = focusTarget;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // trayMarked_ keeps the tray mark to a single line per run.
        if (!trayMarked_ && type == QEvent::Paint && watched->inherits(kTrayIconClass)) {
            trayMarked_ = true;
            Write("tray");
        }
        if (window_ == nullptr) return false;
        // A Show clears both flags, so each showing needs a fresh paint and writes at most one
        // search mark.
        if (watched == window_ && type == QEvent::Show) {
            painted_ = false;
            searchMarked_ = false;
        } else if (watched == window_ && type == QEvent::Paint) {
            painted_ = true;
            CheckSearchShown();
        } else if ((watched == window_ && type == QEvent::WindowActivate) ||
                   (watched == focusTarget_ && type == QEvent::FocusIn)) {
            CheckSearchShown();
        }
        // Returning false lets every event go on to its receiver unchanged.
        return false;
    }

private:
    // Called from the events that complete the picture, after Qt has updated the active
    // window and the focus widget they announce.
    void CheckSearchShown() {
        if (searchMarked_ || !painted_ || !window_->isVisible() || !window_->isActiveWindow() ||
            QApplication::focusWidget() != focusTarget_) {
            return;
        }
        searchMarked_ = true;
        Write("search");
    }

    void Write(const char* mark) {
        const qint64 at = MonotonicNanoseconds();
        QFile file(path_);
        // The file is opened again for every mark; a failed open drops that mark without a word.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(QByteArray(mark) + ' ' + QByteArray::number(at) + '\n');
    }

    QString path_;
    // QPointer turns null when the widget is destroyed, and the filter then stops checking the
    // window.
    QPointer<QWidget> window_;
    QPointer<QWidget> focusTarget_;
    bool trayMarked_ = false;
    bool painted_ = false;
    bool searchMarked_ = false;
};

BenchMarks* g_marks = nullptr;

}  // namespace

void InstallBenchMarks() {
    const QString path = qEnvironmentVariable(kVariable);
    if (path.isEmpty() || qApp == nullptr || g_marks != nullptr) return;
    g_marks = new BenchMarks(path);
    // When the application deletes the filter, g_marks is cleared, so Watch is not called on a
    // deleted object and a later install can make a new filter.
    QObject::connect(g_marks, &QObject::destroyed, [] { g_marks = nullptr; });
}

void WatchSearchWindowForBench(QWidget* window, QWidget* focusTarget) {
    if (g_marks != nullptr) g_marks->Watch(window, focusTarget);
}

}  // namespace kv
