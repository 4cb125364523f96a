/*
 * Finds the engine sources in the user's browser profiles and hands each one, as soon as it is
 * read, to a sink that can stop the search by returning false. For BrowserFamily::Firefox it walks
 * each place's profiles.ini and reads each profile's search settings and keyword bookmarks. For
 * Chromium it reads the Web Data file of each profile folder named Default or "Profile N". A false
 * from the sink passes up through every loop, so no further profile is opened once the sink asks
 * to stop.
 */
#include "exchange/browser_profiles.h"

#include "exchange/chromium_keywords.h"
#include "exchange/exchange_log.h"
#include "exchange/firefox_builtin_engines.h"
#include "exchange/firefox_keywords.h"
#include "exchange/firefox_search_settings.h"
#include "exchange/mozlz4.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace kv {
namespace {

// A browser's label, used in each source's title, and where its profiles lie; inConfigHome chooses
// the base folder.
struct BrowserPlace {
    const char* browser;
    const char* folder;  // below the home or the configuration folder
    bool inConfigHome = true;
};

// A current Firefox keeps its profiles below the configuration folder; older ones, and the
// Flatpak and Snap packages, below the home.
constexpr BrowserPlace kFirefoxPlaces[] = {
    {"Firefox", "mozilla/firefox", true},
    {"Firefox", ".mozilla/firefox", false},
    {"Firefox (Flatpak)", ".var/app/org.mozilla.firefox/.mozilla/firefox", false},
    {"Firefox (Snap)", "snap/firefox/common/.mozilla/firefox", false},
};

// All of these lie below the configuration folder, the field's default.
constexpr BrowserPlace kChromiumPlaces[] = {
    {"Chromium", "chromium"},
    {"Google Chrome", "google-chrome"},
    {"Brave", "BraveSoftware/Brave-Browser"},
    {"Vivaldi", "vivaldi"},
    {"Microsoft Edge", "microsoft-edge"},
};

// A source carrying an error is logged but still delivered, so the user sees why it failed;
// returns the sink's answer.
bool Deliver(ImportSource source, const ImportSourceSink& found) {
    if (!source.error.isEmpty())
        qCWarning(lcExchange) << "Cannot import from" << source.title << ":" << source.error;
    return found(std::move(source));
}

// profiles.ini names each profile in a [ProfileN] section, its folder relative to the file
// unless IsRelative=0. False when the receiver wants no more sources.
QString PlaceFolder(const BrowserPlace& place) {
    // Joins the place's folder to the generic configuration folder or to the home, as the place
    // says.
    const QString base =
        place.inConfigHome ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           : QDir::homePath();
    return base + QLatin1Char('/') + QLatin1String(place.folder);
}

// `seen` holds the profiles already read: a folder of the older place may lead to the newer.
bool ReadFirefoxProfiles(const BrowserPlace& place, QStringList& seen,
                         const ImportSourceSink& found) {
    // A place without profiles.ini simply has nothing to read; true keeps the search going.
    const QDir root(PlaceFolder(place));
    const QString iniPath = root.filePath(QStringLiteral("profiles.ini"));
    if (!QFileInfo::exists(iniPath)) return true;
    QSettings ini(iniPath, QSettings::IniFormat);
    // A file QSettings could not fully read is still used as far as it got.
    if (ini.status() != QSettings::NoError)
        qCWarning(lcExchange) << "Cannot read all of" << iniPath;
    for (const QString& group : ini.childGroups()) {
        // Only groups named like "Profile0" describe profiles; other groups are skipped.
        if (!group.startsWith(QLatin1String("Profile"))) continue;
        ini.beginGroup(group);
        const QString path = ini.value(QStringLiteral("Path")).toString();
        // IsRelative defaults to 1, so Path is taken relative to profiles.ini unless the file says
        // 0.
        const bool relative = ini.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
        QString name = ini.value(QStringLiteral("Name")).toString();
        ini.endGroup();
        if (path.isEmpty()) continue;
        const QDir profile(relative ? root.filePath(path) : path);
        // Profiles are compared by canonical path, so one that two places lead to, by a link or an
        // absolute Path, is read only once.
        if (seen.contains(profile.canonicalPath())) continue;
        seen << profile.canonicalPath();
        // A profile without a Name is titled by its Path, as in "<browser> abc.default: search
        // engines".
        if (name.isEmpty()) name = path;
        const QString title = QStringLiteral("%1 %2: ").arg(QLatin1String(place.browser), name);

        const QString settingsPath = profile.filePath(QStringLiteral("search.json.mozlz4"));
        QFile settings(settingsPath);
        if (settings.exists()) {
            ImportSource source{.title = title + QStringLiteral("search engines")};
            // The file is opened and its size checked before reading. A failure becomes the
            // source's error, and the source is still delivered.
            if (!settings.open(QIODevice::ReadOnly))
                source.error = QStringLiteral("The file search.json.mozlz4 cannot be read.");
            else if (settings.size() > kMozLz4MaxSize)
                source.error = QStringLiteral("The file search.json.mozlz4 is too large.");
            else
                ReadFirefoxSearchSettings(settings.readAll(), &source,
                                          ReadFirefoxBuiltInEngines(profile.path()));
            // Stopping here skips the rest of this profile and every later one.
            if (!Deliver(std::move(source), found)) return false;
        }
        const QString placesPath = profile.filePath(QStringLiteral("places.sqlite"));
        if (QFileInfo::exists(placesPath)) {
            ImportSource source{.title = title + QStringLiteral("keyword bookmarks")};
            ReadFirefoxKeywords(placesPath, &source);
            // A stop here ends the walk just as for the search settings.
            if (!Deliver(std::move(source), found)) return false;
        }
    }
    return true;
}

// Profile folders are walked in name order, so "Default" comes before "Profile 1", "Profile 10"
// and "Profile 2".
bool ReadChromiumProfiles(const BrowserPlace& place, const ImportSourceSink& found) {
    // Anchored at both ends, so folders such as "Guest Profile" or "System Profile" do not match.
    static const QRegularExpression profileName(QStringLiteral("^(Default|Profile \\d+)$"));
    const QDir root(PlaceFolder(place));
    for (const QString& profile : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!profileName.match(profile).hasMatch()) continue;
        const QString webData = root.filePath(profile + QStringLiteral("/Web Data"));
        // A profile without a Web Data file yields no source at all rather than an error.
        if (!QFileInfo::exists(webData)) continue;
        ImportSource source{
            .title =
                QStringLiteral("%1 %2: site searches").arg(QLatin1String(place.browser), profile)};
        ReadChromiumKeywords(webData, &source);
        if (!Deliver(std::move(source), found)) return false;
    }
    return true;
}

}  // namespace

// One list of seen profiles serves every place in kFirefoxPlaces, so the places read first claim
// any profile that later ones also point to.
bool ReadBrowserFamilySources(const ImportSourceSink& found, BrowserFamily family) {
    if (family == BrowserFamily::Firefox) {
        QStringList seenProfiles;
        for (const BrowserPlace& place : kFirefoxPlaces)
            if (!ReadFirefoxProfiles(place, seenProfiles, found)) return false;
        return true;
    }
    // Any family other than BrowserFamily::Firefox is read as Chromium.
    for (const BrowserPlace& place : kChromiumPlaces)
        if (!ReadChromiumProfiles(place, found)) return false;
    return true;
}

void ReadBrowserSources(const ImportSourceSink& found) {
    // The Chromium profiles are read only if the sink did not stop during the first family.
    if (ReadBrowserFamilySources(found, BrowserFamily::Firefox))
        ReadBrowserFamilySources(found, BrowserFamily::Chromium);
}

std::vector<ImportSource> FindBrowserSources() {
    std::vector<ImportSource> sources;
    // This sink never stops, so every source is collected, failed ones included.
    ReadBrowserSources([&sources](ImportSource source) {
        sources.push_back(std::move(source));
        return true;
    });
    return sources;
}

}  // namespace kv
