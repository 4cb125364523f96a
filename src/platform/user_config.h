#pragma once

#include <QString>
#include <QStringList>

// The per-user configuration file (UserConfigFile(): Korvalen.conf) and every value kept in it.
// The keys are named once, here; callers ask for a value by its enum and never spell a key.
namespace kv {

enum class ConfigKey {
    // The maker's addresses (see maker_addresses.h).
    MakerWebSite,
    SupportMail,
    ReportAddress,
    // The capture browser's home and search pages; a built-in start page when unset.
    CaptureHomePage,
    CaptureSearchPage,
    // "1" or "0": whether the capture browser shows its tutorial when it opens.
    CaptureShowHelp,
    // The capture browser's address list, oldest first (a list), and its window's place and
    // size as "left,top,width,height": each of its processes starts with what the last left.
    CaptureAddressHistory,
    CaptureWindowPlace,
    // Whole numbers: the memory in MB the capture browser and its web engine may take before
    // the page shown is stopped, and the seconds a page may take to load.
    CaptureMemoryCeilingMb,
    CaptureLoadSeconds,
    // "Done once" markers, "1" once taken (see TakeMarker).
    FirstStartDone,
    NoTrayNoticeDone,
    DesktopHotkeyGuidanceDone,
};

// The key as it stands in the file, e.g. "Maker/WebSite".
QString ConfigKeyName(ConfigKey key);

class UserConfig {
public:
    // The user's own file.
    UserConfig();
    // Another file (tests, the settings record's own file name).
    explicit UserConfig(QString file);

    // The value with blanks around it removed; empty when it is not set.
    QString Value(ConfigKey key) const;
    // False when the file could not be written; the failure is logged.
    [[nodiscard]] bool SetValue(ConfigKey key, const QString& value) const;
    // A list value, each entry as written; empty when it is not set.
    QStringList List(ConfigKey key) const;
    // False when the file could not be written; the failure is logged.
    [[nodiscard]] bool SetList(ConfigKey key, const QStringList& values) const;
    // True the first time a "done once" marker is taken, and from then on false. Set at once,
    // so a crash later in the same start does not repeat what it guards.
    bool TakeMarker(ConfigKey marker) const;

    const QString& File() const { return file_; }

private:
    QString file_;
};

}  // namespace kv
