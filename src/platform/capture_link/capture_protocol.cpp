/*
 * Converts Message values to and from one-line JSON. A table gives each message type its wire name
 * and a bit mask of the fields it carries. Encoding writes only those fields. Decoding requires
 * each of them with the right JSON kind and ignores any others.
 */
#include "platform/capture_link/capture_protocol.h"

#include "platform/capture_link/capture_log.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <utility>

namespace kv::capture {
namespace {

// Bit flags, one per Message field, combined in TypeInfo::fields.
enum Field : unsigned {
    kToken = 1u << 0,
    kId = 1u << 1,
    kName = 1u << 2,
    kData1 = 1u << 3,
    kData2 = 1u << 4,
    kPost = 1u << 5,
    kIcon = 1u << 6,
    kText = 1u << 7,
    kOk = 1u << 8,
};

struct TypeInfo {
    MessageType type;
    const char* name;
    unsigned fields;
};

// Ties each MessageType to its wire name and field mask; both lookups below search it linearly.
constexpr std::array kTypes{
    TypeInfo{MessageType::Hello, "hello", kToken},
    TypeInfo{MessageType::Add, "add", 0},
    TypeInfo{MessageType::Edit, "edit", kId | kName | kData2 | kIcon},
    TypeInfo{MessageType::Status, "status", kText},
    TypeInfo{MessageType::Saved, "saved", kOk | kText},
    TypeInfo{MessageType::Quit, "quit", 0},
    TypeInfo{MessageType::Save, "save", kId | kName | kData1 | kData2 | kPost | kIcon},
    TypeInfo{MessageType::Closed, "closed", 0},
    TypeInfo{MessageType::Report, "report", kText},
    TypeInfo{MessageType::Help, "help", 0},
};

const TypeInfo* InfoOf(MessageType type) {
    for (const TypeInfo& info : kTypes)
        if (info.type == type) return &info;
    return nullptr;
}

const TypeInfo* InfoNamed(const QString& name) {
    for (const TypeInfo& info : kTypes)
        if (name == QLatin1String(info.name)) return &info;
    return nullptr;
}

// Succeeds only for a JSON string; a missing key or a number leaves *out untouched and returns
// false.
bool ReadText(const QJsonObject& object, const char* key, QString* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return false;
    *out = value.toString();
    return true;
}

}  // namespace

QByteArray EncodeMessage(const Message& message) {
    const TypeInfo* info = InfoOf(message.type);
    QJsonObject object;
    object.insert(QStringLiteral("type"), QLatin1String(info->name));
    const std::pair<unsigned, std::pair<const char*, QJsonValue>> fields[] = {
        {kToken, {"token", message.token}}, {kId, {"id", message.id}},
        {kName, {"name", message.name}},    {kData1, {"data1", message.data1}},
        {kData2, {"data2", message.data2}}, {kPost, {"post", message.post}},
        {kIcon, {"icon", message.icon}},    {kText, {"text", message.text}},
        {kOk, {"ok", message.ok}},
    };
    for (const auto& [flag, field] : fields)
        if (info->fields & flag) object.insert(QLatin1String(field.first), field.second);
    // Compact JSON escapes any line feed inside strings, so the appended '\n' is the only one and
    // marks the end of the line. For example, a Saved message carries type, ok and text and
    // nothing else.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<Message> DecodeMessage(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcCapture) << "message is not a JSON object:" << error.errorString();
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A missing or non-string type reads as an empty name, which no table entry has, so the
    // message is rejected as unknown.
    const TypeInfo* info = InfoNamed(object.value(QStringLiteral("type")).toString());
    if (!info) {
        qCWarning(lcCapture) << "message of unknown type" << object.value(QStringLiteral("type"));
        return std::nullopt;
    }
    Message message;
    message.type = info->type;
    // Every required field is checked, not only those up to the first failure; valid ends false if
    // any one fails.
    bool valid = true;
    if (info->fields & kToken) valid &= ReadText(object, "token", &message.token);
    if (info->fields & kName) valid &= ReadText(object, "name", &message.name);
    if (info->fields & kData1) valid &= ReadText(object, "data1", &message.data1);
    if (info->fields & kData2) valid &= ReadText(object, "data2", &message.data2);
    if (info->fields & kIcon) valid &= ReadText(object, "icon", &message.icon);
    if (info->fields & kText) valid &= ReadText(object, "text", &message.text);
    if (info->fields & kId) {
        const QJsonValue id = object.value(QStringLiteral("id"));
        // Engine IDs are positive; 0 stands for "a new engine".
        const double number = id.toDouble(-1);
        // The range test comes before the cast, so the cast only sees values that fit in int. The
        // equality then rejects fractions: 7.0 gives 7, while 2.5 casts to 2 and fails.
        const bool whole = id.isDouble() && number >= 0 && number <= 2147483647.0 &&
                           number == static_cast<int>(number);
        valid &= whole;
        if (whole) message.id = static_cast<int>(number);
    }
    if (info->fields & kPost) {
        // The flag is stored even when it is not a bool, but valid then discards the whole
        // message.
        valid &= object.value(QStringLiteral("post")).isBool();
        message.post = object.value(QStringLiteral("post")).toBool();
    }
    if (info->fields & kOk) {
        valid &= object.value(QStringLiteral("ok")).isBool();
        message.ok = object.value(QStringLiteral("ok")).toBool();
    }
    if (!valid) {
        qCWarning(lcCapture) << "message" << info->name
                             << "lacks a field or has one of the wrong kind";
        return std::nullopt;
    }
    return message;
}

}  // namespace kv::capture
