/*
 * Wire format of the instance socket: each request and reply is one compact JSON object ended by a
 * line feed, built by Line and checked by ParseObject. Requests carry a command name and, for
 * search and import, their arguments; replies carry ok, error and, when not empty, output.
 * Decoders accept only objects whose fields have the expected JSON types and refuse empty search
 * words and empty import sources. InstanceLineReader gathers received bytes up to the first line
 * feed under a size limit before either side decodes them.
 */
#include "platform/instance/instance_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <utility>

namespace kv {
namespace {

const QString kCommandKey = QStringLiteral("command");
const QString kWordsKey = QStringLiteral("words");
const QString kEngineKey = QStringLiteral("engine");
const QString kOkKey = QStringLiteral("ok");
const QString kErrorKey = QStringLiteral("error");
const QString kToggle = QStringLiteral("toggle");
const QString kSearch = QStringLiteral("search");
const QString kManage = QStringLiteral("manage");
const QString kSettings = QStringLiteral("settings");
const QString kImport = QStringLiteral("import");
const QString kSourcesKey = QStringLiteral("sources");
const QString kDryRunKey = QStringLiteral("dryRun");
const QString kRenameKey = QStringLiteral("rename");
const QString kOutputKey = QStringLiteral("output");

QByteArray Line(const QJsonObject& object) {
    // Compact JSON escapes line feeds inside strings and adds no whitespace, so the appended line
    // feed is the only one and marks the end of the message.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> ParseObject(const QByteArray& line, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Valid JSON that is not an object, such as "[1]" or "3", is refused like broken text.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // The error pointer may be null, as DecodeReply passes it.
        if (error) *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

}  // namespace

QByteArray EncodeRequest(const InstanceRequest& request) {
    QJsonObject object;
    switch (request.command) {
        case InstanceRequest::Command::Toggle:
            object.insert(kCommandKey, kToggle);
            break;
        case InstanceRequest::Command::Manage:
            object.insert(kCommandKey, kManage);
            break;
        case InstanceRequest::Command::Settings:
            object.insert(kCommandKey, kSettings);
            break;
        case InstanceRequest::Command::Search:
            object.insert(kCommandKey, kSearch);
            object.insert(kWordsKey, request.words);
            object.insert(kEngineKey, request.engine);
            break;
        case InstanceRequest::Command::Import:
            object.insert(kCommandKey, kImport);
            // Sources go out as a JSON array of strings, the form DecodeImport checks for.
            object.insert(kSourcesKey, QJsonArray::fromStringList(request.sources));
            object.insert(kDryRunKey, request.dryRun);
            object.insert(kRenameKey, request.rename);
            break;
    }
    return Line(object);
}

namespace {

std::optional<InstanceRequest> DecodeImport(const QJsonObject& object, QString* error) {
    InstanceRequest request{.command = InstanceRequest::Command::Import};
    const QJsonValue sources = object.value(kSourcesKey);
    const QJsonValue dryRun = object.value(kDryRunKey);
    const QJsonValue rename = object.value(kRenameKey);
    // A missing key reads as an undefined value, so each of the three fields must be present with
    // its JSON type.
    if (!sources.isArray() || !dryRun.isBool() || !rename.isBool()) {
        *error = QStringLiteral("an import needs its sources and its two switches");
        return std::nullopt;
    }
    for (const QJsonValue& source : sources.toArray()) {
        // A single empty or non-string source refuses the whole import.
        if (!source.isString() || source.toString().isEmpty()) {
            *error = QStringLiteral("an import's sources are texts");
            return std::nullopt;
        }
        request.sources << source.toString();
    }
    // An empty array passes the type check above but carries nothing to import.
    if (request.sources.isEmpty()) {
        *error = QStringLiteral("an import needs a source");
        return std::nullopt;
    }
    request.dryRun = dryRun.toBool();
    request.rename = rename.toBool();
    return request;
}

}  // namespace

QByteArray EncodeReply(const InstanceReply& reply) {
    QJsonObject object;
    object.insert(kOkKey, reply.ok);
    object.insert(kErrorKey, reply.error);
    // Output is left out when empty; DecodeReply reads a missing output back as empty text.
    if (!reply.output.isEmpty()) object.insert(kOutputKey, reply.output);
    return Line(object);
}

std::optional<InstanceRequest> DecodeRequest(const QByteArray& line, QString* error) {
    const std::optional<QJsonObject> object = ParseObject(line, error);
    if (!object) return std::nullopt;
    // A missing or non-string command reads as empty text, matches none of the names and ends as
    // an unknown command.
    const QString command = object->value(kCommandKey).toString();
    InstanceRequest request;
    // The commands without arguments.
    for (const auto& [name, kind] : {std::pair{kToggle, InstanceRequest::Command::Toggle},
                                     std::pair{kManage, InstanceRequest::Command::Manage},
                                     std::pair{kSettings, InstanceRequest::Command::Settings}}) {
        if (command == name) {
            request.command = kind;
            return request;
        }
    }
    // Import has its own decoder, which writes its own error text.
    if (command == kImport) return DecodeImport(*object, error);
    if (command != kSearch) {
        *error = QStringLiteral("unknown command");
        return std::nullopt;
    }
    const QJsonValue words = object->value(kWordsKey);
    const QJsonValue engine = object->value(kEngineKey);
    // Both fields are required as strings, though the engine may be empty.
    if (!words.isString() || !engine.isString()) {
        *error = QStringLiteral("a search needs the words and the engine as texts");
        return std::nullopt;
    }
    request.command = InstanceRequest::Command::Search;
    request.words = words.toString();
    request.engine = engine.toString();
    // Words of only whitespace, such as "  ", count as no words.
    if (request.words.trimmed().isEmpty()) {
        *error = QStringLiteral("a search needs words");
        return std::nullopt;
    }
    return request;
}

std::optional<InstanceReply> DecodeReply(const QByteArray& line) {
    const std::optional<QJsonObject> object = ParseObject(line, nullptr);
    if (!object) return std::nullopt;
    const QJsonValue ok = object->value(kOkKey);
    const QJsonValue error = object->value(kErrorKey);
    // Only some replies say something on the standard output.
    const QJsonValue output = object->value(kOutputKey);
    // Output may be absent or a string; any other JSON type refuses the reply.
    if (!ok.isBool() || !error.isString() || !(output.isUndefined() || output.isString()))
        return std::nullopt;
    // An absent output reads as empty text through toString.
    return InstanceReply{ok.toBool(), error.toString(), output.toString()};
}

InstanceLineReader::State InstanceLineReader::Add(const QByteArray& bytes) {
    // Complete and TooLong are final: later bytes are ignored until the reader is replaced, as
    // InstanceConnection::Reply does.
    if (state_ != State::Incomplete) return state_;
    const qsizetype end = bytes.indexOf('\n');
    // Bytes after the first line feed in this piece are dropped, so only one line is ever taken.
    line_ += end >= 0 ? bytes.left(end) : bytes;
    // The limit is checked on the gathered line without its line feed, also when this piece
    // completed it: with max_ 10, eleven bytes and a line feed give TooLong.
    if (line_.size() > max_) {
        // Clearing lets go of the bytes held, since a line that is too long is never used.
        line_.clear();
        state_ = State::TooLong;
    } else if (end >= 0) {
        state_ = State::Complete;
    }
    return state_;
}

}  // namespace kv
