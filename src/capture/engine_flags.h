#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The web engine's Chromium flags, as the engine reads them from QTWEBENGINE_CHROMIUM_FLAGS:
// split at blanks, a double quote starting or ending a stretch that keeps its blanks.
namespace kv::engine_flags {

QStringList Split(const QString& text);
// Flags with blanks are quoted whole.
QString Join(const QStringList& flags);
// Removes every "--name=value" and "--name" flag; the last value, or empty.
QString Take(QStringList& flags, const QString& name);
// Adds a feature to the flags' one "--disable-features=" list.
void DisableFeature(QStringList& flags, const QString& feature);

}  // namespace kv::engine_flags
