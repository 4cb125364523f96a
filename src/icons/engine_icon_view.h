#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace kv {

// What the capture browser window shows of the engine icon: its "Icon" frame, its status bar,
// the file dialog and message boxes. EngineIconPanel drives it.
class EngineIconView {
public:
    virtual ~EngineIconView() = default;

    // The icon box; a null picture empties it.
    virtual void ShowIcon(const QImage& picture) = 0;
    virtual void SetWebIconEnabled(bool enabled) = 0;
    virtual void SetClearIconEnabled(bool enabled) = 0;
    // The first panel of the status bar.
    virtual void ShowStatus(const QString& text) = 0;
    // A modal dialog for opening one file; empty when the user chose none.
    virtual QString ChooseFileToOpen(const QString& title, const QStringList& filters,
                                     const QString& selectedFilter) = 0;
    // A modal message box with the critical icon and an OK button.
    virtual void ShowCriticalMessage(const QString& title, const QString& text) = 0;
};

}  // namespace kv
