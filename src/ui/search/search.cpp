#include "ui/search/search.h"

#include "store/engine_icon_list.h"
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
#include <QTimer>

#include <functional>

namespace kv {
namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageKeyRole = Qt::UserRole + 1;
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

    void showPopup() override {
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
    icbEngine_->setIconSize(QSize(16, 16));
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
    txtText_->setGeometry(imgLogo_->x() + 19, 5, qMax(0, dropLeft - 25), 15);
}

void Search::TakeTextAndSearch() {
    const QString keywords = txtText_->text();
    txtText_->clear();
    emit DoSearch(keywords, SelectedKey());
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
    return icbEngine_->view()->isVisible();
}

void Search::CheckDropDown() {
    if (dropDownPosted_ || IsListShown()) return;
    FocusText();
    tmrCheck_->stop();
}

void Search::OnEnginePicked(int index) {
    SetEngineTabStop(false);
    const QString imageKey = icbEngine_->itemData(index, kImageKeyRole).toString();
    SetImage(imageKey.isEmpty() ? QImage() : PictureFor(imageKey));
}

void Search::OnEngineChanged(int index) {
    SetEngineTabStop(false);
    ShowItemImage(index);
}

void Search::ShowItemImage(int index) {
    if (index < 0) return;
    // Without a picture for the item the logo keeps what it shows.
    const QImage picture = PictureFor(icbEngine_->itemData(index, kImageKeyRole).toString());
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

QImage Search::PictureFor(const QString& imageKey) const {
    if (!imageList_ || imageKey.isEmpty()) return {};
    return imageList_->Picture(imageKey);
}

void Search::AddItem(const QString& key, const QString& text, const QString& imageKey) {
    // A combo selects the first item it gets; the engine list selects only when told to.
    const QSignalBlocker blocker(icbEngine_);
    const int selected = icbEngine_->currentIndex();
    icbEngine_->addItem(text);
    const int index = icbEngine_->count() - 1;
    icbEngine_->setItemData(index, key, kKeyRole);
    icbEngine_->setItemData(index, imageKey, kImageKeyRole);
    const QImage picture = PictureFor(imageKey);
    icbEngine_->setItemIcon(index, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    icbEngine_->setCurrentIndex(selected);
}

void Search::RemoveItem(const QString& key) {
    const int index = IndexOf(key);
    if (index < 0) return;
    const QSignalBlocker blocker(icbEngine_);
    const bool wasSelected = index == icbEngine_->currentIndex();
    icbEngine_->removeItem(index);
    if (wasSelected) icbEngine_->setCurrentIndex(-1);
}

void Search::ClearItems() {
    const QSignalBlocker blocker(icbEngine_);
    icbEngine_->clear();
}

QStringList Search::ItemKeys() const {
    QStringList keys;
    for (int i = 0; i < icbEngine_->count(); ++i) {
        keys << icbEngine_->itemData(i, kKeyRole).toString();
    }
    return keys;
}

QString Search::ItemText(const QString& key) const {
    const int index = IndexOf(key);
    return index < 0 ? QString() : icbEngine_->itemText(index);
}

void Search::SetItemText(const QString& key, const QString& text) {
    const int index = IndexOf(key);
    if (index >= 0) icbEngine_->setItemText(index, text);
}

QString Search::ItemImage(const QString& key) const {
    const int index = IndexOf(key);
    return index < 0 ? QString() : icbEngine_->itemData(index, kImageKeyRole).toString();
}

void Search::SetItemImage(const QString& key, const QString& imageKey) {
    const int index = IndexOf(key);
    if (index < 0) return;
    icbEngine_->setItemData(index, imageKey, kImageKeyRole);
    const QImage picture = PictureFor(imageKey);
    icbEngine_->setItemIcon(index, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    // The logo keeps following the chosen engine when its picture changes.
    if (index == icbEngine_->currentIndex()) ShowItemImage(index);
}

void Search::SelectItem(const QString& key) {
    const int index = IndexOf(key);
    if (index >= 0) icbEngine_->setCurrentIndex(index);
}

QString Search::SelectedKey() const {
    const int index = icbEngine_->currentIndex();
    return index < 0 ? QString() : icbEngine_->itemData(index, kKeyRole).toString();
}

void Search::SetImageSource(const EngineIconList* icons) {
    imageList_ = icons;
    for (int i = 0; i < icbEngine_->count(); ++i) {
        const QImage picture = PictureFor(icbEngine_->itemData(i, kImageKeyRole).toString());
        icbEngine_->setItemIcon(i, picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    }
}

}  // namespace kv
