#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// An INI text read and written the way the classic profile functions do it: sections and keys
// keep the order of their first appearance, names compare without case, values are trimmed and
// read up to 255 characters, lines end with CR LF.
class IniText {
public:
    IniText() = default;
    explicit IniText(const QString& text);

    // The value, or `defaultValue` when the section or key is missing.
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Replaces the key's value in place, or adds the key at the end of its section (and the
    // section at the end of the text).
    void WriteString(const QString& section, const QString& key, const QString& value);

    QString Text() const;

private:
    qsizetype FindSection(const QString& section) const;
    qsizetype FindKey(qsizetype sectionLine, const QString& key) const;

    QStringList lines_;
};

// The number at the start of `value` (after blanks), rounded half to even to a whole 32-bit
// number; 0 when the text does not begin with a number or the number does not fit.
qint32 ParseIniNumber(const QString& value);

qint32 ReadIniNumber(const IniText& ini, const QString& section, const QString& key,
                     qint32 defaultValue);
// Writes the decimal value with its sign.
void WriteIniNumber(IniText& ini, const QString& section, const QString& key, qint32 value);

}  // namespace kv
