#pragma once

#include "store/engine_catalogue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A backup of every engine in one file, so a user can move to another machine or undo a bad
// day without losing a single field. The file is JSON:
//   {"format": "Korvalen engine backup", "version": 1,
//    "engines": [{"name", "data1", "data2", "postMethod", "icon", "order"}, ...]}
// with every text exactly as the store holds it.
namespace kv {

// Backups larger than this are refused unread.
inline constexpr qint64 kMaxEngineBackupBytes = 64 * 1024 * 1024;

QByteArray EngineBackupDocument(const std::vector<EngineRecord>& engines);

// Reads a backup: its engines with their Orders (their IDs are 0). Nothing, with the reason in
// words for the user in *error, for a damaged or foreign document.
[[nodiscard]] std::optional<std::vector<EngineRecord>> ReadEngineBackupDocument(
    const QByteArray& document, QString* error);
[[nodiscard]] std::optional<std::vector<EngineRecord>> ReadEngineBackupFile(const QString& path,
                                                                            QString* error);

// Every engine with all its fields, in the order of the lists; nothing when one cannot be read
// (the catalogue's LastError tells why).
[[nodiscard]] std::optional<std::vector<EngineRecord>> ReadAllEngines(EngineCatalogue& catalogue);

// Writes every engine of the catalogue to `path`, beside it first and then moved over it whole,
// so an old backup at `path` stays whole when writing fails. False, with the reason in *error,
// when it fails.
[[nodiscard]] bool WriteEngineBackupFile(EngineCatalogue& catalogue, const QString& path,
                                         QString* error);

// Replaces every engine of the catalogue with `engines`, in one transaction. False, with the
// reason in *error, when nothing was changed.
[[nodiscard]] bool RestoreEngineBackup(EngineCatalogue& catalogue,
                                       const std::vector<EngineRecord>& engines, QString* error);
[[nodiscard]] bool RestoreEngineBackupFile(EngineCatalogue& catalogue, const QString& path,
                                           QString* error);

}  // namespace kv
