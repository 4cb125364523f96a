#pragma once

#include "platform/program_state.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QStackedWidget;

namespace kv {

// The three-page guide to the tray icon, the search window and adding a search. It is made
// once and lives until the program exits: closing it only hides it and turns it back to the
// first page, unless the program is exiting.
class frmTutorial : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 3;

    // Closing only hides the window, unless `state` says the program is exiting.
    explicit frmTutorial(const ProgramState* state = nullptr, QWidget* parent = nullptr);

    // Shows the window, modeless and focused, at `page` (0 to kPageCount - 1; others are
    // clamped into that range).
    void ShowMe(int page);
    // Shows the window at the page where it was left.
    void ShowMe();

    int CurrentPage() const { return currentPage_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void LoadWindow();
    void ShowPage(int page);
    void NextPage();
    void PreviousPage();
    void HideAndReset();

    const ProgramState* state_;
    QStackedWidget* pages_;
    QPushButton* cmdClose_;
    QPushButton* cmdBack_;
    QPushButton* cmdNext_;
    int currentPage_ = 0;
};

}  // namespace kv
