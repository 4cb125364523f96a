/*
 * Sets up the installed Firefox ESR in the test's temporary home and uses it to produce real
 * profiles and searches. The constructor copies the two program files and links everything else
 * into a private folder, so a policies.json written by SetPolicies sits beside the program. The
 * environment points HOME and the XDG folders at TempHome::Current(), so "-CreateProfile" puts
 * profiles under ConfigHome()/mozilla/firefox, which is where CreateProfile looks for them. Search
 * starts Firefox on such a profile and polls its session file until a search address shows up. The
 * object must be built first, and CreateProfile must run before Search.
 */
#include "exchange/real_firefox.h"

#include "exchange/browser_fixtures.h"
#include "exchange/mozlz4.h"
#include "support/temp_home.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// The constructor looks for "firefox-esr" here. If it is not executable, program_ stays empty and
// Installed() reports false.
const QString kInstalled = QStringLiteral("/usr/lib/firefox-esr");
// Bounds each wait on Firefox in seconds: profile creation, start-up and the search poll each get
// 90 × 1000 ms.
constexpr int kStartSeconds = 90;

// Every profile setting that keeps the run short and inside this machine: no outside traffic
// (a proxy that refuses), no first-run pages, the session written every half second.
const char kUserPrefs[] = R"(user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.allow_hijacking_localhost", true);
user_pref("browser.sessionstore.interval", 500);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
)";

// Each launch gets this environment, so profiles and runtime files stay inside the test's home.
// Removing both display variables alongside MOZ_HEADLESS leaves Firefox no screen to open a window
// on.
QProcessEnvironment FirefoxEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const TempHome& home = TempHome::Current();
    environment.insert("HOME", home.Root());
    environment.insert("XDG_CONFIG_HOME", home.ConfigHome());
    environment.insert("XDG_RUNTIME_DIR", home.RuntimeDir());
    environment.insert("MOZ_HEADLESS", "1");
    environment.insert("MOZ_CRASHREPORTER_DISABLE", "1");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

// The address the session's tab shows, once it is a search (not the start page).
std::optional<QString> SessionSearch(const QString& profile) {
    // user.js makes the session store write this file every 500 ms. A missing file or one that
    // fails to unpack means "not yet", so Search keeps polling.
    QFile file(profile + "/sessionstore-backups/recovery.jsonlz4");
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QString error;
    const auto json = kv::UnpackMozLz4(file.readAll(), &error);
    if (!json) return std::nullopt;
    for (const QJsonValue& window : QJsonDocument::fromJson(*json)["windows"].toArray())
        for (const QJsonValue& tab : window["tabs"].toArray())
            for (const QJsonValue& entry : tab["entries"].toArray()) {
                const QString url = entry["url"].toString();
                // The first entry whose address starts with "http" (this also covers https) and is
                // not on mozilla.org counts as the search. This skips Firefox's own start pages.
                if (url.startsWith("http") && !url.contains("mozilla.org")) return url;
            }
    return std::nullopt;
}

}  // namespace

RealFirefox::RealFirefox() {
    if (!QFileInfo(kInstalled + "/firefox-esr").isExecutable()) return;
    folder_ = TempHome::Current().Root() + "/firefox";
    // Makes an empty distribution folder of its own; the loop below skips the installed one, so
    // only SetPolicies decides what goes in here.
    QDir().mkpath(folder_ + "/distribution");
    for (const QFileInfo& entry :
         QDir(kInstalled).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (name == "distribution") continue;
        // The program is copied: Firefox finds its folder from where the program really is.
        const bool copied = name == "firefox-esr" || name == "firefox-bin";
        const QString target = folder_ + "/" + name;
        const bool made = copied ? QFile::copy(entry.absoluteFilePath(), target)
                                 : QFile::link(entry.absoluteFilePath(), target);
        EXPECT_TRUE(made) << name.toStdString();
    }
    // Gives the copied program owner read, write and execute rights before it is ever started.
    QFile::setPermissions(folder_ + "/firefox-esr",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // XDG_RUNTIME_DIR points here in FirefoxEnvironment, so the folder has to exist before the
    // first launch.
    QDir().mkpath(TempHome::Current().RuntimeDir());
    program_ = folder_ + "/firefox-esr";
}

void RealFirefox::SetPolicies(const QJsonObject& policies) {
    WriteBytes(folder_ + "/distribution/policies.json",
               QJsonDocument(QJsonObject{{"policies", policies}}).toJson());
}

QString RealFirefox::CreateProfile(const QString& name) {
    QProcess firefox;
    firefox.setProcessEnvironment(FirefoxEnvironment());
    firefox.start(program_, {"--headless", "-CreateProfile", name});
    EXPECT_TRUE(firefox.waitForFinished(kStartSeconds * 1000)) << "firefox -CreateProfile hangs";
    const QDir root(TempHome::Current().ConfigHome() + "/mozilla/firefox");
    // The profile folder's name is the given name after some prefix and a dot. Exactly one match
    // is expected; none, or a second profile with the same name, gives an empty result and a
    // failed test.
    const QStringList made = root.entryList({"*." + name}, QDir::Dirs);
    EXPECT_EQ(made.size(), 1) << firefox.readAllStandardError().toStdString();
    if (made.size() != 1) return {};
    const QString profile = root.filePath(made[0]);
    WriteBytes(profile + "/user.js", kUserPrefs);
    return profile;
}

std::optional<QString> RealFirefox::Search(const QString& profile, const QString& words) {
    // Removes any session left from an earlier run, so that an old search address cannot pass for
    // this one.
    QFile::remove(profile + "/sessionstore-backups/recovery.jsonlz4");
    QProcess firefox;
    firefox.setProcessEnvironment(FirefoxEnvironment());
    firefox.start(program_, {"--headless", "--no-remote", "--profile", profile, "--search", words});
    EXPECT_TRUE(firefox.waitForStarted(kStartSeconds * 1000)) << "Firefox does not start";
    std::optional<QString> searched;
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    // Polls about every 200 ms, using waitForFinished(200) as the pause. The loop stops at the
    // deadline, when Firefox exits, or once the session shows a search and search.json.mozlz4
    // exists.
    while (!deadline.hasExpired() && firefox.state() == QProcess::Running) {
        searched = SessionSearch(profile);
        if (searched && QFileInfo::exists(profile + "/search.json.mozlz4")) break;
        firefox.waitForFinished(200);
    }
    // Asks Firefox to stop first and kills it only if it is still running after 30 s.
    firefox.terminate();
    if (!firefox.waitForFinished(30000)) {
        firefox.kill();
        firefox.waitForFinished(10000);
    }
    EXPECT_TRUE(searched) << "Firefox did not search within " << kStartSeconds << " s";
    return searched;
}

}  // namespace kvtest
