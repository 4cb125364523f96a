#pragma once

#include "settings/settings_record.h"

#include <QString>

#include <optional>

namespace kv {

class EngineStore;

// Moves the settings record to and from its stored forms: an INI text in the engine store's
// settings row, and one value in the per-user config file.
class SettingsStore {
public:
    SettingsStore(EngineStore& store, SettingsRecord& record, QString userConfigFile);

    void LoadSettings();
    // False when the store refused the new text (the old text then stays) or the config file
    // could not be written. Every failure is logged and the store's WriteFailures() tells the
    // user, so a caller has nothing more to do with the result than to test it if it must.
    bool SaveSettings();

    // Hooks this object into the store's open and close.
    void Attach();

    static QString SettingsText(const SettingsRecord& record);
    static void ReadSettingsText(const QString& text, SettingsRecord& record);

private:
    bool ReadShowHelp();
    bool WriteShowHelp(bool value);

    EngineStore& store_;
    SettingsRecord& record_;
    QString userConfigFile_;
    std::optional<bool> storedShowHelp_;
};

}  // namespace kv
