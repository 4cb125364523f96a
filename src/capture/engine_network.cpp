#include "capture/engine_network.h"

#include "capture/capture_proxy.h"
#include "capture/engine_flags.h"
#include "capture/host_rules.h"
#include "platform/capture_link/capture_log.h"

#include <QNetworkProxyFactory>

namespace kv {
namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
EngineNetwork* current = nullptr;

}  // namespace

EngineNetwork::EngineNetwork() {
    Q_ASSERT(!current);
    current = this;
    QStringList flags = engine_flags::Split(qEnvironmentVariable(kFlagsVariable));
    // The engine hands the names of the sites it reaches through a proxy to the proxy, which
    // looks them up by the same rules.
    const QString rules = engine_flags::Take(flags, QStringLiteral("host-resolver-rules"));
    proxy_ = new CaptureProxy(HostRules::Parse(rules));
    proxy_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("capture proxy"));
    thread_.start();
    QMetaObject::invokeMethod(
        proxy_, [this] { port_ = proxy_->Listen() ? proxy_->Port() : 0; },
        Qt::BlockingQueuedConnection);
    if (!port_) {
        qCCritical(lcCapture) << "the web engine connects by itself: a capture cannot stop what "
                                 "its pages' workers and sockets send";
        return;
    }
    // Every address through the proxy, those of this computer too, and none around it.
    for (const char* name :
         {"proxy-server", "proxy-bypass-list", "proxy-pac-url", "no-proxy-server"})
        engine_flags::Take(flags, QLatin1String(name));
    flags.append(QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(port_));
    flags.append(QStringLiteral("--proxy-bypass-list=<-loopback>"));
    // A page's peer connections send UDP, which no HTTP proxy carries.
    engine_flags::Take(flags, QStringLiteral("force-webrtc-ip-handling-policy"));
    flags.append(QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"));
    // The rules stay the engine's too, for whatever it reaches by itself; never for the
    // proxy's own address.
    if (!rules.isEmpty())
        flags.append(QStringLiteral("--host-resolver-rules=%1, EXCLUDE 127.0.0.1").arg(rules));
    qputenv(kFlagsVariable, engine_flags::Join(flags).toLocal8Bit());
    PointEngineAtProxy();
}

void EngineNetwork::PointEngineAtProxy() const {
    // The engine follows its proxy flags only while the application takes the system's proxy
    // settings; with an application proxy of its own it would take that one instead, and reach
    // the addresses of this computer by itself. The capture process's own downloads take the
    // system's settings.
    if (IsFiltering()) QNetworkProxyFactory::setUseSystemConfiguration(true);
}

EngineNetwork::~EngineNetwork() {
    QMetaObject::invokeMethod(
        proxy_, [this] { delete proxy_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    current = nullptr;
}

EngineNetwork* EngineNetwork::Current() {
    return current;
}

void EngineNetwork::Close() {
    closedForCapture_ = true;
    Apply();
}

void EngineNetwork::Open() {
    closedForCapture_ = false;
    Apply();
}

void EngineNetwork::HoldClosedUntilGone(QObject* owner) {
    ++holds_;
    QObject::connect(owner, &QObject::destroyed, [this] {
        --holds_;
        Apply();
    });
    Apply();
}

void EngineNetwork::Apply() {
    const bool open = !closedForCapture_ && holds_ == 0;
    if (!IsFiltering() || open == open_) return;
    open_ = open;
    QMetaObject::invokeMethod(proxy_, open ? &CaptureProxy::Open : &CaptureProxy::Close,
                              Qt::BlockingQueuedConnection);
}

}  // namespace kv
