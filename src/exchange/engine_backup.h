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

struct EngineBackup {
    // Why the backup cannot be restored, in words for the user; empty when it can.
    QString problem{};
    // The engines with their Orders; their IDs are 0.
    std::vector<EngineRecord> engines{};
};
// Reads a backup; a damaged or foreign document gives no engines and a problem.
EngineBackup ReadEngineBackupDocument(const QByteArray& document);
EngineBackup ReadEngineBackupFile(const QString& path);

// Every engine with all its fields, in the order of the lists; nothing when one cannot be read
// (the catalogue's LastError tells why).
std::optional<std::vector<EngineRecord>> ReadAllEngines(EngineCatalogue& catalogue);

// Writes every engine of the catalogue to `path`, beside it first and then moved over it whole,
// so an old backup at `path` stays whole when writing fails. The reason when it fails, else
// empty.
QString WriteEngineBackupFile(EngineCatalogue& catalogue, const QString& path);

// Replaces every engine of the catalogue with those of the backup, in one transaction. The
// reason when nothing was changed, else empty.
QString RestoreEngineBackup(EngineCatalogue& catalogue, const EngineBackup& backup);
QString RestoreEngineBackupFile(EngineCatalogue& catalogue, const QString& path);

}  // namespace kv
