#pragma once

#include <QString>

// Folders that only this user may enter, for files that others must neither read nor plant.
namespace kv {

// True when the path names a folder (links followed) that belongs to this user and that
// nobody else may write into.
bool IsOwnFolder(const QString& path);

// parent/name, made with mode 0700 when missing. An existing entry is used only when it is a
// real folder (not a link) that belongs to this user; its mode is narrowed to 0700. Empty,
// with the reason logged, when no such folder can be had.
QString PrivateFolder(const QString& parent, const QString& name);

}  // namespace kv
