#include "support/chrome_driver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

namespace kvtest {
namespace {

const char kDriver[] = "/usr/bin/chromedriver";
const char kBrowser[] = "/usr/bin/chromium";
constexpr int kCallTimeoutMs = 60000;
// The key under which WebDriver hands over an element reference.
const QString kElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

int FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

}  // namespace

bool ChromeDriver::IsInstalled() {
    return QFileInfo::exists(kDriver) && QFileInfo::exists(kBrowser);
}

ChromeDriver::ChromeDriver(const QString& profileFolder, int port, PageLoad pageLoad,
                           const QStringList& moreArguments) {
    driverPort_ = FreePort();
    driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver_.setStandardOutputFile(QProcess::nullDevice());
    driver_.start(kDriver, {QStringLiteral("--port=%1").arg(driverPort_)});
    if (!driver_.waitForStarted(10000)) {
        error_ = QStringLiteral("chromedriver did not start");
        return;
    }
    QJsonArray arguments{"--headless",
                         "--no-sandbox",
                         "--disable-gpu",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync",
                         "--user-data-dir=" + profileFolder,
                         "--window-size=1000,700"};
    // Straight to the test's servers, whatever proxy the test sets for its own downloads.
    arguments.append("--no-proxy-server");
    if (port > 0)
        arguments.append(QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1:%1").arg(port));
    for (const QString& argument : moreArguments) arguments.append(argument);
    const QJsonObject options{{"binary", kBrowser}, {"args", arguments}};
    const QJsonObject capabilities{
        {"capabilities",
         QJsonObject{{"alwaysMatch", QJsonObject{{"browserName", "chrome"},
                                                 {"pageLoadStrategy",
                                                  pageLoad == PageLoad::Wait ? "normal" : "none"},
                                                 {"goog:chromeOptions", options}}}}}};
    // The driver takes a moment before it listens.
    QElapsedTimer waited;
    waited.start();
    while (session_.isEmpty() && waited.elapsed() < kCallTimeoutMs) {
        const QJsonValue answer = Call("POST", QStringLiteral("/session"), capabilities);
        session_ = answer.toObject().value("sessionId").toString();
        if (session_.isEmpty()) QTest::qWait(200);
    }
    if (!session_.isEmpty()) error_.clear();
}

ChromeDriver::~ChromeDriver() {
    if (!session_.isEmpty()) Call("DELETE", "/session/" + session_);
    driver_.terminate();
    if (!driver_.waitForFinished(10000)) driver_.kill();
    driver_.waitForFinished(5000);
}

QJsonValue ChromeDriver::Call(const QByteArray& method, const QString& path,
                              const QJsonValue& body) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(driverPort_).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QByteArray bytes = body.isUndefined() || body.isNull()
                                 ? QByteArray(method == "POST" ? "{}" : "")
                                 : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network.sendCustomRequest(request, method, bytes);
    // The page's server runs on this thread: the loop must turn while the driver waits for it.
    const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, kCallTimeoutMs);
    const QJsonValue value =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("value"));
    if (!done || reply->error() != QNetworkReply::NoError) {
        error_ = path + ": " + reply->errorString() + " " +
                 value.toObject().value("message").toString().left(300);
    }
    delete reply;
    return value;
}

bool ChromeDriver::Open(const QString& address) {
    Call("POST", "/session/" + session_ + "/url", QJsonObject{{"url", address}});
    return Address() == address;
}

QString ChromeDriver::Element(const QString& script) {
    const QJsonValue value = Call("POST", "/session/" + session_ + "/execute/sync",
                                  QJsonObject{{"script", script}, {"args", QJsonArray()}});
    return value.toObject().value(kElementKey).toString();
}

QString ChromeDriver::Text(const QString& script) {
    return Call("POST", "/session/" + session_ + "/execute/sync",
                QJsonObject{{"script", script}, {"args", QJsonArray()}})
        .toString();
}

bool ChromeDriver::Type(const QString& element, const QString& text) {
    error_.clear();
    Call("POST", "/session/" + session_ + "/element/" + element + "/value",
         QJsonObject{{"text", text}});
    return error_.isEmpty();
}

bool ChromeDriver::Click(const QString& element) {
    error_.clear();
    Call("POST", "/session/" + session_ + "/element/" + element + "/click");
    return error_.isEmpty();
}

QString ChromeDriver::Address() {
    return Call("GET", "/session/" + session_ + "/url").toString();
}

QString ChromeDriver::WaitForAddressOtherThan(const QString& from, int timeoutMs) {
    QString now;
    const bool moved = QTest::qWaitFor(
        [&] {
            now = Address();
            return !now.isEmpty() && now != from;
        },
        timeoutMs);
    return moved ? now : QString();
}

}  // namespace kvtest
