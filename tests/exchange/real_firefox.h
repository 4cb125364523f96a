#pragma once

// Profiles made by the installed Firefox ESR itself, run headless in the test's home.
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kvtest {

// The installed Firefox, laid out again in the test's home with links to its files, so that
// the test can give it a policies.json of its own (Firefox reads one only beside itself or in
// /etc). Empty when Firefox is not installed.
class RealFirefox {
public:
    RealFirefox();
    bool Installed() const { return !program_.isEmpty(); }

    // policies.json beside this Firefox.
    void SetPolicies(const QJsonObject& policies);
    // A new profile in the home's profile folder, as "firefox -CreateProfile" makes it.
    QString CreateProfile(const QString& name);
    // Starts Firefox on the profile with `words` searched by its default engine, waits (bounded)
    // until its search settings and its session hold the search, stops it and gives the address
    // Firefox opened for the search. Nothing, with the test failed, when it did not happen.
    std::optional<QString> Search(const QString& profile, const QString& words);

private:
    QString folder_;
    QString program_;
};

}  // namespace kvtest
