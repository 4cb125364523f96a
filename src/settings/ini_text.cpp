/*
 * Parses INI text into a list of lines and reads or rewrites single values in place, leaving every
 * other line as it was. Section and key lookups are linear scans. A section runs from its header
 * to the next line that starts with "[", and the first matching header and the first matching key
 * win. Numbers are stored as text and parsed leniently from the start of the value.
 */
#include "settings/ini_text.h"

#include <cmath>
#include <limits>

namespace kv {
namespace {

// Every value read is cut to this many characters, and so is every default that gets returned.
constexpr int kMaxValueLength = 255;

// The settings text is read while the store opens, at every start: plain loops here keep the
// regular expression engine (and its compiler) out of the start-up.
bool IsAsciiSpace(QChar c) {
    // The range from tab through carriage return also takes in line feed, vertical tab and form
    // feed.
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype SkipDigits(const QString& text, qsizetype at) {
    while (at < text.size() && IsAsciiDigit(text[at])) ++at;
    return at;
}

// The number at the start of `value` after blanks: a sign, digits with an optional point and
// fraction (or a point and a fraction), an optional exponent with digits. Empty if none.
QStringView LeadingNumber(const QString& value) {
    // For "  -12.5e3x" the blanks are skipped, then the sign, "12", ".5" and "e3" are taken,
    // giving "-12.5e3". ".5" and "5." pass but "." alone does not, and "3e" stops at "3" because
    // an exponent needs digits.
    qsizetype at = 0;
    while (at < value.size() && IsAsciiSpace(value[at])) ++at;
    const qsizetype start = at;
    if (at < value.size() && (value[at] == QLatin1Char('+') || value[at] == QLatin1Char('-'))) ++at;
    const qsizetype digits = at;
    at = SkipDigits(value, at);
    const bool whole = at > digits;
    if (at < value.size() && value[at] == QLatin1Char('.')) {
        const qsizetype fraction = SkipDigits(value, at + 1);
        if (!whole && fraction == at + 1) return {};
        at = fraction;
    } else if (!whole) {
        return {};
    }
    if (at < value.size() && (value[at] == QLatin1Char('e') || value[at] == QLatin1Char('E'))) {
        qsizetype exponent = at + 1;
        if (exponent < value.size() &&
            (value[exponent] == QLatin1Char('+') || value[exponent] == QLatin1Char('-'))) {
            ++exponent;
        }
        const qsizetype end = SkipDigits(value, exponent);
        if (end > exponent) at = end;
    }
    return QStringView(value).mid(start, at - start);
}

bool IsSectionLine(const QString& line) {
    return line.trimmed().startsWith(QLatin1Char('['));
}

QString SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    const qsizetype end = trimmed.indexOf(QLatin1Char(']'));
    // With no "]" the rest of the line is the name, so "[ Main" and "[ Main ]" both give "Main".
    return (end < 0 ? trimmed.mid(1) : trimmed.mid(1, end - 1)).trimmed();
}

QString KeyName(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

}  // namespace

IniText::IniText(const QString& text) {
    // Lines end in CR LF, LF or CR alone.
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != QLatin1Char('\r') && text[at] != QLatin1Char('\n')) continue;
        lines_.append(text.mid(start, at - start));
        if (text[at] == QLatin1Char('\r') && at + 1 < text.size() &&
            text[at + 1] == QLatin1Char('\n')) {
            ++at;
        }
        start = at + 1;
    }
    lines_.append(text.mid(start));
    // One trailing empty line, left by a final line break, is dropped so that Text() adds no blank
    // line: "a\r\nb\n" reads as two lines.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

qsizetype IniText::FindSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (IsSectionLine(lines_[i]) &&
            SectionName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

qsizetype IniText::FindKey(qsizetype sectionLine, const QString& key) const {
    // Stops at the next section header, so keys of later sections never match.
    for (qsizetype i = sectionLine + 1; i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
        if (KeyName(lines_[i]).compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString IniText::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const qsizetype sectionLine = FindSection(section);
    const qsizetype keyLine = sectionLine < 0 ? -1 : FindKey(sectionLine, key);
    if (keyLine < 0) return defaultValue.left(kMaxValueLength);
    const QString& line = lines_[keyLine];
    // Takes everything after the first "=", so a value may contain "="; matching outer quotes are
    // then stripped, so 'abc' gives abc while a lone quote stays.
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value.left(kMaxValueLength);
}

void IniText::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionLine = FindSection(section);
    if (sectionLine < 0) {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(entry);
        return;
    }
    const qsizetype keyLine = FindKey(sectionLine, key);
    if (keyLine >= 0) {
        lines_[keyLine] = entry;
        return;
    }
    // After the section's last non-blank line, so blank lines between sections stay put.
    qsizetype insertAt = sectionLine + 1;
    // For the lines [A], x=1, a blank line and [B], writing y to A inserts it after x=1 and before
    // the blank line.
    for (qsizetype i = sectionLine + 1; i < lines_.size() && !IsSectionLine(lines_[i]); ++i) {
        if (!lines_[i].trimmed().isEmpty()) insertAt = i + 1;
    }
    lines_.insert(insertAt, entry);
}

QString IniText::Text() const {
    QString text;
    // The last line ends with CR LF too; a text with no lines gives an empty string.
    for (const QString& line : lines_) text += line + QStringLiteral("\r\n");
    return text;
}

qint32 ParseIniNumber(const QString& value) {
    const QStringView text = LeadingNumber(value);
    if (text.isEmpty()) return 0;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return 0;
    const double rounded = std::nearbyint(number);  // the default rounding mode: half to even
    // 2.5 gives 2 and 3.5 gives 4; "1e10" parses but does not fit, so it gives 0, as "abc" does.
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max()) {
        return 0;
    }
    return static_cast<qint32>(rounded);
}

qint32 ReadIniNumber(const IniText& ini, const QString& section, const QString& key,
                     qint32 defaultValue) {
    // The default goes in as its decimal text, so a missing key gives it back unchanged; a value
    // that is present but not a number gives 0, not the default.
    return ParseIniNumber(ini.ReadString(section, key, QString::number(defaultValue)));
}

void WriteIniNumber(IniText& ini, const QString& section, const QString& key, qint32 value) {
    ini.WriteString(section, key, QString::number(value));
}

}  // namespace kv
