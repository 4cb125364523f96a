#include "ui/search/search.h"

#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "ui/search/command_button_ex.h"
#include "ui/search/search_pictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>

namespace kv {
namespace {

constexpr int kKeyRole = EngineLists::KeyRole;
constexpr int kImageKeyRole = EngineLists::ImageKeyRole;
// Room on each side of the name of the engine a keyword chose.
constexpr int kKeywordNamePadding = 3;
// Between that name and the words typed.
constexpr int kNameGap = 3;
const QColor kFrameBorder(127, 157, 185);

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// The white rounded frame that holds every visible part; a click on it sends the focus to the
// keyword field.
class SearchFrame : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kFrameBorder, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (onClick) onClick();
        event->accept();
    }
};

// The keyword field: Enter searches, Escape is reported, Down opens the engine list and Up does
// nothing. Whenever it gets the focus its whole text is selected.
class SearchTextBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEnter, onEscape, onDown;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (key == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
            if (onDown) onDown();
        } else if (key == Qt::Key_Up && event->modifiers() == Qt::NoModifier) {
        } else if (IsEnter(key)) {
            if (onEnter) onEnter();
        } else if (key == Qt::Key_Escape) {
            if (onEscape) onEscape();
        } else {
            QLineEdit::keyPressEvent(event);
            return;
        }
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (IsEnter(event->key()) || event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QLineEdit::keyReleaseEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        selectAll();
    }
};

// The engine list. Its drop-down list opens below the whole search box, as wide as the combo.
class EngineCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Whether the list has ever been opened: asking the combo for its list builds it.
    bool ListOpened() const { return listOpened_; }

    void showPopup() override {
        listOpened_ = true;
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (!popup || !popup->isVisible() || !parentWidget()) return;
        const QWidget* box = parentWidget();
        QPoint place = box->mapToGlobal(QPoint(0, box->height()));
        const QScreen* screen = box->screen();
        if (screen && place.y() + popup->height() > screen->availableGeometry().bottom() + 1) {
            place = box->mapToGlobal(QPoint(0, -popup->height()));
        }
        popup->setGeometry(QRect(place, QSize(width(), popup->height())));
    }

private:
    bool listOpened_ = false;
};

