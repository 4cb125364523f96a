#pragma once

#include <QString>
#include <QVector>

namespace kv {

// An engine's form data: an ordered list of name/value pairs that serialises to one Base64
// text. Serialised layout (little-endian int32): pair count, then for each pair the name's
// byte length, the name's UTF-8 bytes, the value's byte length and the value's bytes.
class cData {
public:
    struct Pair {
        QString Name;
        QString Value;
    };

    // The value of the pair named exactly `name`, or `defaultValue` when there is none.
    QString GetData(const QString& name, const QString& defaultValue = QString()) const;
    // Changes the value of an existing pair in place, or appends a new pair.
    void SetData(const QString& name, const QString& value);

    // The Base64 text of the serialised bag; empty for an empty bag.
    QString Data() const;
    // Replaces every pair with those decoded from `text`. Text that is not Base64, holds a
    // count below 1, or whose lengths are negative or run past the end gives an empty bag.
    void Data(const QString& text);

    const QVector<Pair>& Pairs() const { return pairs_; }

private:
    QVector<Pair> pairs_;
};

// Key of the character set a captured page sent its form in. Engines captured before it was
// recorded have none and are UTF-8.
inline constexpr char kCharsetKey[] = "Charset";

// The store keeps a bag's Data() Base64-encoded once more.
QString EncodeFormData(const cData& bag);
cData DecodeFormData(const QString& storedText);

}  // namespace kv
