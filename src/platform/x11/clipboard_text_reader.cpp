/*
 * Reads the CLIPBOARD text on X11 without blocking the GUI thread. Request starts a worker thread
 * that opens its own X connection, asks the selection owner for UTF8_STRING and then STRING, and
 * waits in poll under one deadline beside an eventfd. The worker posts Finish back through a
 * queued call; Finish joins the thread, clears running_ and emits TextRead. Off X11, or without an
 * eventfd, Request reads through QClipboard and still posts the result, so TextRead never comes
 * from inside Request. The destructor sets stopping_ and writes the eventfd, so the worker gives
 * up at once and posts nothing.
 */
#include "platform/x11/clipboard_text_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

// Larger texts are no search term; refusing them also bounds what the owner can make us read.
constexpr std::uint32_t kMaxTextLongs = 256 * 1024;

// The default value, with hasText false and empty text, is what every failure returns.
struct ClipboardText {
    bool hasText = false;
    QString text;
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// Refused means the owner set no property for that target, so the next target is tried. Failed
// ends the whole read.
enum class Answer { Delivered, Refused, Failed };

// Waits for the owner's reply to a conversion. Fails on timeout, on a lost connection and as
// soon as wakeFd becomes readable.
Answer WaitForSelectionNotify(xcb_connection_t* connection, xcb_window_t window, int wakeFd,
                              Clock::time_point deadline) {
    for (;;) {
        // Drains every queued event before sleeping; xcb_poll_for_event gives null once none is
        // left, and XcbReply frees each event.
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            // The 0x80 bit marks events sent with SendEvent, which is how owners deliver
            // SelectionNotify, so it is masked off.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                continue;
            }
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor == window) {
                return notify->property == XCB_NONE ? Answer::Refused : Answer::Delivered;
            }
        }
        if (xcb_connection_has_error(connection) != 0) {
            return Answer::Failed;
        }
        // Rounds up: with 0.4 ms left this gives 1 and poll still waits, where truncating to 0
        // would end the read early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return Answer::Failed;
        }
        std::array<pollfd, 2> fds{
            {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeFd, POLLIN, 0}}};
        // On EINTR the loop runs again and recomputes the time left.
        if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) {
            return Answer::Failed;
        }
        // The eventfd is never read, so once written it stays readable and every later poll
        // returns at once.
        if (fds[1].revents != 0) {
            return Answer::Failed;
        }
    }
}

// only_if_exists is 0, so a missing atom is created; XCB_NONE comes back when there is no reply.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// Asks the CLIPBOARD owner for its text over a private connection, as UTF-8 and failing that
// as Latin-1. Incremental transfers only happen for very large texts and count as no text.
ClipboardText ReadX11Clipboard(int timeoutMs, int wakeFd) {
    // One deadline covers both targets, so falling back to STRING does not double the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The worker never touches Qt's own connection from its thread. A null name means DISPLAY, and
    // Connection disconnects on every return, which also frees the window.
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        return {};
    }
    xcb_connection_t* c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen == nullptr) {
        return {};
    }
    const xcb_window_t window = xcb_generate_id(c);
    // This 1x1 input-only window is never mapped; it only serves as the requestor and holds the
    // property.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = InternAtom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = InternAtom(c, "UTF8_STRING");
    const xcb_atom_t incr = InternAtom(c, "INCR");
    const xcb_atom_t property = InternAtom(c, "KV_CLIPBOARD_TEXT");
    if (clipboard == XCB_NONE || utf8 == XCB_NONE || property == XCB_NONE) {
        return {};
    }

    for (const xcb_atom_t target : {utf8, static_cast<xcb_atom_t>(XCB_ATOM_STRING)}) {
        xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
        xcb_flush(c);
        const Answer answer = WaitForSelectionNotify(c, window, wakeFd, deadline);
        if (answer == Answer::Failed) {
            return {};
        }
        if (answer == Answer::Refused) {
            continue;
        }
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c,
            xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTextLongs),
            nullptr));
        // A nonzero bytes_after means the text runs past that limit, so it counts as no text. The
        // reader takes only 8-bit formats.
        if (!reply || reply->type == incr || reply->format != 8 || reply->bytes_after != 0) {
            return {};
        }
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int size = xcb_get_property_value_length(reply.get());
        if (reply->type == utf8) {
            return {true, QString::fromUtf8(data, size)};
        }
        if (reply->type == XCB_ATOM_STRING) {
            return {true, QString::fromLatin1(data, size)};
        }
        return {};
    }
    // Both targets were refused.
    return {};
}

}  // namespace

// A nonblocking eventfd; -1 on failure sends every Request down the QClipboard path.
ClipboardTextReader::ClipboardTextReader(QObject* parent)
    : ClipboardReader(parent), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ClipboardTextReader::~ClipboardTextReader() {
    // The worker must be stopped and joined before its eventfd is closed.
    StopWorker();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

void ClipboardTextReader::Request(int timeoutMs) {
    // A second Request while one is pending does nothing; its caller is answered by the pending
    // read's TextRead.
    if (running_) {
        return;
    }
    running_ = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || wakeFd_ < 0) {
        // Only X11 clipboard owners are asked over the wire; other platforms answer at once.
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        const bool hasText = mime != nullptr && mime->hasText();
        const QString text = hasText ? mime->text() : QString();
        // Queued even here, so a caller connects to TextRead and sees the same order on every
        // platform.
        QMetaObject::invokeMethod(
            this, [this, hasText, text] { Finish(hasText, text); }, Qt::QueuedConnection);
        return;
    }
    worker_ = std::thread([this, timeoutMs, wakeFd = wakeFd_] {
        // A negative timeout becomes 0, so the read gives up at its first wait unless the answer
        // is already queued.
        ClipboardText result = ReadX11Clipboard(timeoutMs < 0 ? 0 : timeoutMs, wakeFd);
        // Once the destructor has begun, nothing is posted to an object that is about to go away.
        if (stopping_.load()) {
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, result] { Finish(result.hasText, result.text); }, Qt::QueuedConnection);
    });
}

void ClipboardTextReader::Finish(bool hasText, const QString& text) {
    // The worker posts this as its very last step, so the join returns at once.
    if (worker_.joinable()) {
        worker_.join();
    }
    // Cleared before the emit, so a TextRead handler may call Request again.
    running_ = false;
    emit TextRead(hasText, text);
}

void ClipboardTextReader::StopWorker() {
    // Without a worker, or with it already joined, there is nothing to wake.
    if (!worker_.joinable()) {
        return;
    }
    // Set before waking the worker, so a worker that returns from its read then sees it and posts
    // nothing.
    stopping_.store(true);
    const std::uint64_t one = 1;
    // Adding 1 to the eventfd counter makes it readable. If the write failed, the worker still
    // ends at its deadline.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    worker_.join();
}

}  // namespace kv
