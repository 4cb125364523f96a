#include "capture/page_memory_watch.h"

#include "capture/capture_page.h"
#include "capture/process_tree_memory.h"
#include "platform/capture_link/capture_log.h"
#include "platform/user_config.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWebEngineView>

#include <limits>

#include <csignal>

namespace kv {
namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

// Longer than a day is no limit anyone means, and would pass the timer's range.
constexpr int kLongestLoadSeconds = 24 * 60 * 60;

int PositiveSetting(ConfigKey key, int fallback, int largest) {
    const QString text = UserConfig().Value(key);
    if (text.isEmpty()) return fallback;
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value <= 0 || value > largest) {
        qCWarning(lcCapture) << ConfigKeyName(key) << "is not a number from 1 to" << largest
                             << "but" << text << "; using" << fallback;
        return fallback;
    }
    return value;
}

bool IsBlank(const QUrl& url) {
    return url.isEmpty() || url == kBlank;
}

}  // namespace

PageMemoryWatch::Limits PageMemoryWatch::ConfiguredLimits() {
    Limits limits;
    // A ceiling in MB stays well inside qint64 bytes for any int.
    limits.ceilingMb = PositiveSetting(ConfigKey::CaptureMemoryCeilingMb, kDefaultCeilingMb,
                                       std::numeric_limits<int>::max());
    limits.loadSeconds =
        PositiveSetting(ConfigKey::CaptureLoadSeconds, kDefaultLoadSeconds, kLongestLoadSeconds);
    return limits;
}

PageMemoryWatch::PageMemoryWatch(QWebEngineView* view, QObject* parent)
    : QObject(parent), view_(view), pid_(QCoreApplication::applicationPid()) {
    interval_.setInterval(kIntervalMs);
    connect(&interval_, &QTimer::timeout, this, &PageMemoryWatch::Measure);
    loadTime_.setSingleShot(true);
    connect(&loadTime_, &QTimer::timeout, this, &PageMemoryWatch::GiveUpLoading);

    view->window()->installEventFilter(this);
    Follow(view->page());
}

void PageMemoryWatch::Follow(QWebEnginePage* page) {
    connect(page, &QWebEnginePage::urlChanged, this, &PageMemoryWatch::Update);
    connect(page, &QWebEnginePage::loadStarted, this, &PageMemoryWatch::PageLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, &loadTime_, &QTimer::stop);
    Update();
}

QWebEnginePage* PageMemoryWatch::Page() const {
    return view_ ? view_->page() : nullptr;
}

bool PageMemoryWatch::eventFilter(QObject* watched, QEvent* event) {
    // The window's visibility is settled once its show or hide event has been handled.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, &PageMemoryWatch::Update);
    return QObject::eventFilter(watched, event);
}

void PageMemoryWatch::PageLoadStarted() {
    // A page whose frames keep loading starts loads while one runs: the time counts from the
    // first, or such a page would never be given up.
    if (IsBlank(Page()->requestedUrl()) || loadTime_.isActive()) return;
    limits_ = ConfiguredLimits();
    loadTime_.start(limits_.loadSeconds * 1000);
    MarkPageStart();
}

void PageMemoryWatch::MarkPageStart() {
    pageStart_ = ProcessTreeMemory(pid_, nullptr).value_or(0);
}

void PageMemoryWatch::Update() {
    QWebEnginePage* page = Page();
    const bool shown = page && view_->window()->isVisible() && !IsBlank(page->url());
    if (shown && !interval_.isActive()) {
        limits_ = ConfiguredLimits();
        MarkPageStart();
        interval_.start();
    } else if (!shown && interval_.isActive()) {
        interval_.stop();
    }
}

void PageMemoryWatch::Measure() {
    QString error;
    const std::optional<qint64> bytes = ProcessTreeMemory(pid_, &error);
    if (!bytes) {
        // The ceiling cannot be kept where /proc cannot be read; said once, not at every tick.
        if (!readFailureLogged_)
            qCWarning(lcCapture) << "the pages' memory cannot be measured:" << error;
        readFailureLogged_ = true;
        return;
    }
    ++checks_;
    lastMeasured_ = *bytes;
    const qint64 ceiling = qint64(limits_.ceilingMb) * 1024 * 1024;
    // What an earlier page left behind (the engine keeps some of what it took) is not this
    // page's doing: past the ceiling, a page must also have grown by an eighth of it.
    if (*bytes <= ceiling || *bytes - pageStart_ <= ceiling / 8) return;

    QWebEnginePage* page = Page();
    qCWarning(lcCapture) << "the page" << page->url() << "took the capture browser to"
                         << *bytes / (1024 * 1024) << "MB, past its ceiling of" << limits_.ceilingMb
                         << "MB: it is stopped";
    interval_.stop();
    loadTime_.stop();
    page->triggerAction(QWebEnginePage::Stop);
    const qint64 renderer = page->renderProcessPid();
    emit PageStopped(QStringLiteral("This page used more than %1 MB of memory and was stopped, "
                                    "so that it does not slow down the computer.")
                         .arg(limits_.ceilingMb));
    // The page's scripts may keep sending the engine more work than it can do: the page's
    // process is ended, so that nothing more comes from it. Only a process of this program's
    // tree is ever signalled.
    if (renderer > 0 && renderer != pid_ && ProcessTree(pid_).contains(renderer)) {
        if (::kill(pid_t(renderer), SIGKILL) != 0)
            qCWarning(lcCapture) << "cannot end the page's process" << renderer;
    }
    // The blank page takes the place of the page's documents. It is opened from the event
    // loop: after a capture under way has ended (which would take the navigation for the
    // page's own), and while a message about it may still be shown.
    QTimer::singleShot(0, this, [this] {
        if (QWebEnginePage* page = Page()) page->setUrl(kBlank);
    });
}

void PageMemoryWatch::GiveUpLoading() {
    QWebEnginePage* page = Page();
    if (!page) return;
    // A capture stops the page itself, within its own time limit.
    if (auto* capture = qobject_cast<CapturePage*>(page); capture && capture->IsIntercepting()) {
        loadTime_.start(limits_.loadSeconds * 1000);
        return;
    }
    qCInfo(lcCapture) << "the page" << page->url() << "was still loading after"
                      << limits_.loadSeconds << "seconds: it is stopped";
    page->triggerAction(QWebEnginePage::Stop);
    emit LoadGivenUp(QStringLiteral("The page did not finish loading within %1 seconds and was "
                                    "stopped.")
                         .arg(limits_.loadSeconds));
}

}  // namespace kv
