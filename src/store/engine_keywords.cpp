/*
 * Reads and writes the blank-separated keyword list kept under the Keywords entry of an engine's
 * encoded property bag, normalising it on both paths.
 */
#include "store/engine_keywords.h"

#include "store/property_bag.h"

namespace kv {

QStringList NormalKeywords(const QStringList& keywords) {
    QStringList kept;
    for (const QString& keyword : keywords) {
        // A blank inside would make the keyword two words, which the strip never matches.
        for (const QString& word :
             keyword.simplified().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Duplicates are dropped after lowering, so "W w" keeps one "w", in the order first
            // seen.
            if (!kept.contains(word)) kept.append(word);
        }
    }
    return kept;
}

QStringList EngineKeywords(const QString& data2) {
    return NormalKeywords(
        DecodeFormData(data2).GetData(QLatin1String(kKeywordsKey)).split(QLatin1Char(' ')));
}

QString WithEngineKeywords(const QString& data2, const QStringList& keywords) {
    cData bag = DecodeFormData(data2);
    // An empty list stores an empty string under the key.
    bag.SetData(QLatin1String(kKeywordsKey), NormalKeywords(keywords).join(QLatin1Char(' ')));
    return EncodeFormData(bag);
}

}  // namespace kv
