/*
 * Finds the Firefox installation behind a profile, reads the search configuration JSON out of its
 * omni.ja archive and the first policies file present, and turns a configured or policy engine
 * into a ForeignEngine. ReadFirefoxBuiltInEngines fills one FirefoxBuiltInEngines; the lookup
 * functions only read it afterwards. For a configured engine, each variant's environment is
 * matched against the user's locale, region, channel, distribution, experiment and version. The
 * last matching variant is merged over the base, then its last matching sub-variant over that. The
 * result's parameters are then assembled in the order the configuration lists them.
 */
#include "exchange/firefox_builtin_engines.h"

#include "exchange/data_url.h"
#include "exchange/exchange_log.h"
#include "exchange/zip_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrlQuery>

namespace kv {
namespace {

// Inside the browser's resource archive: the copy of the search configuration that ships with
// this Firefox.
const QString kConfigurationEntry = QStringLiteral("defaults/settings/main/search-config-v2.json");
// The configuration is a few hundred KiB; policies are a few KiB.
constexpr qsizetype kMaxConfigurationSize = 16 * 1024 * 1024;
constexpr qsizetype kMaxPoliciesSize = 4 * 1024 * 1024;

// Where the packages of the distributions and Mozilla's own archive install Firefox.
const char* const kInstallFolders[] = {"/usr/lib/firefox-esr", "/usr/lib/firefox",
                                       "/usr/lib64/firefox", "/opt/firefox"};
// Machine-wide policies, read before the installation's own.
const char* const kSystemPolicies[] = {"/etc/firefox/policies/policies.json",
                                       "/etc/firefox-esr/policies/policies.json"};

// One place to look for Firefox: platformDir holds application.ini and distribution/, and appDir
// holds omni.ja.
struct Installation {
    QString platformDir;  // the program and its distribution/ folder
    QString appDir;       // the browser's own resources
};

// Gives candidates in the order they are tried: the directories compatibility.ini recorded for the
// profile first, then each fixed install folder with its browser/ subfolder as appDir. Candidates
// may not exist; the caller skips any without an omni.ja.
std::vector<Installation> Installations(const QString& profileDir) {
    std::vector<Installation> found;
    const QString compatibility = QDir(profileDir).filePath(QStringLiteral("compatibility.ini"));
    if (QFileInfo::exists(compatibility)) {
        QSettings ini(compatibility, QSettings::IniFormat);
        const QString platform =
            ini.value(QStringLiteral("Compatibility/LastPlatformDir")).toString();
        const QString app = ini.value(QStringLiteral("Compatibility/LastAppDir")).toString();
        // Both keys are needed; a half-filled pair is dropped rather than completed from a fixed
        // folder.
        if (!platform.isEmpty() && !app.isEmpty()) found.push_back({platform, app});
    }
    for (const char* folder : kInstallFolders)
        found.push_back(
            {QLatin1String(folder), QLatin1String(folder) + QStringLiteral("/browser")});
    return found;
}

// Gives nothing, after logging under `what`, for a parse error and also for valid JSON whose top
// level is an array or a scalar.
std::optional<QJsonObject> ReadJsonObject(const QByteArray& bytes, const QString& what) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcExchange) << what << "is not a JSON object:" << parseError.errorString();
        return std::nullopt;
    }
    return document.object();
}

// Fills policiesActive and policyEngines from the first policies file that exists, trying the
// machine-wide files before the installation's distribution/policies.json. An unreadable,
// oversized or malformed file ends the search with both left at their defaults, so no later file
// is read in its place.
void ReadPolicies(const Installation& installation, FirefoxBuiltInEngines* builtIns) {
    QStringList candidates;
    for (const char* path : kSystemPolicies) candidates << QLatin1String(path);
    candidates
        << QDir(installation.platformDir).filePath(QStringLiteral("distribution/policies.json"));
    for (const QString& path : candidates) {
        QFile file(path);
        if (!file.exists()) continue;
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPoliciesSize) {
            qCWarning(lcExchange) << "Cannot read Firefox's policies" << path;
            return;
        }
        const auto document = ReadJsonObject(file.readAll(), path);
        if (!document) return;
        const QJsonObject policies = document->value(QLatin1String("policies")).toObject();
        // Any non-empty "policies" object counts as in force, even one without SearchEngines, and
        // that later switches engines to their enterprise parameter values.
        builtIns->policiesActive = !policies.isEmpty();
        builtIns->policyEngines = policies.value(QLatin1String("SearchEngines"))
                                      .toObject()
                                      .value(QLatin1String("Add"))
                                      .toArray();
        // Firefox reads the first policies file it finds and no other.
        return;
    }
}

