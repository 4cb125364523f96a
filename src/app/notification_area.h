#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

class QDBusServiceWatcher;

namespace kv {

// Whether the desktop has somewhere to show a tray icon: a StatusNotifierItem host on the
// session bus, or an XEmbed notification area on the X display.
//
// Qt decides once per process whether its tray icons go over D-Bus, the first time any tray
// icon is made or asked about: an icon made before a StatusNotifierItem host runs never reaches
// one. So nothing here asks Qt; the tray icon is only made once this class has seen a host.
class NotificationArea : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit NotificationArea(QObject* parent = nullptr);
    ~NotificationArea() override;

    // Asked afresh each time, the way Qt asks (it reads the watcher's properties through
    // introspection).
    static bool Available();
    // Starts watching the session bus and the X display; Appeared follows once a host is there.
    void WatchForHost();

signals:
    void Appeared();

private slots:
    void Recheck();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void StopWatching();

    std::unique_ptr<QDBusServiceWatcher> busWatcher_;
    uint32_t managerAtom_ = 0;
    bool filtering_ = false;
    bool reported_ = false;
};

}  // namespace kv
