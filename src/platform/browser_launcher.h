#pragma once

#include <QString>
#include <QStringList>

// Starting the user's default web browser on an address or a local file.
namespace kv {

class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // Starts the browser on the target (a URL such as http:, https: or mailto:, or a local
    // file path) without waiting for it. False, with a reason for the user in *error, when
    // no browser could be started.
    [[nodiscard]] virtual bool Open(const QString& target, QString* error) = 0;
};

// The freedesktop.org default application for the target's kind (x-scheme-handler/<scheme>
// for addresses, text/html for local files), looked up in the mimeapps.list files and
// started directly from its desktop entry, so that a failed start is seen. Without a default
// application the desktop's own opener (xdg-open inside a desktop session) or the system's
// x-www-browser is started instead.
class XdgBrowserLauncher : public BrowserLauncher {
public:
    [[nodiscard]] bool Open(const QString& target, QString* error) override;

    // The program and arguments that start the default application for the target; false
    // when no installed default application is set for its kind.
    [[nodiscard]] static bool ResolveCommand(const QString& target, QString* program,
                                             QStringList* arguments);
};

}  // namespace kv
