/*
 * Writes the catalogue's engines to a JSON backup file and reads such a file back to replace all
 * of them. Writing reads every engine in order through EngineCatalogue, builds a document with
 * format, version and engines, and saves it through QSaveFile. Reading checks the size, the JSON,
 * the format, the version and each engine's fields and form target before ReplaceAll is called. A
 * file that fails any check never reaches the catalogue. Every failure goes through Fail, which
 * logs it and gives the same text to the caller.
 */
#include "exchange/engine_backup.h"

#include "exchange/exchange_log.h"
#include "search/post_page_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace kv {
namespace {

// Both are checked exactly on reading; a file of any other version is refused rather than
// converted.
const QString kFormat = QStringLiteral("Korvalen engine backup");
constexpr int kVersion = 1;

// Logs why a backup cannot be read, written or restored and hands the reason to the caller.
void Fail(const QString& reason, QString* error) {
    qCWarning(lcExchange) << "Engine backup:" << reason;
    // A caller that passes no error still gets the log line.
    if (error) *error = reason;
}

// A text that is there even when empty: the store binds it as text, not as NULL.
std::optional<QString> Text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // A missing key or a value that is not a string makes the field absent, which fails the whole
    // engine.
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    // An empty JSON string may come back as a null QString; it is turned into an empty, non-null
    // one.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

std::optional<int> WholeNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    // JSON numbers are doubles: 3.0 passes, while 3.5 and anything outside int's range fail, so
    // the cast cannot overflow.
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

std::optional<EngineRecord> ReadEngine(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto name = Text(object, QStringLiteral("name"));
    const auto data1 = Text(object, QStringLiteral("data1"));
    const auto data2 = Text(object, QStringLiteral("data2"));
    const auto icon = Text(object, QStringLiteral("icon"));
    const auto order = WholeNumber(object, QStringLiteral("order"));
    const QJsonValue post = object.value(QStringLiteral("postMethod"));
    // All six fields must be present with the right type. The id is left 0, since the backup holds
    // none.
    if (!name || !data1 || !data2 || !icon || !order || !post.isBool()) return std::nullopt;
    return EngineRecord{0, *order, {*name, *data1, *data2, post.toBool(), *icon}};
}

}  // namespace

// A listing error, or any engine that cannot be read by its id, fails the whole read, so a backup
// never holds part of the list.
std::optional<std::vector<EngineRecord>> ReadAllEngines(EngineCatalogue& catalogue) {
    const std::vector<ListedEngine> listed = catalogue.EnginesByOrder();
    if (catalogue.LastError().IsSet()) return std::nullopt;
    std::vector<EngineRecord> engines;
    for (const ListedEngine& entry : listed) {
        std::optional<EngineRecord> engine = catalogue.Engine(entry.id);
        if (!engine) return std::nullopt;
        engines.push_back(std::move(*engine));
    }
    return engines;
}

