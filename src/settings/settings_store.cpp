#include "settings/settings_store.h"

#include "settings/ini_text.h"
#include "settings/settings_log.h"
#include "settings/show_help_flag.h"
#include "store/engine_store.h"

#include <QDir>

namespace kv {
namespace {

// Sections and keys in the order the text keeps them.
struct NumberField {
    const char* section;
    const char* key;
    int SettingsRecord::*number = nullptr;
    bool SettingsRecord::*flag = nullptr;
};

constexpr NumberField kFields[] = {
    {"Positions", "frmSearchPosition", &SettingsRecord::frmSearchPosition},
    {"Positions", "frmSearchLeft", &SettingsRecord::frmSearchLeft},
    {"Positions", "frmSearchTop", &SettingsRecord::frmSearchTop},
    {"Metrics", "frmSearchWidth", &SettingsRecord::frmSearchWidth},
    {"frmSearch", "Dockable", nullptr, &SettingsRecord::Dockable},
    {"frmSearch", "frmSearchAutoPaste", nullptr, &SettingsRecord::frmSearchAutoPaste},
    {"Metrics", "frmEnginesWidth", &SettingsRecord::frmEnginesWidth},
    {"Metrics", "frmEnginesHeight", &SettingsRecord::frmEnginesHeight},
    {"Hotkey", "Enabled", nullptr, &SettingsRecord::HotkeyEnabled},
    {"Hotkey", "Modifiers", &SettingsRecord::HotkeyModifiers},
    {"Hotkey", "VirtualKey", &SettingsRecord::HotkeyVirtualKey},
};

}  // namespace

SettingsStore::SettingsStore(EngineStore& store, SettingsRecord& record, QString userConfigFile)
    : store_(store), record_(record), userConfigFile_(std::move(userConfigFile)) {}

void SettingsStore::Attach() {
    store_.SetSettingsHooks([this] { LoadSettings(); }, [this] { SaveSettings(); });
}

QString SettingsStore::SettingsText(const SettingsRecord& record) {
    IniText ini;
    for (const NumberField& field : kFields) {
        const int value = field.number ? record.*field.number : (record.*field.flag ? 1 : 0);
        WriteIniNumber(ini, QLatin1String(field.section), QLatin1String(field.key), value);
    }
    return ini.Text();
}

void SettingsStore::ReadSettingsText(const QString& text, SettingsRecord& record) {
    const IniText ini(text);
    const SettingsRecord defaults;
    for (const NumberField& field : kFields) {
        const int fallback = field.number ? defaults.*field.number : (defaults.*field.flag ? 1 : 0);
        const int value =
            ReadIniNumber(ini, QLatin1String(field.section), QLatin1String(field.key), fallback);
        if (field.number) {
            record.*field.number = value;
        } else {
            record.*field.flag = value != 0;
        }
    }
}

void SettingsStore::LoadSettings() {
    ReadSettingsText(store_.ReadSettingsText(), record_);
    record_.frmWebBrowserShowHelp = ReadShowHelp();
}

bool SettingsStore::SaveSettings() {
    const bool helpWritten = WriteShowHelp(record_.frmWebBrowserShowHelp);
    const QString text = SettingsText(record_);
    // Dragging the search window saves on every move; an unchanged text costs no write.
    if (text == store_.ReadSettingsText()) return helpWritten;
    return store_.WriteSettingsText(text) && helpWritten;
}

bool SettingsStore::ReadShowHelp() {
    const ShowHelpFlag flag = ReadShowHelpFlag(userConfigFile_);
    // Only a value written exactly as we write it spares the next save its write.
    storedShowHelp_ = flag.written;
    return flag.show;
}

bool SettingsStore::WriteShowHelp(bool value) {
    // The capture browser, a process of its own, clears the flag in the file once it has shown
    // its help: a flag changed there since this process read or wrote it is the newer one.
    const ShowHelpFlag onDisk = ReadShowHelpFlag(userConfigFile_);
    if (onDisk.written && onDisk.written != storedShowHelp_) {
        storedShowHelp_ = onDisk.written;
        record_.frmWebBrowserShowHelp = onDisk.show;
        value = onDisk.show;
    }
    if (storedShowHelp_ == value) return true;
    if (WriteShowHelpFlag(userConfigFile_, value)) {
        storedShowHelp_ = value;
        store_.WriteFailures().Succeeded(userConfigFile_);
        return true;
    }
    store_.WriteFailures().Failed(userConfigFile_,
                                  QStringLiteral("its settings file %1 could not be written")
                                      .arg(QDir::toNativeSeparators(userConfigFile_)));
    return false;
}

}  // namespace kv