// Compares case-insensitively. A value that is not an array reads as an empty array, so the answer
// is false.
bool Contains(const QJsonValue& list, const QString& value) {
    for (const QJsonValue& item : list.toArray())
        if (item.toString().compare(value, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool HasItems(const QJsonValue& list) {
    return !list.toArray().isEmpty();
}

// Negative when a is the older version; parts compared as numbers ("153.9.0" > "153.10" no).
int CompareVersions(const QString& a, const QString& b) {
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // Missing parts count as 0, so "128" equals "128.0.0"; a part that is not a plain number, such
    // as "0a1", also reads as 0. Example: "128.0" against "128.0.1" compares 0 with 1 at the third
    // part and gives -1.
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int x = i < left.size() ? left[i].toInt() : 0;
        const int y = i < right.size() ? right[i].toInt() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Exclusions are tested first and win over everything else. Locale and region lists restrict only
// when allRegionsAndLocales is unset and the list has items. Distributions, channels and
// applications restrict only when listed, and any deviceType rules the entry out. An experiment
// must equal the user's, and minVersion and maxVersion bound the version inclusively. An empty
// environment object therefore matches every user.
bool Matches(const QJsonObject& environment, const FirefoxEnvironment& user) {
    const auto value = [&environment](const char* key) {
        return environment.value(QLatin1String(key));
    };
    if (Contains(value("excludedLocales"), user.locale) ||
        Contains(value("excludedRegions"), user.region) ||
        Contains(value("excludedDistributions"), user.distribution))
        return false;
    if (!value("allRegionsAndLocales").toBool()) {
        const bool locales = HasItems(value("locales"));
        const bool regions = HasItems(value("regions"));
        // The two lists are checked separately: when both are present, the user must appear in
        // each one.
        if (locales && !Contains(value("locales"), user.locale)) return false;
        if (regions && !Contains(value("regions"), user.region)) return false;
    }
    if (HasItems(value("distributions")) && !Contains(value("distributions"), user.distribution))
        return false;
    if (HasItems(value("channels")) && !Contains(value("channels"), user.channel)) return false;
    if (HasItems(value("applications")) &&
        !Contains(value("applications"), QStringLiteral("firefox")))
        return false;
    // Only phones and tablets have a device type.
    if (HasItems(value("deviceType"))) return false;
    const QString experiment = value("experiment").toString();
    if (!experiment.isEmpty() && experiment != user.experiment) return false;
    const QString minVersion = value("minVersion").toString();
    const QString maxVersion = value("maxVersion").toString();
    // Example: version "115.3.0" against minVersion "116" compares 115 with 116 and gives -1, so
    // the environment does not match.
    if (!minVersion.isEmpty() && CompareVersions(user.version, minVersion) < 0) return false;
    if (!maxVersion.isEmpty() && CompareVersions(user.version, maxVersion) > 0) return false;
    return true;
}

// The later object's members over the earlier's, objects merged member by member, anything
// else (lists included) replaced.
QJsonObject Merged(QJsonObject into, const QJsonObject& over) {
    // Example: into {"urls":{"search":{"base":A,"params":P}}} over
    // {"urls":{"search":{"params":Q}}} gives base A with params Q. The nested objects are merged,
    // but the params list is replaced whole.
    for (auto it = over.begin(); it != over.end(); ++it) {
        if (it->isObject() && into.value(it.key()).isObject())
            into.insert(it.key(), Merged(into.value(it.key()).toObject(), it->toObject()));
        else
            into.insert(it.key(), *it);
    }
    return into;
}

// The last of the items whose environment matches: later variants refine earlier ones.
std::optional<QJsonObject> LastMatching(const QJsonArray& items, const FirefoxEnvironment& user) {
    // Walks from the end, so the last matching item wins. An item that is not an object reads as
    // an empty object, whose empty environment matches.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QJsonObject item = items[i].toObject();
        if (Matches(item.value(QLatin1String("environment")).toObject(), user)) return item;
    }
    return std::nullopt;
}

std::optional<QJsonObject> ResolvedEngine(const QJsonObject& record,
                                          const FirefoxEnvironment& user) {
    // A record with no matching variant yields nothing, even when its base alone would describe an
    // engine.
    const auto variant = LastMatching(record.value(QLatin1String("variants")).toArray(), user);
    if (!variant) return std::nullopt;
    QJsonObject engine = Merged(record.value(QLatin1String("base")).toObject(), *variant);
    if (const auto sub = LastMatching(variant->value(QLatin1String("subVariants")).toArray(), user))
        engine = Merged(engine, *sub);
    return engine;
}

// The search address as Firefox builds it: its fixed parameters in order (the partner code
// filled in; an experiment's parameter left out, Korvalen takes part in none; the enterprise
// value instead of the usual one when policies are in force), the words' parameter last.
ForeignEngine ToForeignEngine(const QJsonObject& engine, bool enterprise) {
    ForeignEngine found;
    found.name = engine.value(QLatin1String("name")).toString().trimmed();
    found.charset = engine.value(QLatin1String("charset")).toString();
    // Firefox offers its own engines under their configured aliases with an "@" before them.
    for (const QJsonValue& alias : engine.value(QLatin1String("aliases")).toArray())
        if (!alias.toString().trimmed().isEmpty())
            found.keywords << QLatin1Char('@') + alias.toString().trimmed();
    const QString partnerCode = engine.value(QLatin1String("partnerCode")).toString();
    const QJsonObject search =
        engine.value(QLatin1String("urls")).toObject().value(QLatin1String("search")).toObject();
    const QJsonArray params = search.value(QLatin1String("params")).toArray();
    // Collected by name so that, in enterprise mode, an entry with an ordinary value is dropped
    // whenever any entry of the same name carries an enterpriseValue.
    QStringList enterpriseNames;
    for (const QJsonValue& param : params)
        if (param.toObject().contains(QLatin1String("enterpriseValue")))
            enterpriseNames << param.toObject().value(QLatin1String("name")).toString();
    // Only a value that is exactly "{partnerCode}" is replaced; the placeholder inside a longer
    // value stays as written.
    const auto filled = [&partnerCode](const QString& value) {
        return value == u"{partnerCode}" ? partnerCode : value;
    };
    FormEntries entries;
    for (const QJsonValue& item : params) {
        const QJsonObject param = item.toObject();
        const QString name = param.value(QLatin1String("name")).toString();
        const bool replacedByEnterprise = enterprise && enterpriseNames.contains(name);
        // Entries with neither key add nothing, and neither do entries with only an
        // enterpriseValue outside enterprise mode.
        if (param.contains(QLatin1String("value"))) {
            if (!replacedByEnterprise)
                entries.append({name, filled(param.value(QLatin1String("value")).toString())});
        } else if (param.contains(QLatin1String("enterpriseValue")) && enterprise) {
            entries.append(
                {name, filled(param.value(QLatin1String("enterpriseValue")).toString())});
        }
    }
    const QString termsName = search.value(QLatin1String("searchTermParamName")).toString();
    // kSearchTermsParameter marks where the search words go. Without a searchTermParamName, the
    // words have no place in the address or the form.
    if (!termsName.isEmpty()) entries.append({termsName, QLatin1String(kSearchTermsParameter)});
    const QString base = search.value(QLatin1String("base")).toString();
    found.post = search.value(QLatin1String("method"))
                     .toString()
                     .compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0;
    // A POST engine keeps the bare base and sends the entries as its form; a GET engine has them
    // appended to the address by WithGetParams.
    if (found.post) {
        found.address = base;
        found.params = entries;
    } else {
        found.address = WithGetParams(base, entries);
    }
    return found;
}

QString EngineMissing(const FirefoxBuiltInEngines& builtIns) {
    // A read error recorded by ReadFirefoxBuiltInEngines takes priority over the general
    // explanation.
    if (!builtIns.configurationError.isEmpty()) return builtIns.configurationError;
    return QStringLiteral(
        "It is one of Firefox's own engines, and the installed Firefox's configuration does not "
        "describe it for this profile.");
}

}  // namespace

// Stops at the first candidate that has an omni.ja. A read or parse failure there sets
// configurationError and returns, so no later candidate is consulted.
FirefoxBuiltInEngines ReadFirefoxBuiltInEngines(const QString& profileDir) {
    FirefoxBuiltInEngines builtIns;
    const std::vector<Installation> installations = Installations(profileDir);
    for (const Installation& installation : installations) {
        const QString archive = QDir(installation.appDir).filePath(QStringLiteral("omni.ja"));
        if (!QFileInfo::exists(archive)) continue;
        QString error;
        const auto bytes =
            ReadZipEntry(archive, kConfigurationEntry, kMaxConfigurationSize, &error);
        // A missing or oversized entry and a parse failure all lead to the same message for the
        // user.
        const auto document = bytes ? ReadJsonObject(*bytes, kConfigurationEntry) : std::nullopt;
        if (!document) {
            builtIns.configurationError =
                QStringLiteral(
                    "Its address is in the configuration of the Firefox in %1, which "
                    "Korvalen cannot read.")
                    .arg(installation.platformDir);
            return builtIns;
        }
        // Only the top-level "data" array is kept. A document without one leaves configuration
        // empty, so every lookup gives nothing while configurationError stays empty.
        builtIns.configuration = document->value(QLatin1String("data")).toArray();
        QSettings application(
            QDir(installation.platformDir).filePath(QStringLiteral("application.ini")),
            QSettings::IniFormat);
        // Stands in for the user's version when the profile's settings name none.
        builtIns.version = application.value(QStringLiteral("App/Version")).toString();
        // Policies are read only for the installation whose configuration was read.
        ReadPolicies(installation, &builtIns);
        return builtIns;
    }
    builtIns.configurationError = QStringLiteral(
        "It is one of Firefox's own engines, whose address only the installed Firefox holds, and "
        "no installed Firefox was found.");
    // Policies without an installation cannot be in force; nothing more to read.
    return builtIns;
}

std::optional<ForeignEngine> FirefoxConfigEngine(const FirefoxBuiltInEngines& builtIns,
                                                 const QString& identifier,
                                                 const FirefoxEnvironment& environment) {
    FirefoxEnvironment user = environment;
    // A blank version falls back to the installed Firefox's. If that is blank too, it splits into
    // one part that reads as 0 and fails any positive minVersion.
    if (user.version.isEmpty()) user.version = builtIns.version;
    for (const QJsonValue& item : builtIns.configuration) {
        const QJsonObject record = item.toObject();
        if (record.value(QLatin1String("recordType")).toString() != u"engine" ||
            record.value(QLatin1String("identifier")).toString() != identifier)
            continue;
        const auto engine = ResolvedEngine(record, user);
        // Only the first record with this identifier is tried; if it has no variant for this
        // environment, the search ends instead of trying a later record with the same identifier.
        if (!engine) break;
        // An ESR build counts as an enterprise one whatever its policies.
        const bool enterprise = builtIns.policiesActive || user.channel == u"esr";
        return ToForeignEngine(*engine, enterprise);
    }
    return std::nullopt;
}

// Each engine record is resolved through FirefoxConfigEngine, which scans the configuration again
// from the start for that identifier.
std::optional<ForeignEngine> FirefoxConfigEngineNamed(const FirefoxBuiltInEngines& builtIns,
                                                      const QString& name,
                                                      const FirefoxEnvironment& environment) {
    for (const QJsonValue& item : builtIns.configuration) {
        const QJsonObject record = item.toObject();
        if (record.value(QLatin1String("recordType")).toString() != u"engine") continue;
        const QString identifier = record.value(QLatin1String("identifier")).toString();
        const auto engine = FirefoxConfigEngine(builtIns, identifier, environment);
        // Compares the name after the variant merge, trimmed on both sides, so an engine renamed
        // for this environment is found by that name.
        if (engine && engine->name == name.trimmed()) return engine;
    }
    return std::nullopt;
}

// Policy names match exactly, case and spacing included, and the first matching entry wins.
std::optional<ForeignEngine> FirefoxPolicyEngine(const FirefoxBuiltInEngines& builtIns,
                                                 const QString& name) {
    for (const QJsonValue& item : builtIns.policyEngines) {
        const QJsonObject policy = item.toObject();
        if (policy.value(QLatin1String("Name")).toString() != name) continue;
        ForeignEngine engine{.name = name,
                             .address = policy.value(QLatin1String("URLTemplate")).toString(),
                             .charset = policy.value(QLatin1String("Encoding")).toString()};
        if (const QString alias = policy.value(QLatin1String("Alias")).toString().trimmed();
            !alias.isEmpty())
            engine.keywords << alias;
        const QString postData = policy.value(QLatin1String("PostData")).toString();
        // Method must be exactly "POST" and PostData non-empty. Otherwise the URLTemplate serves
        // as a GET address as given.
        if (policy.value(QLatin1String("Method")).toString() == u"POST" && !postData.isEmpty()) {
            engine.post = true;
            // Read as a form body is: "+" a blank, escapes decoded, braces kept.
            const QUrlQuery query(
                QString(postData).replace(QLatin1Char('+'), QLatin1String("%20")));
            for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
                engine.params.append({key, value});
        }
        TakeIconAddress(policy.value(QLatin1String("IconURL")).toString(), &engine);
        return engine;
    }
    return std::nullopt;
}

QString FirefoxBuiltInMissing(const FirefoxBuiltInEngines& builtIns) {
    return EngineMissing(builtIns);
}

}  // namespace kv
