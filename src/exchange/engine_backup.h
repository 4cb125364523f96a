#pragma once

#include "store/engine_catalogue.h"

#include <QByteArray>
#include <QString>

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

// Writes every engine of the catalogue to `path`, beside it first and then moved over it whole,
// so an old backup at `path` stays whole when writing fails. The reason when it fails, else
// empty.
QString WriteEngineBackupFile(EngineCatalogue& catalogue, const QString& path);

// Replaces every engine of the catalogue with those of the backup at `path`, in one
// transaction. The reason when nothing was changed, else empty.
QString RestoreEngineBackupFile(EngineCatalogue& catalogue, const QString& path);

}  // namespace kv
