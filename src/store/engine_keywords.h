#pragma once

#include <QString>
#include <QStringList>

// An engine's keywords: short words a user types before the search words to pick the engine
// ("w cats"). They live in the engine's property bag, so stores written before keywords existed
// read as engines without any.
namespace kv {

inline constexpr char kKeywordsKey[] = "Keywords";

// The keywords as they are kept: lower-case, without blanks, each once, in the order given.
QStringList NormalKeywords(const QStringList& keywords);
// The keywords of an engine, from its stored property bag (data2).
QStringList EngineKeywords(const QString& data2);
// The stored property bag with the keywords replaced (none: the key is removed from use).
QString WithEngineKeywords(const QString& data2, const QStringList& keywords);

}  // namespace kv
