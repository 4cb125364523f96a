/*
 * Shows a three-page guide as a fixed-size modeless dialog: a stack of pages from MakeTutorialPage
 * above a button band with Close, Back and Next. ShowPage is the one place that sets the current
 * page, the title and the button states; the navigation slots and ShowMe go through it and then
 * place the focus. Closing by the title bar, Close or Esc only hides the window and resets it to
 * page 0, centred on screen, unless the ProgramState says the program is exiting.
 */
#include "ui/dialogs/frm_tutorial.h"

#include "ui/dialogs/tutorial_pages.h"
#include "ui/widgets/app_images.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

// The window's design size; it grows only when the desktop's font needs more room.
constexpr QSize kDesignSize(481, 369);
// A minimum, not a fixed size, so a wider font can still widen a button.
constexpr QSize kButtonSize(73, 25);

QPushButton* NewButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(kButtonSize);
    return button;
}

}  // namespace

// The flags give a title bar with only a close button and ask for a frame that cannot be resized.
frmTutorial::frmTutorial(const ProgramState* state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      pages_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("frmTutorial"));
    setModal(false);
    // The button-face colour is read from the application palette before the window turns white,
    // so the bottom band keeps the usual dialog colour.
    const QColor buttonFace = QApplication::palette().color(QPalette::Window);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // Each index from 0 to kPageCount - 1 must yield a page from MakeTutorialPage.
    for (int i = 0; i < kPageCount; ++i) {
        QWidget* page = MakeTutorialPage(i);
        page->setObjectName(QStringLiteral("pctFrame%1").arg(i));
        pages_->addWidget(page);
    }

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Line1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("lblBackGround"));
    QPalette face = band->palette();
    face.setColor(QPalette::Window, buttonFace);
    band->setPalette(face);
    band->setAutoFillBackground(true);
    cmdClose_ = NewButton(QStringLiteral("&Close"), QStringLiteral("cmdClose"), band);
    cmdBack_ = NewButton(QStringLiteral("< &Back"), QStringLiteral("cmdBack"), band);
    cmdNext_ = NewButton(QStringLiteral("&Next >"), QStringLiteral("cmdNext"), band);
    cmdNext_->setDefault(true);
    auto* buttons = new QHBoxLayout(band);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addWidget(cmdClose_);
    buttons->addStretch(1);
    buttons->addWidget(cmdBack_);
    buttons->addWidget(cmdNext_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* pageArea = new QVBoxLayout;
    pageArea->setContentsMargins(8, 8, 8, 8);
    pageArea->addWidget(pages_);
    root->addLayout(pageArea, 1);
    root->addWidget(separator);
    root->addWidget(band);

    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdNext_, &QPushButton::clicked, this, &frmTutorial::NextPage);
    connect(cmdBack_, &QPushButton::clicked, this, &frmTutorial::PreviousPage);

    // The design size is a floor. The height uses height-for-width because the pages wrap their
    // text, so a layout needing, say, 520 pixels gives a width of 520 and the height needed at
    // that width.
    const int width = qMax(kDesignSize.width(), root->minimumSize().width());
    const int height =
        qMax(kDesignSize.height(), root->hasHeightForWidth() ? root->totalHeightForWidth(width)
                                                             : root->sizeHint().height());
    setFixedSize(width, height);
    LoadWindow();
}

void frmTutorial::LoadWindow() {
    setWindowIcon(AppImage(kImgProgram));
    ShowPage(0);
    cmdNext_->setFocus();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres on the primary screen's free area; with no screen the window stays where it is.
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frmTutorial::ShowPage(int page) {
    // Out-of-range pages are clamped: 5 shows index 2 and -1 shows index 0.
    currentPage_ = qBound(0, page, kPageCount - 1);
    // Only the shown page is enabled, so widgets on hidden pages take neither input nor focus.
    for (int i = 0; i < pages_->count(); ++i) pages_->widget(i)->setEnabled(i == currentPage_);
    pages_->setCurrentIndex(currentPage_);
    setWindowTitle(
        QStringLiteral("Korvalen Tutorial (%1/%2)").arg(currentPage_ + 1).arg(kPageCount));
    cmdBack_->setEnabled(currentPage_ > 0);
    cmdNext_->setEnabled(currentPage_ < kPageCount - 1);
    // Back and Next are shown only when there is more than one page.
    cmdBack_->setVisible(kPageCount > 1);
    cmdNext_->setVisible(kPageCount > 1);
}

void frmTutorial::NextPage() {
    ShowPage(currentPage_ + 1);
    // On the last page Next has just been disabled, so focus moves to Close instead of being lost.
    if (currentPage_ == kPageCount - 1) cmdClose_->setFocus();
}

void frmTutorial::PreviousPage() {
    ShowPage(currentPage_ - 1);
    // On the first page Back has just been disabled, so focus goes to Next.
    if (currentPage_ == 0) {
        cmdNext_->setFocus();
    } else {
        cmdBack_->setFocus();
    }
}

void frmTutorial::ShowMe(int page) {
    ShowPage(page);
    if (currentPage_ == kPageCount - 1) cmdClose_->setFocus();
    ShowMe();
}

void frmTutorial::ShowMe() {
    show();
    raise();
    activateWindow();
}

void frmTutorial::HideAndReset() {
    hide();
    LoadWindow();
}

void frmTutorial::closeEvent(QCloseEvent* event) {
    // A null state counts as not exiting, so closing then never destroys the window.
    if (state_ != nullptr && state_->Exiting()) {
        event->accept();
        return;
    }
    event->ignore();
    HideAndReset();
}

// Esc calls reject; it is routed like closing so that Esc also resets the window to page 0.
void frmTutorial::reject() {
    if (state_ != nullptr && state_->Exiting()) {
        QDialog::reject();
        return;
    }
    HideAndReset();
}

}  // namespace kv
