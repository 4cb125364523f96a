#pragma once

// Profiles made by the installed Chromium itself, driven headless through its own settings page.
#include "support/chrome_driver.h"

#include <QString>

#include <memory>
#include <optional>

namespace kvtest {

// A site search as the user types it into Chromium's "Add site search" dialog.
struct ChromiumSiteSearch {
    QString name, keyword, address;  // the address marks the words with %s
};

// The installed Chromium, headless, on a user data folder: opening its search engine settings
// makes it store its own engines in the profile "Default". Every host name leads to a closed
// port on 127.0.0.1, so nothing leaves the machine. Chromium writes its database as it closes,
// when this object goes.
class RealChromium {
public:
    static bool Installed();

    explicit RealChromium(const QString& userDataFolder);
    bool IsReady() const { return driver_->IsReady() && error_.isEmpty(); }
    QString LastError() const { return error_.isEmpty() ? driver_->LastError() : error_; }

    // Adds a site search through the settings page's dialog, as a user does.
    [[nodiscard]] bool AddSiteSearch(const ChromiumSiteSearch& search);
    // Makes the engine named `name` Chromium's default and searches `words` with it through
    // Chromium's search API; gives the address Chromium opened.
    std::optional<QString> Search(const QString& name, const QString& words);

    // Sets the charset a site search sends its words in, in a closed profile's database, where
    // Chromium keeps it for the engines that need one (its settings page offers no field).
    [[nodiscard]] static bool SetInputEncoding(const QString& userDataFolder,
                                               const QString& keyword, const QString& charset,
                                               QString* error);

private:
    bool OpenSettings();

    QString extensionId_;
    std::unique_ptr<ChromeDriver> driver_;
    QString error_;
};

}  // namespace kvtest
