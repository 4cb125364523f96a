#pragma once

#include "platform/program_state.h"

#include <QSize>
#include <QString>
#include "store/engine_catalogue.h"

#include <QWidget>

#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QToolButton;

class QLabel;
class QLineEdit;

namespace kv {

class EngineEditor;
class EngineLists;
class EngineStore;
class EngineTreeList;
class SettingsStore;
struct SettingsRecord;

// The search manager: lists every engine in its Order and removes and reorders them through the
// engine model (EngineLists), which the search box's engine list shows too. Adding and editing
// are handed to an EngineEditor.
class frmEngines : public QWidget {
    Q_OBJECT

public:
    frmEngines(EngineStore& store, EngineLists& lists, SettingsRecord& settings,
               SettingsStore& settingsStore, QWidget* parent = nullptr);
    ~frmEngines() override;

    void SetEngineEditor(EngineEditor* editor) { editor_ = editor; }
    // The ID of the engine open in the capture browser, or 0.
    void SetEditedEngineId(std::function<int()> editedEngineId);
    // Closing only hides the window, unless `state` says the program is exiting.
    void SetProgramState(const ProgramState* state) { state_ = state; }
    // Asks a yes/no question; true for Yes. Shows a message box unless replaced.
    void SetConfirm(std::function<bool(const QString&)> confirm);
    // Shows a warning. Shows a message box unless replaced.
    void SetWarning(std::function<void(const QString&)> warning);
    // Tells the user how something went. Shows a message box unless replaced.
    void SetInformation(std::function<void(const QString&)> information) {
        information_ = std::move(information);
    }
    // What the File menu's exchange items ask for; an empty answer cancels.
    enum class PathQuestion { ExportFolder, BackupToWrite, BackupToRead };
    // Asks for a folder or file. Shows a file dialog unless replaced.
    void SetPathChooser(std::function<QString(PathQuestion)> choose);

    // Brings the engine model into step with the store; the list starts without a selection.
    void ReloadEngines();
    void RefreshButtons();
    // A line above the list that tells the user something about the program as a whole.
    void ShowNotice(const QString& text);
    // Empty while no notice is shown.
    QString Notice() const;

    // The menu items and toolbar buttons run these.
    void Add();
    void Edit();
    void Remove();
    void MoveUp();
    void MoveDown();
    // Opens the import dialog with the engines of the user's browsers.
    void ImportSearches();
    // Hides the window; it really closes only while the program exits.
    void CloseWindow();
    // Writes the selected engine (all of them when none is selected) as OpenSearch files.
    void ExportSearches();
    void BackUpSearches();
    // Asks, then replaces every engine with those of a backup and reads the engine model afresh.
    void RestoreSearches();

    // The field under the list shows the selected engine's keywords; this keeps what the user
    // typed there for the engine the field shows, normalised, without the keywords another
    // engine already has (the user is told which).
    void SaveKeywords();
    QLineEdit* txtKeywords() const { return txtKeywords_; }

    EngineTreeList& List() { return *list_; }
    EngineTreeList* lvwList() const { return list_; }

signals:
    // The window was shown, or hidden (closed); not when the desktop minimises or restores it.
    void Shown(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* notice_ = nullptr;
    void BuildMenu();
    void BuildToolBox(QGroupBox* frame);
    void BuildExchangeItems(QMenu* file);
    void BuildKeywordsField(QGroupBox* frame);
    // The smallest size that shows every control whole: at least the design's size.
    void UpdateMinimumSize();
    // Shows the selected engine's keywords, unless the user is editing that engine's.
    void ShowKeywords();
    void ApplySavedSize();
    void Move(EngineCatalogue::Direction direction);
    int SelectedId() const;
    // Notes Esc's press and hides the window on its release; false for other keys.
    bool TakeEscape(const QKeyEvent& event);

    EngineStore& store_;
    EngineLists& lists_;
    SettingsRecord& settings_;
    SettingsStore& settingsStore_;
    EngineEditor* editor_ = nullptr;
    std::function<int()> editedEngineId_;
    const ProgramState* state_ = nullptr;
    std::function<bool(const QString&)> confirm_;
    std::function<void(const QString&)> warning_;
    std::function<void(const QString&)> information_;
    std::function<QString(PathQuestion)> choosePath_;

    EngineTreeList* list_ = nullptr;
    QLineEdit* txtKeywords_ = nullptr;
    // The engine whose keywords the field shows; 0 for none.
    int keywordsId_ = 0;
    QMenuBar* menuBar_ = nullptr;
    QToolButton* isbAdd_ = nullptr;
    QToolButton* isbEdit_ = nullptr;
    QToolButton* isbRemove_ = nullptr;
    QToolButton* isbMoveUp_ = nullptr;
    QToolButton* isbMoveDown_ = nullptr;
    QAction* mnuSearchAdd_ = nullptr;
    QAction* mnuSearchEdit_ = nullptr;
    QAction* mnuSearchRemove_ = nullptr;
    QAction* mnuSearchMoveUp_ = nullptr;
    QAction* mnuSearchMoveDown_ = nullptr;
    bool applyingSize_ = false;
    // The size as loaded or as last saved.
    QSize savedSize_;
    bool placed_ = false;
    // Esc went down in this window and has not come up yet.
    bool escapeDown_ = false;
};

}  // namespace kv
