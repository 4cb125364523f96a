/*
 * Serialises cData's name/value pairs to length-prefixed UTF-8 bytes wrapped in Base64, and parses
 * them back through a Reader that checks each field's bounds before its cursor moves. Data(text)
 * decodes into a scratch vector and assigns it only once every pair was read, so a truncated or
 * malformed text leaves the bag empty rather than half filled. EncodeFormData and DecodeFormData
 * put a second Base64 layer around Data() for the store.
 */
#include "store/property_bag.h"

#include "store/base64.h"

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace kv {
namespace {

void AppendInt32(QByteArray& out, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void AppendString(QByteArray& out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    AppendInt32(out, static_cast<qint32>(bytes.size()));
    out.append(bytes);
}

// Reads the serialised form with bounds checks on every field.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    std::optional<qint32> Int32() {
        // bytes_.size() - pos_ is the count of unread bytes; with fewer than 4 left nothing is
        // read and pos_ stays where it was.
        if (bytes_.size() - pos_ < 4) return std::nullopt;
        const qint32 value = qFromLittleEndian<qint32>(bytes_.constData() + pos_);
        pos_ += 4;
        return value;
    }

    std::optional<QString> String() {
        const auto length = Int32();
        // A negative length is refused before the size comparison, because the unread count is
        // larger than any negative number and would let it pass.
        if (!length || *length < 0 || bytes_.size() - pos_ < *length) return std::nullopt;
        const QString text = QString::fromUtf8(bytes_.constData() + pos_, *length);
        pos_ += *length;
        return text;
    }

private:
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

}  // namespace

QString cData::GetData(const QString& name, const QString& defaultValue) const {
    for (const Pair& pair : pairs_) {
        if (pair.Name == name) return pair.Value;
    }
    return defaultValue;
}

void cData::SetData(const QString& name, const QString& value) {
    // Names are compared exactly, so "charset" and "Charset" are two pairs; when a decoded text
    // repeats a name, GetData and SetData both act on its first occurrence only.
    for (Pair& pair : pairs_) {
        if (pair.Name == name) {
            pair.Value = value;
            return;
        }
    }
    pairs_.append({name, value});
}

QString cData::Data() const {
    if (pairs_.isEmpty()) return {};
    QByteArray out;
    AppendInt32(out, static_cast<qint32>(pairs_.size()));
    for (const Pair& pair : pairs_) {
        AppendString(out, pair.Name);
        AppendString(out, pair.Value);
    }
    return QString::fromLatin1(Base64Encode(out));
}

void cData::Data(const QString& text) {
    pairs_.clear();
    const QByteArray bytes = Base64Decode(text.toLatin1());
    // A count alone takes 4 bytes, so anything shorter gives an empty bag at once.
    if (bytes.size() < 5) return;
    Reader reader(bytes);
    const auto count = reader.Int32();
    if (!count || *count <= 0) return;
    QVector<Pair> pairs;
    // Example: with a count of 2, if the third length runs past the end, the return leaves pairs_
    // empty as cleared above, and the first pair is dropped as well.
    for (qint32 i = 0; i < *count; ++i) {
        auto name = reader.String();
        if (!name) return;
        auto value = reader.String();
        if (!value) return;
        pairs.append({*std::move(name), *std::move(value)});
    }
    pairs_ = std::move(pairs);
}

QString EncodeFormData(const cData& bag) {
    return Base64EncodeText(bag.Data());
}

cData DecodeFormData(const QString& storedText) {
    cData bag;
    bag.Data(Base64DecodeText(storedText));
    return bag;
}

}  // namespace kv
