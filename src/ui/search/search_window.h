#pragma once

#include "platform/program_state.h"
#include "ui/search/window_placement.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class QTimer;

namespace kv {

class CommandButtonEx;
class EngineLists;
class EngineStore;
class Search;
class SearchDispatcher;
struct SettingsRecord;
class SettingsStore;
struct EngineRecord;
class SearchGrip;

// The floating search strip: borderless, rounded, always on top, without a taskbar entry. It
// hides itself with a short fade when another window becomes active, on Escape and after every
// search.
class frmSearch : public QWidget {
    Q_OBJECT
public:
    struct Services {
        EngineStore& store;
        EngineLists& lists;
        SearchDispatcher& dispatcher;
        SettingsRecord& settings;
        SettingsStore& settingsStore;
        // Closing only hides the window, unless this says the program is exiting.
        const ProgramState* state;
        // The tray's "Manage Searches..." action.
        std::function<void()> manageSearches;
        // Shows a warning box (title, text); tests replace it.
        std::function<void(const QString&, const QString&)> warn;
        // Tells the user why a search could not be opened.
        std::function<void(const QString&)> searchFailed;
        // Reads the clipboard text without blocking and calls back with it.
        std::function<void(std::function<void(bool hasText, const QString& text)>)> readClipboard;
    };

    static constexpr int kDesignWidth = 209;
    static constexpr int kHeight = 38;
    static constexpr int kFadeIntervalMs = 10;
    // How long the window must stay inactive before it hides itself.
    static constexpr int kDeactivationSettleMs = 60;

    explicit frmSearch(Services services, QWidget* parent = nullptr);
    ~frmSearch() override;

    void ShowMe();
    void HideMe();
    void ReloadEngines();
    // Opens the engine's search for the keywords in the browser, as the search button does,
    // without touching the window. False, with the reason in *error, when it could not be opened.
    [[nodiscard]] bool SearchWithEngine(const EngineRecord& engine, const QString& keywords,
                                        QString* error);
    void ApplyPosition(int code);
    // Pastes the clipboard text into the search box, all selected; no text changes nothing.
    void Paste();

    bool SearchShown() const { return searchShown_; }
    bool IsFading() const;
    // Ends a fade-out at once: the strip is hidden when this returns.
    void FinishHiding();
    int FadeAlpha() const { return fadeAlpha_; }
    Search* SearchBox() const { return search_; }
    CommandButtonEx* PasteButton() const { return cbePaste_; }
    SearchGrip* MoveGrip() const { return imgMove_; }
    SearchGrip* ResizeGrip(int index) const { return imgResize_[index]; }
    const DockFlags& Docked() const { return docked_; }

signals:
    // The fade has ended and the window is hidden.
    void FadedOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void OnDeactivationSettled();
    void Layout();
    void OnDoSearch(const QString& keywords, const QString& engineKey);
    void OnFadeTick();
    void SaveGeometry();
    void BeginDrag(QPoint grabPoint);
    void OnMoveGripDragged(QPoint point);
    void OnLeftGripDragged(QPoint point);
    void OnRightGripDragged(QPoint point);
    void OnGripReleased();
    WorkArea CurrentWorkArea() const;
    QRect ScreenGeometry() const;

    Services services_;
    Search* search_;
    CommandButtonEx* cbePaste_;
    SearchGrip* imgMove_;
    SearchGrip* imgResize_[2];
    QTimer* tmrClose_;
    QTimer* tmrDeactivated_;
    bool searchShown_ = false;
    bool loaded_ = false;
    // The width as loaded or as last saved: only a resize to another width changes the size.
    int savedWidth_ = 0;
    int fadeAlpha_ = 255;
    QPoint grab_;
    WorkArea dragWorkArea_;
    bool moving_ = false;
    DockFlags docked_;
};

}  // namespace kv
