#include "ui/manager/frm_engines.h"

#include "exchange/browser_profiles.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "ui/manager/engine_editor.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/manager/import_searches_dialog.h"
#include "ui/widgets/app_images.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/window_fit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kv {
namespace {

const QString kTitle = QStringLiteral("Korvalen");
// The window's design size in pixels; the user cannot make it smaller.
constexpr int kDesignWidth = 209;
constexpr int kDesignHeight = 225;
// The rows the list shows at least: as many as the design's size showed before the keywords
// field took room below the list.
constexpr int kMinimumListRows = 5;

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& tip, int image) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setIcon(AppImage(image));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(23, 23);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

frmEngines::frmEngines(EngineStore& store, EngineLists& lists, SettingsRecord& settings,
                       SettingsStore& settingsStore, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      lists_(lists),
      settings_(settings),
      settingsStore_(settingsStore) {
    setObjectName(QStringLiteral("frmEngines"));
    setWindowTitle(QStringLiteral("Search Manager"));
    setWindowIcon(AppImage(kImgSearchManager));

    confirm_ = [this](const QString& text) {
        return ShowMessageBox(this, QMessageBox::Question, kTitle, text,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes) == QMessageBox::Yes;
    };
    warning_ = [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Warning, kTitle, text);
    };
    information_ = [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Information, kTitle, text);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* frame = new QGroupBox(QStringLiteral("Search Manager"), this);
    frame->setObjectName(QStringLiteral("fraSearchEngines"));
    layout->addWidget(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 4, 8, 8);
    BuildToolBox(frame);
    list_ = new EngineTreeList(frame);
    list_->setObjectName(QStringLiteral("lvwList"));
    list_->SetEngines(&lists_);
    frameLayout->addWidget(list_);
    BuildKeywordsField(frame);
    BuildMenu();
    // Esc closes the window whichever control has the focus: each may keep the key for itself.
    for (QWidget* control : findChildren<QWidget*>())
        if (control->focusPolicy() != Qt::NoFocus) control->installEventFilter(this);
    layout->setMenuBar(menuBar_);

    UpdateMinimumSize();
    resize(minimumSize());

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmEngines::RefreshButtons);
    connect(list_, &EngineTreeList::Pressed, this, &frmEngines::RefreshButtons);
    connect(list_, &EngineTreeList::DoubleClicked, this, [this] {
        if (list_->SelectedKey().isEmpty())
            Add();
        else
            Edit();
    });

    // A new engine may give the selected one a neighbour below it.
    connect(&lists_, &QAbstractItemModel::rowsInserted, this, &frmEngines::RefreshButtons);
    // Another view may have changed the shown engine's keywords.
    connect(&lists_, &QAbstractItemModel::dataChanged, this, &frmEngines::ShowKeywords);
    connect(&lists_, &QAbstractItemModel::modelReset, this, &frmEngines::ShowKeywords);

    ApplySavedSize();
    RefreshButtons();
}

frmEngines::~frmEngines() {
    // The list outlives this part of the window and may still report selection changes.
    disconnect(list_, nullptr, this, nullptr);
    // The field loses the focus as it goes, which would keep its text through this window.
    disconnect(txtKeywords_, nullptr, this, nullptr);
    if (list_->selectionModel()) disconnect(list_->selectionModel(), nullptr, this, nullptr);
    disconnect(&lists_, nullptr, this, nullptr);
}

void frmEngines::BuildToolBox(QGroupBox* frame) {
    auto* toolBox = new QWidget(frame);
    toolBox->setObjectName(QStringLiteral("pctToolBox"));
    auto* row = new QHBoxLayout(toolBox);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(1);
    isbAdd_ = MakeToolButton(toolBox, "isbAdd", QStringLiteral("Add new search"), kImgAdd);
    isbEdit_ = MakeToolButton(toolBox, "isbEdit", QStringLiteral("Edit search"), kImgEdit);
    isbRemove_ = MakeToolButton(toolBox, "isbRemove", QStringLiteral("Remove search"), kImgRemove);
    isbMoveUp_ = MakeToolButton(toolBox, "isbMoveUp", QStringLiteral("Move search up"), kImgMoveUp);
    isbMoveDown_ =
        MakeToolButton(toolBox, "isbMoveDown", QStringLiteral("Move search down"), kImgMoveDown);
    auto* separator = new QFrame(toolBox);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    row->addWidget(isbAdd_);
    row->addWidget(isbEdit_);
    row->addWidget(isbRemove_);
    row->addWidget(separator);
    row->addWidget(isbMoveUp_);
    row->addWidget(isbMoveDown_);
    row->addStretch();
    static_cast<QVBoxLayout*>(frame->layout())->addWidget(toolBox);

    connect(isbAdd_, &QToolButton::clicked, this, &frmEngines::Add);
    connect(isbEdit_, &QToolButton::clicked, this, &frmEngines::Edit);
    connect(isbRemove_, &QToolButton::clicked, this, &frmEngines::Remove);
    connect(isbMoveUp_, &QToolButton::clicked, this, &frmEngines::MoveUp);
    connect(isbMoveDown_, &QToolButton::clicked, this, &frmEngines::MoveDown);
}

