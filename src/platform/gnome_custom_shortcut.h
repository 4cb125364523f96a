#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// The program's own entry among GNOME's custom keyboard shortcuts, written through the
// gsettings tool (so the program needs no GLib): a path of its own in the media-keys
// "custom-keybindings" list, with name, command and binding in the relocatable
// custom-keybinding schema at that path. Other entries in the list are left as they are.
struct GnomeShortcut {
    QString name;
    QString command;
    QString accelerator;  // "<Control><Alt>a"
};

// The path the entry lives at.
QString GnomeShortcutPath();

// False, with the reason in *error and the log, when gsettings could not read or write.
[[nodiscard]] bool InstallGnomeShortcut(const GnomeShortcut& shortcut, QString* error);
[[nodiscard]] bool RemoveGnomeShortcut(QString* error);
// Whether the entry is in the list; nothing when gsettings could not be read.
std::optional<bool> GnomeShortcutInstalled();

// GVariant text of a string array, as gsettings prints and reads it ("['a', 'b']",
// "@as []"). Parsing fails on anything else.
[[nodiscard]] std::optional<QStringList> ParseGVariantStringArray(const QString& text);
QString FormatGVariantStringArray(const QStringList& items);

}  // namespace kv