Search::Search(QWidget* parent)
    : QWidget(parent),
      pctBox_(nullptr),
      imgLogo_(nullptr),
      txtText_(nullptr),
      cbeDropDown_(nullptr),
      cbeSearch_(nullptr),
      icbEngine_(nullptr),
      tmrCheck_(new QTimer(this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Created first, so that it lies behind the frame.
    icbEngine_ = new EngineCombo(this);
    // Setting the size builds the drop-down list with its view and scroll bars at once, in a
    // window that is built ahead and may never open its list: only done when the style's size
    // differs, and the list is then built when it is first opened.
    if (icbEngine_->iconSize() != QSize(16, 16)) icbEngine_->setIconSize(QSize(16, 16));
    icbEngine_->setFocusPolicy(Qt::NoFocus);
    icbEngine_->installEventFilter(this);

    pctBox_ = new SearchFrame(this);
    pctBox_->setFocusPolicy(Qt::NoFocus);
    pctBox_->onClick = [this] { FocusText(); };

    imgLogo_ = new QLabel(pctBox_);
    imgLogo_->setScaledContents(true);

    txtText_ = new SearchTextBox(pctBox_);
    txtText_->setFrame(false);
    txtText_->setTextMargins(0, 0, 0, 0);
    txtText_->setContentsMargins(0, 0, 0, 0);
    txtText_->onEnter = [this] { TakeTextAndSearch(); };
    txtText_->onEscape = [this] { emit EscapePressed(); };
    txtText_->onDown = [this] { OpenEngineList(); };

    cbeDropDown_ = new CommandButtonEx(pctBox_);
    const ButtonPictures arrow = DropDownButtonPictures();
    cbeDropDown_->SetButtonImage(arrow.normal);
    cbeDropDown_->SetButtonHoverImage(arrow.hover);
    cbeDropDown_->SetButtonDownImage(arrow.down);
    connect(cbeDropDown_, &CommandButtonEx::Click, this, &Search::OpenEngineList);

    cbeSearch_ = new CommandButtonEx(pctBox_);
    const ButtonPictures search = SearchButtonPictures();
    cbeSearch_->SetButtonImage(search.normal);
    cbeSearch_->SetButtonHoverImage(search.hover);
    cbeSearch_->SetButtonDownImage(search.down);
    cbeSearch_->setToolTip(tr("Search"));
    connect(cbeSearch_, &CommandButtonEx::Click, this, &Search::TakeTextAndSearch);

    setFocusProxy(txtText_);

    tmrCheck_->setInterval(10);
    connect(tmrCheck_, &QTimer::timeout, this, &Search::CheckDropDown);
    connect(icbEngine_, &QComboBox::activated, this, &Search::OnEnginePicked);
    connect(icbEngine_, &QComboBox::currentIndexChanged, this, &Search::OnEngineChanged);
    connect(txtText_, &QLineEdit::textChanged, this, &Search::ApplyKeyword);
    connect(qApp, &QApplication::focusChanged, this, &Search::OnFocusChanged);

    resize(209 - 48, kHeight);
    Layout();
}

Search::~Search() {
    // The parts are deleted after this body; focus changes while they go must not reach it.
    disconnect(qApp, nullptr, this, nullptr);
}

QSize Search::sizeHint() const {
    return QSize(209 - 48, kHeight);
}

QComboBox* Search::ImageCombo() const {
    return icbEngine_;
}
QLineEdit* Search::TextBox() const {
    return txtText_;
}

QString Search::Text() const {
    return txtText_->text();
}
void Search::SetText(const QString& text) {
    txtText_->setText(text);
}
void Search::PasteText(const QString& text) {
    // The words that chose an engine are replaced; the pasted ones keep the choice from before
    // until the user edits the keyword away.
    EndKeyword();
    keywordDeclined_ = true;
    txtText_->setText(text);
    // Text without a keyword, or the same text again, ends the refusal at once.
    ApplyKeyword();
}
void Search::SelectText() {
    txtText_->selectAll();
}
void Search::FocusText() {
    txtText_->setFocus(Qt::OtherFocusReason);
}

void Search::SetImage(const QImage& picture) {
    image_ = picture;
    imgLogo_->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void Search::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void Search::Layout() {
    const int w = width();
    const int h = height();
    pctBox_->setGeometry(0, 0, w, h);
    icbEngine_->setGeometry(0, 0, qMax(0, w - 56), h);
    imgLogo_->setGeometry(3, 3, 16, 16);
    const int dropLeft = icbEngine_->width() - 16;
    cbeDropDown_->setGeometry(dropLeft, 3, 16, 16);
    cbeSearch_->setGeometry(w - 53, 3, 50, 16);
    int textLeft = imgLogo_->x() + 19;
    const int textRoom = qMax(0, dropLeft - 25);
    int nameWidth = 0;
    if (lblKeywordEngine_ && !lblKeywordEngine_->isHidden()) {
        // The name takes at most half the room, so the words typed keep as much.
        const QString name = ItemText(keywordKey_);
        const QFontMetrics metrics(lblKeywordEngine_->font());
        const int padding = 2 * kKeywordNamePadding;
        nameWidth = qMin(metrics.horizontalAdvance(name) + padding, (textRoom - kNameGap) / 2);
        const int nameRoom = qMax(0, nameWidth - padding);
        // Eliding works on unrounded widths: a name measured to fit is shown whole.
        lblKeywordEngine_->setText(metrics.horizontalAdvance(name) <= nameRoom
                                       ? name
                                       : metrics.elidedText(name, Qt::ElideRight, nameRoom));
        lblKeywordEngine_->setGeometry(textLeft, 2, nameWidth, h - 4);
        textLeft += nameWidth + kNameGap;
    }
    txtText_->setGeometry(textLeft, 5, qMax(0, textRoom - (textLeft - imgLogo_->x() - 19)), 15);
}

void Search::TakeTextAndSearch() {
    QString keywords = txtText_->text();
    // The keyword chose the engine; only the words after it are searched for.
    if (!keywordKey_.isEmpty()) keywords = keywords.mid(KeywordIn(keywords).wordsAt);
    const QString key = SelectedKey();
    // Emptying the field gives back the choice from before a keyword.
    txtText_->clear();
    emit DoSearch(keywords, key);
}

Search::KeywordUse Search::KeywordIn(const QString& text) const {
    if (!engines_) return {};
    const EngineLists::KeywordUse use = engines_->KeywordAtStart(text);
    if (use.engineId == 0 || IndexOf(EngineKey(use.engineId)) < 0) return {};
    return {EngineKey(use.engineId), use.wordsAt};
}

void Search::ApplyKeyword() {
    const QString key = KeywordIn(txtText_->text()).key;
    if (key.isEmpty()) {
        keywordDeclined_ = false;
        EndKeyword();
        return;
    }
    if (keywordDeclined_ || key == keywordKey_) return;
    if (keywordKey_.isEmpty()) {
        keyBeforeKeyword_ = SelectedKey();
        imageBeforeKeyword_ = image_;
    }
    keywordKey_ = key;
    const int index = IndexOf(key);
    {
        const QSignalBlocker blocker(icbEngine_);
        icbEngine_->setCurrentIndex(index);
    }
    // Shown as a pick from the list shows it: an engine without a picture shows none.
    SetImage(PictureAt(index));
    ShowKeywordEngineName();
}

void Search::EndKeyword() {
    if (keywordKey_.isEmpty()) return;
    keywordKey_.clear();
    ShowKeywordEngineName();
    const int index = IndexOf(keyBeforeKeyword_);
    keyBeforeKeyword_.clear();
    if (index < 0) {
        // The engine chosen before is gone: the first one is chosen, as when it is removed.
        ChooseFirst();
        return;
    }
    {
        const QSignalBlocker blocker(icbEngine_);
        icbEngine_->setCurrentIndex(index);
    }
    SetImage(imageBeforeKeyword_);
    ClearLogoWithoutPictures();
}

void Search::ForgetKeyword() {
    keywordKey_.clear();
    keyBeforeKeyword_.clear();
    ShowKeywordEngineName();
}

void Search::ShowKeywordEngineName() {
    if (keywordKey_.isEmpty()) {
        if (!lblKeywordEngine_ || lblKeywordEngine_->isHidden()) return;
        lblKeywordEngine_->hide();
        Layout();
        return;
    }
    if (!lblKeywordEngine_) {
        // Made on the first keyword only: most sessions never use one.
        lblKeywordEngine_ = new QLabel(pctBox_);
        lblKeywordEngine_->setAlignment(Qt::AlignCenter);
        lblKeywordEngine_->setAutoFillBackground(true);
        lblKeywordEngine_->setBackgroundRole(QPalette::Highlight);
        lblKeywordEngine_->setForegroundRole(QPalette::HighlightedText);
        lblKeywordEngine_->setFont(txtText_->font());
    }
    lblKeywordEngine_->setToolTip(ItemText(keywordKey_));
    lblKeywordEngine_->show();
    Layout();
}

void Search::SetEngineTabStop(bool tabStop) {
    // Only an open list takes part in focus movement, so Tab never lands on the hidden combo.
    icbEngine_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

void Search::OpenEngineList() {
    SetEngineTabStop(true);
    DropDownList();
    cbeDropDown_->SetState(CommandButtonEx::Normal);
    icbEngine_->setFocus(Qt::OtherFocusReason);
    tmrCheck_->start();
}

void Search::DropDownList() {
    dropDownPosted_ = true;
    QMetaObject::invokeMethod(
        icbEngine_,
        [this] {
            dropDownPosted_ = false;
            // The open list takes the mouse: a button still holding it from its click lets go.
            for (CommandButtonEx* button : {cbeDropDown_, cbeSearch_}) {
                if (button->HasCapture()) button->SetState(CommandButtonEx::Normal);
            }
            icbEngine_->showPopup();
        },
        Qt::QueuedConnection);
}

bool Search::IsListShown() const {
    return icbEngine_->ListOpened() && icbEngine_->view()->isVisible();
}

void Search::CheckDropDown() {
    if (dropDownPosted_ || IsListShown()) return;
    FocusText();
    tmrCheck_->stop();
}

void Search::OnEnginePicked(int index) {
    SetEngineTabStop(false);
    // The user's pick outweighs a keyword typed before it.
    if (!keywordKey_.isEmpty()) keywordDeclined_ = true;
    ForgetKeyword();
    SetImage(PictureAt(index));
}

void Search::OnEngineChanged(int index) {
    SetEngineTabStop(false);
    ShowItemImage(index);
}

void Search::ShowItemImage(int index) {
    if (index < 0) return;
    // Without a picture for the item the logo keeps what it shows.
    const QImage picture = PictureAt(index);
    if (!picture.isNull()) SetImage(picture);
}

void Search::OnEngineListFocusOut() {
    // The list saw the pointer while it was open; the button under it now shows its hover look.
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under == cbeDropDown_ || under == cbeSearch_) {
        static_cast<CommandButtonEx*>(under)->SetState(CommandButtonEx::Hover);
    }
}

bool Search::eventFilter(QObject* watched, QEvent* event) {
    if (watched == icbEngine_) {
        if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event)->key())) {
            SetEngineTabStop(false);
            FocusText();
            return true;
        }
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            OnEngineListFocusOut();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Search::Contains(const QWidget* widget) const {
    // Walks across window boundaries too: the engine list's drop-down is a window of its own.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == this) return true;
    }
    return false;
}

