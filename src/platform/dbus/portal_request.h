#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <chrono>

namespace kv {

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

struct PortalResponse {
    // 0 success, 1 cancelled by the user, 2 anything else; a call that failed or got no
    // answer in time counts as 2.
    uint code = 2;
    QVariantMap results;
    QString error;
};

// Calls a portal method that answers through an org.freedesktop.portal.Request object and
// waits (running the event loop, at most `wait`) for its Response. `arguments` end with the
// method's options, to which a handle_token is added; the Response is listened for at the
// path that token gives before the call goes out, so a quick answer is not missed.
[[nodiscard]] PortalResponse CallPortalRequest(QDBusConnection bus, const QString& interface,
                                               const QString& method, QVariantList arguments,
                                               std::chrono::milliseconds wait);

// A fresh token for handle_token and session_handle_token: a valid object path element.
QString NewPortalToken();

namespace detail {

class PortalResponseWaiter : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    PortalResponse response;

public slots:
    void Receive(uint code, const QVariantMap& results);

signals:
    void Answered();
};

}  // namespace detail

}  // namespace kv
