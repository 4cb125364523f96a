#pragma once

#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvtest {

// Debian's chromium, headless, driven through chromedriver on 127.0.0.1 as a user drives a
// browser: keys typed into a field and clicks arrive at the page as the user's own.
class ChromeDriver {
public:
    static bool IsInstalled();

    // Whether Open() waits for the page to load. The driver waits a page load time-out on a
    // page that navigates away while it loads; such pages are opened without waiting.
    enum class PageLoad { Wait, DontWait };

    // Starts the driver and a browser whose every host name reaches 127.0.0.1:`port` (when not 0).
    ChromeDriver(const QString& profileFolder, int port, PageLoad pageLoad = PageLoad::Wait,
                 const QStringList& moreArguments = {});
    ~ChromeDriver();
    ChromeDriver(const ChromeDriver&) = delete;
    ChromeDriver& operator=(const ChromeDriver&) = delete;

    bool IsReady() const { return !session_.isEmpty(); }
    QString LastError() const { return error_; }

    bool Open(const QString& address);
    // A reference to the element a script returns (open shadow roots can be reached so).
    QString Element(const QString& script);
    bool Type(const QString& element, const QString& text);
    bool Click(const QString& element);
    QString Address();
    // What a script returns, as text (empty when it fails).
    QString Text(const QString& script);
    // Waits until the page's address is no longer `from`; gives the new one (empty on time-out).
    QString WaitForAddressOtherThan(const QString& from, int timeoutMs);

private:
    QJsonValue Call(const QByteArray& method, const QString& path,
                    const QJsonValue& body = QJsonValue());

    QProcess driver_;
    int driverPort_ = 0;
    QString session_;
    QString error_;
};

}  // namespace kvtest