// Each engine is written with its order; ids are not written.
QByteArray EngineBackupDocument(const std::vector<EngineRecord>& engines) {
    QJsonArray list;
    for (const EngineRecord& engine : engines) {
        list.append(QJsonObject{{QStringLiteral("name"), engine.fields.name},
                                {QStringLiteral("data1"), engine.fields.data1},
                                {QStringLiteral("data2"), engine.fields.data2},
                                {QStringLiteral("postMethod"), engine.fields.postMethod},
                                {QStringLiteral("icon"), engine.fields.icon},
                                {QStringLiteral("order"), engine.order}});
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("engines"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<std::vector<EngineRecord>> ReadEngineBackupDocument(const QByteArray& document,
                                                                  QString* error) {
    // Returns nullopt from the enclosing function's lambda, so each check can end in a single
    // return.
    const auto refused = [error](const QString& reason) {
        Fail(reason, error);
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    // An empty or unparseable document reports the parser's message and its byte offset.
    if (json.isNull())
        return refused(QStringLiteral("The file is damaged or not a backup: %1 at byte %2.")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
    // A document whose top level is an array gives an empty object here, so it fails the format
    // check.
    const QJsonObject root = json.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        return refused(QStringLiteral("The file is not a Korvalen backup of searches."));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be a JSON number equal to kVersion; the string "1" is refused as well.
    if (!version.isDouble() || version.toDouble() != kVersion)
        return refused(
            QStringLiteral("The backup has format version %1; this Korvalen reads version %2.")
                .arg(version.toVariant().toString())
                .arg(kVersion));
    const QJsonValue list = root.value(QStringLiteral("engines"));
    if (!list.isArray()) return refused(QStringLiteral("The backup holds no list of searches."));
    std::vector<EngineRecord> engines;
    const QJsonArray rows = list.toArray();
    // Searches are numbered from 1 in the messages, the way the user counts them.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        std::optional<EngineRecord> engine = ReadEngine(rows.at(i));
        if (!engine)
            return refused(QStringLiteral("Search %1 of the backup is damaged.").arg(i + 1));
        // The browser is handed a POST search's page as it is stored.
        if (engine->fields.postMethod) {
            // NonWebFormTarget gives the form's target when it is not http or https; such an
            // engine fails the whole restore.
            if (const std::optional<QString> target = NonWebFormTarget(engine->fields.data1))
                return refused(QStringLiteral("Search %1 of the backup, \"%2\", sends its form to "
                                              "an address that is not a web address (http or "
                                              "https): %3")
                                   .arg(i + 1)
                                   .arg(engine->fields.name, *target));
        }
        engines.push_back(std::move(*engine));
    }
    // An empty list is refused like a damaged one, so ReplaceAll is never handed nothing.
    if (engines.empty()) return refused(QStringLiteral("The backup holds no searches."));
    return engines;
}

std::optional<std::vector<EngineRecord>> ReadEngineBackupFile(const QString& path, QString* error) {
    const auto refused = [error](const QString& reason) {
        Fail(reason, error);
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    // Reading one byte past the limit tells a file at the limit from a larger one without reading
    // all of a large file.
    const QByteArray document = file.read(kMaxEngineBackupBytes + 1);
    // The read error is checked before the size, so a short read is not taken for the whole file.
    if (file.error() != QFileDevice::NoError)
        return refused(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    if (document.size() > kMaxEngineBackupBytes)
        return refused(QStringLiteral("The file is too large to be a backup of searches."));
    return ReadEngineBackupDocument(document, error);
}

bool WriteEngineBackupFile(EngineCatalogue& catalogue, const QString& path, QString* error) {
    const auto engines = ReadAllEngines(catalogue);
    if (!engines) {
        Fail(QStringLiteral("The searches cannot be read from the store: %1")
                 .arg(catalogue.LastError().description),
             error);
        return false;
    }
    const QByteArray document = EngineBackupDocument(*engines);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any earlier backup as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() ||
        !file.commit()) {
        Fail(QStringLiteral("The backup cannot be written: %1").arg(file.errorString()), error);
        return false;
    }
    return true;
}

bool RestoreEngineBackupFile(EngineCatalogue& catalogue, const QString& path, QString* error) {
    const auto engines = ReadEngineBackupFile(path, error);
    // An unreadable or invalid file never reaches the catalogue; error is set by whichever step
    // failed.
    return engines && RestoreEngineBackup(catalogue, *engines, error);
}

bool RestoreEngineBackup(EngineCatalogue& catalogue, const std::vector<EngineRecord>& engines,
                         QString* error) {
    // ReplaceAll gets the whole list at once, and its own error text is passed on.
    if (!catalogue.ReplaceAll(engines)) {
        Fail(QStringLiteral("The store refused the backup, so the searches are as they were: %1")
                 .arg(catalogue.LastError().description),
             error);
        return false;
    }
    return true;
}

}  // namespace kv