void Search::OnFocusChanged(QWidget* old, QWidget* now) {
    if (Contains(old) && !Contains(now)) emit FocusLeft();
}

int Search::IndexOf(const QString& key) const {
    if (key.isEmpty()) return -1;
    return icbEngine_->findData(key, kKeyRole, Qt::MatchExactly);
}

QImage Search::PictureAt(int index) const {
    if (index < 0) return {};
    return icbEngine_->itemData(index, EngineLists::PictureRole).value<QImage>();
}

void Search::SetEngines(EngineLists* engines) {
    if (engines_) disconnect(engines_, nullptr, this, nullptr);
    engines_ = engines;
    {
        const QSignalBlocker blocker(icbEngine_);
        // A combo without a model of its own shows an empty one.
        icbEngine_->setModel(engines ? static_cast<QAbstractItemModel*>(engines)
                                     : new QStandardItemModel(icbEngine_));
    }
    if (!engines) return;
    // Connected after the combo's own handlers, so these see the combo already updated.
    connect(engines, &QAbstractItemModel::rowsAboutToBeInserted, this, &Search::BeforeRowsChange);
    connect(engines, &QAbstractItemModel::rowsAboutToBeRemoved, this, &Search::BeforeRowsChange);
    connect(engines, &QAbstractItemModel::rowsAboutToBeMoved, this, &Search::BeforeRowsChange);
    connect(engines, &QAbstractItemModel::modelAboutToBeReset, this, &Search::BeforeRowsChange);
    connect(engines, &QAbstractItemModel::rowsInserted, this, &Search::AfterRowsChange);
    connect(engines, &QAbstractItemModel::rowsRemoved, this, &Search::AfterRowsChange);
    connect(engines, &QAbstractItemModel::rowsMoved, this, &Search::AfterRowsChange);
    connect(engines, &QAbstractItemModel::modelReset, this, [this] {
        icbEngine_->blockSignals(false);
        keyBeforeChange_.clear();
        // After a reset the engine with the lowest Order is chosen.
        ChooseFirst();
        ClearLogoWithoutPictures();
    });
    connect(engines, &QAbstractItemModel::dataChanged, this, &Search::OnRowsChanged);
    ChooseFirst();
}