void frmEngines::BuildMenu() {
    menuBar_ = new QMenuBar(this);
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption,
                          const QString& shortcut, int image, void (frmEngines::*run)()) {
        QAction* action = menu->addAction(AppImage(image), caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    addItem(file, "mnuFileImport", QStringLiteral("&Import Searches..."), QString(), kImgAddSearch,
            &frmEngines::ImportSearches);
    BuildExchangeItems(file);
    addItem(file, "mnuFileClose", QStringLiteral("&Close"), QStringLiteral("Ctrl+Q"), kImgClose,
            &frmEngines::CloseWindow);
    QMenu* searches = menuBar_->addMenu(QStringLiteral("&Searches"));
    mnuSearchAdd_ = addItem(searches, "mnuSearchAdd", QStringLiteral("&Add Search..."),
                            QStringLiteral("Ctrl+A"), kImgAdd, &frmEngines::Add);
    mnuSearchEdit_ = addItem(searches, "mnuSearchEdit", QStringLiteral("&Edit Search..."),
                             QStringLiteral("Ctrl+E"), kImgEdit, &frmEngines::Edit);
    mnuSearchRemove_ = addItem(searches, "mnuSearchRemove", QStringLiteral("&Remove Search"),
                               QStringLiteral("Ctrl+R"), kImgRemove, &frmEngines::Remove);
    searches->addSeparator();
    mnuSearchMoveUp_ = addItem(searches, "mnuSearchMoveUp", QStringLiteral("Move &Up"),
                               QStringLiteral("Ctrl+U"), kImgMoveUp, &frmEngines::MoveUp);
    mnuSearchMoveDown_ = addItem(searches, "mnuSearchMoveDown", QStringLiteral("Move &Down"),
                                 QStringLiteral("Ctrl+J"), kImgMoveDown, &frmEngines::MoveDown);
}

void frmEngines::ImportSearches() {
    auto* dialog = new ImportSearchesDialog(store_, lists_, &ReadBrowserSources, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void frmEngines::SetEditedEngineId(std::function<int()> editedEngineId) {
    editedEngineId_ = std::move(editedEngineId);
}
void frmEngines::SetConfirm(std::function<bool(const QString&)> confirm) {
    confirm_ = std::move(confirm);
}
void frmEngines::SetWarning(std::function<void(const QString&)> warning) {
    warning_ = std::move(warning);
}

int frmEngines::SelectedId() const {
    const QString key = list_->SelectedKey();
    return key.isEmpty() ? 0 : EngineIdFromKey(key);
}

void frmEngines::ShowNotice(const QString& text) {
    if (!notice_) {
        notice_ = new QLabel(this);
        notice_->setObjectName(QStringLiteral("lblNotice"));
        notice_->setWordWrap(true);
        notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, notice_);
    }
    notice_->setText(text);
    notice_->show();
    UpdateMinimumSize();
}

void frmEngines::UpdateMinimumSize() {
    if (!list_ || !txtKeywords_) return;
    list_->setMinimumHeight(list_->HeightForRows(kMinimumListRows));
    // The field shows a few keywords whole.
    QStyleOptionFrame field;
    field.initFrom(txtKeywords_);
    field.lineWidth =
        txtKeywords_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &field, txtKeywords_);
    const QFontMetrics metrics = txtKeywords_->fontMetrics();
    // The field's own text margin is two pixels on each side.
    const QSize text(metrics.horizontalAdvance(QStringLiteral("w wiki @google")) + 4,
                     metrics.height());
    txtKeywords_->setMinimumWidth(
        txtKeywords_->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &field, text, txtKeywords_)
            .width());
    layout()->invalidate();
    const int width = std::max(kDesignWidth, layout()->totalMinimumSize().width());
    // The notice wraps: at the narrowest width it takes the most lines.
    const int height = std::max(kDesignHeight, layout()->hasHeightForWidth()
                                                   ? layout()->totalMinimumHeightForWidth(width)
                                                   : layout()->totalMinimumSize().height());
    setMinimumSize(width, height);
}

QString frmEngines::Notice() const {
    return notice_ && !notice_->isHidden() ? notice_->text() : QString();
}

void frmEngines::ReloadEngines() {
    // An empty or unreadable store leaves the list as it is.
    if (lists_.ReloadEngines()) list_->selectionModel()->clear();
    RefreshButtons();
}

