#pragma once

#include "platform/browser_launcher.h"

#include <QStringList>

namespace kvtest {

// Stands for the desktop's browser: records every target it is asked to open.
class RecordingLauncher : public kv::BrowserLauncher {
public:
    bool Open(const QString& target, QString* error) override {
        targets << target;
        if (!succeed && error != nullptr) *error = QStringLiteral("No browser could be started.");
        return succeed;
    }
    QStringList targets;
    bool succeed = true;
};

}  // namespace kvtest
