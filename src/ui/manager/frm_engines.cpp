#include "ui/manager/frm_engines.h"

#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "ui/manager/engine_editor.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/widgets/app_images.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/window_fit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace kv {
namespace {

const QString kTitle = QStringLiteral("Korvalen");
const QString kOrder = QStringLiteral("Order");
const QString kId = QStringLiteral("ID");

// The window's design size in pixels; the user cannot make it smaller.
constexpr int kDesignWidth = 209;
constexpr int kDesignHeight = 225;
// Stops the walk through Order values across a long run of unused ones; the rows it did not
// reach are still listed, sorted by Order, after it.
constexpr int kMaxOrderMisses = 1000;

QString IdCriteria(int id) {
    return QStringLiteral("ID=") + QString::number(id);
}

struct ListedEngine {
    int id = 0;
    QString name;
    bool hasIcon = false;
    int order = 0;
};

ListedEngine CurrentEngine(Recordset& definitions) {
    return {definitions.Value(kId).toInt(), definitions.Value(QStringLiteral("Name")).toString(),
            !definitions.Value(QStringLiteral("Icon")).toString().isEmpty(),
            definitions.Value(kOrder).toInt()};
}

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
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);

    confirm_ = [this](const QString& text) {
        return ShowMessageBox(this, QMessageBox::Question, kTitle, text,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes) == QMessageBox::Yes;
    };
    warning_ = [this](const QString& text) {
        ShowMessageBox(this, QMessageBox::Warning, kTitle, text);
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
    list_->installEventFilter(this);
    frameLayout->addWidget(list_);
    BuildMenu();
    layout->setMenuBar(menuBar_);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &frmEngines::RefreshButtons);
    connect(list_, &EngineTreeList::Pressed, this, &frmEngines::RefreshButtons);
    connect(list_, &EngineTreeList::DoubleClicked, this, [this] {
        if (list_->SelectedKey().isEmpty())
            Add();
        else
            Edit();
    });

    lists_.SetManagerListView(list_);
    lists_.SetRefreshButtons([this] { RefreshButtons(); });

    ApplySavedSize();
    RefreshButtons();
}