void frmEngines::RefreshButtons() {
    ShowKeywords();
    const QString key = list_->SelectedKey();
    if (key.isEmpty()) {
        for (QToolButton* button : {isbEdit_, isbRemove_, isbMoveUp_, isbMoveDown_})
            button->setEnabled(false);
        for (QAction* action :
             {mnuSearchEdit_, mnuSearchRemove_, mnuSearchMoveUp_, mnuSearchMoveDown_})
            action->setEnabled(false);
        return;
    }
    isbEdit_->setEnabled(true);
    isbRemove_->setEnabled(true);
    mnuSearchEdit_->setEnabled(true);
    mnuSearchRemove_->setEnabled(true);
    const int id = EngineIdFromKey(key);
    EngineCatalogue& catalogue = store_.Catalogue();
    const bool canMoveUp = catalogue.Neighbour(id, EngineCatalogue::Direction::Up) != 0;
    const bool canMoveDown = catalogue.Neighbour(id, EngineCatalogue::Direction::Down) != 0;
    isbMoveUp_->setEnabled(canMoveUp);
    mnuSearchMoveUp_->setEnabled(canMoveUp);
    isbMoveDown_->setEnabled(canMoveDown);
    mnuSearchMoveDown_->setEnabled(canMoveDown);
    list_->SelectItem(key);
}

void frmEngines::Move(EngineCatalogue::Direction direction) {
    const QString key = list_->SelectedKey();
    if (key.isEmpty()) return;
    // A refused swap changes nothing, and the store's write failures tell the user of it; the
    // moved engine stays selected in this list and chosen or not in the search box, as it was.
    (void)lists_.MoveEngine(EngineIdFromKey(key), direction);
    list_->scrollTo(list_->IndexOf(key));
    RefreshButtons();
}

void frmEngines::MoveUp() {
    Move(EngineCatalogue::Direction::Up);
}

void frmEngines::MoveDown() {
    Move(EngineCatalogue::Direction::Down);
}

void frmEngines::Remove() {
    const QString key = list_->SelectedKey();
    if (key.isEmpty()) return;
    const int id = EngineIdFromKey(key);
    if (editedEngineId_ && id == editedEngineId_()) {
        if (warning_)
            warning_(
                QStringLiteral("Cannot delete engine which is currently being edited!\r\n"
                               "Please close the edit window first."));
        return;
    }
    const QString question = QStringLiteral("Are you sure you want to remove the '") +
                             list_->ItemText(key) + QStringLiteral("' engine?");
    if (!confirm_ || !confirm_(question)) return;

    // The search box chooses the engine with the lowest Order when its engine goes.
    if (lists_.RemoveEngineRecord(id)) RefreshButtons();
}

void frmEngines::Edit() {
    if (list_->SelectedKey().isEmpty()) return;
    if (editor_) editor_->EditEngine(SelectedId());
}

void frmEngines::Add() {
    if (editor_) editor_->AddEngine();
}

void frmEngines::CloseWindow() {
    close();
}

void frmEngines::closeEvent(QCloseEvent* event) {
    if (state_ != nullptr && state_->Exiting()) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

// Esc hides the window when it comes up, but only after it went down in this window too: an
// Esc that answered a message box over the window comes up here once the box is gone, and
// must not hide the window as well.
bool frmEngines::TakeEscape(const QKeyEvent& event) {
    if (event.key() != Qt::Key_Escape) return false;
    if (event.isAutoRepeat()) return true;
    if (event.type() == QEvent::KeyPress) {
        escapeDown_ = true;
        return true;
    }
    const bool pressedHere = escapeDown_;
    escapeDown_ = false;
    if (pressedHere) close();
    return true;
}

void frmEngines::keyPressEvent(QKeyEvent* event) {
    if (!TakeEscape(*event)) QWidget::keyPressEvent(event);
}

void frmEngines::keyReleaseEvent(QKeyEvent* event) {
    if (!TakeEscape(*event)) QWidget::keyReleaseEvent(event);
}

void frmEngines::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateMinimumSize();
    // A key that went down here and comes up in another window is that window's.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) escapeDown_ = false;
    QWidget::changeEvent(event);
}

bool frmEngines::eventFilter(QObject* watched, QEvent* event) {
    if (watched->isWidgetType() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        TakeEscape(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmEngines::ApplySavedSize() {
    if (settings_.frmEnginesWidth > 0 && settings_.frmEnginesHeight > 0) {
        // Saved numbers may be anything; the window never grows past the screen's work area.
        const QRect work = PrimaryWorkArea();
        applyingSize_ = true;
        resize(FitLength(settings_.frmEnginesWidth, minimumWidth(), work.width()),
               FitLength(settings_.frmEnginesHeight, minimumHeight(), work.height()));
        applyingSize_ = false;
    }
    savedSize_ = size();
}

void frmEngines::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (applyingSize_ || isMinimized()) return;
    // The saved numbers are this widget's own width and height, which resize() applies back.
    // Showing the window hands it the size it already had, which is no change to save.
    if (size() == savedSize_) return;
    savedSize_ = size();
    settings_.frmEnginesWidth = width();
    settings_.frmEnginesHeight = height();
    settingsStore_.SaveSettings();
}

void frmEngines::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit Shown(false);
}

void frmEngines::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) emit Shown(true);
    if (placed_) return;
    placed_ = true;
    if (QScreen* screen = this->screen()) {
        const QRect work = screen->availableGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(work.center());
        // A window as large as the work area keeps its title bar on the screen.
        move(FitPlace(frame.x(), frame.y(), frame.size(), work));
    }
}

}  // namespace kv
