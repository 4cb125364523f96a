/*
 * Reads a Firefox profile's compressed search settings into an ImportSource's list of engines.
 * ReadFirefoxSearchSettings unpacks the mozlz4 data, parses the JSON and takes the environment
 * from its metaData. Each engine object then goes one of two ways. BuiltInEngine handles engines
 * the file only names, looking them up in the built-in catalogue. ToForeignEngine handles the
 * others, reading the address, POST fields, charset and icon the file holds. Every engine's
 * keywords are then joined from the file's aliases and what the lookup supplied.
 */
#include "exchange/firefox_search_settings.h"

#include "exchange/data_url.h"
#include "exchange/exchange_log.h"
#include "exchange/mozlz4.h"
#include "platform/web_address.h"
#include "store/engine_keywords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace kv {
namespace {

// A URL entry with no type counts as a results page, as does one typed text/html; any other type
// is passed over.
bool IsResultsPage(const QJsonObject& url) {
    const QString type = url.value(QLatin1String("type")).toString();
    return type.isEmpty() || type == u"text/html";
}

// The smallest icon, one held in the file before one on the web: Firefox keeps them by width
// ("16", or "{"width":16,"height":16}" in older files) and, before that, as one address.
void TakeIcon(const QJsonObject& engine, ForeignEngine* found) {
    const QJsonObject icons = engine.value(QLatin1String("_iconMapObj")).toObject();
    QString smallestHeld, smallestWeb;
    // Both widths start at the int maximum, so the first usable icon of each kind always replaces
    // them.
    int heldWidth = std::numeric_limits<int>::max();
    int webWidth = heldWidth;
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        QString width = it.key();
        // An older key is itself JSON text; its width is turned back into a number string so the
        // same toInt path reads it. A key whose JSON gives no width becomes "0".
        if (width.startsWith(QLatin1Char('{')))
            width = QString::number(QJsonDocument::fromJson(width.toUtf8())
                                        .object()
                                        .value(QLatin1String("width"))
                                        .toInt());
        bool number = false;
        const int size = width.toInt(&number);
        // Keys that are not whole numbers are left out.
        if (!number) continue;
        const QString address = it.value().toString();
        // Data icons are compared only with data icons, and web icons only with web icons; an
        // address that is neither is dropped.
        if (DataUrlBytes(address)) {
            if (size < heldWidth) {
                heldWidth = size;
                smallestHeld = address;
            }
        } else if (IsWebAddress(address) && size < webWidth) {
            webWidth = size;
            smallestWeb = address;
        }
    }
    // The first address TakeIconAddress accepts wins. For {"16": a web address, "32": a data
    // address}, the 32-wide data icon is kept over the 16-wide web one, and _iconURL is used only
    // when neither is taken.
    for (const QString& address :
         {smallestHeld, smallestWeb, engine.value(QLatin1String("_iconURL")).toString()})
        if (TakeIconAddress(address, found)) return;
}

// The keywords the user gave the engine in Firefox ("_metaData" "alias"), then those it came
// with ("_definedAliases": an add-on's or a policy's).
QStringList Aliases(const QJsonObject& engine) {
    // The list always starts with the user's alias, empty when there is none; the caller passes
    // everything through NormalKeywords.
    QStringList aliases{engine.value(QLatin1String("_metaData"))
                            .toObject()
                            .value(QLatin1String("alias"))
                            .toString()};
    for (const QJsonValue& alias : engine.value(QLatin1String("_definedAliases")).toArray())
        aliases << alias.toString();
    return aliases;
}

// For an engine whose address is in the file itself. When no URL entry is a results page, the
// address stays empty, so ForeignEngineError later gives its address reason.
ForeignEngine ToForeignEngine(const QJsonObject& engine) {
    ForeignEngine found;
    found.name = engine.value(QLatin1String("_name")).toString();
    found.charset = engine.value(QLatin1String("queryCharset")).toString();
    TakeIcon(engine, &found);
    for (const QJsonValue& value : engine.value(QLatin1String("_urls")).toArray()) {
        const QJsonObject url = value.toObject();
        if (!IsResultsPage(url)) continue;
        FormEntries params;
        for (const QJsonValue& param : url.value(QLatin1String("params")).toArray()) {
            const QJsonObject pair = param.toObject();
            // Conditional parameters are sent only for Firefox's own purposes.
            if (pair.contains(QLatin1String("condition")) ||
                pair.contains(QLatin1String("purpose")))
                continue;
            params.append({pair.value(QLatin1String("name")).toString(),
                           pair.value(QLatin1String("value")).toString()});
        }
        const QString address = url.value(QLatin1String("template")).toString();
        // The method is compared without case; a missing method reads as empty and so means GET.
        found.post = url.value(QLatin1String("method"))
                         .toString()
                         .compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0;
        if (found.post) {
            found.address = address;
            found.params = params;
        } else {
            // For GET the fields are folded into the address, so the address alone carries them
            // and params stays empty.
            found.address = WithGetParams(address, params);
        }
        // Only the first results-page entry is read.
        break;
    }
    return found;
}