void Search::ChooseFirst() {
    ChooseRow(icbEngine_->count() > 0 ? 0 : -1);
}

void Search::BeforeRowsChange() {
    keyBeforeChange_ = SelectedKey();
    // The combo renumbers or hands on its choice by itself as rows come and go; the choice is
    // settled once the change is over.
    icbEngine_->blockSignals(true);
}

void Search::AfterRowsChange() {
    icbEngine_->blockSignals(false);
    const QString key = SelectedKey();
    if (keyBeforeChange_.isEmpty()) {
        // The list got its first rows: the combo chose the first one.
        if (!key.isEmpty()) ChooseRow(icbEngine_->currentIndex());
    } else if (key != keyBeforeChange_) {
        // The chosen engine was removed: the engine with the lowest Order is chosen.
        ChooseFirst();
    }
    keyBeforeChange_.clear();
    ClearLogoWithoutPictures();
}

void Search::ChooseRow(int index) {
    ForgetKeyword();
    {
        const QSignalBlocker blocker(icbEngine_);
        icbEngine_->setCurrentIndex(index);
    }
    OnEngineChanged(index);
    // A keyword still at the start of the text keeps choosing its engine.
    ApplyKeyword();
}

void Search::OnRowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
    const int current = icbEngine_->currentIndex();
    if (current < topLeft.row() || current > bottomRight.row()) return;
    // The logo keeps following the chosen engine when its picture changes; an engine that no
    // longer has an icon takes its picture off the logo.
    if ((roles.isEmpty() || roles.contains(kImageKeyRole)) &&
        icbEngine_->itemData(current, kImageKeyRole).toString().isEmpty()) {
        SetImage(QImage());
    } else {
        ShowItemImage(current);
    }
    ClearLogoWithoutPictures();
}

void Search::ClearLogoWithoutPictures() {
    if (engines_ && engines_->Icons().IsEmpty()) SetImage(QImage());
}

QStringList Search::ItemKeys() const {
    QStringList keys;
    for (int i = 0; i < icbEngine_->count(); ++i) {
        keys << icbEngine_->itemData(i, kKeyRole).toString();
    }
    return keys;
}

int Search::ItemCount() const {
    return icbEngine_->count();
}

QString Search::ItemText(const QString& key) const {
    const int index = IndexOf(key);
    return index < 0 ? QString() : icbEngine_->itemText(index);
}

QString Search::ItemImage(const QString& key) const {
    const int index = IndexOf(key);
    return index < 0 ? QString() : icbEngine_->itemData(index, kImageKeyRole).toString();
}

void Search::SelectItem(const QString& key) {
    const int index = IndexOf(key);
    if (index < 0) return;
    ForgetKeyword();
    icbEngine_->setCurrentIndex(index);
    ApplyKeyword();
}

QString Search::SelectedKey() const {
    const int index = icbEngine_->currentIndex();
    return index < 0 ? QString() : icbEngine_->itemData(index, kKeyRole).toString();
}

}  // namespace kv
