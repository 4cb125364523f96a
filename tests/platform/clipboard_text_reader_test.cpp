/*
 * Tests ClipboardTextReader against a live X server. XClient is a separate xcb connection that
 * inspects, takes or clears the CLIPBOARD selection. XclipOwner runs xclip to put real content on
 * the clipboard and waits until the owner changes. ReadClipboard connects to TextRead, calls
 * Request and runs the event loop until the signal arrives, noting whether it came on the main
 * thread. The cases are exact text, no owner, non-text content, an owner that never answers, and
 * destroying the reader in the middle of a read.
 */
#include "platform/x11/clipboard_text_reader.h"

#include "support/temp_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kv {
namespace {

// Upper bound in milliseconds for starting xclip, seeing it take the clipboard and stopping it. It
// is also the slack allowed on top of a read's own time-out.
constexpr int kWaitMs = 5000;

// A second X client of its own, the way another program talks to the server.
class XClient {
public:
    // Connects to the display named by the environment. The CLIPBOARD atom is looked up once and
    // stays XCB_NONE if the reply fails, which Ok then reports.
    XClient() : connection_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const char* name = "CLIPBOARD";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        clipboard_ = reply != nullptr ? reply->atom : XCB_NONE;
        std::free(reply);
    }
    ~XClient() { xcb_disconnect(connection_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Usable only when the connection has no error and the atom lookup succeeded.
    bool Ok() const { return xcb_connection_has_error(connection_) == 0 && clipboard_ != 0; }

    xcb_window_t ClipboardOwner() {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
        const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }

    // Takes the clipboard and, since this client never reads its events, never answers a
    // request for its content.
    xcb_window_t OwnClipboard() {
        // An input-only 1x1 window under the root is enough to own a selection; it is never
        // mapped.
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        return window;
    }

    void ClearClipboard() {
        xcb_set_selection_owner(connection_, XCB_NONE, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t clipboard_ = XCB_NONE;
};

// Puts data on the clipboard with xclip, which stays in the foreground as the owner until
// the process is stopped.
class XclipOwner {
public:
    // Ownership is judged by the owner changing from the one seen before xclip started, so an
    // owner left over from earlier is not taken for xclip. If xclip does not start, or does not
    // take the clipboard within kWaitMs, Owning stays false.
    XclipOwner(const QByteArray& data, const QStringList& extraArgs = {}) {
        XClient client;
        const xcb_window_t before = client.ClipboardOwner();
        process_.start(QStringLiteral("xclip"),
                       QStringList{"-selection", "clipboard", "-quiet"} + extraArgs);
        if (!process_.waitForStarted(kWaitMs)) {
            return;
        }
        process_.write(data);
        // Closing the write channel ends xclip's input, which completes the data it will offer.
        process_.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            const xcb_window_t owner = client.ClipboardOwner();
            if (owner != XCB_NONE && owner != before) {
                owning_ = true;
                return;
            }
            // Polls every 20 ms and keeps processing events between checks.
            QTest::qWait(20);
        }
    }
    // When xclip's connection goes away, the X server drops its ownership, so the next owner check
    // sees a change.
    ~XclipOwner() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    bool Owning() const { return owning_; }

private:
    QProcess process_;
    bool owning_ = false;
};

struct ReadResult {
    bool delivered = false;
    bool hasText = false;
    QString text;
    bool onUiThread = false;
};

// timeoutMs is passed to the reader, and the wait allows kWaitMs more, so a late signal is not
// mistaken for no signal. delivered is overwritten with qWaitFor's result, which is true only if
// the slot ran. Disconnecting before returning keeps the lambda, which holds a reference to the
// local result, from running afterwards.
ReadResult ReadClipboard(ClipboardTextReader& reader, int timeoutMs = 2000) {
    ReadResult result;
    QMetaObject::Connection connection = QObject::connect(
        &reader, &ClipboardTextReader::TextRead, [&result](bool hasText, const QString& text) {
            result.delivered = true;
            result.hasText = hasText;
            result.text = text;
            // Records whether TextRead was emitted on the application's thread, wherever the
            // reading itself took place.
            result.onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    reader.Request(timeoutMs);
    result.delivered = QTest::qWaitFor([&result] { return result.delivered; }, timeoutMs + kWaitMs);
    QObject::disconnect(connection);
    return result;
}

TEST(ClipboardTextReaderTest, ReadsTheOwnersTextExactly) {
    ASSERT_TRUE(XClient().Ok());
    // The second text mixes accented Latin, a dash, CJK characters, a newline and a trailing tab,
    // so any loss in UTF-8 handling or trimming shows up.
    const QString texts[] = {
        QStringLiteral("plain search"),
        QStringLiteral("café crème – 日本語\n second line\t"),
    };
    for (const QString& text : texts) {
        XclipOwner owner(text.toUtf8());
        ASSERT_TRUE(owner.Owning()) << text.toStdString();
        ClipboardTextReader reader;
        const ReadResult result = ReadClipboard(reader);
        ASSERT_TRUE(result.delivered) << text.toStdString();
        EXPECT_TRUE(result.onUiThread);
        EXPECT_TRUE(result.hasText) << text.toStdString();
        EXPECT_EQ(result.text, text);
    }
}

TEST(ClipboardTextReaderTest, NoOwnerOrNoTextGivesNothing) {
    XClient client;
    ASSERT_TRUE(client.Ok());
    // Clearing the owner sets up the no-owner case; the assert confirms nothing took the clipboard
    // back in between.
    client.ClearClipboard();
    ASSERT_EQ(client.ClipboardOwner(), XCB_NONE);
    {
        ClipboardTextReader reader;
        const ReadResult result = ReadClipboard(reader);
        ASSERT_TRUE(result.delivered);
        EXPECT_FALSE(result.hasText);
        EXPECT_TRUE(result.text.isEmpty());
    }

    const QString png = kvtest::TempHome::Current().Root() + "/picture.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // xclip offers only the image/png target from the file, so the clipboard has an owner but no
    // text.
    XclipOwner owner({}, {"-t", "image/png", "-i", png});
    ASSERT_TRUE(owner.Owning());
    ClipboardTextReader reader;
    const ReadResult result = ReadClipboard(reader);
    ASSERT_TRUE(result.delivered);
    EXPECT_FALSE(result.hasText);
    EXPECT_TRUE(result.text.isEmpty());
}

TEST(ClipboardTextReaderTest, HangingOwnerTimesOutWhileTheEventLoopRuns) {
    XClient hanging;
    ASSERT_TRUE(hanging.Ok());
    const xcb_window_t window = hanging.OwnClipboard();
    ASSERT_EQ(hanging.ClipboardOwner(), window);

    // A 20 ms timer counts how often the event loop ran during the read. With a 600 ms time-out,
    // at least 10 ticks show the read did not block the loop.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);

    ClipboardTextReader reader;
    QSignalSpy spy(&reader, &ClipboardTextReader::TextRead);
    reader.Request(600);
    // Asked again while waiting: answered by the read already running.
    reader.Request(600);
    ASSERT_TRUE(spy.wait(600 + kWaitMs));
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    // The event loop went on while the owner kept silent.
    EXPECT_GE(ticks, 10);
    // Waits past the second Request's own 600 ms, to show that it did not produce a second signal.
    QTest::qWait(800);
    EXPECT_EQ(spy.count(), 1);

    // A later request is a read of its own.
    reader.Request(100);
    ASSERT_TRUE(spy.wait(100 + kWaitMs));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST(ClipboardTextReaderTest, DestroyingDuringAReadDoesNotWaitForTheOwner) {
    XClient hanging;
    ASSERT_TRUE(hanging.Ok());
    hanging.OwnClipboard();

    // The 120 s time-out is far above the 30 s bound checked below, so a quick reset shows the
    // reader did not wait for the owner.
    auto reader = std::make_unique<ClipboardTextReader>();
    bool delivered = false;
    QObject::connect(reader.get(), &ClipboardTextReader::TextRead,
                     [&delivered] { delivered = true; });
    reader->Request(120000);
    QTest::qWait(200);
    QElapsedTimer destroying;
    destroying.start();
    reader.reset();
    // Far below the read's own time-out: the worker was told to give up.
    EXPECT_LT(destroying.elapsed(), 30000);
    QTest::qWait(100);
    // No TextRead may arrive once the reader is gone.
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace kv