frmEngines::~frmEngines() {
    // The list outlives this part of the window and may still report selection changes.
    disconnect(list_, nullptr, this, nullptr);
    if (lists_.ManagerListViewPtr() == list_) lists_.SetManagerListView(nullptr);
    lists_.SetRefreshButtons({});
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

void frmEngines::SetEditedEngineId(std::function<int()> editedEngineId) {
    editedEngineId_ = std::move(editedEngineId);
}
void frmEngines::SetSearchReload(std::function<void()> reload) {
    searchReload_ = std::move(reload);
}
void frmEngines::SetConfirm(std::function<bool(const QString&)> confirm) {
    confirm_ = std::move(confirm);
}
void frmEngines::SetWarning(std::function<void(const QString&)> warning) {
    warning_ = std::move(warning);
}

EngineListView& frmEngines::List() {
    return *list_;
}

int frmEngines::SelectedId() const {
    const QString key = list_->SelectedKey();
    return key.isEmpty() ? 0 : EngineIdFromKey(key);
}

void frmEngines::ReloadEngines() {
    const int count = store_.CountEngines();
    if (count > 0) {
        if (!lists_.Icons().IsEmpty()) list_->SetImageSource(&lists_.Icons());
        list_->ClearItems();

        Recordset& definitions = store_.Definitions();
        std::vector<ListedEngine> engines;
        std::unordered_set<int> listed;
        const int maxOrder = store_.MaxOrder();
        int misses = 0;
        for (int k = 1;
             static_cast<int>(engines.size()) < count && k <= maxOrder && misses < kMaxOrderMisses;
             ++k) {
            if (!definitions.FindFirst(kOrder + QLatin1Char('=') + QString::number(k))) {
                ++misses;
                continue;
            }
            misses = 0;
            engines.push_back(CurrentEngine(definitions));
            listed.insert(engines.back().id);
        }
        // Rows the walk cannot reach (a shared Order, an Order below 1, one past a long gap)
        // still belong in the list, in their Order.
        if (static_cast<int>(engines.size()) < count) {
            for (definitions.MoveFirst(); !definitions.IsEOF(); definitions.MoveNext()) {
                ListedEngine engine = CurrentEngine(definitions);
                if (!listed.contains(engine.id)) engines.push_back(std::move(engine));
            }
            std::stable_sort(
                engines.begin(), engines.end(),
                [](const ListedEngine& a, const ListedEngine& b) { return a.order < b.order; });
        }
        for (const ListedEngine& engine : engines) {
            const QString key = EngineKey(engine.id);
            list_->AddItem(key, engine.name, engine.hasIcon ? key : QString());
        }
    }
    RefreshButtons();
}

void frmEngines::RefreshButtons() {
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
    const bool canMoveUp = FindNeighbour(id, Direction::Up) != -1;
    const bool canMoveDown = FindNeighbour(id, Direction::Down) != -1;
    isbMoveUp_->setEnabled(canMoveUp);
    mnuSearchMoveUp_->setEnabled(canMoveUp);
    isbMoveDown_->setEnabled(canMoveDown);
    mnuSearchMoveDown_->setEnabled(canMoveDown);
    list_->SelectItem(key);
}

int frmEngines::FindNeighbour(int id, Direction direction) {
    Recordset& definitions = store_.Definitions();
    if (!definitions.FindFirst(IdCriteria(id))) return -1;
    const QString o = QString::number(definitions.Value(kOrder).toInt());
    const bool up = direction == Direction::Up;
    const QChar toward = QLatin1Char(up ? '<' : '>');
    const QChar away = QLatin1Char(up ? '>' : '<');

    int result = -1;
    QString criteria = kOrder + toward + o;
    // Each match narrows the open interval between it and the engine, so this ends.
    while (definitions.FindFirst(criteria)) {
        const QString p = QString::number(definitions.Value(kOrder).toInt());
        result = definitions.Value(kId).toInt();
        criteria = kOrder + away + p + QStringLiteral(" AND ") + kOrder + toward + o;
    }
    return result;
}

void frmEngines::SwapOrder(int a, int b) {
    Recordset& definitions = store_.Definitions();
    if (!definitions.FindFirst(IdCriteria(a))) return;
    const int oa = definitions.Value(kOrder).toInt();
    if (!definitions.FindFirst(IdCriteria(b)) || !definitions.Edit()) return;
    const int ob = definitions.Value(kOrder).toInt();
    definitions.SetValue(kOrder, oa);
    if (!definitions.Update()) {
        definitions.CancelUpdate();
        return;
    }
    bool swapped = definitions.FindFirst(IdCriteria(a)) && definitions.Edit();
    if (swapped) {
        definitions.SetValue(kOrder, ob);
        swapped = definitions.Update();
        if (!swapped) definitions.CancelUpdate();
    }
    if (!swapped && definitions.FindFirst(IdCriteria(b)) && definitions.Edit()) {
        // Put b back, so the two engines never end up sharing one Order.
        definitions.SetValue(kOrder, ob);
        if (!definitions.Update()) definitions.CancelUpdate();
    }

    ReloadEngines();

    if (EngineListView* engineList = lists_.EngineListViewPtr()) {
        const QString selected = engineList->SelectedKey();
        if (searchReload_) searchReload_();
        if (!selected.isEmpty()) engineList->SelectItem(selected);
    } else if (searchReload_) {
        searchReload_();
    }

    if (QTreeWidgetItem* item = list_->FindItem(EngineKey(a))) {
        list_->SelectItem(EngineKey(a));
        list_->scrollToItem(item);
    }
}

void frmEngines::Move(Direction direction) {
    if (list_->SelectedKey().isEmpty()) return;
    const int a = SelectedId();
    const int b = FindNeighbour(a, direction);
    if (b != -1) SwapOrder(a, b);
    RefreshButtons();
}

void frmEngines::MoveUp() {
    Move(Direction::Up);
}

void frmEngines::MoveDown() {
    Move(Direction::Down);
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

    Recordset& definitions = store_.Definitions();
    QString icon;
    if (definitions.FindFirst(IdCriteria(id))) {
        icon = definitions.Value(QStringLiteral("Icon")).toString();
        // A row the store refuses to delete stays listed, so the lists keep showing the store.
        if (!definitions.Delete()) return;
    }

    list_->RemoveItem(key);
    EngineListView* engineList = lists_.EngineListViewPtr();
    if (engineList) {
        engineList->RemoveItem(key);
        if (engineList->ItemCount() > 0 && engineList->SelectedKey().isEmpty())
            engineList->SelectItem(EngineKey(FirstEngineID()));
    }

    lists_.BindEngineIcons(nullptr);
    if (!icon.isEmpty()) {
        const int index = lists_.Icons().IndexOf(key);
        if (index != 0) lists_.Icons().Remove(index);
    }
    lists_.BindEngineIcons(&lists_.Icons());

    RefreshButtons();

    const QString stillSelected = list_->SelectedKey();
    if (engineList && !stillSelected.isEmpty()) engineList->SelectItem(stillSelected);
}

int frmEngines::FirstEngineID() {
    Recordset& definitions = store_.Definitions();
    if (!definitions.MoveFirst() || definitions.IsEOF()) return 0;
    int bestOrder = definitions.Value(kOrder).toInt();
    int bestId = definitions.Value(kId).toInt();
    for (; !definitions.IsEOF(); definitions.MoveNext()) {
        const int order = definitions.Value(kOrder).toInt();
        if (order < bestOrder) {
            bestOrder = order;
            bestId = definitions.Value(kId).toInt();
        }
    }
    return bestId;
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

void frmEngines::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool frmEngines::eventFilter(QObject* watched, QEvent* event) {
    // Esc closes the window whichever control has the focus.
    if (watched == list_ && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmEngines::ApplySavedSize() {
    if (settings_.frmEnginesWidth > 0 && settings_.frmEnginesHeight > 0) {
        // Saved numbers may be anything; the window never grows past the screen's work area.
        const QRect work = PrimaryWorkArea();
        applyingSize_ = true;
        resize(FitLength(settings_.frmEnginesWidth, kDesignWidth, work.width()),
               FitLength(settings_.frmEnginesHeight, kDesignHeight, work.height()));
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

void frmEngines::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
