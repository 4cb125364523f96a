/*
 * Makes the random text a capture types into a page's search field, and learns a search template
 * from the address the page then goes to. Random() draws five distinct words and Text() joins them
 * with the four separators. LearnSearchAddress finds the words in order in that address, reads
 * what the page put between them to choose a keyword encoding style and a character set, and swaps
 * the typed span for the query placeholder.
 */
#include "search/capture_probe.h"

#include "search/charset_text.h"
#include "search/keyword_encoding.h"
#include "search/search_dispatch.h"
#include "search/search_log.h"

#include <QRandomGenerator>

namespace kv {
namespace {

// Five words give exactly four gaps, one per separator; LearnSearchAddress reads the gaps at
// positions 0 to 3.
constexpr int kWords = 5;
constexpr int kWordLength = 8;
// What stands between the words, in order.
const QString kSeparators[kWords - 1] = {QStringLiteral(" "), QStringLiteral("&"),
                                         QStringLiteral("/"), QString(QChar(0xE9))};

QString RandomWord() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString word;
    // A letter first: some pages treat a leading digit as a number.
    word += QLatin1Char(letters[QRandomGenerator::system()->bounded(26)]);
    while (word.size() < kWordLength)
        word += QLatin1Char(letters[QRandomGenerator::system()->bounded(36)]);
    return word;
}

enum class Seen { Plus, Percent, Raw, Other };

// Sorts one gap as the separator's percent encoding (hex in either case), the separator as it is,
// a "+", or anything else; for a blank, "%20" is Percent, " " is Raw and "+" is Plus.
Seen Classify(const QString& between, const QString& encoded, const QString& raw) {
    if (between.compare(encoded, Qt::CaseInsensitive) == 0) return Seen::Percent;
    if (between == raw) return Seen::Raw;
    if (between == u"+") return Seen::Plus;
    return Seen::Other;
}

}  // namespace

CaptureProbe CaptureProbe::Random() {
    CaptureProbe probe;
    // A duplicate is drawn again, so each word marks a place of its own in the address.
    while (probe.words.size() < kWords) {
        const QString word = RandomWord();
        if (!probe.words.contains(word)) probe.words.append(word);
    }
    return probe;
}

QString CaptureProbe::Text() const {
    QString text;
    for (int i = 0; i < words.size(); ++i) {
        // The bound keeps the separator index inside the array even when words holds more than
        // five entries.
        if (i > 0 && i - 1 < kWords - 1) text += kSeparators[i - 1];
        text += words.at(i);
    }
    return text;
}

bool CaptureProbe::IsIn(QStringView text) const {
    for (const QString& word : words)
        if (text.contains(word, Qt::CaseInsensitive)) return true;
    return false;
}

std::optional<LearnedAddress> LearnSearchAddress(const QString& address, const CaptureProbe& probe,
                                                 const QString& pageCharset, QString* error) {
    const auto fail = [&](const QString& reason) -> std::optional<LearnedAddress> {
        if (error != nullptr) *error = reason;
        return std::nullopt;
    };
    // Exactly five words guarantee the four gaps read below.
    if (probe.words.size() != kWords) return fail(QStringLiteral("no words were typed"));
    // Each word after the one before it; what lies between is the page's encoding of the
    // separator.
    qsizetype start = -1;
    qsizetype end = 0;
    QStringList between;
    for (const QString& word : probe.words) {
        // Each search starts where the previous word ended, so the words must come in order; a gap
        // is the text from one word's end to the next word's start.
        const qsizetype at = address.indexOf(word, end, Qt::CaseInsensitive);
        if (at < 0) {
            return fail(start < 0 ? QStringLiteral("the address holds none of the typed words")
                                  : QStringLiteral("the address holds only part of the typed "
                                                   "words"));
        }
        if (start < 0)
            start = at;
        else
            between.append(address.mid(end, at - end));
        end = at + word.size();
    }
    const QString typed = address.mid(start, end - start);

    const Seen blank = Classify(between.at(0), QStringLiteral("%20"), QStringLiteral(" "));
    const Seen amp = Classify(between.at(1), QStringLiteral("%26"), QStringLiteral("&"));
    const Seen slash = Classify(between.at(2), QStringLiteral("%2F"), QStringLiteral("/"));
    LearnedAddress learned;
    // Example: "w1+w2%26w3%2Fw4%C3%A9w5" has a Plus blank, so the form style; otherwise a raw "&"
    // or "/" picks the address style, and anything else the component style.
    if (blank == Seen::Plus)
        learned.encoding = QLatin1String(kFormEncoding);
    else if (amp == Seen::Raw || slash == Seen::Raw)
        learned.encoding = QLatin1String(kAddressEncoding);
    else
        learned.encoding = QLatin1String(kComponentEncoding);
    if (blank == Seen::Other || amp == Seen::Other || slash == Seen::Other) {
        qCInfo(lcSearch) << "the page encodes the typed text its own way:" << between
                         << "- sending keywords in the style" << learned.encoding;
    }

    // "é" in UTF-8, or in the page's own character set (a reference where it lacks the letter).
    const QByteArray accent = QByteArray::fromPercentEncoding(between.at(3).toLatin1());
    const QString e(QChar(0xE9));
    if (accent == EncodeInCharset(e, QString())) {
        learned.charset = QStringLiteral("UTF-8");
    } else if (accent == EncodeInCharset(e, pageCharset)) {
        learned.charset = pageCharset;
    } else {
        qCInfo(lcSearch) << "the page encodes text outside ASCII its own way:" << between.at(3)
                         << "- sending it as UTF-8";
        learned.charset = QStringLiteral("UTF-8");
    }

    // A page may put the words in more than one place (the query and a field of its own).
    learned.searchTemplate = address;
    // Every copy of the typed span is replaced, not only the first.
    learned.searchTemplate.replace(typed, QLatin1String(kQueryPlaceholder));
    return learned;
}

}  // namespace kv
