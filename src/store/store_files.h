#pragma once

#include "store/store_error.h"

#include <QString>

// The files around the store: a new store is built in a file of its own beside the final name
// and renamed into place, so that the store file is always whole or absent.
namespace kv {

// The file `path` names once symbolic links are followed, even when the last one leads
// nowhere yet; `path` itself when it is no link. A store reached through a link stays the
// user's file: it is written where the link points.
QString LinkTarget(const QString& path);

// Creates a new, empty file beside `storePath` whose name marks it as one of ours
// ("Data.kvd.kvnew-" and six characters), with the mode a new file gets (0644 less the
// umask). Returns its path, or an empty text with `error` set.
[[nodiscard]] QString NewFileBeside(const QString& storePath, StoreError& error);

// Makes `built` the file at `storePath` by one rename, after it is on disk: it takes over the
// mode of the file it replaces, and journals left by the replaced file are removed first so
// that they are never applied to the new one. The folder is synced after the rename.
[[nodiscard]] bool RenameIntoPlace(const QString& built, const QString& storePath,
                                   StoreError& error);

// Removes a file and any journal SQLite left beside it.
void RemoveWithJournals(const QString& path);

// Removes what earlier runs left beside the store when they were stopped half-way: files
// made by NewFileBeside, and the "$KV??????.tmp" copies that compaction once made, each with
// its journals. Nothing else in the folder is touched. Returns how many files went.
int RemoveStoreLeftovers(const QString& storePath);

}  // namespace kv
