#pragma once

// The capture browser under test, driven as a user drives it, against one local web server
// that every host name reaches.
#include "capture/engine_network.h"
#include "capture/frm_web_browser.h"
#include "icons/icon_web_server.h"
#include "platform/capture_link/capture_protocol.h"
#include "support/http_server.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace kv {

inline constexpr int kWaitMs = 30000;
// Shorter than the user's, so that captures that find nothing end soon.
inline constexpr int kPromptAfterMs = 1000;
inline constexpr int kCaptureLimitMs = 5000;

// One server for the whole binary: the web engine reads its host rules once, when it starts,
// and they name the server's port. Every host name reaches it, through the engine's proxy as the
// capture program sets it up.
inline kvtest::LocalHttpServer& Server() {
    static kvtest::LocalHttpServer* server = [] {
        auto* s = new kvtest::LocalHttpServer;
        // The engine splits its flags at blanks unless they are quoted.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                QStringLiteral("--host-resolver-rules=\"MAP * 127.0.0.1:%1\"")
                    .arg(s->BaseUrl().port())
                    .toUtf8());
        // Lives as long as the engine, to the end of the program.
        [[maybe_unused]] static auto* network = new EngineNetwork;
        return s;
    }();
    return *server;
}

inline QString Site(const char* path) {
    Server();
    return QStringLiteral("http://www.my-site.example") + QLatin1String(path);
}

inline QVariant RunJs(QWebEnginePage* page, const QString& code) {
    QVariant result;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs)) << code.toStdString();
    return result;
}

inline QList<QByteArray> Targets() {
    QList<QByteArray> targets;
    for (const auto& request : Server().Requests()) targets.append(request.target);
    return targets;
}

// Requests the pages made (the engine also asks for each site's favicon, whenever it likes).
inline qsizetype PageRequests() {
    qsizetype count = 0;
    for (const QByteArray& target : Targets())
        if (!target.startsWith("/favicon.ico")) ++count;
    return count;
}

inline const QString kYellow = QStringLiteral("rgb(255, 255, 0)");
inline const QString kRed = QStringLiteral("rgb(255, 0, 0)");
inline const QString kOwn = QStringLiteral("rgb(0, 128, 0)");

// The capture browser as the user drives it: typed addresses, the real mouse on the page.
class CaptureBrowserTest : public testing::Test {
protected:
    // The engine and its proxy are set up before the proxy for web icons below.
    const bool engineSetUp_ = Server().IsListening();

    void SetUp() override {
        ASSERT_TRUE(Server().IsListening());
        window_ = std::make_unique<frmWebBrowser>();
        window_->SetMessageBox([this](QMessageBox::Icon, const QString& title,
                                      const QString& text) { boxes_.append(title + ": " + text); });
        window_->SetStorer([this](const capture::Message& save) {
            saves_.append(save);
            // The tray program answers later, through the event loop.
            QTimer::singleShot(0, window_.get(),
                               [this] { window_->Stored(storeOk_, "disk full"); });
            return true;
        });
        window_->resize(900, 700);
        window_->SetCaptureTimes(kPromptAfterMs, kCaptureLimitMs);
    }

    QWebEnginePage* Page() { return window_->WebBrowser()->page(); }
    QString Status() { return window_->StatusBar()->findChild<QLabel*>("Status")->text(); }
    QImage ShownIcon() { return window_->imgIcon()->pixmap().toImage(); }

    // Types the address and presses Enter; waits for the page with its fields.
    void Open(const QString& address) {
        QLineEdit* box = window_->cmbURL()->lineEdit();
        box->clear();
        QTest::keyClicks(box, address);
        QSignalSpy loaded(Page(), &QWebEnginePage::loadFinished);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return loaded.count() > 0 &&
                       Page()->url().toString(QUrl::FullyEncoded) == address &&
                       !window_->windowTitle().contains("Loading");
            },
            kWaitMs))
            << address.toStdString() << " shows " << Page()->url().toString().toStdString()
            << " titled " << window_->windowTitle().toStdString() << " loads " << loaded.count();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return RunJs(Page(), "document.readyState").toString() == "complete"; },
            kWaitMs));
    }

    QPoint CentreOf(const QString& selector) {
        const QVariantList rect =
            RunJs(Page(), QStringLiteral("(() => { const r = document.querySelector('%1')"
                                         ".getBoundingClientRect(); return [r.x + r.width / 2, "
                                         "r.y + r.height / 2]; })()")
                              .arg(selector))
                .toList();
        return rect.size() == 2 ? QPoint(rect.at(0).toInt(), rect.at(1).toInt()) : QPoint();
    }
    QWidget* Surface() { return window_->WebBrowser()->focusProxy(); }
    void MoveTo(const QString& selector) { QTest::mouseMove(Surface(), CentreOf(selector)); }
    void Click(const QString& selector, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint at = CentreOf(selector);
        QTest::mouseMove(Surface(), at);
        QTest::mouseClick(Surface(), button, {}, at);
    }
    QString BorderColour(const QString& selector) {
        return RunJs(Page(), QStringLiteral("getComputedStyle(document.querySelector('%1'))"
                                            ".borderTopColor")
                                 .arg(selector))
            .toString();
    }
    bool WaitForBorder(const QString& selector, const QString& colour) {
        return QTest::qWaitFor([&] { return BorderColour(selector) == colour; }, kWaitMs);
    }

    // Chooses the field and presses OK; waits until the capture has ended either way.
    void CaptureWith(const QString& selector) {
        StartCapture(selector);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window_->CaptureMode() == frmWebBrowser::kBrowsing; }, kWaitMs));
    }
    // Chooses the field and presses OK.
    void StartCapture(const QString& selector) {
        // A view shown again after a capture may take a moment before it takes the mouse.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                Click(selector);
                return QTest::qWaitFor([&] { return BorderColour(selector) == kRed; }, 2000);
            },
            kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
        QTest::mouseClick(window_->cmdOk(), Qt::LeftButton);
    }

    // Web icons are downloaded outside the web engine, through this server as their proxy:
    // the system's proxy setting, which the engine's own flags override, so that the engine's
    // traffic goes through the capture proxy as in the capture program.
    kvtest::IconWebServer icons_;
    class DownloadProxyScope {
    public:
        explicit DownloadProxyScope(quint16 port) {
            const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(port);
            qputenv("http_proxy", proxy);
            qputenv("https_proxy", proxy);
            EngineNetwork::Current()->PointEngineAtProxy();
        }
        ~DownloadProxyScope() {
            qunsetenv("http_proxy");
            qunsetenv("https_proxy");
        }
    } proxy_{icons_.Port()};
    std::unique_ptr<frmWebBrowser> window_;
    QStringList boxes_;
    QList<capture::Message> saves_;
    bool storeOk_ = true;
};

}  // namespace kv