// Keys missing from metaData give empty strings; the version is left empty here. The result is
// only passed on to the built-in lookups.
FirefoxEnvironment Environment(const QJsonObject& settings) {
    const QJsonObject meta = settings.value(QLatin1String("metaData")).toObject();
    const auto text = [&meta](const char* key) {
        return meta.value(QLatin1String(key)).toString();
    };
    return {.locale = text("locale"),
            .region = text("region"),
            .channel = text("channel"),
            .distribution = text("distroID"),
            .experiment = text("experiment"),
            .version = {}};
}

// Firefox's own engines ("_isConfigEngine", "_isAppProvided" in older files) and those a policy
// adds ("_loadPath" "[policy]") are stored by name alone: their addresses come from elsewhere.
std::optional<ForeignEngine> BuiltInEngine(const QJsonObject& engine,
                                           const FirefoxBuiltInEngines& builtIns,
                                           const FirefoxEnvironment& environment) {
    const QString name = engine.value(QLatin1String("_name")).toString();
    // Policy engines are handled before the configuration flags, so one marked both way goes only
    // through the policy lookup.
    if (engine.value(QLatin1String("_loadPath")).toString() == u"[policy]") {
        if (auto found = FirefoxPolicyEngine(builtIns, name)) return found;
        // The engine is kept with a reason rather than dropped, so the user sees why it is not
        // imported.
        return ForeignEngine{
            .name = name,
            .unusable = QStringLiteral("It was added by a Firefox policy that is no longer in "
                                       "Firefox's policies.json.")};
    }
    // Nothing returned means the file holds the engine's own address and ToForeignEngine reads it.
    if (!engine.value(QLatin1String("_isConfigEngine")).toBool() &&
        !engine.value(QLatin1String("_isAppProvided")).toBool())
        return std::nullopt;
    std::optional<ForeignEngine> found =
        FirefoxConfigEngine(builtIns, engine.value(QLatin1String("id")).toString(), environment);
    // The lookup by id is tried first; the name is the fallback when the id finds nothing.
    if (!found) found = FirefoxConfigEngineNamed(builtIns, name, environment);
    if (found) {
        // The name the user sees in Firefox (the configuration's, unless it was renamed).
        if (!name.isEmpty()) found->name = name;
        return found;
    }
    // A configuration engine the catalogue does not describe is listed with
    // FirefoxBuiltInMissing's reason.
    return ForeignEngine{.name = name, .unusable = FirefoxBuiltInMissing(builtIns)};
}

}  // namespace

void ReadFirefoxSearchSettings(const QByteArray& file, ImportSource* source,
                               const FirefoxBuiltInEngines& builtIns) {
    // Cleared first, so a failed read never leaves engines or an error from an earlier call.
    source->engines.clear();
    source->error.clear();
    const std::optional<QByteArray> json = UnpackMozLz4(file, &source->error);
    // On failure UnpackMozLz4 has already written the reason into source->error.
    if (!json) return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*json, &parseError);
    const QJsonValue engines = document.object().value(QLatin1String("engines"));
    // Bad JSON and JSON without an "engines" array get the same message for the user; the log
    // shows the parser's text, which reads as no error in the second case.
    if (parseError.error != QJsonParseError::NoError || !engines.isArray()) {
        qCWarning(lcExchange) << "Firefox search settings unreadable:" << parseError.errorString();
        source->error = QStringLiteral("The file does not hold Firefox's search engines.");
        return;
    }
    const FirefoxEnvironment environment = Environment(document.object());
    for (const QJsonValue& item : engines.toArray()) {
        // Entries that are not objects are skipped.
        if (!item.isObject()) continue;
        const QJsonObject engine = item.toObject();
        ForeignEngine found;
        if (auto builtIn = BuiltInEngine(engine, builtIns, environment)) {
            found = std::move(*builtIn);
            // The catalogue's icon is kept when it gave one; the file's own icons only fill the
            // gap.
            if (found.iconFile.isEmpty() && found.iconAddress.isEmpty()) TakeIcon(engine, &found);
        } else {
            found = ToForeignEngine(engine);
        }
        // The file's aliases go before the catalogue's keywords.
        found.keywords = NormalKeywords(Aliases(engine) + found.keywords);
        source->engines.push_back(std::move(found));
    }
}

}  // namespace kv
