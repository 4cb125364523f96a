#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebEngineView;
class QWebEnginePage;

namespace kv {

// Bounds what a page shown in the capture browser can cost. While the window shows a page, the
// memory of the capture program and of the web engine's processes it started is measured at a
// modest interval; a page that takes the whole past the ceiling (and has grown by an eighth of
// it since it began) is stopped: its process is ended and a blank page takes its place. A page
// still loading after the load time is stopped. The window tells the user either way. Nothing
// runs while the window is hidden or shows the blank page.
class PageMemoryWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultCeilingMb = 1024;
    static constexpr int kDefaultLoadSeconds = 30;

    struct Limits {
        int ceilingMb = kDefaultCeilingMb;
        int loadSeconds = kDefaultLoadSeconds;
    };
    static constexpr int kIntervalMs = 2000;
    // The limits set in Korvalen.conf; the defaults for a value unset or not a positive number.
    static Limits ConfiguredLimits();

    // Watches the view's page while the view's window is shown. The tree measured is this
    // process's, which starts the engine's processes. The limits are read from the config as
    // each page begins, so a changed value holds from the next page on, without a restart.
    explicit PageMemoryWatch(QWebEngineView* view, QObject* parent = nullptr);
    // The view has been given a new page.
    void Follow(QWebEnginePage* page);

    bool Watching() const { return interval_.isActive(); }
    // Measurements taken so far, and the last one in bytes (0 before the first).
    int Checks() const { return checks_; }
    qint64 LastMeasured() const { return lastMeasured_; }
    // The limits that hold for the page shown.
    const Limits& CurrentLimits() const { return limits_; }

signals:
    // The page passed the ceiling. Sent before its process is ended (so that a capture under
    // way ends for this reason, not as a page that stopped working); the blank page replaces
    // it once the event loop runs, after that capture has ended.
    void PageStopped(const QString& message);
    // The page did not finish loading in time and was stopped.
    void LoadGivenUp(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Update();
    void PageLoadStarted();
    // Notes what the tree takes as a page begins.
    void MarkPageStart();
    void Measure();
    void GiveUpLoading();
    QWebEnginePage* Page() const;

    QPointer<QWebEngineView> view_;
    Limits limits_;
    qint64 pid_ = 0;
    QTimer interval_;
    QTimer loadTime_;
    int checks_ = 0;
    qint64 lastMeasured_ = 0;
    qint64 pageStart_ = 0;
    bool readFailureLogged_ = false;
};

}  // namespace kv
